; evaluate.asm: the value of the entry line, in the calculators' order of operations.
;
;   entry   = sum [ T_STO letter ]
;   sum     = product { ("+" | "-") product }
;   product = negated { ("*" | "/") negated | negated }      two values side by side multiply
;   negated = T_NEG negated | power                          -2^2 is -4
;   power   = postfix { T_POW unary }                        left to right: 2^3^2 is 64
;   unary   = T_NEG unary | postfix
;   postfix = primary { T_SQ | T_INV }
;   primary = number | letter | T_ANS | T_PI | T_E | "(" sum [")"] | function sum [")"]
;
; A ")" may be left out at the end of the line and before the store arrow. Values are
; decimal floating point (fp.asm) in fa; a value waiting for its right operand is pushed on
; the stack. An error anywhere returns at once to the caller of evaluate (or count_primes)
; through err_sp.

; Returns carry clear and fa = the value of ebuf (stored to the letter stoname when the entry
; ends in one), or carry set and A = the error.
evaluate:
        ld (err_sp),sp
        ld hl,ebuf
        ld (parse),hl
        xor a
        ld (stoname),a
        call sum
        call peek
        cp T_STO
        jr nz,ev_end
        call skip
        call peek
        call is_letter
        jp nc,err_syntax
        ld (stoname),a
        call skip
ev_end: call peek
        or a
        jp nz,err_syntax
        ld a,(stoname)
        or a
        call nz,var_store
        or a                    ; carry clear
        ret

err_syntax:
        ld a,E_SYNTAX
        jr error
err_overflow:
        ld a,E_OVERFLOW
        jr error
err_divide:
        ld a,E_DIVIDE
        jr error
err_domain:
        ld a,E_DOMAIN
        jr error
err_memory:
        ld a,E_MEMORY
        jr error
err_break:
        ld a,E_BREAK
error:  ld sp,(err_sp)
        scf
        ret

; Returns carry clear and fa = the number of primes up to the value in fa, or carry set and
; A = the error (not a whole number, or ON broke the count off).
count_primes:
        ld (err_sp),sp
        call fint
        ret c
        call primes
        call fromint
        or a
        ret

; fa to the stack, and back: the value computed last to fb, the one pushed before it to fa.
PUSHFA  MACRO
        ld hl,(fa+10)
        push hl
        ld hl,(fa+8)
        push hl
        ld hl,(fa+6)
        push hl
        ld hl,(fa+4)
        push hl
        ld hl,(fa+2)
        push hl
        ld hl,(fa)
        push hl
        ENDM

POPLEFT MACRO
        ld hl,fa
        ld de,fb
        ld bc,FPSZ
        ldir
        pop hl
        ld (fa),hl
        pop hl
        ld (fa+2),hl
        pop hl
        ld (fa+4),hl
        pop hl
        ld (fa+6),hl
        pop hl
        ld (fa+8),hl
        pop hl
        ld (fa+10),hl
        ENDM

sum:    call product
su_next:
        call peek
        cp '+'
        jr z,su_add
        cp '-'
        ret nz
        call skip
        PUSHFA
        call product
        POPLEFT
        call fsub
        jr su_next
su_add: call skip
        PUSHFA
        call product
        POPLEFT
        call fadd
        jp su_next

product:
        call negated
pd_next:
        call peek
        cp '*'
        jr z,pd_mul
        cp '/'
        jr z,pd_div
        call starts_value
        ret nc
        PUSHFA                  ; side by side: 2pi, 3(4), 2A
        call negated
        jr pd_times
pd_mul: call skip
        PUSHFA
        call negated
pd_times:
        POPLEFT
        call fmul
        jr pd_next
pd_div: call skip
        PUSHFA
        call negated
        POPLEFT
        call fdiv
        jp pd_next

negated:
        call peek
        cp T_NEG
        jr nz,power
        call skip
        call negated
        jp fneg

power:  call postfix
pw_next:
        call peek
        cp T_POW
        ret nz
        call skip
        PUSHFA
        call unary
        POPLEFT
        call fpow
        jr pw_next

unary:  call peek
        cp T_NEG
        jr nz,postfix
        call skip
        call unary
        jp fneg

postfix:
        call primary
pf_next:
        call peek
        cp T_SQ
        jr z,pf_square
        cp T_INV
        ret nz
        call skip
        ld hl,fa
        call floadb
        ld hl,f_one
        call fload
        call fdiv
        jr pf_next
pf_square:
        call skip
        ld hl,fa
        call floadb
        call fmul
        jr pf_next

