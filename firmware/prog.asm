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

; _GetCSC: the scan code of a key held now that was not at the last look, group * 8 + bit + 1
; (the keypad's own numbering, as the SDKs' sk... names have it), or 0 when there is none; it
; does not wait. The keypad is read at the call: a press that begins and ends between two
; calls is not seen.
os_getcsc:
        push bc
        push de
        push hl
        call scan
        call nz,new_key
        jr og_pop

; A = the scan code of the first key that the last scan found newly pressed, NZ; 0 and Z when
; there is none. Keeps DE.
new_key:
        ld hl,kscan+2
        ld c,1
nk_group:
        ld a,(hl)
        ld b,8
nk_bit: rrca
        jr c,nk_found
        inc c
        djnz nk_bit
        inc hl
        inc hl
        inc hl
        ld a,c
        cp KGROUPS*8+1
        jr c,nk_group
        xor a
        ret
nk_found:
        ld a,c
        or a
        ret

; _GetKey: waits for a key and gives its key code in A (the SDKs' k... values). 2nd and ALPHA
; are taken for the next key, as the OS takes them: 2nd MODE is kQuit, ALPHA MATH kCapA (also
; when both go down in one scan); a second 2nd or ALPHA takes the first back. A key with
; nothing after 2nd or ALPHA gives its plain code; a key whose function has no code here
; (NOKEY: the lists, the menus of the TI-85/86) is passed over.
os_getkey:
        push bc
        push de
        push hl
        ld d,0                  ; D: the 2nd or ALPHA waiting
        ei
og_wait:
        halt
        push de
        call scan
        pop de
        jr z,og_wait
        call take_shifts
        ld a,SK_2ND
        bit 0,b
        call nz,og_shift
        ld a,SK_ALPHA
        bit 1,b
        call nz,og_shift
        call new_key
        jr z,og_wait
        ld e,a
        dec e
        ld a,d
        ld d,0
        ld hl,gk_plain
        cp SK_2ND
        jr nz,og_alpha
        ld hl,gk_2nd
og_alpha:
        cp SK_ALPHA
        jr nz,og_look
        ld hl,gk_alpha
og_look:
        add hl,de
        ld a,(hl)
        or a
        jr nz,og_have
        ld hl,gk_plain
        add hl,de
        ld a,(hl)
        or a
        jr z,og_wait
og_have:
        cp NOKEY
        jr z,og_wait
og_pop: pop hl
        pop de
        pop bc
        ret
; D = the shift A waiting for the next key, or none when it was already.
og_shift:
        cp d
        ld d,a
        ret nz
        ld d,0
        ret

; The key codes of the keys, by group and bit: alone, after 2nd, after ALPHA (0: nothing
; there). The TI-82 and TI-85, which TI gave no SDK, have those of the TI-83 and TI-86. KC_
; is the SDKs' k: KC_RIGHT is their kRight, KC_CAPA kCapA.
NOKEY    EQU 0FFh
        IF LCDPORTS
KC_RIGHT    EQU 01h
KC_LEFT     EQU 02h
KC_UP       EQU 03h
KC_DOWN     EQU 04h
KC_ENTER    EQU 05h
KC_CLEAR    EQU 09h
KC_DEL      EQU 0Ah
KC_INS      EQU 0Bh
KC_RECALL   EQU 0Ch
KC_LASTENT  EQU 0Dh
KC_PRGM     EQU 2Dh
KC_ZOOM     EQU 2Eh
KC_DRAW     EQU 2Fh
KC_SPLOT    EQU 30h
KC_STAT     EQU 31h
KC_MATH     EQU 32h
KC_TEST     EQU 33h
KC_VARS     EQU 35h
KC_MEM      EQU 36h
KC_MATRIX   EQU 37h
KC_DIST     EQU 38h
KC_ANGLE    EQU 39h
KC_LIST     EQU 3Ah
KC_CALC     EQU 3Bh
KC_CATALOG  EQU 3Eh
KC_QUIT     EQU 40h
KC_LINKIO   EQU 41h
KC_GRAPH    EQU 44h
KC_MODE     EQU 45h
KC_WINDOW   EQU 48h
KC_YEQU     EQU 49h
KC_TABLE    EQU 4Ah
KC_TBLSET   EQU 4Bh
KC_FORMAT   EQU 57h
KC_TRACE    EQU 5Ah
KC_ADD      EQU 80h
KC_SUB      EQU 81h
KC_MUL      EQU 82h
KC_DIV      EQU 83h
KC_EXPON    EQU 84h
KC_LPAREN   EQU 85h
KC_RPAREN   EQU 86h
KC_LBRACK   EQU 87h
KC_RBRACK   EQU 88h
KC_STORE    EQU 8Ah
KC_COMMA    EQU 8Bh
KC_CHS      EQU 8Ch
KC_DECPNT   EQU 8Dh
KC_0        EQU 8Eh       ; to KC_9, 97h
KC_EE       EQU 98h
KC_SPACE    EQU 99h
KC_CAPA     EQU 9Ah       ; to KC_CAPZ, 0B3h
KC_AZ       EQU KC_CAPA - 'A'   ; KC_AZ + a capital letter: its key code
KC_VARX     EQU 0B4h
KC_PI       EQU 0B5h
KC_INV      EQU 0B6h
KC_SIN      EQU 0B7h
KC_ASIN     EQU 0B8h
KC_COS      EQU 0B9h
KC_ACOS     EQU 0BAh
KC_TAN      EQU 0BBh
KC_ATAN     EQU 0BCh
KC_SQUARE   EQU 0BDh
KC_SQRT     EQU 0BEh
KC_LN       EQU 0BFh
KC_EXP      EQU 0C0h
KC_LOG      EQU 0C1h
KC_ALOG     EQU 0C2h
KC_ANS      EQU 0C5h
KC_THETA    EQU 0CCh
gk_plain:
        DB KC_DOWN, KC_LEFT, KC_RIGHT, KC_UP, 0, 0, 0, 0
        DB KC_ENTER, KC_ADD, KC_SUB, KC_MUL, KC_DIV, KC_EXPON, KC_CLEAR, 0
        DB KC_CHS, KC_0+3, KC_0+6, KC_0+9, KC_RPAREN, KC_TAN, KC_VARS, 0
        DB KC_DECPNT, KC_0+2, KC_0+5, KC_0+8, KC_LPAREN, KC_COS, KC_PRGM, KC_STAT
        DB KC_0, KC_0+1, KC_0+4, KC_0+7, KC_COMMA, KC_SIN, KC_MATRIX, KC_VARX
        DB 0, KC_STORE, KC_LN, KC_LOG, KC_SQUARE, KC_INV, KC_MATH, 0
        DB KC_GRAPH, KC_TRACE, KC_ZOOM, KC_WINDOW, KC_YEQU, 0, KC_MODE, KC_DEL
gk_2nd:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB KC_LASTENT, KC_MEM, KC_RBRACK, KC_LBRACK, NOKEY, KC_PI, 0, 0       ; e
        DB KC_ANS, NOKEY, NOKEY, NOKEY, NOKEY, KC_ATAN, KC_DIST, 0            ; L3 L6 w }
        DB NOKEY, NOKEY, NOKEY, NOKEY, NOKEY, KC_ACOS, KC_DRAW, KC_LIST       ; i L2 L5 v {
        DB KC_CATALOG, NOKEY, NOKEY, NOKEY, KC_EE, KC_ASIN, KC_ANGLE, KC_LINKIO  ; L1 L4 u
        DB 0, KC_RECALL, KC_EXP, KC_ALOG, KC_SQRT, 0, KC_TEST, 0
        DB KC_TABLE, KC_CALC, KC_FORMAT, KC_TBLSET, KC_SPLOT, 0, KC_QUIT, KC_INS
gk_alpha:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB 0, 0, KC_AZ+'W', KC_AZ+'R', KC_AZ+'M', KC_AZ+'H', 0, 0
        DB 0, KC_THETA, KC_AZ+'V', KC_AZ+'Q', KC_AZ+'L', KC_AZ+'G', 0, 0
        DB 0, KC_AZ+'Z', KC_AZ+'U', KC_AZ+'P', KC_AZ+'K', KC_AZ+'F', KC_AZ+'C', 0
        DB KC_SPACE, KC_AZ+'Y', KC_AZ+'T', KC_AZ+'O', KC_AZ+'J', KC_AZ+'E', KC_AZ+'B', 0
        DB 0, KC_AZ+'X', KC_AZ+'S', KC_AZ+'N', KC_AZ+'I', KC_AZ+'D', KC_AZ+'A', 0
        DB 0, 0, 0, 0, 0, 0, 0, 0
        ELSE
KC_RIGHT    EQU 01h
KC_LEFT     EQU 02h
KC_UP       EQU 03h
KC_DOWN     EQU 04h
KC_ENTER    EQU 06h
KC_EXIT     EQU 07h
KC_CLEAR    EQU 08h
KC_DEL      EQU 09h
KC_INS      EQU 0Ah
KC_ADD      EQU 0Ch
KC_SUB      EQU 0Dh
KC_MUL      EQU 0Eh
KC_DIV      EQU 0Fh
KC_EXPON    EQU 10h
KC_LPAREN   EQU 11h
KC_RPAREN   EQU 12h
KC_LBRACK   EQU 13h
KC_RBRACK   EQU 14h
KC_EQUAL    EQU 15h
KC_STORE    EQU 16h
KC_RECALL   EQU 17h
KC_COMMA    EQU 18h
KC_CHS      EQU 1Ah
KC_DECPNT   EQU 1Bh
KC_0        EQU 1Ch       ; to KC_9, 25h
KC_EE       EQU 26h
KC_SPACE    EQU 27h
KC_CAPA     EQU 28h       ; to KC_CAPZ, 41h
KC_AZ       EQU KC_CAPA - 'A'
KC_VARX     EQU 5Ch
KC_PI       EQU 5Dh
KC_INV      EQU 5Eh
KC_SIN      EQU 5Fh
KC_ASIN     EQU 60h
KC_COS      EQU 61h
KC_ACOS     EQU 62h
KC_TAN      EQU 63h
KC_ATAN     EQU 64h
KC_SQUARE   EQU 65h
KC_SQRT     EQU 66h
KC_LN       EQU 67h
KC_EXP      EQU 68h
KC_LOG      EQU 69h
KC_ALOG     EQU 6Ah
gk_plain:
        DB KC_DOWN, KC_LEFT, KC_RIGHT, KC_UP, 0, 0, 0, 0
        DB KC_ENTER, KC_ADD, KC_SUB, KC_MUL, KC_DIV, KC_EXPON, KC_CLEAR, 0
        DB KC_CHS, KC_0+3, KC_0+6, KC_0+9, KC_RPAREN, KC_TAN, 0, 0
        DB KC_DECPNT, KC_0+2, KC_0+5, KC_0+8, KC_LPAREN, KC_COS, 0, KC_DEL
        DB KC_0, KC_0+1, KC_0+4, KC_0+7, KC_EE, KC_SIN, 0, KC_VARX
        DB 0, KC_STORE, KC_COMMA, KC_SQUARE, KC_LN, KC_LOG, 0, 0
        DB 0, 0, 0, 0, 0, 0, KC_EXIT, 0
gk_2nd:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB NOKEY, 0, 0, 0, NOKEY, KC_PI, 0, 0                                 ; ENTRY e
        DB NOKEY, 0, 0, 0, KC_RBRACK, KC_ATAN, 0, 0                           ; ANS
        DB 0, 0, 0, 0, KC_LBRACK, KC_ACOS, 0, KC_INS
        DB 0, 0, 0, 0, KC_INV, KC_ASIN, 0, 0
        DB 0, KC_RECALL, 0, KC_SQRT, KC_EXP, KC_ALOG, 0, 0
        DB 0, 0, 0, 0, 0, 0, NOKEY, NOKEY                                     ; QUIT MODE
gk_alpha:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB 0, KC_AZ+'X', KC_AZ+'T', KC_AZ+'O', KC_AZ+'J', KC_AZ+'E', 0, 0
        DB KC_SPACE, KC_AZ+'W', KC_AZ+'S', KC_AZ+'N', KC_AZ+'I', KC_AZ+'D', 0, 0
        DB KC_AZ+'Z', KC_AZ+'V', KC_AZ+'R', KC_AZ+'M', KC_AZ+'H', KC_AZ+'C', 0, 0
        DB KC_AZ+'Y', KC_AZ+'U', KC_AZ+'Q', KC_AZ+'L', KC_AZ+'G', KC_AZ+'B', 0, 0
        DB 0, KC_EQUAL, KC_AZ+'P', KC_AZ+'K', KC_AZ+'F', KC_AZ+'A', 0, 0
        DB 0, 0, 0, 0, 0, 0, 0, 0
        ENDIF
