; model.asm: what differs between the four calculators, and the firmware's RAM.
; The top file of each model defines MODEL (82, 83, 85 or 86) before it includes this.

LCDPORTS EQU (MODEL = 82) OR (MODEL = 83)  ; display behind the LCD controller at 10h/11h
        IF (MODEL NE 82) AND (MODEL NE 83) AND (MODEL NE 85) AND (MODEL NE 86)
        .ERROR MODEL must be 82, 83, 85 or 86
        ENDIF

; --- ports ----------------------------------------------------------------------------------
P_LINK   EQU 00h   ; TI-82/83 link port; TI-83: bit 4 is bit 3 of the ROM page at 4000h
P_SCREEN EQU 00h   ; TI-85/86: screen base; 3Ch puts the display memory at 0FC00h
P_KEYPAD EQU 01h   ; write: group mask (0 bit = group selected); read: 0 bit = key held
P_PAGE82 EQU 02h   ; TI-82/83: ROM page at 4000h, bits 0-2
P_STATUS EQU 03h   ; read: bit 3 is 0 while ON is held; write: interrupt enables
P_POWER  EQU 04h   ; the cold start's first write
P_PAGE85 EQU 05h   ; TI-85/86: ROM page at 4000h (TI-86: bit 6 set = a RAM page)
P_PAGE86 EQU 06h   ; TI-86: page at 8000h, bit 6 set = a RAM page
P_LCDCMD EQU 10h   ; TI-82/83 LCD controller: command write, status read (bit 7 = busy)
P_LCDDAT EQU 11h   ; TI-82/83 LCD controller: display data
P_LINK85 EQU 07h   ; TI-85/86 link port

; Interrupt enables written to port 3: bit 0 ON key, bit 1 timer (LCD), bit 3 LCD on.
INT_ON   EQU 0Bh

; TI-82/83 LCD controller commands
LCD_8BIT  EQU 01h  ; 8-bit words: one display byte per data write
LCD_ON    EQU 03h  ; display on
LCD_DOWN  EQU 05h  ; auto-step: next row after each access
LCD_RIGHT EQU 07h  ; auto-step: next column after each access
LCD_COL   EQU 20h  ; + column 0..11 (8-bit words)
LCD_TOP   EQU 40h  ; + display row shown at the top
LCD_ROW   EQU 80h  ; + row 0..63
LCD_CONTR EQU 0F0h ; contrast, a middle value of 0D8h..0FFh

; --- per model ------------------------------------------------------------------------------
        IF MODEL = 86
BOOTVAL  EQU 56h   ; the TI-86 cold start writes 56h to port 4
        ELSE
BOOTVAL  EQU 16h
        ENDIF

        IF LCDPORTS
BPR      EQU 12       ; display bytes per row: 96 pixels
COLS     EQU 16       ; text columns of 6 pixels
SCREEN   EQU 0F400h   ; shadow of the display in RAM, copied to the LCD controller
        ELSE
BPR      EQU 16       ; 128 pixels
COLS     EQU 21
SCREEN   EQU 0FC00h   ; the display memory itself (screen base 3Ch)
        ENDIF

; The arithmetic lives in this ROM page, mapped at 4000h at power-on. On the TI-83 it needs
; bit 3 of the page (port 0 bit 4), on the TI-86 bit 3 of port 5.
        IF (MODEL = 83) OR (MODEL = 86)
CODEPAGE EQU 13
        ELSE
CODEPAGE EQU 5
        ENDIF

PAGE83HI EQU (CODEPAGE AND 8) SHL 1   ; TI-83: port 0 byte for page bit 3
RAMPAGE  EQU 41h   ; TI-86: RAM page 1 at 8000h, where the entry line is kept

; The firmware's own pages in the memory windows, as the boot sets them and a program that
; returns gets them back.
SET_PAGES MACRO
        IF MODEL = 82
        ld a,CODEPAGE
        out (P_PAGE82),a
        ENDIF
        IF MODEL = 83
        ld a,PAGE83HI                   ; page bit 3 travels in port 0 bit 4
        out (P_LINK),a
        ld a,CODEPAGE AND 7
        out (P_PAGE82),a
        ENDIF
        IF MODEL = 85
        ld a,CODEPAGE
        out (P_PAGE85),a
        ENDIF
        IF MODEL = 86
        ld a,CODEPAGE                   ; bit 6 clear: a ROM page
        out (P_PAGE85),a
        ld a,RAMPAGE
        out (P_PAGE86),a
        ENDIF
        ENDM

