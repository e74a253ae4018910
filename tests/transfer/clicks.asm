; A TI-83 program that makes sound through the link port, as sound routines and two-player
; games looking for a partner do. It pulls line 1, line 0, both lines and none, keeping what
; each read of the port gives at 0C000h-0C003h, then clicks for good: line 1 pulled, a read
; kept at 0C004h, let go, a pause, again. With nothing plugged in, both lines read high
; whatever it pulls: 1Eh, 1Dh, 1Fh and 1Ch (bit 4 is ROM page bit 3, set by each write).

P_LINK  equ 0
KEPT    equ 0C000h

        org 0
        di
        ld sp,0FFF0h
        ld hl,KEPT
        ld a,12h                ; line 1
        call pull
        ld a,11h                ; line 0
        call pull
        ld a,13h                ; both
        call pull
        ld a,10h                ; none
        call pull
click:  ld a,12h
        out (P_LINK),a
        in a,(P_LINK)
        ld (KEPT+4),a
        ld b,40
hold:   djnz hold
        ld a,10h
        out (P_LINK),a
        ld b,0
pause:  djnz pause
        jr click

pull:   out (P_LINK),a
        in a,(P_LINK)
        ld (hl),a
        inc hl
        ret
