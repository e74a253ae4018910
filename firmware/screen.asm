; screen.asm: text on the display.
; Everything is drawn into SCREEN, 64 rows of BPR bytes, bit 7 of a byte the leftmost pixel,
; a set bit dark. On the TI-85/86 that is the display memory itself; on the TI-82/83 it is a
; copy in RAM that flush_rows sends to the LCD controller.

; Draws character A in text column B, text row C (light on dark while inv is 0FFh).
putc:   push bc
        push de
        push hl
        push ix
        sub ' '
        ld l,a
        ld h,0
        ld e,l
        ld d,h
        add hl,hl
        add hl,hl
        add hl,hl
        sbc hl,de               ; seven bytes per character (carry is clear)
        ld de,font
        add hl,de
        ex de,hl                ; DE = rows of the character
        call cell_addr          ; IX = first byte, A = bit offset of the cell
        ld c,a
        ld b,8
pc_row: ld h,0
        ld a,b
        dec a
        jr z,pc_bits            ; the eighth row is blank
        ld a,(de)
        inc de
        ld h,a
pc_bits:
        ld a,(inv)
        and 0FCh
        xor h
        ld h,a
        ld l,0                  ; HL = the cell's six pixels, at bit offset 0
        push de
        ld de,0FC00h            ; DE = their mask
        ld a,c
        or a
        jr z,pc_put
        push bc
        ld b,a
pc_shift:
        srl h
        rr l
        srl d
        rr e
        djnz pc_shift
        pop bc
pc_put: ld a,d
        cpl
        and (ix+0)
        or h
        ld (ix+0),a
        ld a,e
        or a
        jr z,pc_next            ; the cell ends within this byte
        cpl
        and (ix+1)
        or l
        ld (ix+1),a
pc_next:
        pop de
        push bc
        ld bc,BPR
        add ix,bc
        pop bc
        djnz pc_row
        pop ix
        pop hl
        pop de
        pop bc
        ret

; B = text column, C = text row -> IX = the cell's first byte, A = its bit offset (0..7).
cell_addr:
        push bc
        push de
        push hl
        ld a,b
        add a,a
        ld d,a
        add a,a
        add a,d                 ; x = 6 * column
        ld d,a
        rrca
        rrca
        rrca
        and 1Fh
        ld l,a
        ld h,0
        ld a,c
        or a
        jr z,ca_base
        push de
        ld de,8*BPR
ca_row: add hl,de
        dec c
        jr nz,ca_row
        pop de
ca_base:
        ld bc,SCREEN
        add hl,bc
        push hl
        pop ix
        ld a,d
        and 7
        pop hl
        pop de
        pop bc
        ret

; Draws the zero-terminated text at HL from text column B in text row C.
puts:   ld a,(hl)
        or a
        ret z
        call putc
        inc hl
        inc b
        jr puts

; Draws the text at HL in text row C so that it ends in the last column.
puts_right:
        push hl
        ld b,COLS
pr_len: ld a,(hl)
        or a
        jr z,pr_draw
        dec b
        inc hl
        jr pr_len
pr_draw:
        pop hl
        jr puts

; Fills C pixel rows (C > 0) from pixel row B with the byte A.
fill_rows:
        push af
        call row_addr
        push hl
        ld h,0
        ld l,c
        call times_bpr
        ld b,h
        ld c,l
        pop hl
        pop af
        ld (hl),a
        dec bc
        ld d,h
        ld e,l
        inc de
        ldir
        ret

; HL = SCREEN + B * BPR
row_addr:
        ld h,0
        ld l,b
        call times_bpr
        push de
        ld de,SCREEN
        add hl,de
        pop de
        ret

; HL = HL * BPR (BPR is 12 or 16)
times_bpr:
        add hl,hl
        add hl,hl
        IF BPR = 12
        push de
        ld d,h
        ld e,l
        add hl,hl
        add hl,de
        pop de
        ELSE
        add hl,hl
        add hl,hl
        ENDIF
        ret

flush_all:
        ld b,0
        ld c,ROWS*8
        ; fall through

        IF LCDPORTS
; Sends C pixel rows from pixel row B to the LCD controller, one row at a time: set the row,
; set column 0, then BPR data writes that step to the right.
flush_rows:
        push bc
        push de
        push hl
        call row_addr
fl_row: ld a,b
        or LCD_ROW
        call lcd_cmd
        ld a,LCD_COL
        call lcd_cmd
        ld d,BPR
fl_byte:
        call lcd_ready
        ld a,(hl)
        out (P_LCDDAT),a
        inc hl
        dec d
        jr nz,fl_byte
        inc b
        dec c
        jr nz,fl_row
        pop hl
        pop de
        pop bc
        ret

lcd_init:
        ld a,LCD_8BIT
        call lcd_cmd
        ld a,LCD_RIGHT
        call lcd_cmd
        ld a,LCD_TOP
        call lcd_cmd
        ld a,LCD_CONTR
        call lcd_cmd
        ld a,LCD_ON
        ; fall through

lcd_cmd:
        push af
        call lcd_ready
        pop af
        out (P_LCDCMD),a
        ret

; The controller takes the next command or data byte once its busy bit (bit 7) is clear.
lcd_ready:
        push af
lr_wait:
        in a,(P_LCDCMD)
        rla
        jr c,lr_wait
        pop af
        ret

        ELSE
; The TI-85/86 LCD shows the display memory as it is.
flush_rows:
        ret
        ENDIF

; strbuf = HL as five decimal digits
fmt16:  ld de,strbuf
        ld bc,-10000
        call f16_digit
        ld bc,-1000
        call f16_digit
        ld bc,-100
        call f16_digit
        ld bc,-10
        call f16_digit
        ld a,l
        add a,'0'
        ld (de),a
        inc de
        xor a
        ld (de),a
        ret
f16_digit:
        ld a,'0'-1
f16_count:
        inc a
        add hl,bc
        jr c,f16_count
        sbc hl,bc
        ld (de),a
        inc de
        ret
