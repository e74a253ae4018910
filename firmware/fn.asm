; fn.asm: the functions of the keypad on fa, in ROM page CODEPAGE.
;
; Each one works with fexact set, so that its steps keep 16 digits, and rounds its result to
; 14 at the end. The series are polynomials (fpoly) on a small interval the argument is
; brought into: sin and cos within a quarter of pi of 0, e^x on 0 to ln(10)/8, the logarithm
; near 1, the arc tangent within tan(15 degrees) of 0. Their constants are in fnconst.asm.

; constants, as the calculators keep them: 14 digits
f_one:  DB 0
        DW 0
        DB 10h, 0, 0, 0, 0, 0, 0, 0, 0
f_pi:   DB 0
        DW 0
        DB 31h, 41h, 59h, 26h, 53h, 58h, 98h, 0, 0
f_e:    DB 0
        DW 0
        DB 27h, 18h, 28h, 18h, 28h, 45h, 90h, 0, 0

        INCLUDE "fnconst.asm"

; fa to the number at DE; fa from the number at HL; fb from the number at HL.
FST     MACRO place
        ld hl,fa
        ld de,place
        call fcopy
        ENDM
FLD     MACRO place
        ld hl,place
        call fload
        ENDM
FLDB    MACRO place
        ld hl,place
        call floadb
        ENDM

; fa = fa (op) the number at HL
fmulc:  call floadb
        jp fmul
faddc:  call floadb
        jp fadd
fsubc:  call floadb
        jp fsub

; A function begins: 16 digits kept. fdone: it ends, fa rounded to 14.
fbegin: ld a,1
        ld (fexact),a
        ret
fdone:  xor a
        ld (fexact),a
        jp ffix

; fa = the polynomial at HL (a count, then its coefficients from the highest power down) at
; pz, by Horner's rule.
fpoly:  ld b,(hl)
        inc hl
        push bc
        call fload
        pop bc
        dec b
fpo_term:
        push bc
        push hl
        FLDB pz
        call fmul
        pop hl
        push hl
        call faddc
        pop hl
        ld de,FPSZ
        add hl,de
        pop bc
        djnz fpo_term
        ret

; --- square root ------------------------------------------------------------------------------
; Newton's steps g = (g + x/g) / 2 from 2 or 5 times 10^(exponent/2).
fsqrt:  ld a,(fa+3)
        or a
        ret z
        ld a,(fa)
        or a
        jp m,err_domain
        call fbegin
        FST t1
        ld hl,(fa+1)
        ld a,l
        sra h
        rr l                    ; half the exponent, rounded down
        ld b,20h                ; 2 for an even exponent,
        rrca
        jr nc,fq_guess
        ld b,50h                ; 5 for an odd one
fq_guess:
        push hl
        push bc
        call fset0
        pop bc
        pop hl
        ld (fa+1),hl
        ld a,b
        ld (fa+3),a
        ld b,7
fq_step:
        push bc
        FST t2
        FLDB t2
        FLD t1
        call fdiv
        FLDB t2
        call fadd
        ld hl,c_half
        call fmulc
        pop bc
        djnz fq_step
        jp fdone

; --- logarithms ---------------------------------------------------------------------------------
; fa = ln of fa's digits d1.d2... (1 to 10): halved until below 1.5 (B halvings, ln 2 each),
; then 2 atanh((m-1)/(m+1)). HL = fa's exponent as it was. Err_domain for fa not above 0.
ln_digits:
        ld a,(fa+3)
        or a
        jp z,err_domain
        ld a,(fa)
        or a
        jp m,err_domain
        call fbegin
        ld hl,(fa+1)
        push hl
        ld hl,0
        ld (fa+1),hl
        ld b,0
lnd_half:
        ld a,(fa+2)             ; 1.5 or more: halve
        or a
        jr nz,lnd_small
        ld a,(fa+3)
        cp 15h
        jr c,lnd_small
        push bc
        ld hl,c_half
        call fmulc
        pop bc
        inc b
        jr lnd_half
