; zelkora.asm: Zelkora's own calculator firmware, common to the TI-82, TI-83, TI-85 and TI-86.
;
; A small integer calculator: digits, + - x / and parentheses, ENTER for the result, CLEAR,
; DEL, 32-bit signed arithmetic with "OVERFLOW", "DIVIDE BY 0" and "SYNTAX" errors, and PRGM,
; which counts the primes up to the entry's value (a long calculation that ON breaks off).
; The status line shows the timer ticks since power-on, the ON key while it is held, and a
; block that is inverted at every tick, which the LCD shows as grey.
;
; Over the link it takes variables into a table in RAM and sends them back (link.asm,
; vars.asm), with a screen of its own for the table.
;
; ROM page 0 (0000h-3FFFh): vectors, power-on, main loop, keypad, screen, evaluation, link,
; variable table, font.
; ROM page CODEPAGE, seen at 4000h-7FFFh: the 32-bit arithmetic and the prime count.
; The build puts the part assembled at 4000h into ROM page CODEPAGE (pad_rom).

        INCLUDE "model.asm"

; --- vectors --------------------------------------------------------------------------------
        ORG 0000h
        jp boot                 ; reset; the cold start enters at boot directly

        DS 0038h - $, 0FFh
; Timer interrupt, once per period (IM 1). Writing port 3 with the sources off and on again
; acknowledges the interrupt.
        push af
        xor a
        out (P_STATUS),a
        ld a,INT_ON
        out (P_STATUS),a
        push hl
        ld hl,(ticks)
        inc hl
        ld (ticks),hl
        pop hl
        pop af
        ei
        reti

        DS 0066h - $, 0FFh
        retn                    ; NMI: nothing raises it

; --- power-on -------------------------------------------------------------------------------
; The emulator's cold start looks for the first LD A,16h / OUT (4),A (TI-86: 56h) in ROM and
; starts there: it must be the first occurrence, which pad_rom checks.
boot:   ld a,BOOTVAL
        out (P_POWER),a
        di
        ld sp,STACK
        im 1

        IF MODEL = 82
        ld a,CODEPAGE
        out (P_PAGE82),a
        ENDIF
        IF MODEL = 83
        ld a,PAGE83HI                   ; page bit 3 travels in port 0 bit 4
        out (P_LINK),a
        ld a,CODEPAGE AND 7
        out (P_PAGE82),a
        ENDIF
        IF MODEL = 85
        ld a,CODEPAGE
        out (P_PAGE85),a
        ENDIF
        IF MODEL = 86
        ld a,CODEPAGE                   ; bit 6 clear: a ROM page
        out (P_PAGE85),a
        ld a,RAMPAGE
        out (P_PAGE86),a
        ENDIF

        ld hl,VARS
        ld de,VARS+1
        ld bc,VARS_END-VARS-1
        ld (hl),0
        ldir
        ld a,FIRSTROW
        ld (row),a
        ld hl,vend              ; the variable table starts empty
        call zero24

        IF LCDPORTS
        call lcd_init
        ELSE
        ld a,3Ch
        out (P_SCREEN),a
        ENDIF
        call screen_init
        call show_cursor
        call flush_all

        ld a,INT_ON
        out (P_STATUS),a
        ei

; --- main loop ------------------------------------------------------------------------------
; Sleep until the timer interrupt, then update the status line and scan the keypad once.
main:   halt
        call status
        call keys
        IF NOT DEFINED NOLINK
        call link_poll
        ENDIF
        jr main

; One action per press, and none for a contact that bounces: a key acts in the scan that sees
; it held when neither of the two scans before did. Each key counts by itself, so a key pressed
; while others are still held acts too (rollover): keys typed quickly, each pressed before the
; last one is let go, are all taken, in the order they went down.
keys:   call scan
        ret z                   ; nothing new
        xor a
ky_each:
        ld (kidx),a             ; group * 8 + bit, through the whole matrix
        ld e,a
        srl e
        srl e
        srl e
        ld d,0
        ld hl,kscan+2           ; the group's new keys
        add hl,de
        add hl,de
        add hl,de
        and 7
        inc a
        ld b,a
        ld a,(hl)
ky_bit: rrca                    ; the key's bit into carry
        djnz ky_bit
        jr nc,ky_skip
        ld a,(kidx)
        inc a
        call key_act
ky_skip:
        ld a,(kidx)
        inc a
        cp KGROUPS*8
        jr c,ky_each
        ret

; Key A (group * 8 + bit + 1) does what the keymap says.
key_act:
        ld e,a
        dec e
        ld d,0
        ld hl,keymap
        add hl,de
        ld a,(hl)
        or a
        ret z
        ld c,a
        ld a,(vmode)
        or a
        ld a,c
        jp nz,vkey
        cp ' '
        jr nc,do_char
        dec a
        jr z,do_enter
        dec a
        jr z,do_clear
        dec a
        jr z,do_del
        dec a
        jr z,do_prgm
        dec a
        jp z,vars_open
        ret

