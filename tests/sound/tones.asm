; tones.asm: a TI-83 ROM that plays counted tones on the link port, interrupts off.
;
;   a click, 1 s of silence, 440 Hz for 1 s, 660 Hz for 1 s, 0.5 s of silence, 880 Hz for 1 s,
;   then HALT for ever
;
; The click (one half period high) opens the emulator's sound device; the second after it lets
; the emulator settle in its new window before the tones begin.
; Each half period writes the level to port 0 (3 pulls both lines: high; 0 releases them:
; low) and counts a delay down. A half period costs 67 + 26 n T-states at 6 MHz:
;
;   note     n    T-states   pitch       half periods   length (T-states)
;   click    260  6827                   2              13,654
;   silence  260  6827       (level 0)   880            6,007,760
;   440 Hz   260  6827       439.43 Hz   880            6,007,760
;   660 Hz   172  4539       660.94 Hz   1320           5,991,480
;   silence  260  6827       (level 0)   440            3,003,880
;   880 Hz   129  3421       876.94 Hz   1760           6,020,960
;
; tone_test.py knows these numbers: keep them together.
        org 0
        di
        ld sp, 0FFF0h
        ld hl, 2
        ld iy, 260
        ld de, 0303h
        call tone
        ld hl, 880
        ld iy, 260
        ld de, 0000h
        call tone
        ld hl, 880
        ld iy, 260
        ld de, 0303h
        call tone
        ld hl, 1320
        ld iy, 172
        ld de, 0303h
        call tone
        ld hl, 440
        ld iy, 260
        ld de, 0000h
        call tone
        ld hl, 1760
        ld iy, 129
        ld de, 0303h
        call tone
done:   halt
        jr done

; HL half periods of IY delay steps; D the first level, E what turns it over (0: silence).
tone:   ld a, d          ; 4
        out (0), a       ; 11
        xor e            ; 4
        ld d, a          ; 4
        push iy          ; 15
        pop bc           ; 10
wait:   dec bc           ; 6
        ld a, b          ; 4
        or c             ; 4
        jr nz, wait      ; 12, 7 the last time
        dec hl           ; 6
        ld a, h          ; 4
        or l             ; 4
        jp nz, tone      ; 10
        ret
