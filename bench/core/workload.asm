; workload.asm: the Z80 program bench_core runs, a mix of what calculator code does.
;
; One pass (from `pass` at 0100h back to it): a block copy with LDIR; a bitwise CRC-16 over
; part of it; a table of records updated through IX; flag bits tested and changed through
; IY, as the TI-OS keeps its flags; BCD additions of floating-point mantissas with DAA; set
; bits counted with CB shifts and bit tests; products through CALL/RET with PUSH/POP;
; routines reached through a jump table; a string scanned, a block filled and searched with
; CPIR; display bytes sent to a port and the keypad read; a table of words summed with 16-bit
; arithmetic. The timer interrupt (IM 1, once per period) runs a short service routine as on
; the calculator. The program never ends; bench_core stops it after a number of periods.

data    equ 8000h               ; source block, 64 bytes
copy    equ 9000h               ; LDIR destination
records equ 9100h               ; 8 records of 4 bytes
flags   equ 9200h               ; IY-based flag bytes
words   equ 9300h               ; 16 words to sum
text    equ 9400h               ; a 0-terminated string
fill    equ 9500h               ; 32 bytes filled and searched
results equ 9600h               ; CRC, bit count, products, sum, pass count, ticks
number1 equ 9700h               ; two 7-byte BCD mantissas
number2 equ 9710h

        org 0
        di
        ld sp, 0F000h
        im 1
        jp setup

        org 38h
timer:  push af                 ; the periodic service: count ticks
        ld a, (results + 16)
        inc a
        ld (results + 16), a
        pop af
        ei
        ret

setup:  ld hl, data             ; a pattern to work on
        ld b, 64
        ld a, 5Ah
seed:   ld (hl), a
        rlca
        add a, 37h
        inc hl
        djnz seed
        ld hl, text
        ld b, 31
        ld a, 'A'
letters: ld (hl), a
        inc a
        inc hl
        djnz letters
        ld (hl), 0
        ld iy, flags
        ei
        jp pass

        org 100h                ; bench_core counts one pass from here back to here
pass:
; --- block copy -----------------------------------------------------------------------------
        ld hl, data
        ld de, copy
        ld bc, 64
        ldir

; --- CRC-16 (polynomial 1021h) over 8 bytes, a bit at a time ---------------------------------
        ld ix, copy
        ld hl, 0FFFFh
        ld c, 8
crcbyte: ld a, (ix+0)
        xor h
        ld h, a
        ld b, 8
crcbit: add hl, hl
        jr nc, crcnext
        ld a, h
        xor 10h
        ld h, a
        ld a, l
        xor 21h
        ld l, a
crcnext: djnz crcbit
        inc ix
        dec c
        jr nz, crcbyte
        ld (results), hl

; --- records through IX: field 2 = field 0 + field 1, field 3 takes the carry ----------------
        ld ix, records
        ld de, 4
        ld b, 8
record: ld a, (ix+0)
        add a, (ix+1)
        ld (ix+2), a
        ld a, (ix+3)
        adc a, 0
        ld (ix+3), a
        inc (ix+0)
        add ix, de
        djnz record

; --- flag bits through IY ----------------------------------------------------------------------
        bit 3, (iy+5)
        jr z, flagoff
        res 3, (iy+5)
        jr flagdone
flagoff: set 3, (iy+5)
flagdone: set 1, (iy+2)
        bit 1, (iy+2)
        res 1, (iy+2)
        ld a, (iy+2)
        or (iy+5)
        ld (iy+6), a

; --- BCD mantissas: number1 += number2, four times, last byte first --------------------------
        ld c, 4
bcdadd: ld hl, number2 + 6
        ld de, number1 + 6
        ld b, 7
        or a
bcdbyte: ld a, (de)
        adc a, (hl)
        daa
        ld (de), a
        dec de
        dec hl
        djnz bcdbyte
        ld a, c
        ld (number2 + 6), a
        dec c
        jr nz, bcdadd

; --- set bits of 4 bytes, with CB shifts and bit tests ---------------------------------------
        ld hl, copy
        ld d, 0
        ld c, 4
bitbyte: ld e, (hl)
        ld b, 8
bitbit: srl e
        jr nc, bitskip
        inc d
bitskip: djnz bitbit
        bit 0, (hl)
        jr z, biteven
        rlc (hl)
biteven: inc hl
        dec c
        jr nz, bitbyte
        ld a, d
        ld (results + 2), a

; --- products through a subroutine -----------------------------------------------------------
        ld b, 4
        ld hl, results + 4
product: push bc
        push hl
        ld a, b
        ld e, 35h
        call mul8
        ex de, hl
        pop hl
        ld (hl), e
        inc hl
        ld (hl), d
        inc hl
        pop bc
        djnz product

; --- routines through a jump table ------------------------------------------------------------
        ld b, 4
dispatch: push bc
        ld a, b
        and 3
        add a, a
        ld e, a
        ld d, 0
        ld hl, routines
        add hl, de
        ld e, (hl)
        inc hl
        ld d, (hl)
        ex de, hl
        call jumphl
        pop bc
        djnz dispatch

; --- string length, then a fill and a search -------------------------------------------------
        ld hl, text
        ld bc, 0
scan:   ld a, (hl)
        inc hl
        inc bc
        or a
        jr nz, scan
        ld hl, fill
        ld b, 32
        ld a, c
store:  ld (hl), a
        inc hl
        inc a
        djnz store
        ld hl, fill
        ld bc, 32
        ld a, 0FFh
        cpir

; --- display bytes out through a port, the keypad in through another --------------------------
        ld hl, copy
        ld b, 12
lcd:    ld a, (hl)
        out (11h), a
        inc hl
        djnz lcd
        ld a, 0FEh
        out (1), a
        in a, (1)
        cp 0FFh
        jr z, nokey
        ld (results + 3), a
nokey:

; --- sum of 16 words, then 16-bit subtract and add ------------------------------------------
        ld hl, words
        ld ix, 0
        ld b, 16
sumword: ld e, (hl)
        inc hl
        ld d, (hl)
        inc hl
        add ix, de
        djnz sumword
        ld (results + 12), ix
        push ix
        pop hl
        ld de, 1234h
        or a
        sbc hl, de
        adc hl, de
        ld hl, (results + 14)
        inc hl
        ld (results + 14), hl
        jp pass

; HL = A * E, by shifts and adds; keeps DE.
mul8:   push de
        ld hl, 0
        ld d, 0
        ld b, 8
mulbit: add hl, hl
        rla
        jr nc, mulskip
        add hl, de
mulskip: djnz mulbit
        pop de
        ret

jumphl: jp (hl)

routines: dw clearflag, negate, swap, rotate

clearflag: res 0, (iy+0)
        ret
negate: ld a, (results + 2)
        neg
        ld (results + 2), a
        ret
swap:   ld hl, (results + 4)
        ex (sp), hl
        ex (sp), hl
        ret
rotate: ld a, (results)
        rrca
        rrca
        ld (results), a
        ret
