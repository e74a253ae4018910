; vars.asm: the variable table that the link fills, and its screen.
;
; The table (VTAB to vend) holds the variables as the link carries them: per entry a type,
; a name of 8 bytes (NUL-padded), a 2-byte size and the data. A variable that arrives under a
; name already in the table replaces the older one.
;
; The screen (Y= on the TI-82/83, F1 on the TI-85/86) lists the variables under a title row
; with the free room: name, type in hexadecimal, size in bytes. Up and down choose one, ENTER
; sends it over the link (the TI-82 and TI-85 have no other way to send), MODE/EXIT, CLEAR or
; the same key again go back to the home screen as it was.

; --- the table ------------------------------------------------------------------------------
; HL = an entry -> HL = the entry after it. Keeps DE.
vnext:  push de
        ld de,9
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        add hl,de
        pop de
        ret

; Carry clear and HL = the entry named as ventry, or carry set when there is none.
vfind:  ld hl,VTAB
vf_entry:
        ld de,(vend)
        or a
        sbc hl,de
        add hl,de
        ccf
        ret c
        push hl
        inc hl
        ld de,ventry+1
        ld b,8
vf_cmp: ld a,(de)
        cp (hl)
        jr nz,vf_other
        inc hl
        inc de
        djnz vf_cmp
        pop hl
        or a
        ret
vf_other:
        pop hl
        call vnext
        jr vf_entry

; The entry at HL: its header to ventry, its place to lentry.
vload:  ld (lentry),hl
        ld de,ventry
        ld bc,ENTRY
        ldir
        ret

; A = an index -> HL = that entry.
vat:    ld hl,VTAB
        or a
        ret z
        ld b,a
va_next:
        call vnext
        djnz va_next
        ret

; The variable whose data has arrived behind vend, with its header in ventry, joins the table
; in place of an older one of the same name.
vcommit:
        ld hl,ventry
        ld de,(vend)
        ld bc,ENTRY
        ldir
        ld hl,(ventry+9)
        add hl,de
        ld (lnew),hl
        call vfind
        jr c,vc_add
        ld d,h
        ld e,l                  ; DE = the older entry
        call vnext              ; HL = what follows it, up to the new entry's end
        push hl
        ld b,h
        ld c,l
        ld hl,(lnew)
        or a
        sbc hl,bc
        ld b,h
        ld c,l
        pop hl
        ldir
        ld (lnew),de
        jr vc_end
vc_add: ld hl,vcount
        inc (hl)
vc_end: ld hl,(lnew)
        ld (vend),hl
        ret

; --- the screen -----------------------------------------------------------------------------
vars_open:
        ld hl,SCREEN+FIRSTROW*8*BPR
        ld de,SAVESCR
        ld bc,SAVEBYTES
        ldir
        ld a,1
        ld (vmode),a
        xor a
        ld (vsel),a
        ld (vtop),a
        jr vdraw

vars_close:
        ld hl,SAVESCR
        ld de,SCREEN+FIRSTROW*8*BPR
        ld bc,SAVEBYTES
        ldir
        xor a
        ld (vmode),a
        jp flush_all

; A key on the table's screen: action code A.
vkey:   cp K_UP
        jr z,vk_up
        cp K_DOWN
        jr z,vk_down
        cp K_ENTER
        jr z,vk_send
        cp K_EXIT
        jr z,vars_close
        cp K_CLEAR
        jr z,vars_close
        cp K_VARS
        jr z,vars_close
        ret
vk_up:  ld hl,vsel
        ld a,(hl)
        or a
        ret z
        dec (hl)
        jr vdraw
vk_down:
        ld a,(vcount)
        or a
        ret z
        ld hl,vsel
        dec a
        cp (hl)
        ret z
        ret c
        inc (hl)
        jr vdraw
vk_send:
        ld a,(vcount)
        or a
        ret z
        call vsend
        jr vdraw

; After a transfer: the list again when it is shown.
vrefresh:
        ld a,(vmode)
        or a
        ret z
        ; fall through

; Draws the title row and the variables from vtop, keeping vsel among them.
vdraw:  ld a,(vcount)
        ld hl,vsel
        or a
        jr z,vd_first
        dec a
        cp (hl)
        jr nc,vd_keep
        ld (hl),a               ; the table shrank below the chosen one
vd_keep:
        ld a,(vtop)
        cp (hl)
        jr c,vd_low
        jr z,vd_low
vd_first:
        ld a,(hl)
        ld (vtop),a
vd_low: ld a,(vtop)
        add a,VLINES-1
        cp (hl)
        jr nc,vd_shown
        ld a,(hl)
        sub VLINES-1
        ld (vtop),a
