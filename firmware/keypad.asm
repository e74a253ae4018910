; keypad.asm: the key matrix, 8 groups of up to 8 keys.
; Writing a group mask to port 1 (0 bit = group selected) and reading port 1 gives a 0 bit
; for each held key of the selected group.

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

; What each key does, by group and bit. The TI-82/83 and the TI-85/86 agree on the keys used
; here except DEL: group 6 bit 7 on the TI-82/83, group 3 bit 7 on the TI-85/86.
keymap:
        ; group 0: down, left, right, up
        DB K_DOWN, 0, 0, K_UP, 0, 0, 0, 0
        ; group 1: ENTER, +, -, x, /, ^, CLEAR
        DB K_ENTER, '+', '-', '*', '/', 0, K_CLEAR, 0
        ; group 2: (-), 3, 6, 9, ), TAN
        DB '-', '3', '6', '9', ')', 0, 0, 0
        ; group 3: ., 2, 5, 8, (, COS, PRGM; TI-85/86: DEL
        IF LCDPORTS
        DB 0, '2', '5', '8', '(', 0, K_PRGM, 0
        ELSE
        DB 0, '2', '5', '8', '(', 0, K_PRGM, K_DEL
        ENDIF
        ; group 4: 0, 1, 4, 7, comma, SIN
        DB '0', '1', '4', '7', 0, 0, 0, 0
        ; group 5: STO (taken as ENTER, it is the PC's = key)
        DB 0, K_ENTER, 0, 0, 0, 0, 0, 0
        ; group 6: GRAPH .. Y= (TI-85/86: F5 .. F1), 2nd, MODE/EXIT; TI-82/83: DEL
        IF LCDPORTS
        DB 0, 0, 0, 0, K_VARS, 0, K_EXIT, K_DEL
        ELSE
        DB 0, 0, 0, 0, K_VARS, 0, K_EXIT, 0
        ENDIF
        ; group 7: no keys
        DB 0, 0, 0, 0, 0, 0, 0, 0