lnd_small:
        push bc
        FST t1                  ; m
        ld hl,f_one
        call fsubc
        FST t2                  ; m - 1
        FLD t1
        ld hl,f_one
        call faddc              ; m + 1
        ld hl,fa
        call floadb
        FLD t2
        call fdiv               ; z
        FST t3
        FLDB t3
        call fmul
        FST pz                  ; z^2
        ld hl,p_atanh
        call fpoly
        FLDB t3
        call fmul
        ld hl,fa                ; twice
        call floadb
        call fadd
        pop bc
        ld a,b
        or a
        jr z,lnd_done
        ld l,b                  ; + B ln 2
        ld h,0
        push hl
        FST t1
        pop hl
        call fromhl
        ld hl,c_ln2
        call fmulc
        FLDB t1
        call fadd
lnd_done:
        pop hl
        ret

; fa = ln(fa): ln of the digits + exponent times ln 10
fln:    call ln_digits
        ld a,h
        or l
        jp z,fdone
        push hl
        FST t4
        pop hl
        call fromhl
        ld hl,c_ln10
        call fmulc
        FLDB t4
        call fadd
        jp fdone

; fa = log(fa): the exponent + ln of the digits / ln 10 (log of 1000 is 3 exactly)
flog:   call ln_digits
        push hl
        ld hl,c_1oln10
        call fmulc
        FST t4
        pop hl
        call fromhl
        FLDB t4
        call fadd
        jp fdone

; --- powers ---------------------------------------------------------------------------------------
; fa = e^r for r (in fa) from 0 to ln 10, times 10^HL: e^(r/8) by its series, squared three
; times.
exp_core:
        push hl
        ld hl,c_half
        call fmulc
        ld hl,c_half
        call fmulc
        ld hl,c_half
        call fmulc
        FST pz
        ld hl,p_exp
        call fpoly
        ld b,3
ec_square:
        push bc
        ld hl,fa
        call floadb
        call fmul
        pop bc
        djnz ec_square
        pop de
        ld hl,(fa+1)
        add hl,de
        ld (fa+1),hl
        jp fdone

; HL = fa's floor, and fa = what is left of it times ln 10: for e^x, x / ln 10
; split as n + f so that e^x = 10^n e^(f ln 10)... with fa = x in and r = x - n ln 10 out.
fexp:   call fbegin
        call exp_range
        FST t1
        ld hl,c_1oln10
        call fmulc
        call ffloor
        push hl
        call fromhl
        ld hl,c_ln10
        call fmulc
        call fneg
        FLDB t1
        call fadd               ; x - n ln 10
        pop hl
        jr exp_core

; fa = 10^fa: 10^n times e^(f ln 10) for the whole part n and the fraction f
ftenx:  call fbegin
        call exp_range
        FST t1
        call ffloor
        push hl
        call fromhl
        call fneg
        FLDB t1
        call fadd               ; the fraction, exact
        ld hl,c_ln10
        call fmulc
        pop hl
        jp exp_core

; Exponents of 1000 or more in size: ERR:OVERFLOW, or 0 for a negative one; smaller ones
; that overflow all the same are caught when the result is put right.
exp_range:
        ld a,(fa+2)
        or a
        ret nz                  ; below 1 in size
        ld a,(fa+1)
        cp 3
        ret c
        ld a,(fa)
        or a
        jp p,err_overflow
        pop hl                  ; the caller's return: the result is 0
        call fset0
        jp fdone

; fa = fa ^ fb. A whole power up to 1023 by squaring (exact where the digits allow, and
; for a negative base too); any other as e^(y ln x), for x above 0.
fpow:   call fbegin
        FST t5                  ; x
        FLD fb
        FST t6                  ; y
        ld a,(fa+2)
        or a
        jr nz,fw_floor
        ld a,(fa+1)
        cp 4
        jp nc,fw_general        ; 10000 or more
fw_floor:
        call ffloor
        jp c,fw_general
        ld a,h                  ; a whole power
        or a
        jp m,fw_negwhole
        cp 4
        jp nc,fw_general
        jr fw_whole
fw_negwhole:
        cp 0FCh
        jp c,fw_general