vd_shown:
        ld b,FIRSTROW*8
        ld c,8*(LASTROW-FIRSTROW+1)
        xor a
        call fill_rows
        ld hl,s_vars
        ld bc,0*256+FIRSTROW
        call puts
        ld hl,VTAB_END
        ld de,(vend)
        or a
        sbc hl,de
        call fmt_size
        ld c,FIRSTROW
        call puts_right
        ld a,(vcount)
        or a
        jr nz,vd_list
        ld hl,s_none
        ld bc,0*256+FIRSTROW+1
        call puts
        jp flush_all
vd_list:
        ld a,(vtop)
        ld (vidx),a
        ld a,FIRSTROW+1
        ld (vrow),a
vd_line:
        ld a,(vidx)
        ld hl,vcount
        cp (hl)
        jp nc,flush_all
        call vat
        call vline
        ld hl,vidx
        inc (hl)
        ld hl,vrow
        inc (hl)
        ld a,(hl)
        cp LASTROW+1
        jr c,vd_line
        jp flush_all

; Draws entry HL (number vidx) on text row vrow: name, type, size; the chosen one inverted.
vline:  push hl
        ld a,(vidx)
        ld hl,vsel
        cp (hl)
        ld a,0
        jr nz,vl_plain
        ld a,(vrow)
        add a,a
        add a,a
        add a,a
        ld b,a
        ld c,8
        ld a,0FFh
        call fill_rows
        ld a,0FFh
vl_plain:
        ld (inv),a
        pop hl
        push hl
        inc hl
        IF LCDPORTS
        call token_name
        jr c,vl_show
        ENDIF
        ld de,strbuf
        ld b,8
vl_name:
        ld a,(hl)
        or a
        jr z,vl_end
        call shown
        ld (de),a
        inc hl
        inc de
        djnz vl_name
vl_end: xor a
        ld (de),a
vl_show:
        ld hl,strbuf
        ld a,(vrow)
        ld c,a
        ld b,0
        call puts
        pop hl
        push hl
        ld a,(hl)
        call hex2
        ld hl,strbuf
        ld a,(vrow)
        ld c,a
        ld b,9
        call puts
        pop hl
        ld de,9
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        call fmt_size
        ld a,(vrow)
        ld c,a
        call puts_right
        xor a
        ld (inv),a
        ret

        IF LCDPORTS
; The TI-82/83 name lists, strings, pictures and graph databases by a token and a number
; from 0 (shown as 1) to 9 (shown as 0): L1, STR1, PIC1, GDB1. HL = the name: carry set and
; strbuf = that text for such a name.
token_name:
        ld de,tokens
tn_next:
        ld a,(de)
        or a
        ret z                   ; carry clear: not one of them
        cp (hl)
        jr z,tn_found
        ld a,5
tn_skip:
        inc de
        dec a
        jr nz,tn_skip
        jr tn_next
tn_found:
        inc de
        push hl
        ld hl,strbuf
tn_text:
        ld a,(de)
        ld (hl),a
        or a
        jr z,tn_number
        inc de
        inc hl
        jr tn_text
tn_number:
        ex (sp),hl
        inc hl
        ld a,(hl)               ; the number
        pop hl
        inc a
        cp 10
        jr c,tn_digit
        xor a
tn_digit:
        add a,'0'
        ld (hl),a
        inc hl
        ld (hl),0
        scf
        ret
tokens: DB 5Dh, "L",0,0,0          ; the token, then its text in 4 bytes
        DB 0AAh, "STR",0
        DB 60h, "PIC",0
        DB 61h, "GDB",0
        DB 0
        ENDIF

; A name byte as the font can show it: letters in upper case, other signs as "-".
shown:  cp 'a'
        jr c,sh_upper
        cp 'z'+1
        jr nc,sh_other
        sub 20h
        ret
sh_upper:
        cp '0'
        jr c,sh_other
        cp 'Z'+1
        ret c
sh_other:
        ld a,'-'
        ret

; strbuf = A as two hexadecimal digits.
hex2:   push af
        rrca
        rrca
        rrca
        rrca
        call hex_digit
        ld (strbuf),a
        pop af
        call hex_digit
        ld (strbuf+1),a
        xor a
        ld (strbuf+2),a
        ret
hex_digit:
        and 0Fh
        add a,'0'
        cp '9'+1
        ret c
        add a,7
        ret

; HL = the number HL in decimal without leading zeros, in strbuf.
fmt_size:
        call fmt16
        ld hl,strbuf
fs_zero:
        ld a,(hl)
        cp '0'
        ret nz
        inc hl
        ld a,(hl)
        or a
        jr nz,fs_zero
        dec hl
        ret

; Sends the chosen variable as the calculator's own send does: VAR; ACK, CTS -> ACK, DATA;
; ACK -> EOT; ACK.
vsend:  ld (lsp),sp
        ld a,(vsel)
        call vat
        call vload
        call send_var
        ld a,C_EOT
        call send_empty
        ld a,C_ACK
        jp lexpect

s_vars: DB "VARS",0
s_none: DB "NONE",0