; --- link port -----------------------------------------------------------------------------
; Two lines that either end pulls low. The calculator pulls them with two bits it writes and
; sees them in two bits it reads (1 = high). A byte goes least significant bit first: the
; sender pulls line 1 for a 1 bit or line 0 for a 0 bit, the receiver pulls the other line,
; the sender lets go, the receiver lets go.
        IF LCDPORTS
P_LINKIO EQU P_LINK
        ELSE
P_LINKIO EQU P_LINK85
        ENDIF
        IF MODEL = 83
LK_REL   EQU PAGE83HI           ; both lines let go; bit 4 keeps the arithmetic page at 4000h
LK_PULL0 EQU PAGE83HI OR 01h    ; pulls line 0: a 0 bit, or the answer to a 1 bit
LK_PULL1 EQU PAGE83HI OR 02h    ; pulls line 1: a 1 bit, or the answer to a 0 bit
LK_IN0   EQU 04h                ; read: line 0 is high
LK_IN1   EQU 08h                ; read: line 1 is high
LK_OWN   EQU 03h                ; read: the lines the calculator pulls
        ELSE
LK_REL   EQU 00h
LK_PULL0 EQU 04h
LK_PULL1 EQU 08h
LK_IN0   EQU 01h
LK_IN1   EQU 02h
LK_OWN   EQU 0Ch
        ENDIF
LK_INS   EQU LK_IN0 OR LK_IN1

; A wait on the link gives up after this many timer ticks (three seconds at 120 a second).
TIMEOUT  EQU 360

; Packets: machine ID, command ID, 2-byte length, then for some commands the data and the
; low 16 bits of its sum.
MID      EQU 80h + MODEL - 80   ; 82h, 83h, 85h or 86h: this calculator sending
C_VAR    EQU 06h   ; variable header (data)
C_CTS    EQU 09h   ; clear to send
C_DATA   EQU 15h   ; variable or screen data (data)
C_SKIP   EQU 36h   ; skip/exit, 1 byte of reason (data)
C_ACK    EQU 56h
C_ERR    EQU 5Ah   ; checksum error: send it again
C_RDY    EQU 68h   ; are you ready
C_SCR    EQU 6Dh   ; screenshot request
C_EOT    EQU 92h   ; end of transmission
C_REQ    EQU 0A2h  ; request a variable (header as data)
C_RTS    EQU 0C9h  ; request to send a variable (header as data)
SK_EXIT  EQU 01h   ; skip/exit reasons: all cancelled, skip this variable, out of memory
SK_SKIP  EQU 02h
SK_MEMORY EQU 03h

; Silent link (the computer asks, the calculator answers on its own): TI-83 and TI-86.
SILENT   EQU (MODEL = 83) OR (MODEL = 86)
        IF LCDPORTS
HDRBYTES EQU 11    ; variable header: size (2), type, name (8, NUL-padded)
        ELSE
HDRBYTES EQU 12    ; size (2), type, name length, name (up to 8)
        ENDIF
; Types. The settings (window, saved window or zoom, table) are one variable each, whatever
; name they come with: a request names them by type alone.
        IF MODEL = 82
T_BACKUP EQU 0Fh
T_SET    EQU 0Bh   ; Window, RclWin, TblSet: 0Bh to 0Dh
T_SETEND EQU 0Eh
        ENDIF
        IF MODEL = 83
T_BACKUP EQU 13h
T_DIR    EQU 19h   ; a request of this type asks for the directory
FREEBYTES EQU 2    ; free memory in the directory's first packet
T_SET    EQU 0Fh   ; Window, RclWin, TblSet: 0Fh to 11h
T_SETEND EQU 12h
        ENDIF
        IF LCDPORTS
T_PRGM   EQU 05h   ; programs have names of their own: a real A and a program A are two
T_PPRGM  EQU 06h   ; a protected program
        ENDIF
        IF (MODEL = 85) OR (MODEL = 86)
T_BACKUP EQU 1Dh
T_DIR    EQU 15h
FREEBYTES EQU 3
T_SET    EQU 17h   ; Func, Pol, Param, DifEq, ZRCL: 17h to 1Bh
T_SETEND EQU 1Ch
        ENDIF

; --- text screen ----------------------------------------------------------------------------
; Text row 0 is the status line (light on dark): tick count, ON key, grey block.
; Text rows 1 to 7 are the home screen: entries, results right-aligned, errors.
ROWS     EQU 8
FIRSTROW EQU 1
LASTROW  EQU 7
EMAX     EQU (LASTROW - FIRSTROW + 1) * COLS - 1   ; the longest entry line: the home screen less the cursor

