; arith.asm: signed 32-bit arithmetic on acc and arg (low byte first), in ROM page CODEPAGE.
; Results go to acc. A result that does not fit in 32 bits signed jumps to err_overflow, a
; division by zero to err_divide; both are in ROM page 0, which is always mapped.

; acc = acc + arg
add32:  ld hl,(acc)
        ld de,(arg)
        add hl,de
        ld (acc),hl
        ld hl,(acc+2)
        ld de,(arg+2)
        adc hl,de               ; P/V: signed overflow of the whole sum
        ld (acc+2),hl
        ret po
        jp err_overflow

; acc = acc - arg
sub32:  ld hl,(acc)
        ld de,(arg)
        or a
        sbc hl,de
        ld (acc),hl
        ld hl,(acc+2)
        ld de,(arg+2)
        sbc hl,de
        ld (acc+2),hl
        ret po
        jp err_overflow

; acc = -acc
neg32:  ld hl,(acc)
        ld (arg),hl
        ld hl,(acc+2)
        ld (arg+2),hl
        ld hl,0
        ld (acc),hl
        ld (acc+2),hl
        jr sub32

; acc = acc * arg. The magnitudes are multiplied most significant bit first, so a partial
; product that leaves 32 bits means the whole product does too.
smul:   call signs
        ld de,(acc)
        exx
        ld de,(acc+2)
        ld hl,0
        exx
        ld hl,0                 ; product in HL' (high) and HL (low), multiplicand in DE', DE
        ld ix,arg
        ld b,32
sm_bit: add hl,hl
        exx
        adc hl,hl
        exx
        jr c,sm_over
        sla (ix+0)
        rl (ix+1)
        rl (ix+2)
        rl (ix+3)
        jr nc,sm_next
        add hl,de
        exx
        adc hl,de
        exx
        jr c,sm_over
sm_next:
        djnz sm_bit
        ld (acc),hl
        exx
        ld (acc+2),hl
        exx
        jr signed_result
sm_over:
        jp err_overflow

; acc = acc / arg, truncated toward zero
sdiv:   ld hl,(arg)
        ld a,h
        or l
        ld hl,(arg+2)
        or h
        or l
        jp z,err_divide
        call signs
        ld hl,(acc)
        ld (q),hl
        ld hl,(acc+2)
        ld (q+2),hl
        ld hl,(arg)
        ld (dv),hl
        ld hl,(arg+2)
        ld (dv+2),hl
        call udiv32
        ld hl,(q)
        ld (acc),hl
        ld hl,(q+2)
        ld (acc+2),hl
        ; fall through

; acc holds a magnitude; gives it the sign in sign, or overflows when it does not fit.
signed_result:
        ld a,(sign)
        or a
        jr nz,sr_negative
        ld a,(acc+3)
        rla
        jp c,err_overflow
        ret
sr_negative:
        ld a,(acc+3)
        cp 80h
        jr c,sr_negate
        jp nz,err_overflow
        ld hl,(acc)             ; 80000000h is the one negative magnitude with bit 31 set
        ld a,h
        or l
        ld hl,acc+2
        or (hl)
        jp nz,err_overflow
sr_negate:
        ld hl,acc
        jr negate_at

; sign = the sign of the product of acc and arg; acc and arg = their magnitudes
signs:  ld a,(acc+3)
        ld hl,arg+3
        xor (hl)
        and 80h
        ld (sign),a
        ld hl,acc
        call abs_at
        ld hl,arg
        ; fall through

; the 4 bytes at HL = their magnitude (80000000h stays, read as unsigned)
abs_at: inc hl
        inc hl
        inc hl
        bit 7,(hl)
        dec hl
        dec hl
        dec hl
        ret z
        ; fall through

; the 4 bytes at HL = 0 - themselves
negate_at:
        ld b,4
        or a
ng_byte:
        ld a,0
        sbc a,(hl)
        ld (hl),a
        inc hl
        djnz ng_byte
        ret

