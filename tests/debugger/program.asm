; program.asm: a small TI-83 program with known code for the debugger's tests: a timer
; interrupt that counts, nested calls, a block move, a loop, a HALT and a call that runs for
; many interrupt periods. ROM page 0 at 0000h, RAM from 8000h.
P_STATUS EQU 03h
INT_ON   EQU 0Bh      ; port 3: the timer interrupt and the LCD on
ticks    EQU 8000h    ; the interrupt's count
result   EQU 8002h
buffer   EQU 8010h

        ORG 0000h
        jp start

        DS 0038h - $, 0
; IM 1: counts the periods in ticks.
isr:    push af
        xor a
        out (P_STATUS),a
        ld a,INT_ON
        out (P_STATUS),a
        push hl
        ld hl,(ticks)
        inc hl
        ld (ticks),hl
isr_done:
        pop hl
        pop af
        ei
        reti

start:  ld sp,0FFF0h
        im 1
        ld a,INT_ON
        out (P_STATUS),a
        ei
main:   ld a,5
        call double
        ld (result),a
        ld hl,source
        ld de,buffer
        ld bc,4
        ldir
        ld b,3
spin:   djnz spin
        halt
        call delay
        jr main

; A = 2 A, through a second call.
double: push bc
        call twice
        pop bc
        ret
twice:  add a,a
        ret

source: DB "ABCD"

; About 1.7 million T-states: some 34 timer periods, each with its interrupt.
delay:  ld bc,0
dl_loop:
        dec bc
        ld a,b
        or c
        jr nz,dl_loop
        ret
