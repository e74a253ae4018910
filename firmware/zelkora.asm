; zelkora.asm: Zelkora's own calculator firmware, common to the TI-82, TI-83, TI-85 and TI-86.
;
; A scientific calculator on the home screen: decimal floating point with 14 digits (fp.asm),
; the keypad's operations in the calculators' order (evaluate.asm), the letters as variables,
; Ans and ENTRY, the calculators' named errors, a wrapping entry line and a history that
; scrolls; and PRGM, which counts the primes up to the entry's value (a long calculation that
; ON breaks off). The status line shows the timer ticks since power-on, the ON key while it
; is held, and a block that is inverted at every tick, which the LCD shows as grey.
;
; Over the link it takes variables into a table in RAM and sends them back (link.asm,
; vars.asm), with a screen of its own for the table.
;
; ROM page 0 (0000h-3FFFh): vectors, power-on, main loop, keypad, screen, evaluation, link,
; variable table, font.
; ROM page CODEPAGE, seen at 4000h-7FFFh: the OS entry points of the programs, the 32-bit
; arithmetic, the prime count and the decimal arithmetic.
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
        ld a,(prun)             ; ON breaks off a program
        or a
        jr nz,int_prog
        call int_keys           ; the keypad, read at every tick but while a program runs
int_end:
        pop af
        ei
        reti
int_prog:
        in a,(P_STATUS)
        and 08h
        jr nz,int_end
        jp prog_break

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

        SET_PAGES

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
        call draw_entry
        call flush_all          ; the status line too

        ld a,INT_ON
        out (P_STATUS),a
        ei

; --- main loop ------------------------------------------------------------------------------
; Sleep until the timer interrupt, then update the status line and act on the keys it found.
main:   halt
        call status
        call keys
        IF NOT DEFINED NOLINK
        call link_poll
        ENDIF
        jr main

; The keys the timer interrupt has found pressed, each acting in turn (key_act).
keys:   ld a,(kqout)
        ld hl,kqin
        cp (hl)
        ret z
        ld e,a
        ld d,0
        inc a
        and KQSIZE-1
        ld hl,kqueue
        add hl,de
        ld e,(hl)
        ld (kqout),a
        ld a,e
        call key_act
        jr keys

; One action per press, and none for a contact that bounces: a key counts in the scan that
; sees it held when neither of the two scans before did. Each key counts by itself, so a key
; pressed while others are still held counts too (rollover). Read at every tick, into a queue
; that the main loop empties, so keys typed while the calculator is busy (drawing the screen,
; working out a function) are taken afterwards, in the order they went down; a key typed when
; KQSIZE-1 are already waiting is lost.
int_keys:
        push bc
        push de
        push hl
        call scan
        jr z,ik_end
        call take_shifts        ; 2nd and ALPHA first: a key that goes down in the same scan as
        ld c,SK_2ND             ; one of them is its second function or letter, as when it
        bit 0,b                 ; came a moment later
        call nz,ik_put
        ld c,SK_ALPHA
        bit 1,b
        call nz,ik_put
        ld hl,kscan+2           ; each group's new keys
        ld c,1                  ; the key's scan code
ik_group:
        ld a,(hl)
        ld b,8
ik_bit: rrca
        call c,ik_put
        inc c
        djnz ik_bit
        inc hl
        inc hl
        inc hl
        ld a,c
        cp KGROUPS*8+1
        jr c,ik_group
ik_end: pop hl
        pop de
        pop bc
        ret

; Scan code C at the queue's end, when it has room. Keeps A, BC and HL.
ik_put: push af
        push hl
        ld a,(kqin)
        ld e,a
        ld d,0
        inc a
        and KQSIZE-1
        ld hl,kqout
        cp (hl)
        jr z,ip_full
        ld hl,kqueue
        add hl,de
        ld (hl),c
        ld (kqin),a
ip_full:
        pop hl
        pop af
        ret

; Key A (group * 8 + bit + 1) does what the keymap says, after 2nd or ALPHA what their maps
; say (keypad.asm). An error on the screen goes with any key, which does nothing else.
key_act:
        ld e,a
        dec e
        ld d,0
        ld a,(errshow)
        or a
        jp nz,err_dismiss
        ld hl,shift
        ld c,(hl)
        ld (hl),0
        ld hl,keymap
        ld a,c
        cp K_2ND
        jr nz,ka_alpha
        ld hl,keymap2
