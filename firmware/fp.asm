; fp.asm: decimal floating point, in ROM page CODEPAGE.
;
; A number (FPSZ bytes, model.asm) is a sign byte (80h negative), a signed 16-bit exponent and
; 16 BCD digits, two a byte, the first the most significant: d1.d2d3...d16 x 10^exponent,
; d1 not 0, or every digit 0 for zero (whose sign and exponent are then 0). Results are
; rounded to 14 digits (half away from zero) and their exponent kept in -99..99: beyond 99 is
; err_overflow, below -99 is 0, as the calculators have it. The two digits past the 14th are
; guard digits while an operation runs. fa is the accumulator, fb the operand.

; --- digits ---------------------------------------------------------------------------------
; B bytes of BCD from HL on, one digit to the right (toward the end); a 0 comes in at the top.
shr1:   xor a
sr_byte:
        rrd
        inc hl
        djnz sr_byte
        ret

; B bytes of BCD ending at HL, one digit to the left; a 0 comes in at the bottom.
shl1:   xor a
sl_byte:
        rld
        dec hl
        djnz sl_byte
        ret

; B bytes of BCD ending at DE += those ending at HL; carry out of the top.
badd:   or a
ba_byte:
        ld a,(de)
        adc a,(hl)
        daa
        ld (de),a
        dec hl
        dec de
        djnz ba_byte
        ret

; The 9 bytes of BCD ending at DE += those ending at HL, unrolled for the products; carry
; out of the top.
badd9:  or a
        REPT 8
        ld a,(de)
        adc a,(hl)
        daa
        ld (de),a
        dec hl
        dec de
        ENDM
        ld a,(de)
        adc a,(hl)
        daa
        ld (de),a
        ret

; B bytes of BCD ending at DE -= those ending at HL; carry: a borrow out of the top.
bsub:   or a
bs_byte:
        ld a,(de)
        sbc a,(hl)
        daa
        ld (de),a
        dec hl
        dec de
        djnz bs_byte
        ret

; --- numbers --------------------------------------------------------------------------------
; fa = 0
fset0:  ld hl,fa
        ; fall through
; the number at HL = 0
fzero:  ld b,FPSZ
fz_byte:
        ld (hl),0
        inc hl
        djnz fz_byte
        ret

; fa = the number at HL; fb = the number at HL
fload:  ld de,fa
        jr fcopy
floadb: ld de,fb
fcopy:  ld bc,FPSZ
        ldir
        ret

; swaps fa and fb
fswap:  ld hl,fa
        ld de,fb
        ld b,FPSZ
fs_byte:
        ld c,(hl)
        ld a,(de)
        ld (hl),a
        ld a,c
        ld (de),a
        inc hl
        inc de
        djnz fs_byte
        ret

; -fa (0 stays 0)
fneg:   ld a,(fa+3)
        or a
        ret z
        ld a,(fa)
        xor 80h
        ld (fa),a
        ret

; fa as a result: its digits moved up until d1 is not 0, rounded to 14 digits, its
; exponent in range (err_overflow above 99, 0 below -99).
ffix:   ld hl,fa+3
        ld b,8
        xor a
fx_zero:
        or (hl)
        inc hl
        djnz fx_zero
        jr z,fset0
fx_norm:
        ld a,(fa+3)
        and 0F0h
        jr nz,fx_round
        ld hl,fa+10
        ld b,8
        call shl1
        ld hl,(fa+1)
        dec hl
        ld (fa+1),hl
        jr fx_norm
fx_round:
        ld a,(fexact)           ; a function's steps keep all 16
        or a
        jr nz,fx_range
        ld hl,fa+10             ; digits 15 and 16
        ld a,(hl)
        ld (hl),0
        cp 50h
        jr c,fx_range
        dec hl
        ld b,7
        scf
fx_carry:
        ld a,(hl)
        adc a,0
        daa
        ld (hl),a
        jr nc,fx_range
        dec hl
        djnz fx_carry
        ld a,10h                ; 9.99...9 went up to 10
        ld (fa+3),a
        ld hl,(fa+1)
        inc hl
        ld (fa+1),hl
fx_range:
        ld hl,(fa+1)
        ld a,h
        or a
        jr nz,fx_low
        ld a,l
        cp 100
        ret c
        jp err_overflow