primary:
        ld hl,-STACKLOW         ; too deep a nesting for the stack
        add hl,sp
        jp nc,err_memory
        call peek
        cp '.'
        jp z,fparse
        cp T_EE
        jp z,fparse
        cp '0'
        jr c,pr_other
        cp '9'+1
        jp c,fparse
pr_other:
        call is_letter
        jr c,pr_letter
        call skip
        cp T_ANS
        ld hl,ans
        jp z,fload
        cp T_PI
        ld hl,f_pi
        jp z,fload
        cp T_E
        ld hl,f_e
        jp z,fload
        cp '('
        jr z,pr_paren
        cp T_FUNC
        jp c,err_syntax
        cp T_LAST+1
        jp nc,err_syntax
        push af
        call sum
        call close
        pop af
        sub T_FUNC
        add a,a
        ld e,a
        ld d,0
        ld hl,functions
        add hl,de
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        jp (hl)
pr_letter:
        call skip
        jp var_recall
pr_paren:
        call sum
        ; fall through

; A ")", or the end of the line or the store arrow in place of it.
close:  call peek
        or a
        ret z
        cp T_STO
        ret z
        cp ')'
        jp nz,err_syntax
        ; fall through

skip:   ld hl,(parse)
        inc hl
        ld (parse),hl
        ret

peek:   ld hl,(parse)
        ld a,(hl)
        ret

; Carry set when token A begins a value (and so multiplies the one before it).
starts_value:
        cp '.'
        jr z,sv_yes
        cp '0'
        jr c,sv_other
        cp '9'+1
        ret c
sv_other:
        call is_letter
        ret c
        cp T_EE
        jr z,sv_yes
        cp T_NEG
        jr z,sv_yes
        cp T_PI
        jr z,sv_yes
        cp T_E
        jr z,sv_yes
        cp '('
        jr z,sv_yes
        cp T_ANS
        ccf
        ret nc                  ; below T_ANS
        cp T_LAST+1
        ret
sv_yes: scf
        ret

; Carry set when token A is a letter, A to Z or theta. Keeps A.
is_letter:
        cp T_THETA
        scf
        ret z
        cp 'A'
        ccf
        ret nc
        cp 'Z'+1
        ret

; The functions, by token from T_FUNC.
functions:
        DW fsin, fcos, ftan, fasin, facos, fatan, flog, fln, ftenx, fexp, fsqrt

; --- the letters --------------------------------------------------------------------------------
; The letter in A as the name in ventry of a real (type 0, size REALSZ); vfind then finds it.
var_name:
        ld hl,ventry
        ld (hl),0
        inc hl
        ld (hl),a
        ld b,7
vn_pad: inc hl
        ld (hl),0
        djnz vn_pad
        inc hl
        ld (hl),REALSZ
        inc hl
        ld (hl),0
        ret

; fa = the variable named by the letter in A, 0 when there is none (or when what has the name
; is not a real number).
var_recall:
        call var_name
        call vfind
        jp c,fset0
        ld a,(vhdr)
        and 1Fh
        jp nz,fset0
        ld hl,(vhdr+9)
        ld de,REALSZ
        or a
        sbc hl,de
        jp nz,fset0
        ld hl,vpos
        call tdata
        ld de,realbuf
        ld b,REALSZ
        call tread
        jp ffrom_real

; The variable named stoname = fa, in the variable table as the link carries a real number:
; in place when it is there as one, else added at the end (err_memory without room).
var_store:
        call fto_real
        ld a,(stoname)
        call var_name
        call vfind
        jr c,vs_new
        ld a,(vhdr)
        and 1Fh
        jr nz,vs_replace
        ld hl,(vhdr+9)
        ld de,REALSZ
        or a
        sbc hl,de
        jr nz,vs_replace
        ld hl,vpos              ; a real already: its digits change
        call tdata
        jr vs_write
vs_replace:
        call vload              ; something else of that name: it makes way
        ld hl,(vhdr+9)
        ld (loldsz),hl
        ld a,(stoname)
        call var_name
        ld a,1
        jr vs_room
vs_new: ld a,(vcount)
        cp 254
        jp nc,err_memory
        xor a
vs_room:
        ld (lold),a
        call vfree              ; acc = the room left
        ld hl,(acc+2)
        ld a,h
        or l
        jr nz,vs_fits
        ld hl,(acc)
        ld de,ENTRY+REALSZ
        or a
        sbc hl,de
        jp c,err_memory
vs_fits:
        ld hl,vend
        call tdata
        ld de,realbuf
        ld b,REALSZ
        call twrite
        jp vcommit
vs_write:
        ld de,realbuf
        ld b,REALSZ
        jp twrite
