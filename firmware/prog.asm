; prog.asm: assembly programs from the variable table, run at the model's program address
; (PRGADDR), and the OS routines they call (at the SDKs' entry points: osvec.asm).
;
; PRGM on an empty line shows the table's screen titled PRGM; ENTER on a program copies its
; bytes to PRGADDR (on the TI-85/86 those after the AsmPrgm token, 8Eh 28h, which it must
; have) and calls them. On the TI-82/83/85 PRGADDR lies inside the table: the part of the
; table above it moves up by the program's size while it runs, and back down after. A program
; that returns comes back to the home screen under what it drew, with "DONE"; ON breaks off
; one that does not (the timer interrupt sees it while prun is set), with ERR:BREAK.

prog_run:
        ld a,(vsel)
        call vat
        ld a,(vhdr)
        IF LCDPORTS
        cp T_PRGM
        jr z,pg_prog
        cp T_PPRGM
        ret nz
        ELSE
        cp 12h
        ret nz
        ENDIF
pg_prog:
        ld hl,vpos
        call tdata
        call tget
        ld e,a
        call tget
        ld d,a                  ; DE = the program's size
        IF NOT LCDPORTS
        ld a,d                  ; the AsmPrgm token first
        or e
        jp z,pg_syntax
        call tget
        cp 8Eh
        jp nz,pg_syntax
        call tget
        cp 28h
        jp nz,pg_syntax
        dec de
        dec de
        ENDIF
        ld hl,PRGEND-PRGADDR
        or a
        sbc hl,de
        jp c,pg_memory
        ld (pn),de
        xor a
        ld (pshift),a
        IF MODEL = 86
        ld hl,PRGADDR           ; RAM page 0, outside the table
pg_copy:
        ld a,d
        or e
        jr z,pg_call
        call tget
        ld (hl),a
        inc hl
        dec de
        jr pg_copy
        ELSE
        ld hl,(tptr)
        ld (psrc),hl
        ld hl,(vend)            ; does the table reach the program's place?
        ld de,PRGADDR-VTAB
        or a
        sbc hl,de
        jr c,pg_place
        jr z,pg_place
        push hl                 ; the bytes above it
        ld hl,(vend)            ; room to move them up?
        ld de,(pn)
        add hl,de
        ld de,TAB_LO+1
        or a
        sbc hl,de
        pop bc
        jp nc,pg_memory
        ld hl,(vend)
        ld de,VTAB-1
        add hl,de               ; the table's last byte
        push hl
        ld de,(pn)
        add hl,de
        ex de,hl
        pop hl
        lddr
        ld a,1
        ld (pshift),a
pg_place:
        ld hl,(psrc)            ; the program's bytes, where they are now
        ld de,PRGADDR
        ld bc,(pn)
pg_byte:
        ld a,b
        or c
        jr z,pg_call
        push hl
        push de
        ld a,(pshift)
        or a
        jr z,pg_here
        push hl
        ld de,PRGADDR-VTAB
        or a
        sbc hl,de
        pop hl
        jr c,pg_here
        ld de,(pn)
        add hl,de
pg_here:
        ld de,VTAB
        add hl,de
        ld a,(hl)
        pop de
        pop hl
        ld (de),a
        inc hl
        inc de
        dec bc
        jr pg_byte
        ENDIF
pg_call:
        call vars_close         ; the home screen, which the program's screen is
        xor a
        ld (PCROW),a
        ld (PCCOL),a
        ld (prog_sp),sp
        ld a,1
        ld (prun),a
        call PRGADDR
        xor a                   ; it returned
        jr pg_back

; The timer interrupt's way in when ON is held while a program runs.
prog_break:
        ld sp,(prog_sp)
        ld a,E_BREAK
pg_back:
        push af
        xor a
        ld (prun),a
        SET_PAGES                       ; the pages and interrupts as the firmware has them
        im 1
        ld a,INT_ON
        out (P_STATUS),a
        ei
        IF MODEL NE 86
        ld a,(pshift)           ; the table back down
        or a
        jr z,pg_home
        ld hl,(vend)
        ld de,PRGADDR-VTAB
        or a
        sbc hl,de
        ld b,h
        ld c,l
        ld hl,(pn)
        ld de,PRGADDR
        add hl,de
        ldir
pg_home:
        ENDIF
        call screen_status
        ld hl,kscan+2           ; the keys the program took are no news to the key loop
        ld de,3                 ; that ran it
        ld b,KGROUPS
pg_keys:
        ld (hl),0
        add hl,de
        djnz pg_keys
        ld a,(PCROW)            ; the home screen goes on under what the program wrote
        add a,FIRSTROW
        cp LASTROW
        jr c,pg_row
        ld a,LASTROW
pg_row: ld (row),a
        pop af
        or a
        scf
        jp nz,outcome
        call newline
        ld hl,s_done
        ld a,(row)
        ld c,a
        call puts_right
        jp new_entry

pg_syntax:
        ld a,E_SYNTAX
        jr pg_error
pg_memory:
        ld a,E_MEMORY
pg_error:
        push af
        call vars_close
        pop af
        scf
        jp outcome

s_done: DB "DONE",0

; --- the OS routines --------------------------------------------------------------------------
; The program's text screen is the home screen under the status line: rows 0 to 6 at PCROW,
; columns 0 to COLS-1 at PCCOL. They keep every register but those they answer in.

os_homeup:
        push af
        xor a
        ld (PCROW),a
        ld (PCCOL),a
        pop af
        ret

os_clrlcd:
        push af
        push bc
        push de
        push hl
        ld b,FIRSTROW*8
        ld c,8*(LASTROW-FIRSTROW+1)
        xor a
        call fill_rows
        call flush_all
        jr os_pop

; Character A at the cursor, which moves on (to the next row at the edge; the screen scrolls
; up at the bottom).
os_putc:
        push af
        push bc
        push de
        push hl
        ld hl,PCCOL
        ld b,(hl)
        ld hl,PCROW
        ld c,(hl)
        push bc
        ld hl,inv
        ld (hl),0
        push af
        ld a,c
        add a,FIRSTROW
        ld c,a
        pop af
        call putc
        ld a,c
        add a,a
        add a,a
        add a,a
        ld b,a
        ld c,8
        call flush_rows
        pop bc
        inc b
        ld a,b
        cp COLS
        jr c,os_col
        call os_down
        ld b,0
os_col: ld a,b
        ld (PCCOL),a
os_pop: pop hl
        pop de
        pop bc
        pop af
        ret

os_newline:
        push af
        push bc
        push de
        push hl
        xor a
        ld (PCCOL),a
        call os_down
        jr os_pop

; The cursor one row down, the screen scrolled at the bottom.
os_down:
        ld hl,PCROW
        ld a,(hl)
        cp LASTROW-FIRSTROW
        jr nc,od_scroll
        inc (hl)
        ret
od_scroll:
        call scroll_up
        jp flush_all

; The zero-terminated text at HL; HL ends past its 0.
os_puts:
        push af
os_char:
        ld a,(hl)
        inc hl
        or a
        jr z,os_end
        call os_putc
        jr os_char
os_end: pop af
        ret

; HL in decimal, right-aligned in five columns.
os_disphl:
        push af
        push bc
        push de
        push hl
        call fmt16
        ld hl,strbuf
        ld b,4
od_lead:
        ld a,(hl)
        cp '0'
        jr nz,od_text
        ld (hl),' '
        inc hl
        djnz od_lead
od_text:
        ld hl,strbuf
        call os_puts
        jr os_pop

; Waits for a key; A = its scan code, group * 8 + bit + 1 (as the keypad's own numbering).
os_getkey:
        push bc
        push de
        push hl
        ei
og_wait:
        halt
        call scan
        jr z,og_wait
        ld hl,kscan+2
        ld c,1
og_group:
        ld a,(hl)
        ld b,8
og_bit: rrca
        jr c,og_found
        inc c
        djnz og_bit
        inc hl
        inc hl
        inc hl
        jr og_group
og_found:
        ld a,c
        pop hl
        pop de
        pop bc
        ret