fx_low: inc a
        jr nz,fx_under
        ld a,l
        cp 256-99
        ret nc
fx_under:
        jp fset0

; fa = fa - fb
fsub:   ld a,(fb)
        xor 80h
        ld (fb),a
        ; fall through
; fa = fa + fb
fadd:   ld a,(fb+3)
        or a
        jr z,ffix
        ld a,(fa+3)
        or a
        jr nz,fa_both
        ld hl,fb
        call fload
        jp ffix
fa_both:
        ld hl,(fa+1)
        ld de,(fb+1)
        or a
        sbc hl,de
        bit 7,h
        jr z,fa_order
        call fswap              ; fa has the larger exponent
        ld hl,(fa+1)
        ld de,(fb+1)
        or a
        sbc hl,de
fa_order:
        ld a,h
        or a
        jp nz,ffix              ; fb is too small to count
        ld a,l
        cp 17
        jp nc,ffix
        srl a                   ; fb's digits down: whole bytes first, then one digit
        push af
        jr z,fa_odd
        ld c,a
        ld b,0
        ld hl,fb+10
        or a
        sbc hl,bc
        ld de,fb+10
        ld a,8
        sub c
        jr z,fa_clear
        push bc
        ld c,a
        lddr
        pop bc
fa_clear:
        ld hl,fb+3
fa_zero:
        ld (hl),0
        inc hl
        dec c
        jr nz,fa_zero
fa_odd: pop af
        jr nc,fa_aligned
        ld hl,fb+3
        ld b,8
        call shr1
fa_aligned:
        ld a,(fb)
        ld hl,fa
        xor (hl)
        ld de,fa+10
        ld hl,fb+10
        ld b,8
        jp m,fa_diff
        call badd
        jp nc,ffix
        ld hl,fa+3              ; a digit more: 1 in front
        ld b,8
        call shr1
        ld hl,fa+3
        set 4,(hl)
        ld hl,(fa+1)
        inc hl
        ld (fa+1),hl
        jp ffix
fa_diff:
        call bsub
        jp nc,ffix
        ld hl,fa+10             ; fb was the larger: the digits are its difference's
        ld b,8                  ; complement, and the sign is fb's
        or a
fd_neg: ld a,0
        sbc a,(hl)
        daa
        ld (hl),a
        dec hl
        djnz fd_neg
        call fneg_raw
        jp ffix

fneg_raw:
        ld a,(fa)
        xor 80h
        ld (fa),a
        ret

; sign and exponent of a product or quotient: sign of fa = fa's xor fb's; HL = fa's exponent
fsign:  ld a,(fb)
        ld hl,fa
        xor (hl)
        ld (hl),a
        ld hl,(fa+1)
        ret

; fa = fa * fb. The 16-digit integers of the two are multiplied whole into prod (32
; digits): with fa times 1 to 9 in mtab, the high digits of fb's bytes are added at their
; bytes' places, the sum is moved a digit up, and then the low digits are added.
fmul:   ld a,(fa+3)
        or a
        ret z
        ld a,(fb+3)
        or a
        jp z,fset0
        call fsign
        ld de,(fb+1)
        add hl,de
        ld (fa+1),hl
        ld hl,mtab              ; 1 x fa, as 9 bytes
        ld (hl),0
        inc hl
        ex de,hl
        ld hl,fa+3
        ld bc,8
        ldir
        ld hl,mtab
        ld c,8
fmu_table:
        push bc                 ; the next multiple: the one before plus 1 x fa
        push hl
        ld bc,9
        ldir
        dec de
        ld hl,mtab+8
        call badd9
        pop hl
        ld de,9
        add hl,de
        push hl
        add hl,de
        ex de,hl
        pop hl
        pop bc
        dec c
        jr nz,fmu_table
        ld hl,prod
        ld b,16
        call fz_byte
        ld c,0                  ; the high digits first
fmu_pass:
        ld b,0                  ; fb's byte
fmu_byte:
        push bc
        ld hl,fb+3
        ld e,b
        ld d,0
        add hl,de
        ld a,(hl)
        bit 0,c
        jr nz,fmu_lowdigit
        rrca
        rrca
        rrca
        rrca
