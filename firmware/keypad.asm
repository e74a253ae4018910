; keypad.asm: the key matrix, 8 groups of up to 8 keys.
; Writing a group mask to port 1 (0 bit = group selected) and reading port 1 gives a 0 bit
; for each held key of the selected group.

; The scan codes of 2nd and ALPHA (group * 8 + bit + 1), the same on all four models.
SK_ALPHA EQU 5*8+7+1
SK_2ND   EQU 6*8+5+1

; Reads groups 0 to 6 (group 7 has no keys) and keeps the last two scans of each, in kscan:
; a key held now that neither scan before saw held is new. Returns NZ when there is one.
scan:   ld hl,kscan
        ld bc,0FE00h            ; B = mask of group 0; C gathers the new keys
sc_group:
        ld a,b
        out (P_KEYPAD),a
        push af                 ; the lines need a moment to settle after the mask changes
        pop af
        in a,(P_KEYPAD)
        cpl                     ; a 1 bit is a held key
        ld e,a
        ld a,(hl)               ; held in the last scan,
        ld (hl),e               ; which is now this one
        inc hl
        ld d,(hl)               ; held in the scan before it,
        ld (hl),a               ; which is now the last
        inc hl
        or d
        cpl
        and e
        ld (hl),a               ; new
        inc hl
        or c
        ld c,a
        rlc b
        ld a,b
        cp 7Fh                  ; past group 6
        jr nz,sc_group
        ld a,0FFh
        out (P_KEYPAD),a
        ld a,c
        or a
        ret

; Takes 2nd and ALPHA out of the last scan's new keys: B bit 0 set when 2nd was among them,
; bit 1 when ALPHA was. Keeps C and DE.
take_shifts:
        ld b,0
        ld hl,kscan+2+3*((SK_2ND-1)/8)
        bit (SK_2ND-1) AND 7,(hl)
        jr z,ts_alpha
        res (SK_2ND-1) AND 7,(hl)
        inc b
ts_alpha:
        ld hl,kscan+2+3*((SK_ALPHA-1)/8)
        bit (SK_ALPHA-1) AND 7,(hl)
        ret z
        res (SK_ALPHA-1) AND 7,(hl)
        set 1,b
        ret

; What each key does, by group and bit: keymap alone, keymap2 after 2nd, keymapa after ALPHA
; (or STO, which a letter follows). A key with nothing after 2nd or ALPHA does its own action.
; The TI-82/83 and the TI-85/86 put their keys in different places.
        IF LCDPORTS
keymap:
        DB K_DOWN, K_LEFT, K_RIGHT, K_UP, 0, 0, 0, 0            ; arrows
        DB K_ENTER, '+', '-', '*', '/', T_POW, K_CLEAR, 0       ; ENTER + - x / ^ CLEAR
        DB T_NEG, '3', '6', '9', ')', T_TAN, 0, 0               ; (-) 3 6 9 ) TAN VARS
        DB '.', '2', '5', '8', '(', T_COS, K_PRGM, 0            ; . 2 5 8 ( COS PRGM STAT
        DB '0', '1', '4', '7', 0, T_SIN, 0, 'X'                 ; 0 1 4 7 , SIN MATRX X,T,theta
        DB 0, K_STO, T_LN, T_LOG, T_SQ, T_INV, 0, K_ALPHA       ; STO LN LOG x2 x-1 MATH ALPHA
        DB 0, 0, 0, 0, K_VARS, K_2ND, K_MODE, K_DEL             ; GRAPH .. Y= 2nd MODE DEL
keymap2:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB K_ENTRY, 0, 0, 0, T_E, T_PI, 0, 0                    ; ENTRY, e, pi
        DB T_ANS, 0, 0, 0, 0, T_ATAN, 0, 0                      ; ANS, tan-1
        DB 0, 0, 0, 0, 0, T_ACOS, 0, 0                          ; cos-1
        DB 0, 0, 0, 0, T_EE, T_ASIN, 0, 0                       ; EE, sin-1
        DB 0, 0, T_EXP, T_TENX, T_SQRT, 0, 0, 0                 ; e^x 10^x sqrt
        DB 0, 0, 0, 0, 0, K_2ND, K_EXIT, 0                      ; QUIT
keymapa:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB 0, 0, 'W', 'R', 'M', 'H', 0, 0
        DB 0, T_THETA, 'V', 'Q', 'L', 'G', 0, 0
        DB 0, 'Z', 'U', 'P', 'K', 'F', 'C', 0
        DB 0, 'Y', 'T', 'O', 'J', 'E', 'B', 0
        DB 0, 'X', 'S', 'N', 'I', 'D', 'A', K_ALPHA
        DB 0, 0, 0, 0, 0, 0, 0, 0
        ELSE
keymap:
        DB K_DOWN, K_LEFT, K_RIGHT, K_UP, 0, 0, 0, 0            ; arrows
        DB K_ENTER, '+', '-', '*', '/', T_POW, K_CLEAR, 0       ; ENTER + - x / ^ CLEAR
        DB T_NEG, '3', '6', '9', ')', T_TAN, 0, 0               ; (-) 3 6 9 ) TAN CUSTOM
        DB '.', '2', '5', '8', '(', T_COS, K_PRGM, K_DEL        ; . 2 5 8 ( COS PRGM DEL
        DB '0', '1', '4', '7', T_EE, T_SIN, 0, 0                ; 0 1 4 7 EE SIN STAT x-VAR
        DB 0, K_STO, 0, T_SQ, T_LN, T_LOG, 0, K_ALPHA           ; STO , x2 LN LOG GRAPH ALPHA
        DB 0, 0, 0, 0, K_VARS, K_2ND, K_EXIT, 0                 ; F5 .. F1 2nd EXIT MORE
keymap2:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB K_ENTRY, 0, 0, 0, T_E, T_PI, 0, 0                    ; ENTRY, e, pi
        DB T_ANS, 0, 0, 0, 0, T_ATAN, 0, 0                      ; ANS, tan-1
        DB 0, 0, 0, 0, 0, T_ACOS, 0, 0                          ; cos-1
        DB 0, 0, 0, 0, T_INV, T_ASIN, 0, 0                      ; x-1, sin-1
        DB 0, 0, 0, T_SQRT, T_EXP, T_TENX, 0, 0                 ; sqrt e^x 10^x
        DB 0, 0, 0, 0, 0, K_2ND, K_EXIT, K_MODE                 ; QUIT, MODE
keymapa:
        DB 0, 0, 0, 0, 0, 0, 0, 0
        DB 0, 'X', 'T', 'O', 'J', 'E', 0, 0
        DB 0, 'W', 'S', 'N', 'I', 'D', 0, 0
        DB 'Z', 'V', 'R', 'M', 'H', 'C', 0, 0
        DB 'Y', 'U', 'Q', 'L', 'G', 'B', 0, 0
        DB 0, 0, 'P', 'K', 'F', 'A', 0, K_ALPHA
        DB 0, 0, 0, 0, 0, 0, 0, 0
        ENDIF