ka_alpha:
        cp K_ALPHA
        jr z,ka_letter
        cp K_STO
        jr nz,ka_map
ka_letter:
        ld hl,keymapa
ka_map: add hl,de
        ld a,(hl)
        or a
        jr nz,ka_have
        ld hl,keymap            ; nothing shifted: the key's own action, when it is one
        add hl,de
        ld a,(hl)
        cp ' '
        jr c,ka_have
        xor a
ka_have:
        ld b,a
        ld a,(vmode)
        or a
        ld a,b
        jp nz,vkey
        push bc
        call ka_do
        pop bc
        ld a,(vmode)
        ld hl,errshow
        or (hl)
        ret nz
        ld a,(shift)            ; the cursor shows a 2nd or ALPHA that changed
        cp c
        ret z
        jp draw_entry
ka_do:  or a
        ret z
        cp ' '
        jp nc,do_token
        dec a
        jp z,do_enter
        dec a
        jp z,do_clear
        dec a
        jp z,do_del
        dec a
        jp z,do_prgm
        dec a
        jp z,vars_open
        sub K_2ND - K_VARS
        jp z,do_2nd
        dec a
        jp z,do_alpha
        dec a
        jp z,do_recall
        dec a
        jr z,do_sto
        dec a
        jp z,mode_open
        ret
do_sto: ; the arrow, and a letter next
        ld a,T_STO
        call do_token
        ld a,K_STO              ; a letter next, with or without ALPHA
        ld (shift),a
        jp draw_entry

; --- the mode screen: RADIAN or DEGREE, LEFT and RIGHT choose, MODE, CLEAR, QUIT go back,
; Y= (F1) goes on to the variable table
mode_open:
        ld hl,SCREEN+FIRSTROW*8*BPR
        ld de,SAVESCR
        ld bc,SAVEBYTES
        ldir
        ld a,2
        ld (vmode),a
mode_draw:
        ld b,FIRSTROW*8
        ld c,8*(LASTROW-FIRSTROW+1)
        xor a
        call fill_rows
        ld a,(degrees)
        cpl
        ld (inv),a
        ld hl,s_radian
        ld bc,0*256+FIRSTROW
        call puts
        ld a,(degrees)
        ld (inv),a
        ld hl,s_degree
        ld bc,7*256+FIRSTROW
        call puts
        xor a
        ld (inv),a
        jp flush_all
mode_key:
        ld c,0
        cp K_LEFT
        jr z,mk_store
        ld c,0FFh
        cp K_RIGHT
        jr nz,mk_leave
mk_store:
        ld a,c
        ld (degrees),a
        jr mode_draw
mk_leave:
        cp K_VARS               ; Y= (F1) goes on to the variable table, as the calculators
        jr nz,mk_other          ; go from screen to screen
        call vars_close
        jp vars_open
mk_other:
        cp K_MODE
        jr z,mk_close
        cp K_CLEAR
        jr z,mk_close
        cp K_EXIT
        ret nz
mk_close:
        jp vars_close

s_radian: DB "RADIAN",0
s_degree: DB "DEGREE",0

; 2nd or ALPHA for the next key; pressed again, neither.
do_2nd: ld a,K_2ND
        jr do_shift
do_alpha:
        ld a,K_ALPHA
do_shift:
        cp c
        ret z
        ld (shift),a
        ret

; 2nd ENTER: the last entry in place of this one; pressed again, the one before it, and so
; on back through the entries kept, then the last again.
do_recall:
        ld hl,ecount
        ld a,(hl)
        or a
        ret z
        ld hl,estep
        inc (hl)
        cp (hl)
        jr nc,dr_load
        ld (hl),1
dr_load:
        ld a,(hl)
        ; fall through

; Entry A of ehist (1 the latest) on the entry line.
load_entry:
        ld hl,ehist
        ld d,0
le_skip:
        dec a
        jr z,le_copy
        ld e,(hl)
        inc hl
        add hl,de
        jr le_skip
le_copy:
        ld a,(hl)
        ld (elen),a
        inc hl
        ld c,a
        ld b,0
        or a
        jr z,le_width
        ld de,ebuf
        ldir
le_width:
        call entry_width
        jp draw_entry