fmu_lowdigit:
        and 0Fh
        jr z,fmu_skip
        dec a
        ld l,a
        add a,a
        add a,a
        add a,a
        add a,l
        ld l,a
        ld h,0
        ld de,mtab+8
        add hl,de               ; the multiple's last byte
        push hl
        ld hl,prod+8
        ld e,b
        ld d,0
        add hl,de
        ex de,hl                ; where it goes: prod's byte 8 + the digit's byte
        pop hl
        call badd9
        jr nc,fmu_skip
        ex de,hl
        dec hl                  ; the byte above the sum
fmu_carry:
        ld a,(hl)
        add a,1
        daa
        ld (hl),a
        dec hl
        jr c,fmu_carry
fmu_skip:
        pop bc
        inc b
        ld a,b
        cp 8
        jr c,fmu_byte
        bit 0,c
        jr nz,fmu_sum
        ld hl,prod+15           ; the high digits' sum times 10
        ld b,16
        call shl1
        ld c,1
        jr fmu_pass
fmu_sum:
        ld a,(prod)
        and 0F0h
        jr z,fmu_less
        ld hl,(fa+1)            ; a product of 10 or more
        inc hl
        ld (fa+1),hl
        jr fmu_take
fmu_less:
        ld hl,prod+15
        ld b,16
        call shl1
fmu_take:
        ld hl,prod
        ld de,fa+3
        ld bc,8
        ldir
        jp ffix

; fa = fa / fb (err_divide when fb is 0). Long division of the digits: for each of 17
; quotient digits, fb's digits are taken from the remainder as often as they go.
fdiv:   ld a,(fb+3)
        or a
        jp z,err_divide
        ld a,(fa+3)
        or a
        ret z
        call fsign
        ld de,(fb+1)
        or a
        sbc hl,de
        ld (fa+1),hl
        xor a
        ld (rbuf),a
        ld (dbuf),a
        ld hl,fa+3
        ld de,rbuf+1
        ld bc,8
        ldir
        ld hl,fb+3
        ld de,dbuf+1
        ld bc,8
        ldir
        ld hl,qbuf
        ld b,9
        call fz_byte
        ld c,17
fd_digit:
        push bc
        ld c,0
fd_take:
        ld de,rbuf+8
        ld hl,dbuf+8
        ld b,9
        call bsub
        jr c,fd_back
        inc c
        jr fd_take
fd_back:
        ld de,rbuf+8
        ld hl,dbuf+8
        ld b,9
        call badd
        ld hl,qbuf+8
        ld b,9
        call shl1
        ld a,(qbuf+8)
        or c
        ld (qbuf+8),a
        ld hl,rbuf+8
        ld b,9
        call shl1
        pop bc
        dec c
        jr nz,fd_digit
        ld a,(qbuf)             ; the first quotient digit, 0 when fa's digits were less
        and 0Fh
        jr z,fd_low
        ld hl,qbuf+8
        ld b,9
        call shl1
        ld hl,qbuf
        jr fd_take16
fd_low: ld hl,(fa+1)
        dec hl
        ld (fa+1),hl
        ld hl,qbuf+1
fd_take16:
        ld de,fa+3
        ld bc,8
        ldir
        jp ffix

; --- typed numbers ----------------------------------------------------------------------------
; fa = the number in the entry at parse (digits, a point, then T_EE, an optional T_NEG and up
; to three digits); parse moves past it. No digit, a second point or an exponent without
; digits is err_syntax. A number of T_EE alone is 1 times its power of ten. Digits past the
; 16th are dropped, then the whole is rounded to 14.
fparse: call fset0
        ld hl,-1
        ld (nexp),hl
        xor a
        ld (ndig),a
        ld (nflags),a
fp_next:
        call peek
        cp '.'
        jr z,fp_point
        sub '0'
        cp 10
        jr nc,fp_end
        ld c,a                  ; the digit
        call skip
        ld hl,nflags
        set 1,(hl)
        ld a,c
        or a
        jr nz,fp_kept
        bit 2,(hl)
        jr nz,fp_kept
        bit 0,(hl)              ; a leading 0: after the point it moves the digits down
        jr z,fp_next
        ld hl,(nexp)
        dec hl
        ld (nexp),hl
        jr fp_next
fp_kept:
        set 2,(hl)
        bit 0,(hl)
        jr nz,fp_store
        ld hl,(nexp)            ; a digit before the point
        inc hl
        ld (nexp),hl
