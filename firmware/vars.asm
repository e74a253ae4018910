; vars.asm: the variable table that the link fills, and its screen.
;
; The table (model.asm) holds the variables as the link carries them: per entry a type,
; a name of 8 bytes (NUL-padded), a 2-byte size and the data. A variable that arrives as one
; already in the table (the same kind and name, vsame) replaces the older one. Its places
; are offsets from its start; tget and tput reach its bytes (through RAM pages on the TI-86).
;
; The screen (Y= on the TI-82/83, F1 on the TI-85/86) lists the variables under a title row
; with the free room: name, type in hexadecimal, size in bytes. Up and down choose one, ENTER
; sends it over the link (the TI-82 and TI-85 have no other way to send), MODE/EXIT, CLEAR or
; the same key again go back to the home screen as it was.

; --- 3-byte numbers -------------------------------------------------------------------------
; Table places and sizes take 17 bits on the TI-86: they are kept as 3 bytes, low byte first.

; (HL) += DE.
add24:  ld a,(hl)
        add a,e
        ld (hl),a
        inc hl
        ld a,(hl)
        adc a,d
        ld (hl),a
        inc hl
        ld a,(hl)
        adc a,0
        ld (hl),a
        ret

; (HL) -= DE.
sub24de:
        ld a,(hl)
        sub e
        ld (hl),a
        inc hl
        ld a,(hl)
        sbc a,d
        ld (hl),a
        inc hl
        ld a,(hl)
        sbc a,0
        ld (hl),a
        ret

; (HL) -= (DE).
sub24:  ld b,3
        or a
s24_byte:
        ld a,(de)
        ld c,a
        ld a,(hl)
        sbc a,c
        ld (hl),a
        inc hl
        inc de
        djnz s24_byte
        ret

; Carry set when (HL) is below (DE). Keeps HL and DE.
lt24:   push hl
        push de
        ld b,3
        or a
lt_byte:
        ld a,(hl)
        ex de,hl
        sbc a,(hl)
        ex de,hl
        inc hl
        inc de
        djnz lt_byte
        pop de
        pop hl
        ret

; (DE) = (HL).
cp24:   ld bc,3
        ldir
        ret

; (HL) = 0.
zero24: xor a
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        ld (hl),a
        ret

; --- table bytes ------------------------------------------------------------------------------
        IF MODEL = 86
; HL = a table place -> A = its RAM page as ports 5 and 6 take it, DE = its offset in the page.
; Keeps BC.
tpage:  ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld a,(hl)
        add a,a
        add a,a
        push bc
        ld c,a
        ld a,d
        rlca
        rlca
        and 3
        or c
        pop bc
        add a,TABPAGE OR 40h
        push af
        ld a,d
        and 3Fh
        ld d,a
        pop af
        ret

; HL = the address of the table byte at tptr, its page mapped at 8000h. Keeps BC and DE.
tmap:   call lat
        ld a,(lpage)
        out (P_PAGE86),a
        ret

; The entry line's page back at 8000h. Keeps every register and the flags.
tunmap: push af
        ld a,RAMPAGE
        out (P_PAGE86),a
        pop af
        ret
        ELSE
tmap    EQU lat
        ENDIF

; A = the table byte at tptr, and tptr on to the next. Keeps BC, DE and HL.
tget:   push hl
        call tmap
        ld a,(hl)
        IF MODEL = 86
        call tunmap
        ENDIF
        pop hl
        ; fall through
tinc:   push af
        push hl
        ld hl,(tptr)
        inc hl
        ld (tptr),hl
        ld a,h
        or l
        jr nz,ti_done
        ld hl,tptr+2
        inc (hl)
ti_done:
        pop hl
        pop af
        ret

; A into the table at tptr, and tptr on to the next. Keeps BC, DE and HL.
tput:   push hl
        push af
        call tmap
        pop af
        ld (hl),a
        IF MODEL = 86
        call tunmap
        ENDIF
        pop hl
        jr tinc