; Key actions below 20h; codes from 20h are tokens put into the entry (keypad.asm).
K_ENTER  EQU 1
K_CLEAR  EQU 2
K_DEL    EQU 3
K_PRGM   EQU 4     ; count the primes up to the entry's value (a long calculation)
K_VARS   EQU 5     ; the variable table screen (Y= on the TI-82/83, F1 on the TI-85/86)
K_UP     EQU 6
K_DOWN   EQU 7
K_EXIT   EQU 8     ; QUIT (2nd MODE) on the TI-82/83, EXIT on the TI-85/86
K_2ND    EQU 9     ; the next key's second function
K_ALPHA  EQU 10    ; the next key's letter
K_ENTRY  EQU 11    ; 2nd ENTER: the last entry again
K_STO    EQU 12    ; the store arrow, then a letter
K_MODE   EQU 13    ; the mode screen: radians or degrees
K_LEFT   EQU 14
K_RIGHT  EQU 15

; Tokens of the entry line. One byte each; those below 80h are drawn as the character of the
; same code (font.asm), those from 80h as a name (evaluate.asm, tok_names).
T_STO    EQU 21h   ; the store arrow
T_NEG    EQU 22h   ; negation, the (-) key; also the sign of a negative result
T_THETA  EQU 23h
T_PI     EQU 24h
T_SQ     EQU 26h   ; the square, after its operand
T_INV    EQU 27h   ; the reciprocal, after its operand
T_EE     EQU 3Ch   ; the exponent of a number: 1.5E12
T_E      EQU 40h   ; the constant e
T_POW    EQU 5Eh
T_ANS    EQU 80h
T_FUNC   EQU 81h   ; from here: a function and its opening parenthesis
T_SIN    EQU 81h
T_COS    EQU 82h
T_TAN    EQU 83h
T_ASIN   EQU 84h
T_ACOS   EQU 85h
T_ATAN   EQU 86h
T_LOG    EQU 87h
T_LN     EQU 88h
T_TENX   EQU 89h
T_EXP    EQU 8Ah
T_SQRT   EQU 8Bh
T_LAST   EQU 8Bh

; errors (the index of their message)
E_OVERFLOW EQU 1
E_DIVIDE   EQU 2
E_SYNTAX   EQU 3
E_BREAK    EQU 4
E_DOMAIN   EQU 5
E_MEMORY   EQU 6

; --- RAM ------------------------------------------------------------------------------------
; After a cold start RAM reads 0FFh everywhere; the power-on code clears the block at VARS.
; 8000h-FFFFh is RAM on all four models (on the TI-86 RAM page 1, then RAM page 0):
;   8000h ebuf   8100h-0EDFFh the variable table (TI-82/83/85)   0EE00h-0EFFFh stack
;   0F000h VARS
;   0F400h the TI-82/83 display copy   0F700h the home screen while the table is shown
;   0FC00h the TI-85/86 display memory
STACK    EQU 0F000h
STACKLOW EQU 0EE60h    ; the evaluation's nesting stops here, well above the table's end
VARS     EQU 0F000h
ticks    EQU VARS+0    ; 2: timer interrupts since power-on
                       ; VARS+2: free