fp_store:
        ld a,(ndig)
        cp 16
        jr nc,fp_next
        inc a
        ld (ndig),a
        dec a
        srl a
        ld e,a
        ld d,0
        ld hl,fa+3
        ld a,c
        jr c,fp_low             ; an odd digit goes in the low half
        rrca
        rrca
        rrca
        rrca
fp_low: add hl,de
        or (hl)
        ld (hl),a
        jr fp_next
fp_point:
        ld hl,nflags
        bit 0,(hl)
        jp nz,err_syntax
        set 0,(hl)
        call skip
        jr fp_next
fp_end: ld hl,nflags
        bit 1,(hl)
        jr nz,fp_digits
        call peek
        cp T_EE
        jp nz,err_syntax        ; "." alone
        ld a,10h                ; E3 is 1E3
        ld (fa+3),a
        ld hl,0
        ld (nexp),hl
fp_digits:
        call peek
        cp T_EE
        jr nz,fp_done
        call skip
        call peek
        ld c,0
        cp T_NEG
        jr nz,fp_epos
        dec c
        call skip
fp_epos:
        ld de,0                 ; the exponent typed (peek and skip use HL)
        ld b,3
fp_edigit:
        call peek
        sub '0'
        cp 10
        jr nc,fp_eend
        ex de,hl
        push de
        ld d,h
        ld e,l
        add hl,hl
        add hl,hl
        add hl,de
        add hl,hl               ; * 10
        ld e,a
        ld d,0
        add hl,de
        pop de
        ex de,hl
        call skip
        djnz fp_edigit
fp_eend:
        ld a,b
        cp 3
        jp z,err_syntax         ; E with no digit
        ex de,hl
        ld a,c
        or a
        jr z,fp_eadd
        ex de,hl
        ld hl,0
        or a
        sbc hl,de
fp_eadd:
        ld de,(nexp)
        add hl,de
        ld (nexp),hl
fp_done:
        ld hl,(nexp)
        ld (fa+1),hl
        jp ffix

; --- numbers shown ------------------------------------------------------------------------------
; The digits of fa, one a byte, into digits (16 of them, then a 0); HL = its exponent.
funpack:
        ld hl,fa+3
        ld de,digits
        ld b,8
fu_byte:
        ld a,(hl)
        rrca
        rrca
        rrca
        rrca
        and 0Fh
        ld (de),a
        inc de
        ld a,(hl)
        and 0Fh
        ld (de),a
        inc de
        inc hl
        djnz fu_byte
        xor a
        ld (de),a
        ld hl,(fa+1)
        ret

; digits rounded to their first A digits (1..16), the rest made 0; HL = the exponent, one
; more when the rounding carried out of the first digit.
fround: push hl
        ld e,a
        ld d,0
        ld hl,digits
        add hl,de               ; the first digit dropped
        ld c,(hl)
        ld a,16
        sub e
        ld b,a
        push hl
        jr z,fr_kept
fr_zero:
        ld (hl),0
        inc hl
        djnz fr_zero
fr_kept:
        pop hl
        pop de
        ld a,c
        cp 5
        jr c,fr_done
fr_up:  dec hl
        inc (hl)
        ld a,(hl)
        cp 10
        jr c,fr_done
        ld (hl),0
        push hl
        ld bc,digits
        or a
        sbc hl,bc
        pop hl
        jr nz,fr_up
        ld (hl),1               ; 9.99 went up to 10
        inc de
fr_done:
        ex de,hl
        ret

; HL = fa as the calculators show it (in nbuf): up to 10 digits, in fixed notation from
; .001 to 9999999999 (12.5, .0625, -3: no 0 before the point) and in scientific notation
; beyond (1.5E12, 1E-4). The sign is T_NEG, the exponent's mark T_EE.
ffmt:   ld de,nbuf
        ld a,(fa+3)
        or a
        jr nz,ff_value
        ld a,'0'
        ld (de),a
        inc de
        jp ff_end
ff_value:
        ld a,(fa)
        or a
        jp p,ff_pos
        ld a,T_NEG
        ld (de),a
        inc de
