; A TI-85 program for the scripted-run tests: it reads the refresh register R once, right
; after the power-on reset, and fills the top sixteen rows of the display with it. Whatever
; value -seed gives R shows as the pixel pattern of those rows; then the CPU waits for good.

SCREEN   equ 0FC00h                ; the display memory at screen base 3Ch
ROW_BYTES equ 16

        org 0
        di
        ld a,3Ch
        out (0),a
        ld a,r
        ld hl,SCREEN
        ld b,ROW_BYTES * 16
fill:   ld (hl),a
        inc hl
        djnz fill
stop:   jr stop
