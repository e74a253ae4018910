; A TI-83 program for the real-window test. It draws a known picture through the LCD
; controller (ports 10h and 11h) and then, once per interrupt, shows the keypad's group 1
; (Enter, +, -, *, /, ^, Clear) as dark pixels in row 48, bytes 8: a held key is a dark pixel.
;
;   rows 0-31, bytes 0-5   dark (the top-left quadrant)
;   row 63, byte 11        01h: the bottom-right pixel alone
;   row 48, byte 8         the keypad's group 1, inverted (bit 0 Enter = column 71)
;   everything else        clear

LCD_CMD  equ 10h
LCD_DATA equ 11h
KEYPAD   equ 01h

        org 0
        jp start

        org 38h                 ; IM 1: the timer interrupt of every period
        ei
        ret

start:  di
        im 1
        ld sp,0F000h
        ld a,01h                ; 8-bit words
        out (LCD_CMD),a
        ld a,07h                ; step one column right after each write
        out (LCD_CMD),a

        ld c,0                  ; row
row:    ld a,c
        add a,80h
        out (LCD_CMD),a
        ld a,20h                ; column 0
        out (LCD_CMD),a
        ld b,12                 ; bytes left in the row; column = 12 - b
byte:   xor a
        bit 5,c                 ; rows 32..63 stay clear
        jr nz,put
        ld a,b
        cp 7                    ; columns 0..5 are b = 12..7
        ld a,0
        jr c,put
        dec a                   ; 0FFh
put:    out (LCD_DATA),a
        djnz byte
        inc c
        ld a,c
        cp 64
        jr nz,row

        ld a,80h+63             ; the bottom-right pixel
        out (LCD_CMD),a
        ld a,20h+11
        out (LCD_CMD),a
        ld a,01h
        out (LCD_DATA),a

main:   ei
        halt
        ld a,0FDh               ; select group 1
        out (KEYPAD),a
        in a,(KEYPAD)
        cpl                     ; held keys read 0; show them dark
        ld d,a
        ld a,80h+48
        out (LCD_CMD),a
        ld a,20h+8
        out (LCD_CMD),a
        ld a,d
        out (LCD_DATA),a
        jr main
