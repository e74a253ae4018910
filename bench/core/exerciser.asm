; exerciser.asm: bench_core's second workload, the kind of work an instruction exerciser does.
;
; An exerciser runs one instruction under test over many machine states and folds every state
; it leaves into a CRC-32, which it then compares with one recorded on real hardware. Here one
; pass (from `pass` at 0100h back to it) runs ten instructions (8- and 16-bit arithmetic, DAA,
; a compare and a rotate of (HL), an increment of (IX+1), RLCA, AND n, CCF), each over 128
; states: the registers are loaded from a state block with POP, the instruction runs from a
; slot the test copies it into (code that changes itself, as an exerciser's does), the
; registers it leaves are stored with PUSH, and the eleven bytes of the result go through a
; table-driven CRC-32. The pass count is at 960Eh, as in workload.asm; the timer interrupt
; (IM 1) counts ticks. The program never ends; bench_core stops it after a number of periods.

crctab  equ 8000h               ; 256 entries of 4 bytes, built at the start
state   equ 9000h               ; F, A, C, B, E, D, L, H, IXL, IXH: popped into the registers
result  equ 9010h               ; the same ten bytes as the instruction leaves them
operand equ 9020h               ; the byte at HL (and at IX+1)
crc     equ 9024h               ; the running CRC-32, low byte first
counter equ 9028h               ; the state counter
savesp  equ 902Ah
ticks   equ 902Ch
tests   equ 902Eh               ; tests left in this pass
passes  equ 960Eh               ; bench_core reads the pass count here

        org 0
        di
        ld sp, 0F000h
        im 1
        jp setup

        org 38h
timer:  push hl                 ; the periodic service: count ticks
        ld hl, (ticks)
        inc hl
        ld (ticks), hl
        pop hl
        ei
        ret

; The CRC-32 table of the reflected polynomial EDB88320h: entry n is n shifted right eight
; times, with the polynomial folded in after each shift that drops a 1. The value is kept in
; D (bits 31-24), E, H and L (bits 7-0).
setup:  ld ix, crctab
        ld c, 0
entry:  ld hl, 0
        ld l, c
        ld de, 0
        ld b, 8
shift:  srl d
        rr e
        rr h
        rr l
        jr nc, noxor
        ld a, d
        xor 0EDh
        ld d, a
        ld a, e
        xor 0B8h
        ld e, a
        ld a, h
        xor 083h
        ld h, a
        ld a, l
        xor 020h
        ld l, a
noxor:  djnz shift
        ld (ix + 0), l
        ld (ix + 1), h
        ld (ix + 2), e
        ld (ix + 3), d
        ld de, 4
        add ix, de
        inc c
        jr nz, entry
        ld hl, 0FFFFh
        ld (crc), hl
        ld (crc + 2), hl
        ei
        jp pass

        org 100h                ; bench_core counts one pass from here back to here
pass:   ld hl, table
        ld a, 10
        ld (tests), a
test:   ld de, slot             ; the instruction into its slot
        ld bc, 4
        ldir
        push hl
        ld b, 128
one:    push bc
        call exercise
        pop bc
        djnz one
        pop hl
        ld a, (tests)
        dec a
        ld (tests), a
        jr nz, test
        ld hl, (passes)
        inc hl
        ld (passes), hl
        jp pass

; The instructions under test, four bytes each.
table:  db 81h, 0, 0, 0         ; add a, c
        db 0EDh, 4Ah, 0, 0      ; adc hl, bc
        db 0EDh, 52h, 0, 0      ; sbc hl, de
        db 27h, 0, 0, 0         ; daa
        db 0BEh, 0, 0, 0        ; cp (hl)
        db 0DDh, 34h, 1, 0      ; inc (ix + 1)
        db 0CBh, 16h, 0, 0      ; rl (hl)
        db 07h, 0, 0, 0         ; rlca
        db 0E6h, 5Ah, 0, 0      ; and 5Ah
        db 3Fh, 0, 0, 0         ; ccf

; One state: the next one made from the counter, the registers loaded from it, the
; instruction run, the registers it leaves and the byte at HL folded into the CRC.
exercise:
        ld hl, (counter)
        inc hl
        ld (counter), hl
        ld a, l
        xor h
        ld (state + 0), a       ; F
        ld a, l
        ld (state + 1), a       ; A
        rlca
        add a, l
        ld (state + 2), a       ; C
        ld a, h
        ld (state + 3), a       ; B
        ld a, l
        cpl
        ld (state + 4), a       ; E
        add a, h
        ld (state + 5), a       ; D
        ld a, l
        rrca
        rrca
        xor 96h
        ld (operand), a
        ld hl, operand
        ld (state + 6), hl      ; HL: the operand
        dec hl
        ld (state + 8), hl      ; IX: the operand less one
        di                      ; no interrupt while SP points into the state
        ld (savesp), sp
        ld sp, state
        pop af
        pop bc
        pop de
        pop hl
        pop ix
        ld sp, (savesp)
slot:   nop                     ; the instruction under test
        nop
        nop
        nop
        ld (savesp), sp
        ld sp, result + 10
        push ix
        push hl
        push de
        push bc
        push af
        ld sp, (savesp)
        ei
        ld hl, result
        ld b, 10
fold:   ld a, (hl)
        call crc_byte
        inc hl
        djnz fold
        ld a, (operand)
        ; falls into crc_byte

; Folds A into the CRC: crc = (crc >> 8) XOR crctab[(crc XOR A) AND 0FFh]. Keeps B and HL.
crc_byte:
        push hl
        ld hl, crc
        xor (hl)
        ld e, a
        ld d, 0
        ex de, hl
        add hl, hl
        add hl, hl
        ld a, h
        add a, crctab / 256
        ld h, a                 ; HL: the table entry, DE: the CRC
        ex de, hl
        ld c, 3
next:   inc hl                  ; byte k of the CRC becomes byte k + 1 XOR entry byte k
        ld a, (de)
        xor (hl)
        dec hl
        ld (hl), a
        inc hl
        inc de
        dec c
        jr nz, next
        ld a, (de)
        ld (hl), a              ; and the top byte the entry's top byte
        pop hl
        ret