; tptr = the data of the entry whose place is at HL.
tdata:  ld de,tptr
        call cp24
        ld hl,tptr
        ld de,ENTRY
        jp add24

; B bytes from the table at tptr to DE.
tread:  call tget
        ld (de),a
        inc de
        djnz tread
        ret

; B bytes from DE into the table at tptr.
twrite: ld a,(de)
        call tput
        inc de
        djnz twrite
        ret

; Moves mcnt bytes of the table from msrc down to mdst (below it); mdst ends up past the
; last byte moved.
        IF MODEL = 86
; A page's worth at a time: the source's page at 4000h, the destination's at 8000h.
tmove:  ld hl,(mcnt)
        ld a,(mcnt+2)
        or h
        or l
        jr z,tm_done
        ld hl,msrc
        call tpage
        out (P_PAGE85),a
        ld (msrcin),de
        ld hl,mdst
        call tpage
        out (P_PAGE86),a
        ld (mdstin),de
        ld hl,(msrcin)
        or a
        sbc hl,de
        jr c,tm_far             ; DE = the farther of the two into its page
        ld de,(msrcin)
tm_far: ld hl,4000h
        or a
        sbc hl,de               ; what both pages still hold
        ld a,(mcnt+2)
        or a
        jr nz,tm_chunk
        ld de,(mcnt)
        push hl
        sbc hl,de
        pop hl
        jr c,tm_chunk
        ex de,hl                ; the rest is less
tm_chunk:
        ld (mchunk),hl
        ld b,h
        ld c,l
        ld hl,(mdstin)
        ld de,8000h
        add hl,de
        ex de,hl
        ld hl,(msrcin)
        push bc
        ld bc,4000h
        add hl,bc
        pop bc
        ldir
        ld hl,msrc
        ld de,(mchunk)
        call add24
        ld hl,mdst
        ld de,(mchunk)
        call add24
        ld hl,mcnt
        ld de,(mchunk)
        call sub24de
        jr tmove
tm_done:
        ld a,CODEPAGE
        out (P_PAGE85),a
        ld a,RAMPAGE
        out (P_PAGE86),a
        ret
        ELSE
tmove:  ld bc,(mcnt)
        ld a,b
        or c
        ret z
        ld hl,(msrc)
        ld de,VTAB
        add hl,de
        push hl
        ld hl,(mdst)
        push hl
        add hl,bc
        ld (mdst),hl
        pop hl
        add hl,de
        ex de,hl
        pop hl
        ldir
        ret
        ENDIF

; --- the table ------------------------------------------------------------------------------
; vpos = the first entry.
vfirst: ld hl,vpos
        jp zero24

; vhdr = the header of the entry at vpos.
vhead:  ld hl,vpos
        ld de,tptr
        call cp24
        ld de,vhdr
        ld b,ENTRY
        jp tread

; vpos = the entry after the one in vhdr.
vskip:  ld hl,vpos
        ld de,(vhdr+9)
        call add24
        ld hl,vpos
        ld de,ENTRY
        jp add24

; Carry set while vpos is an entry (below vend).
vinside:
        ld hl,vpos
        ld de,vend
        jp lt24

; A = a type -> A = its kind. The calculator tells its variables apart by kind and name: on
; the TI-82/83 programs have names of their own beside the other variables; the settings
; are one variable each (80h + the type), whatever their name.
vkind:  cp T_SET
        jr c,vk_named
        cp T_SETEND
        jr nc,vk_named
        or 80h
        ret
vk_named:
        IF LCDPORTS
        cp T_PRGM
        jr z,vk_prgm
        cp T_PPRGM
        jr z,vk_prgm
        ENDIF
        xor a
        ret
vk_prgm:
        ld a,1
        ret

; Z when the header in vhdr is the variable that ventry names.
vsame:  ld a,(ventry)
        call vkind
        ld c,a
        ld a,(vhdr)
        call vkind
        cp c
        ret nz
        cp 80h
        jr c,vs_name
        xor a
        ret