fw_whole:
        ld a,(t5+3)
        or a
        jr nz,fw_square
        ld a,h                  ; 0 to a whole power
        or l
        jp z,err_domain         ; 0^0
        bit 7,h
        jp nz,err_divide
        call fset0
        jp fdone
fw_square:
        push hl
        bit 7,h
        jr z,fw_bits
        ex de,hl
        ld hl,0
        or a
        sbc hl,de
fw_bits:
        push hl
        FLD f_one
        FST t4                  ; the product
        FLD t5
        FST t3                  ; the base squared and squared again
        pop hl
fw_bit: srl h
        rr l
        push hl
        jr nc,fw_next
        FLD t4
        FLDB t3
        call fmul
        FST t4
fw_next:
        pop hl
        ld a,h
        or l
        jr z,fw_end
        push hl
        FLD t3
        ld hl,fa
        call floadb
        call fmul
        FST t3
        pop hl
        jr fw_bit
fw_end: FLD t4
        pop hl
        bit 7,h
        jp z,fdone
        ld hl,fa
        call floadb
        FLD f_one
        call fdiv
        jp fdone
fw_general:
        FLD t5
        ld a,(fa+3)
        or a
        jr z,fw_zero
        ld a,(fa)
        or a
        jp m,err_domain
        call fln_exact
        FLDB t6
        call fmul
        call fbegin
        jp fexp
fw_zero:
        ld a,(t6)               ; 0 to a power above 0 is 0
        or a
        jp m,err_domain
        call fset0
        jp fdone

; ln(fa), its 16 digits kept
fln_exact:
        call fln
        jp fbegin

; --- circular functions -------------------------------------------------------------------------
; fa = the angle in fa brought within a quarter of pi (45 degrees) of 0, quad = the quarter
; turns taken off (0 to 3): the nearest whole number n of quarter turns, then x - n 90 in
; degrees (exact) or x - n pi/2.
turns:  call fbegin
        ld a,(fa+2)
        or a
        jr nz,tu_small
        ld a,(fa+1)
        cp 4
        jp nc,err_domain        ; 10000 or more: too far round for the digits
tu_small:
        FST t1
        ld hl,c_2opi
        ld a,(degrees)
        or a
        jr z,tu_mul
        ld hl,c_1o90
tu_mul: call fmulc
        ld hl,c_half
        call faddc
        call ffloor
        ld a,l
        and 3
        ld (quad),a
        call fromhl
        ld a,(degrees)
        or a
        jr nz,tu_degrees
        FST t2                  ; n
        ld hl,c_pio2a
        call fmulc
        call fneg
        FLDB t1
        call fadd               ; x - n pi/2's first part
        FST t1
        FLD t2
        ld hl,c_pio2b
        call fmulc
        call fneg
        FLDB t1
        jp fadd                 ; and its second
tu_degrees:
        ld hl,c_ninety
        call fmulc
        call fneg
        FLDB t1
        call fadd
        ld hl,c_d2r
        jp fmulc

; fa = sin r or cos r for r in fa (within pi/4 of 0): A bit 0 set for the cosine
sin_or_cos:
        push af
        FST t2
        FLDB t2
        call fmul
        FST pz
        pop af
        rrca
        ld hl,p_cos
        jp c,fpoly
        ld hl,p_sin
        call fpoly
        FLDB t2
        jp fmul

; sin x = sin r, cos r, -sin r, -cos r by the quarter turns
fsin:   call turns
        ld a,(quad)
fs_quad:
        push af
        call sin_or_cos
        pop af
        and 2
        call nz,fneg
        jp fdone
fcos:   call turns
        ld a,(quad)
        inc a
        and 3
        jr fs_quad

; tan x = sin r / cos r, or -cos r / sin r an odd number of quarter turns on
ftan:   call turns
        FST t3
        xor a
        call sin_or_cos
        FST t4
        FLD t3
        ld a,1
        call sin_or_cos
        ld a,(quad)
        rrca
        jr c,ft_odd
        ld hl,fa                ; sin / cos
        call floadb
        FLD t4
        jr ft_div
ft_odd: FLDB t4                 ; cos / -sin
        call fneg