; The token A at the end of the entry, when the screen has room for it. An operator first
; on the line works on Ans, as on the calculators.
do_token:
        ld c,a
        ld a,(elen)
        or a
        jr nz,dt_room
        ld a,c
        ld hl,on_ans
        push bc
        ld bc,ON_ANS_N
        cpir
        pop bc
        jr nz,dt_room
        push bc
        ld a,T_ANS
        call dt_add
        pop bc
        call dt_room
        jp draw_entry
dt_room:
        ld a,c
        call dt_add
        ret c
        jp draw_last

; Carry set when there is no room for it.
dt_add: ld c,a
        call tok_width
        ld hl,ewidth
        add a,(hl)
        ret c
        cp EMAX+1
        ccf
        ret c
        ld (hl),a
        ld a,(elen)
        ld e,a
        ld d,0
        ld hl,ebuf
        add hl,de
        ld (hl),c
        inc a
        ld (elen),a
        or a
        ret

on_ans: DB '+', '-', '*', '/', T_POW, T_SQ, T_INV, T_STO
ON_ANS_N EQU $ - on_ans

do_del: ld a,(elen)
        or a
        ret z
        dec a
        ld (elen),a
        call entry_width
        jp draw_entry

; CLEAR empties the entry line, or the home screen when the entry is already empty.
do_clear:
        ld a,(elen)
        or a
        jr z,dc_home
        xor a
        ld (elen),a
        ld (ewidth),a
        jp draw_entry
dc_home:
        ld b,FIRSTROW*8
        ld c,8*(LASTROW-FIRSTROW+1)
        xor a
        call fill_rows
        ld a,FIRSTROW
        ld (row),a
        jp draw_entry

; ENTER: the entry's value; on an empty line the last entry again.
do_enter:
        ld a,(elen)
        or a
        jr nz,de_go
        ld a,(ecount)
        or a
        ret z
        ld a,1
        call load_entry
de_go:  call end_entry
        call evaluate
        jr outcome

; PRGM: on an empty line the programs' screen; after a number, the primes up to it.
do_prgm:
        ld a,(elen)
        or a
        jr nz,dp_count
        inc a
        ld (vprog),a
        jp vars_open
dp_count:
        call end_entry
        call evaluate
        call nc,count_primes
        ; fall through

; Shows the value in fa (carry clear) under the entry, right-aligned, and makes it Ans; or the
; error in A (carry set), until the next key. A new entry starts below.
outcome:
        jr c,oc_error
        xor a
        ld (lasterr),a
        ld hl,fa
        ld de,ans
        ld bc,FPSZ
        ldir
        call fint               ; the value as a whole number too, for the debugger
        jr nc,oc_int
        ld hl,0
        ld (acc),hl
        ld (acc+2),hl
oc_int: ld hl,(acc)
        ld (result),hl
        ld hl,(acc+2)
        ld (result+2),hl
        call newline
        call ffmt
        ld a,(row)
        ld c,a
        call puts_right
new_entry:
        call newline
        xor a
        ld (elen),a
        ld (ewidth),a
        call draw_entry
        jp flush_all
oc_error:
        ld (lasterr),a
        push af
        ld hl,SCREEN+FIRSTROW*8*BPR     ; the home screen waits under the message
        ld de,SAVESCR
        ld bc,SAVEBYTES
        ldir
        ld b,FIRSTROW*8
        ld c,8*(LASTROW-FIRSTROW+1)
        xor a
        call fill_rows
        ld hl,m_err
        ld bc,0*256+FIRSTROW
        call puts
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
        ld bc,4*256+FIRSTROW
        call puts
        ld a,1
        ld (errshow),a
        jp flush_all

; A key after an error: the home screen as it was, and a new entry.
err_dismiss:
        xor a
        ld (errshow),a
        ld hl,SAVESCR
        ld de,SCREEN+FIRSTROW*8*BPR
        ld bc,SAVEBYTES
        ldir
        jr new_entry

; The entry's end marked for the evaluation, kept for 2nd ENTER, and drawn without its
; cursor; row = its last text row.
end_entry:
        xor a
        ld (estep),a
        ld a,(elen)
        or a
        call nz,keep_entry
        ld a,(elen)
        ld e,a
        ld d,0