ff_pos: push de
        call funpack
        ld a,10
        call fround
        pop de
        ld a,h
        or a
        jr nz,ff_small
        ld a,l
        cp 10
        jr nc,ff_sci
        ld c,a                  ; exponent 0..9: the whole digits, then the rest
        inc a
        ld b,a
        ld hl,digits
        call ff_put
        ld a,9
        sub c
        ld b,a
        call ff_frac
        jp ff_end
ff_small:
        ld a,l
        cp -3
        jr c,ff_sci
        add a,11                ; -3..-1: a point, -exponent-1 zeros, 11+exponent digits
        ld c,a
        push de
        call funpack
        ld a,c
        call fround
        pop de
        ld a,'.'
        ld (de),a
        inc de
        ld a,l
        cpl
        or a
        jr z,ff_nz
        ld b,a
ff_zeros:
        ld a,'0'
        ld (de),a
        inc de
        djnz ff_zeros
ff_nz:  ld a,l
        add a,11
        ld b,a
        ld hl,digits
        call ff_trim
        call ff_put
        jr ff_end
ff_sci: push hl
        ld hl,digits
        ld b,1
        call ff_put
        ld b,9
        call ff_frac
        pop hl
        ld a,T_EE
        ld (de),a
        inc de
        bit 7,h
        jr z,ff_epos
        ld a,T_NEG
        ld (de),a
        inc de
        xor a
        sub l
        ld l,a
ff_epos:
        ld a,l
        cp 100                  ; 9.9999999999999E99 is shown as 1E100
        jr c,ff_twodigit
        sub 100
        ld l,a
        ld a,'1'
        ld (de),a
        inc de
        ld a,l
        ld c,'0'-1
ff_tens100:
        inc c
        sub 10
        jr nc,ff_tens100
        add a,10+'0'
        ld b,a
        ld a,c
        jr ff_put10
ff_twodigit:
        ld c,'0'-1
ff_tens:
        inc c
        sub 10
        jr nc,ff_tens
        add a,10+'0'
        ld b,a
        ld a,c
        cp '0'
        jr nz,ff_put10
        ld a,l
        cp 10
        jr c,ff_ones
        ld a,c
ff_put10:
        ld (de),a
        inc de
ff_ones:
        ld a,b
        ld (de),a
        inc de
ff_end: xor a
        ld (de),a
        ld hl,nbuf
        ret

; B = the B digits at HL up to the last that is not 0 (0 when all are). Keeps DE and HL.
ff_trim:
        ld a,b
        or a
        ret z
        push hl
        push de
        ld e,b
        ld d,0
        add hl,de
ft_back:
        dec hl
        ld a,(hl)
        or a
        jr nz,ft_done
        djnz ft_back
ft_done:
        pop de
        pop hl
        ret

; The B digits at HL after a point, with the trailing zeros left out (and the point when all
; are 0), to the text at DE.
ff_frac:
        call ff_trim
        ld a,b
        or a
        ret z
        ld a,'.'
        ld (de),a
        inc de
        ; fall through
; The B (1 or more) digits at HL to the text at DE.
ff_put: ld a,(hl)
        add a,'0'
        ld (de),a
        inc de
        inc hl
        djnz ff_put
        ret

; --- the calculator's own format ----------------------------------------------------------------
; A real as the link carries it, REALSZ bytes: the sign (bit 7; the type, 0, in the rest), the
; exponent (TI-82/83: one byte, 80h for 10^0; TI-85/86: a word, 0FC00h for 10^0) and the
; first 14 digits.
        IF LCDPORTS
REALSZ  EQU 9
EXPBIAS EQU 80h
        ELSE
REALSZ  EQU 10
EXPBIAS EQU 0FC00h
        ENDIF

; realbuf = fa
fto_real:
        ld a,(fa)
        ld (realbuf),a
        ld hl,(fa+1)
        ld de,EXPBIAS
        add hl,de
        ld a,l
        ld (realbuf+1),a
        IF NOT LCDPORTS
        ld a,h
        ld (realbuf+2),a
        ENDIF
        ld hl,fa+3
        ld de,realbuf+REALSZ-7
        ld bc,7
        ldir
        ret

; fa = the real in realbuf (put right: its digits moved up, rounded, in range)
ffrom_real:
        call fset0
        ld a,(realbuf)
        and 80h
        ld (fa),a
        IF LCDPORTS
        ld a,(realbuf+1)
        sub EXPBIAS
        ld l,a
        ld h,0
        jr nc,fr_hi
        dec h