row      EQU VARS+3    ; 1: text row of the entry line
elen     EQU VARS+4    ; 1: characters in the entry line
inv      EQU VARS+5    ; 1: 0FFh while drawing light on dark
err_sp   EQU VARS+6    ; 2: stack pointer to return to when an error breaks off
parse    EQU VARS+8    ; 2: position in the entry while it is evaluated
fptr     EQU VARS+10   ; 2: position in strbuf while a number is formatted
acc      EQU VARS+12   ; 4: accumulator, signed 32-bit, low byte first
arg      EQU VARS+16   ; 4: operand
q        EQU VARS+20   ; 4: dividend, then quotient
dv       EQU VARS+24   ; 4: divisor
sign     EQU VARS+28   ; 1: 80h when a product or quotient is negative
lasterr  EQU VARS+29   ; 1: error of the last entry, 0 = none
result   EQU VARS+30   ; 4: the last result as a 32-bit integer, 0 when it is not one
pm       EQU VARS+34   ; 4: prime count: the candidate
pcount   EQU VARS+38   ; 4: prime count: primes found
pd       EQU VARS+42   ; 2: prime count: trial divisor
strbuf   EQU VARS+48   ; 16: a number as text
; the link
lsp      EQU VARS+64   ; 2: stack pointer to return to when a transfer breaks off
lstart   EQU VARS+66   ; 2: tick count when the current byte began
lptr     EQU VARS+68   ; 2: packet data pointer
lcap     EQU VARS+70   ; 2: room left at lptr for received data
lcnt     EQU VARS+72   ; 2: packet data bytes left
lsum     EQU VARS+74   ; 2: packet checksum
lbad     EQU VARS+76   ; 1: the packet had a bad checksum or more data than room
lmanual  EQU VARS+77   ; 1: the last variable came with VAR (its EOT is acknowledged)
lcmd     EQU VARS+78   ; 1: command of the packet being sent
lwant    EQU VARS+79   ; 1: command expected next
lhdr     EQU VARS+80   ; 4: received packet: machine ID, command, length
lvar     EQU VARS+84   ; 16: received packet data (a variable header)
LVARSZ   EQU 16
lout     EQU VARS+100  ; 16: packet data being sent
; the variable table; its places are 3-byte offsets from the table's start, low byte first
ventry   EQU VARS+116  ; 11: type, name (8), size: the variable being moved
lentry   EQU VARS+128  ; 3: its entry in the table
lnew     EQU VARS+131  ; 3: end of the table with the variable being added
vend     EQU VARS+134  ; 3: end of the table
vcount   EQU VARS+137  ; 1: variables in the table (at most 254)
vmode    EQU VARS+138  ; 1: 0 home screen, 1 the variable table is shown
vsel     EQU VARS+139  ; 1: the chosen variable
vtop     EQU VARS+140  ; 1: the first variable shown
vrow     EQU VARS+141  ; 1: text row being drawn
vidx     EQU VARS+142  ; 1: its variable
vpos     EQU VARS+143  ; 3: the entry being looked at
vhdr     EQU VARS+146  ; 11: a copy of its header
tptr     EQU VARS+157  ; 3: where the next table byte is read or written
lfar     EQU VARS+160  ; 1: TI-86: the packet's data is in the table, at lptr in RAM page lpage
lold     EQU VARS+161  ; 1: the variable arriving replaces the one at lentry
loldsz   EQU VARS+162  ; 2: the data size of that one
lneed    EQU VARS+164  ; 3: the room the arriving variable needs
msrc     EQU VARS+167  ; 3: a move within the table: from,
mdst     EQU VARS+170  ; 3: to,
mcnt     EQU VARS+173  ; 3: and the bytes still to move
msrcin   EQU VARS+176  ; 2: TI-86: the source's place in its page
mdstin   EQU VARS+178  ; 2: and the destination's
mchunk   EQU VARS+180  ; 2: bytes moved in one go
lpage    EQU VARS+182  ; 1: TI-86: the RAM page of the table byte at lptr (lfar)
; the keypad: groups 0 to 6 have keys
KGROUPS  EQU 7
kscan    EQU VARS+183  ; 21: for each group the keys (1 = held) in the last scan, in the one
                       ; before it, and held now but in neither of them (new)