ee_mark:
        ld hl,ebuf
        add hl,de
        ld (hl),0
        ld a,' '
        call ee_cursor
        ld a,(erow)
        ld b,a
        ld a,(ecol)
        or a
        jr nz,ee_row
        ld a,(ewidth)
        or a
        jr z,ee_row
        dec b                   ; the cursor had wrapped onto a row of its own
ee_row: ld a,b
        ld (row),a
        ret

; The entry line (A tokens, not 0) the latest in ehist, the others moved along; the oldest
; that no longer fit whole are given up.
keep_entry:
        ld c,a
        ld b,0
        inc bc                  ; its length and its tokens
        push bc
        ld hl,EHIST
        or a
        sbc hl,bc
        push hl
        ld hl,ehist+EHIST-1
        sbc hl,bc
        ld de,ehist+EHIST-1
        pop bc
        lddr
        pop bc
        dec c
        ld hl,ehist
        ld (hl),c
        inc hl
        ex de,hl
        ld hl,ebuf
        ldir
        ld a,(ecount)           ; the entries that still fit whole
        inc a
        ld b,a
        ld c,0
        ld hl,ehist
        ld de,ehist+EHIST
ke_walk:
        push de
        ld e,(hl)
        ld d,0
        inc hl
        add hl,de
        pop de
        push hl
        or a
        sbc hl,de
        pop hl
        jr z,ke_fit
        jr nc,ke_done
ke_fit: inc c
        djnz ke_walk
ke_done:
        ld a,c
        ld (ecount),a
        ret

; The cursor cell: A drawn at the entry's end (light on dark after 2nd or ALPHA).
ee_cursor:
        push af
        ld a,(ecol)
        ld b,a
        ld a,(erow)
        ld c,a
        pop af
        jp putc

; ewidth = the characters of the entry's tokens.
entry_width:
        ld a,(elen)
        ld b,a
        ld c,0
        ld hl,ebuf
        or a
        jr z,ew_done
ew_token:
        ld a,(hl)
        push hl
        call tok_width
        pop hl
        add a,c
        ld c,a
        inc hl
        djnz ew_token
ew_done:
        ld a,c
        ld (ewidth),a
        ret

; A = the characters token A is drawn with; HL = its name for a token from 80h. Keeps BC, DE.
tok_width:
        cp 80h
        jr nc,tw_name
        ld a,1
        ret
tw_name:
        push de
        sub 80h
        add a,a
        ld e,a
        ld d,0
        ld hl,tok_names
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        push hl
        ld d,0
tw_len: ld a,(hl)
        or a
        jr z,tw_end
        inc d
        inc hl
        jr tw_len
tw_end: ld a,d
        pop hl
        pop de
        ret

tok_names:
        DW n_ans, n_sin, n_cos, n_tan, n_asin, n_acos, n_atan, n_log, n_ln, n_tenx, n_exp, n_sqrt
n_ans:  DB "Ans",0
n_sin:  DB "sin(",0
n_cos:  DB "cos(",0
n_tan:  DB "tan(",0
n_asin: DB "sin",T_INV,"(",0
n_acos: DB "cos",T_INV,"(",0
n_atan: DB "tan",T_INV,"(",0
n_log:  DB "log(",0
n_ln:   DB "ln(",0
n_tenx: DB "10",T_POW,"(",0
n_exp:  DB T_E,T_POW,"(",0
n_sqrt: DB 25h,"(",0

; Draws the entry line from the text row row on, wrapping at the right edge, the home screen
; scrolled up when it would pass the bottom, with the cursor after it.
draw_entry:
        ld c,0                  ; C: the screen scrolled
de_fit: call cursor_row
        cp LASTROW+1
        jr c,de_clear
        push bc
        call scroll_up
        pop bc
        inc c
        jr de_fit
de_clear:
        push bc
        ld a,(row)
        call rows_below
        xor a
        call fill_rows
        xor a
        ld (ecol),a
        ld a,(row)
        ld (erow),a
        ld a,(elen)
        or a
        jr z,de_cursor
        ld b,a
        ld hl,ebuf
de_token:
        push bc
        push hl
        ld a,(hl)
        call draw_token
        pop hl
        pop bc
        inc hl
        djnz de_token
de_cursor:
        call put_cursor
        pop bc
        ld a,c
        or a
        jp nz,flush_all
        ld a,(row)
        ; fall through

; Sends the text rows from A to the bottom to the display.
flush_below:
        call rows_below
        jp flush_rows

