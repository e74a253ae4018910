; evaluate.asm: the value of the entry line.
;
;   expr   = term { ("+" | "-") term }
;   term   = factor { ("*" | "/") factor }
;   factor = "-" factor | "(" expr [")"] | digits
;
; A ")" may be left out at the end of the line. Values are signed 32-bit integers; "/"
; truncates toward zero. Intermediate values are pushed on the stack; an error anywhere
; returns at once to the caller of evaluate (or count_primes) through err_sp.

; Returns carry clear and acc = the value of ebuf, or carry set and A = the error.
evaluate:
        ld (err_sp),sp
        ld hl,ebuf
        ld (parse),hl
        call expr
        call peek
        or a                    ; carry clear
        ret z
err_syntax:
        ld a,E_SYNTAX
        jr error
err_overflow:
        ld a,E_OVERFLOW
        jr error
err_divide:
        ld a,E_DIVIDE
        jr error
err_break:
        ld a,E_BREAK
error:  ld sp,(err_sp)
        scf
        ret

; Returns carry clear and acc = the number of primes up to acc, or carry set and A = the
; error (ON breaks the count off).
count_primes:
        ld (err_sp),sp
        call primes
        or a
        ret

; Moves the value just computed to arg and takes the value pushed before it back into acc.
POPLEFT MACRO
        ld hl,(acc)
        ld (arg),hl
        ld hl,(acc+2)
        ld (arg+2),hl
        pop hl
        ld (acc+2),hl
        pop hl
        ld (acc),hl
        ENDM

PUSHACC MACRO
        ld hl,(acc)
        push hl
        ld hl,(acc+2)
        push hl
        ENDM

expr:   call term
ex_next:
        call peek
        cp '+'
        jr z,ex_add
        cp '-'
        ret nz
        call skip
        PUSHACC
        call term
        POPLEFT
        call sub32
        jr ex_next
ex_add: call skip
        PUSHACC
        call term
        POPLEFT
        call add32
        jr ex_next

term:   call factor
te_next:
        call peek
        cp '*'
        jr z,te_mul
        cp '/'
        ret nz
        call skip
        PUSHACC
        call factor
        POPLEFT
        call sdiv
        jr te_next
te_mul: call skip
        PUSHACC
        call factor
        POPLEFT
        call smul
        jr te_next

factor: call peek
        cp '-'
        jr z,fa_neg
        cp '('
        jr z,fa_paren
        sub '0'
        cp 10
        jp nc,err_syntax
        ; digits: acc = acc * 10 + digit
        ld hl,0
        ld (acc),hl
        ld (acc+2),hl
fa_digit:
        call peek
        sub '0'
        cp 10
        ret nc
        push af
        ld hl,10
        ld (arg),hl
        ld hl,0
        ld (arg+2),hl
        call smul
        pop af
        ld l,a
        ld h,0
        ld (arg),hl
        ld l,h
        ld (arg+2),hl
        call add32
        call skip
        jr fa_digit
fa_neg: call skip
        call factor
        jp neg32
fa_paren:
        call skip
        call expr
        call peek
        or a
        ret z                   ; ")" left out at the end of the line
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