do_char:
        ld c,a
        ld a,(elen)
        cp EMAX
        ret nc
        ld e,a
        ld d,0
        ld hl,ebuf
        add hl,de
        ld (hl),c
        inc a
        ld (elen),a
        ld a,c
        ld b,e
        ld hl,row
        ld c,(hl)
        call putc
        call show_cursor
        jp flush_entry

do_del: ld a,(elen)
        or a
        ret z
        call hide_cursor
        ld hl,elen
        dec (hl)
        call show_cursor
        jp flush_entry

; CLEAR empties the entry line, or the home screen when the entry is already empty.
do_clear:
        ld a,(elen)
        or a
        jr z,dc_home
        xor a
        ld (elen),a
        ld a,(row)
        call clear_text_row
        call show_cursor
        jp flush_entry
dc_home:
        ld b,FIRSTROW*8
        ld c,8*(LASTROW-FIRSTROW+1)
        xor a
        call fill_rows
        ld a,FIRSTROW
        ld (row),a
        call show_cursor
        jp flush_all

do_enter:
        ld a,(elen)
        or a
        ret z
        call end_entry
        call evaluate
        jr outcome

do_prgm:
        ld a,(elen)
        or a
        ret z
        call end_entry
        call evaluate
        call nc,count_primes
        ; fall through

; Shows the value in acc (carry clear) or the error in A (carry set) on the next row, and
; starts a new entry below it.
outcome:
        jr c,oc_error
        xor a
        ld (lasterr),a
        ld hl,(acc)
        ld (result),hl
        ld hl,(acc+2)
        ld (result+2),hl
        call newline
        call fmt32
        jr oc_show
oc_error:
        ld (lasterr),a
        push af
        call newline
        pop af
        dec a
        add a,a
        ld e,a
        ld d,0
        ld hl,messages
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
oc_show:
        ld a,(row)
        ld c,a
        call puts_right
        call newline
        xor a
        ld (elen),a
        call show_cursor
        jp flush_all

end_entry:
        call hide_cursor
        ld a,(elen)
        ld e,a
        ld d,0
        ld hl,ebuf
        add hl,de
        ld (hl),0
        ret

hide_cursor:
        ld a,' '
        jr cursor
show_cursor:
        ld a,'_'
cursor: ld hl,elen
        ld b,(hl)
        ld hl,row
        ld c,(hl)
        jp putc

; The next text row for output; at the bottom the home screen scrolls up one row.
newline:
        ld a,(row)
        cp LASTROW
        jr nc,nl_scroll
        inc a
        ld (row),a
        ret
nl_scroll:
        ld hl,SCREEN+(FIRSTROW+1)*8*BPR
        ld de,SCREEN+FIRSTROW*8*BPR
        ld bc,8*BPR*(LASTROW-FIRSTROW)
        ldir
        ld a,LASTROW
        ; fall through

; Clears text row A.
clear_text_row:
        add a,a
        add a,a
        add a,a
        ld b,a
        ld c,8
        xor a
        jp fill_rows

; Redraws the entry row on the display.
flush_entry:
        ld a,(row)
        add a,a
        add a,a
        add a,a
        ld b,a
        ld c,8
        jp flush_rows

; Status line: ticks since power-on, "ON" while the ON key is held, and the grey block.
status: ld a,0FFh
        ld (inv),a
        ld hl,(ticks)
        call fmt16
        ld hl,strbuf
        ld bc,5*256+0
        call puts
        in a,(P_STATUS)
        and 08h
        ld hl,s_on
        jr z,st_on
        ld hl,s_off
st_on:  ld bc,11*256+0
        call puts
        xor a
        ld (inv),a
        ; the last byte of pixel rows 1 to 6, inverted at every tick
        ld hl,SCREEN+BPR+BPR-1
        ld de,BPR
        ld b,6
st_grey:
        ld a,(hl)
        cpl
        ld (hl),a
        add hl,de
        djnz st_grey
        ld bc,0*256+8
        jp flush_rows

; Power-on picture: a clear display under a dark status line.
screen_init:
        ld b,0
        ld c,ROWS*8
        xor a
        call fill_rows
        ld b,0
        ld c,8
        ld a,0FFh
        call fill_rows
        ld (inv),a
        ld hl,s_tick
        ld bc,0*256+0
        call puts
        xor a
        ld (inv),a
        ret

s_tick:  DB "TICK",0
s_on:    DB "ON",0
s_off:   DB "  ",0

messages:
        DW m_overflow, m_divide, m_syntax, m_break
m_overflow: DB "OVERFLOW",0
m_divide:   DB "DIVIDE BY 0",0
m_syntax:   DB "SYNTAX",0
m_break:    DB "BREAK",0

        INCLUDE "keypad.asm"
        INCLUDE "screen.asm"
        INCLUDE "evaluate.asm"
        INCLUDE "link.asm"
        INCLUDE "vars.asm"
        INCLUDE "font.asm"

        IF $ > 4000h
        .ERROR ROM page 0 is full
        ENDIF
        DS 4000h - $, 0FFh

; --- ROM page CODEPAGE, at 4000h ------------------------------------------------------------
        ORG 4000h
        INCLUDE "arith.asm"
        IF $ > 8000h
        .ERROR the arithmetic page is full
        ENDIF