kqin     EQU VARS+204  ; 1: where the timer interrupt puts the next key in kqueue,
kqout    EQU VARS+205  ; 1: and where the main loop takes the next one
; the decimal arithmetic (fp.asm): numbers of FPSZ bytes, a sign (80h negative), a signed
; 16-bit exponent and 16 BCD digits d1.d2...d16 (d1 not 0; 0 is all digits 0), of which
; results keep 14
FPSZ     EQU 12
fa       EQU VARS+208  ; FPSZ: the accumulator
fb       EQU VARS+220  ; FPSZ: the operand
ft       EQU VARS+232  ; FPSZ: scratch
prod     EQU VARS+244  ; 16: a product's 32 digits
rbuf     EQU VARS+260  ; 9: a division's remainder,
dbuf     EQU VARS+269  ; 9: its divisor,
qbuf     EQU VARS+278  ; 9: and its quotient
nexp     EQU VARS+287  ; 2: a number's exponent while it is read
ndig     EQU VARS+289  ; 1: its digits kept
nflags   EQU VARS+290  ; 1: bit 0 a point, bit 1 a digit, bit 2 a digit not 0
digits   EQU VARS+291  ; 17: a number's digits, one a byte, while it is shown
nbuf     EQU VARS+308  ; 24: a number as text
ans      EQU VARS+332  ; FPSZ: Ans, the last result
realbuf  EQU VARS+344  ; 10: a real in the calculator's own format
stoname  EQU VARS+354  ; 1: the letter an entry stores to, 0 none
shift    EQU VARS+355  ; 1: K_2ND or K_ALPHA for the next key, else 0
errshow  EQU VARS+356  ; 1: an error is shown until the next key
ewidth   EQU VARS+357  ; 1: characters the entry line takes
ecol     EQU VARS+358  ; 1: where the entry is drawn: column,
erow     EQU VARS+359  ; 1: and row
estep    EQU VARS+360  ; 1: the entry 2nd ENTER put on the line, 1 the last, 0 none yet
oldesp   EQU VARS+361  ; 2: err_sp while a number is made an integer
ecount   EQU VARS+363  ; 1: the entries kept in ehist
; The last entries, for 2nd ENTER: the latest first, each its length in tokens and then its
; tokens, as many as fit whole in EHIST bytes (the longest entry fits).
ehist    EQU VARS+384
EHIST    EQU 256
mtab     EQU VARS+640  ; 81: a product's multiplicand times 1 to 9, 9 bytes each
fexact   EQU VARS+721  ; 1: not 0 while a function works: results keep 16 digits
degrees  EQU VARS+722  ; 1: not 0 in degree mode (MODE)
quad     EQU VARS+723  ; 1: a trigonometric function's quarter turn
fflags   EQU VARS+724  ; 1: a function's notes (a sign, a reciprocal taken)
pz       EQU VARS+725  ; FPSZ: the variable of fpoly's polynomial
t1       EQU VARS+737  ; FPSZ: the functions' scratch numbers
t2       EQU VARS+749  ; FPSZ
t3       EQU VARS+761  ; FPSZ
t4       EQU VARS+773  ; FPSZ
t5       EQU VARS+785  ; FPSZ
t6       EQU VARS+797  ; FPSZ
prun     EQU VARS+809  ; 1: not 0 while a program runs (ON breaks it off)
prog_sp  EQU VARS+810  ; 2: the stack pointer to come back to from a program
pn       EQU VARS+812  ; 2: the program's size
pshift   EQU VARS+814  ; 1: the table's part above the program's place moved up by pn
psrc     EQU VARS+815  ; 2: where its bytes start in the table (TI-82/83/85)
vprog    EQU VARS+817  ; 1: the table's screen was opened by PRGM: ENTER runs a program
KQSIZE   EQU 16        ; a power of two
kqueue   EQU VARS+818  ; KQSIZE: the scan codes of the keys pressed, for the main loop
VARS_END EQU VARS+834

ebuf     EQU 8000h     ; the entry line, zero-terminated for the evaluation

; The variable table: entries packed from its start to vend, each a type, a name of 8 bytes
; (NUL-padded), a 2-byte size and then that many bytes of data, as the link carries them.
; The TI-82/83/85 keep it in their 32 KB at 8100h-0EDFFh (27,904 bytes: their real free RAM
; is 27 to 28 KB). The TI-86 keeps it in RAM pages 2 to 7 (98,304 bytes, the 96 KB a real
; one has free), seen one at a time at 8000h-0BFFFh through port 6; RAM page 1 stays there
; for the entry line between two table accesses.
        IF MODEL = 86
TABPAGE  EQU 2         ; the table's first RAM page
TAB_LO   EQU 8000h     ; its size, 18000h, as a low word and a high byte
TAB_HI   EQU 01h
        ELSE
VTAB     EQU 8100h
TAB_LO   EQU 0EE00h - VTAB
TAB_HI   EQU 0
        ENDIF
ENTRY    EQU 11        ; bytes in front of an entry's data

; Assembly programs run where the calculators' SDKs put them: 9327h on the TI-83 (and the
; TI-82, which has no SDK of its own), 0D748h on the TI-86 (and the TI-85) after the two
; bytes of the AsmPrgm token. The text cursor of the OS routines is where the SDKs have it.
        IF LCDPORTS
PRGADDR  EQU 9327h
PCROW    EQU 800Ch
PCCOL    EQU 800Dh
        ELSE
PRGADDR  EQU 0D748h
        IF MODEL = 86
PCROW    EQU 0C00Fh
PCCOL    EQU 0C010h
        ELSE
PCROW    EQU 800Ch
PCCOL    EQU 800Dh
        ENDIF
        ENDIF
PRGEND   EQU 0EE00h - 100h   ; a program's end: the stack below 0F000h keeps 256 bytes
SAVESCR  EQU 0F700h   ; the home screen under the status line while the table is shown
SAVEBYTES EQU 8*BPR*(ROWS - FIRSTROW)
VLINES   EQU LASTROW - FIRSTROW   ; variables on the screen, under its title row