vs_name:
        ld hl,vhdr+1
        ld de,ventry+1
        ld b,8
vs_cmp: ld a,(de)
        cp (hl)
        ret nz
        inc hl
        inc de
        djnz vs_cmp
        ret

; Carry clear, vpos and vhdr = the entry that ventry names; carry set when there is none.
vfind:  call vfirst
vf_entry:
        call vinside
        ccf
        ret c
        call vhead
        call vsame
        ret z                   ; carry clear: the compare found them equal
        call vskip
        jr vf_entry

; The entry at vpos (header in vhdr): its header to ventry, its place to lentry.
vload:  ld hl,vhdr
        ld de,ventry
        ld bc,ENTRY
        ldir
        ld hl,vpos
        ld de,lentry
        jp cp24

; A = an index -> vpos and vhdr = that entry.
vat:    push af
        call vfirst
        pop af
        or a
        jp z,vhead
        ld b,a
va_next:
        push bc
        call vhead
        call vskip
        pop bc
        djnz va_next
        jp vhead

; acc = the free room: the table's size less vend.
vfree:  ld hl,TAB_LO
        ld (acc),hl
        ld a,TAB_HI
        ld (acc+2),a
        xor a
        ld (acc+3),a
        ld hl,acc
        ld de,vend
        jp sub24

; Removes the entry at lentry (data size loldsz) from the table that ends at lnew; lnew
; moves down with what followed it.
vdelete:
        ld hl,lentry
        ld de,mdst
        call cp24
        ld hl,lentry
        ld de,msrc
        call cp24
        ld hl,msrc
        ld de,ENTRY
        call add24
        ld hl,msrc
        ld de,(loldsz)
        call add24
        ld hl,lnew
        ld de,mcnt
        call cp24
        ld hl,mcnt
        ld de,msrc
        call sub24
        call tmove
        ld hl,mdst
        ld de,lnew
        jp cp24

; The variable whose data has arrived behind vend, with its header in ventry, joins the table
; in place of the older one at lentry when lold says there is one.
vcommit:
        ld hl,vend
        ld de,tptr
        call cp24
        ld de,ventry
        ld b,ENTRY
        call twrite
        ld hl,vend
        ld de,lnew
        call cp24
        ld hl,lnew
        ld de,ENTRY
        call add24
        ld hl,lnew
        ld de,(ventry+9)
        call add24
        ld a,(lold)
        or a
        jr z,vc_add
        call vdelete
        jr vc_end
vc_add: ld hl,vcount
        inc (hl)
vc_end: ld hl,lnew
        ld de,vend
        jp cp24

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
        ld (vprog),a
        jp flush_all

; A key on the table's screen (or the mode screen): action code A.
vkey:   ld c,a
        ld a,(vmode)
        cp 2
        ld a,c
        jp z,mode_key
        cp K_MODE
        jr z,vars_close
        cp K_UP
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
        ld a,(vprog)
        or a
        jp nz,prog_run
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
        ld a,(vprog)
        or a
        jr z,vd_title
        ld hl,s_prgm
vd_title:
        ld bc,0*256+FIRSTROW
        call puts
        call vfree
        call fmt32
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
        call vat
        ld a,FIRSTROW+1
        ld (vrow),a
vd_line:
        ld a,(vidx)
        ld hl,vcount
        cp (hl)
        jp nc,flush_all
        ld hl,vhdr
        call vline
        call vskip
        call vhead
        ld hl,vidx
        inc (hl)
        ld hl,vrow
        inc (hl)
        ld a,(hl)
        cp LASTROW+1
        jr c,vd_line
        jp flush_all

; Draws the entry whose header is at HL (number vidx) on text row vrow: name, type, size; the chosen one inverted.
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
s_prgm: DB "PRGM",0
s_none: DB "NONE",0