fr_hi:
        ELSE
        ld hl,(realbuf+1)
        ld de,EXPBIAS
        or a
        sbc hl,de
        ENDIF
        ld (fa+1),hl
        ld hl,realbuf+REALSZ-7
        ld de,fa+3
        ld bc,7
        ldir
        jp ffix

; --- whole numbers ------------------------------------------------------------------------------
; acc = fa as a 32-bit integer: carry clear, or carry set and A = E_DOMAIN when fa is not a
; whole number that fits (smul and add32 do the arithmetic, their overflow caught here).
fint:   ld hl,(err_sp)
        ld (oldesp),hl
        call fi_do
        ld hl,(oldesp)
        ld (err_sp),hl
        ret nc
        ld a,E_DOMAIN
        ret
fi_do:  ld (err_sp),sp
        ld hl,0
        ld (acc),hl
        ld (acc+2),hl
        ld a,(fa+3)
        or a
        ret z
        ld a,(fa+2)
        or a
        scf
        ret nz                  ; below 1
        ld a,(fa+1)
        cp 10
        ccf
        ret c                   ; 10 digits or more
        inc a
        ld c,a                  ; the whole digits
        call funpack
        ld hl,digits
        ld b,16
fi_digit:
        push bc
        push hl
        ld a,c
        or a
        jr z,fi_frac
        ld hl,10
        ld (arg),hl
        ld hl,0
        ld (arg+2),hl
        call smul
        pop hl
        push hl
        ld a,(hl)
        ld (arg),a
        xor a
        ld (arg+1),a
        call add32
        pop hl
        pop bc
        dec c
        inc hl
        djnz fi_digit
        jr fi_sign
fi_frac:
        pop hl
        pop bc
fi_zero:
        ld a,(hl)               ; the digits after the point must be 0
        or a
        scf
        ret nz
        inc hl
        djnz fi_zero
fi_sign:
        ld a,(fa)
        or a
        call m,neg32
        or a
        ret

; fa = acc, from 0 to 2147483647, through its decimal text
fromint:
        call fmt32
        ; fall through
; fa = the decimal digits at HL (the entry's place in it kept)
fromtext:
        ld de,(parse)
        push de
        ld (parse),hl
        call fparse
        pop de
        ld (parse),de
        ret

; fa = HL, a signed 16-bit number
fromhl: push hl
        bit 7,h
        jr z,fh_pos
        ex de,hl
        ld hl,0
        or a
        sbc hl,de
fh_pos: call fmt16
        ld hl,strbuf
        call fromtext
        pop hl
        bit 7,h
        ret z
        jp fneg

; HL = fa rounded down to a whole number (fa below 32768 in size); carry set when fa was not
; whole. Keeps fa.
ffloor: ld hl,0
        ld a,(fa+3)
        or a
        ret z
        call funpack            ; HL = the exponent
        ld a,h
        or a
        ld c,0                  ; C = the whole digits
        jr nz,fl_digits         ; below 1
        ld a,l
        cp 4
        jp nc,err_domain
        inc a
        ld c,a
fl_digits:
        ld hl,0
        ld de,digits
        ld b,16
fl_whole:
        ld a,c
        or a
        jr z,fl_frac
        push bc
        push de
        ld d,h
        ld e,l
        add hl,hl
        add hl,hl
        add hl,de
        add hl,hl
        pop de
        ld a,(de)
        ld c,a
        ld b,0
        add hl,bc
        pop bc
        dec c
        inc de
        djnz fl_whole
fl_frac:
        ld a,b                  ; the rest: C = 1 when one is not 0
        or a
        jr z,fl_sign
fl_rest:
        ld a,(de)
        or a
        jr z,fl_zero
        ld c,1
fl_zero:
        inc de
        djnz fl_rest
fl_sign:
        ld a,(fa)
        or a
        jp p,fl_pos
        ex de,hl                ; negative: -HL, one less when there was a fraction
        ld hl,0
        or a
        sbc hl,de
        ld a,c
        or a
        ret z
        dec hl
        scf
        ret
fl_pos: ld a,c
        rrca                    ; carry: a fraction
        ret