; A = a text row -> B = its first pixel row, C = the pixel rows from it to the bottom.
rows_below:
        add a,a
        add a,a
        add a,a
        ld b,a
        ld a,8*(LASTROW+1)
        sub b
        ld c,a
        ret

; The token just put at the end of the entry drawn over the cursor, and the cursor after it;
; the whole line again when it needs the screen to scroll.
draw_last:
        call cursor_row
        cp LASTROW+1
        jr nc,draw_entry
        ld a,(erow)
        push af
        ld a,(elen)
        dec a
        ld e,a
        ld d,0
        ld hl,ebuf
        add hl,de
        ld a,(hl)
        call draw_token
        call put_cursor
        pop bc                  ; B = the row it began in
        ld a,(erow)
        sub b
        inc a
        add a,a
        add a,a
        add a,a
        ld c,a
        ld a,b
        add a,a
        add a,a
        add a,a
        ld b,a
        jp flush_rows

; A = the text row the cursor will be in: row + ewidth / COLS.
cursor_row:
        ld a,(ewidth)
        ld b,0
cr_rows:
        sub COLS
        jr c,cr_fit
        inc b
        jr cr_rows
cr_fit: ld a,(row)
        add a,b
        ret

; Draws token A at the entry's drawing place, which moves on.
draw_token:
        cp 80h
        jr c,ent_putc
        call tok_width
        ld b,a
dk_name:
        ld a,(hl)
        call ent_putc
        inc hl
        djnz dk_name
        ret

; The cursor at the entry's drawing place: a block, or light on dark the mark of a 2nd or
; ALPHA waiting for its key.
put_cursor:
        ld a,(shift)
        or a
        ld c,'_'
        jr z,pc_plain
        ld c,T_POW
        cp K_2ND
        jr z,pc_inv
        ld c,'A'
pc_inv: ld a,0FFh
        ld (inv),a
pc_plain:
        ld a,c
        call ee_cursor
        xor a
        ld (inv),a
        ret

; Character A at the entry's drawing place, which moves on, to the next row at the edge.
ent_putc:
        push hl
        push bc
        call ee_cursor
        ld hl,ecol
        inc (hl)
        ld a,(hl)
        cp COLS
        jr c,ep_done
        ld (hl),0
        ld hl,erow
        inc (hl)
ep_done:
        pop bc
        pop hl
        ret

; The next text row for output; at the bottom the home screen scrolls up one row.
newline:
        ld a,(row)
        cp LASTROW
        jr nc,nl_scroll
        inc a
        ld (row),a
        ret
nl_scroll:
        call scroll_up
        ld a,LASTROW
        ld (row),a
        ret

; The home screen one text row up, the bottom row cleared; row follows it.
scroll_up:
        ld hl,SCREEN+(FIRSTROW+1)*8*BPR
        ld de,SCREEN+FIRSTROW*8*BPR
        ld bc,8*BPR*(LASTROW-FIRSTROW)
        ldir
        ld hl,row
        ld a,(hl)
        cp FIRSTROW+1
        jr c,su_top
        dec (hl)
su_top: ld a,LASTROW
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
        ; fall through
; The status line drawn afresh.
screen_status:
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
        DW m_overflow, m_divide, m_syntax, m_break, m_domain, m_memory
m_err:      DB "ERR:",0
m_overflow: DB "OVERFLOW",0
m_divide:   DB "DIVIDE BY 0",0
m_syntax:   DB "SYNTAX",0
m_break:    DB "BREAK",0
m_domain:   DB "DOMAIN",0
m_memory:   DB "MEMORY",0

        INCLUDE "keypad.asm"
        INCLUDE "screen.asm"
        INCLUDE "evaluate.asm"
        INCLUDE "link.asm"
        INCLUDE "vars.asm"
        INCLUDE "prog.asm"
        INCLUDE "font.asm"

        IF $ > 4000h
        .ERROR ROM page 0 is full
        ENDIF
        DS 4000h - $, 0FFh

; --- ROM page CODEPAGE, at 4000h ------------------------------------------------------------
        ORG 4000h
        INCLUDE "osvec.asm"
        INCLUDE "fp.asm"
        INCLUDE "fn.asm"
        IF $ > 8000h
        .ERROR the arithmetic page is full
        ENDIF