ft_div: ld a,(fb+3)
        or a
        jp z,err_domain         ; tan 90 degrees
        call fdiv
        jp fdone

; --- their inverses -----------------------------------------------------------------------------
; fa = atan fa in radians, 16 digits: 1/x above 1 (pi/2 less), tan 15 degrees or more
; brought down by 30 degrees, then the series.
atan_rad:
        call fbegin
        ld a,(fa+3)
        or a
        ret z                   ; atan 0 = 0
        ld a,(fa)
        ld (fflags),a           ; bit 7: the sign
        xor a
        ld (fa),a
        ld hl,fflags
        ld a,(fa+2)
        or a
        jr nz,at_one
        ld a,(fa+1)
        or a
        jr nz,at_big
        ld a,(fa+3)
        cp 10h
        jr nz,at_big
        ld a,(fa+4)             ; exactly 1 stays
        or a
        jr z,at_one
at_big: set 0,(hl)              ; above 1: the reciprocal
        ld hl,fa
        call floadb
        FLD f_one
        call fdiv
at_one: FST t1
        ld hl,c_tan15
        call fsubc
        ld a,(fa)
        or a
        jp m,at_series
        ld a,(fa+3)
        or a
        jr z,at_series
        ld hl,fflags            ; (x sqrt3 - 1) / (sqrt3 + x), and 30 degrees
        set 1,(hl)
        FLD t1
        ld hl,c_sqrt3
        call fmulc
        ld hl,f_one
        call fsubc
        FST t2
        FLD t1
        ld hl,c_sqrt3
        call faddc
        ld hl,fa
        call floadb
        FLD t2
        call fdiv
        FST t1
at_series:
        FLD t1
        FST t2
        FLDB t2
        call fmul
        FST pz
        ld hl,p_atan
        call fpoly
        FLDB t2
        call fmul
        ld hl,fflags
        bit 1,(hl)
        jr z,at_near
        ld hl,c_pio6
        call faddc
at_near:
        ld hl,fflags
        bit 0,(hl)
        jr z,at_sign
        call fneg
        ld hl,c_pio2
        call faddc
at_sign:
        ld a,(fflags)
        and 80h
        ret z
        jp fneg

; The angle in fa, in radians, as the mode wants it; rounded.
fangle: ld a,(degrees)
        or a
        jp z,fdone
        ld hl,c_r2d
        call fmulc
        jp fdone

fatan:  call atan_rad
        jr fangle

; Err_domain for fa beyond 1 in size; t5 = 1 - fa and t6 = 1 + fa.
unit:   ld a,(fa+3)
        or a
        jr z,un_in
        ld a,(fa+2)
        or a
        jr nz,un_in
        ld a,(fa+1)
        or a
        jp nz,err_domain
        ld a,(fa+3)
        cp 10h
        jp nz,err_domain
        ld a,(fa+4)
        or a
        jp nz,err_domain
un_in:  call fbegin
        FST t4
        call fneg
        ld hl,f_one
        call faddc
        FST t5
        FLD t4
        ld hl,f_one
        call faddc
        FST t6
        ret

; asin x = atan(x / sqrt((1-x)(1+x))); at 1 and -1, pi/2 and -pi/2
fasin:  call unit
        FLD t5
        FLDB t6
        call fmul
        ld a,(fa+3)
        or a
        jr z,fa_edge
        call fsqrt
        call fbegin
        ld hl,fa
        call floadb
        FLD t4
        call fdiv
        call atan_rad
        jp fangle
fa_edge:
        FLD c_pio2
        ld a,(t4)
        ld (fa),a
        jp fangle

; acos x = 2 atan(sqrt((1-x)/(1+x))); at -1, pi
facos:  call unit
        ld a,(t6+3)
        or a
        jr z,fc_edge
        FLD t5
        FLDB t6
        call fdiv
        call fsqrt
        call fbegin
        call atan_rad
        ld hl,fa
        call floadb
        call fadd
        jp fangle
fc_edge:
        FLD c_pio2
        ld hl,fa
        call floadb
        call fadd
        jp fangle