; q = q / dv, unsigned, with the remainder in HL' (high) and HL (low). dv must not be 0 and
; not above 80000000h, so that twice the remainder always fits in 32 bits.
udiv32: ld ix,q
        ld de,(dv)
        exx
        ld de,(dv+2)
        ld hl,0
        exx
        ld hl,0
        ld b,32
ud_bit: sla (ix+0)
        rl (ix+1)
        rl (ix+2)
        rl (ix+3)
        adc hl,hl
        exx
        adc hl,hl
        exx
        or a
        sbc hl,de
        exx
        sbc hl,de
        exx
        jr nc,ud_fits
        add hl,de
        exx
        adc hl,de
        exx
        djnz ud_bit
        ret
ud_fits:
        inc (ix+0)
        djnz ud_bit
        ret

; HL = acc as decimal text (zero-terminated, in strbuf)
fmt32:  ld hl,(acc)
        ld (q),hl
        ld hl,(acc+2)
        ld (q+2),hl
        ld hl,q
        call abs_at
        ld hl,10
        ld (dv),hl
        ld hl,0
        ld (dv+2),hl
        ld hl,strbuf+15
        ld (hl),0
        ld (fptr),hl
fm_digit:
        call udiv32
        ld a,l
        add a,'0'
        ld hl,(fptr)
        dec hl
        ld (hl),a
        ld (fptr),hl
        ld hl,(q)
        ld a,h
        or l
        ld hl,(q+2)
        or h
        or l
        jr nz,fm_digit
        ld hl,(fptr)
        ld a,(acc+3)
        rla
        ret nc
        dec hl
        ld (hl),'-'
        ret

; acc = the number of primes not above acc (0 when acc < 2), by trial division with the
; odd numbers. A candidate m is prime when a trial divisor d reaches m / d < d without
; having divided m. The ON key breaks off between candidates.
primes: ld hl,0
        ld (pcount),hl
        ld (pcount+2),hl
        ld a,(acc+3)
        rla
        jp c,pr_done            ; negative
        ld hl,(acc+2)
        ld a,h
        or l
        jr nz,pr_two
        ld hl,(acc)
        ld de,2
        or a
        sbc hl,de
        jp c,pr_done            ; 0 or 1
pr_two: ld hl,1                 ; the prime 2
        ld (pcount),hl
        ld hl,3
        ld (pm),hl
        ld hl,0
        ld (pm+2),hl
pr_candidate:
        ld hl,(acc)             ; done when acc < pm
        ld de,(pm)
        or a
        sbc hl,de
        ld hl,(acc+2)
        ld de,(pm+2)
        sbc hl,de
        jr c,pr_done
        in a,(P_STATUS)
        and 08h
        jp z,err_break
        ld hl,3
        ld (pd),hl
pr_trial:
        ld hl,(pm)
        ld (q),hl
        ld hl,(pm+2)
        ld (q+2),hl
        ld hl,(pd)
        ld (dv),hl
        ld hl,0
        ld (dv+2),hl
        call udiv32             ; the remainder is below pd: it is all in HL
        ld a,h
        or l
        ld c,a                  ; C = 0: pd divides pm
        ld hl,(q+2)
        ld a,h
        or l
        jr nz,pr_more
        ld hl,(q)
        ld de,(pd)
        or a
        sbc hl,de
        jr c,pr_prime
pr_more:
        ld a,c
        or a
        jr z,pr_next
        ld hl,(pd)
        inc hl
        inc hl
        ld (pd),hl
        jr pr_trial
pr_prime:
        ld hl,(pcount)
        ld de,1
        add hl,de
        ld (pcount),hl
        ld hl,(pcount+2)
        ld e,d
        adc hl,de
        ld (pcount+2),hl
pr_next:
        ld hl,(pm)
        ld de,2
        add hl,de
        ld (pm),hl
        ld hl,(pm+2)
        ld e,d
        adc hl,de
        ld (pm+2),hl
        jp pr_candidate
pr_done:
        ld hl,(pcount)
        ld (acc),hl
        ld hl,(pcount+2)
        ld (acc+2),hl
        ret
