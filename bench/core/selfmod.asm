; selfmod.asm: bench_core's third workload, code that rewrites itself as calculator games do.
;
; A game's sprite routine is written once and patched before every use: the mask and the
; pattern of the sprite go into the immediates of its AND and OR, its screen address into the
; LD HL,nn at its top, its height into an LD C,n, the way it is drawn (OR, XOR or inverted)
; into the target of a JP, and how far it is shifted into the displacement of a JR that jumps
; into a row of shifts. One pass (from `pass` at 0100h back to it) draws 16 sprites so, moves
; each, steps a counter kept in the immediate of its own LD A,n, and calls one of four routines
; through a CALL whose target it patches from a table (a state machine's next state). The pass
; count is at 960Eh, as in the other workloads; the timer interrupt (IM 1) counts ticks. The
; program never ends; bench_core stops it after a number of periods.

screen  equ 8000h               ; the sprites are drawn here, 12 bytes a row
ticks   equ 960Ch
passes  equ 960Eh               ; bench_core reads the pass count here
stride  equ 12

        org 0
        di
        ld sp, 0F000h
        im 1
        ei
        jp pass

        org 38h
timer:  push hl                 ; the periodic service: count ticks
        ld hl, (ticks)
        inc hl
        ld (ticks), hl
        pop hl
        ei
        ret

        org 100h                ; bench_core counts one pass from here back to here
pass:   ld ix, sprites
        ld b, 16
sprite: push bc
        ld a, (ix + 0)          ; the sprite's mask and pattern into the blitter's immediates
        ld (mask + 1), a
        ld a, (ix + 1)
        ld (pattern + 1), a
        ld l, (ix + 2)          ; its address into the LD HL,nn
        ld h, (ix + 3)
        ld (row + 1), hl
        ld a, (ix + 4)          ; its height into the LD C,n
        ld (rows + 1), a
        ld l, (ix + 5)          ; how it is drawn into the JP's target
        ld h, (ix + 6)
        ld (mode + 1), hl
        ld a, (ix + 2)          ; its shift (0 to 7) into the JR's displacement
        and 7
        ld (shift + 1), a
        call blit
        inc (ix + 2)            ; it moves one byte on
        ld de, 7
        add ix, de
        pop bc
        djnz sprite
count:  ld a, 0                 ; a counter kept in its own immediate
        inc a
        ld (count + 1), a
        and 3                   ; the next state's routine into the CALL
        add a, a
        ld l, a
        ld h, 0
        ld de, states
        add hl, de
        ld a, (hl)
        ld (state + 1), a
        inc hl
        ld a, (hl)
        ld (state + 2), a
state:  call state0
        ld hl, (passes)
        inc hl
        ld (passes), hl
        jp pass

; Draws one sprite as patched: for each of its rows, the byte at HL masked, the pattern
; shifted and put in, and the row stored back.
blit:
row:    ld hl, screen
rows:   ld c, 0
line:   ld a, (hl)
mask:   and 0
        ld e, a
pattern: ld a, 0
shift:  jr shifts               ; into the row of shifts, 0 to 7 of them skipped
shifts: rlca
        rlca
        rlca
        rlca
        rlca
        rlca
        rlca
        rlca
mode:   jp draw_or
drawn:  ld (hl), a
        ld de, stride
        add hl, de
        dec c
        jr nz, line
        ret

draw_or: or e
        jp drawn
draw_xor: xor e
        jp drawn
draw_inv: cpl
        and e
        jp drawn

; The state machine's routines.
state0: ld hl, (ticks)
        inc hl
        ret
state1: ld a, (count + 1)
        rrca
        ret
state2: ld bc, 0
        ret
state3: ld a, (sprites + 2)
        ld (sprites + 9), a
        ret

states: dw state0, state1, state2, state3

; 16 sprites: mask, pattern, address (low, high), height, the routine that draws it.
sprites:
        db 0F0h, 18h, 00h, 80h, 8
        dw draw_or
        db 0Fh, 3Ch, 10h, 80h, 12
        dw draw_xor
        db 0C3h, 66h, 20h, 80h, 16
        dw draw_inv
        db 0F0h, 81h, 30h, 80h, 8
        dw draw_or
        db 0AAh, 55h, 40h, 80h, 10
        dw draw_xor
        db 55h, 0AAh, 50h, 80h, 12
        dw draw_or
        db 0FFh, 7Eh, 60h, 80h, 14
        dw draw_inv
        db 00h, 0FFh, 70h, 80h, 8
        dw draw_xor
        db 0F0h, 18h, 80h, 80h, 9
        dw draw_or
        db 0Fh, 3Ch, 90h, 80h, 11
        dw draw_inv
        db 0C3h, 66h, 0A0h, 80h, 13
        dw draw_xor
        db 0F0h, 81h, 0B0h, 80h, 15
        dw draw_or
        db 0AAh, 55h, 0C0h, 80h, 8
        dw draw_inv
        db 55h, 0AAh, 0D0h, 80h, 10
        dw draw_xor
        db 0FFh, 7Eh, 0E0h, 80h, 12
        dw draw_or
        db 00h, 0FFh, 0F0h, 80h, 16
        dw draw_xor
