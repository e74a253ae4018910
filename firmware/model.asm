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

; --- text screen ----------------------------------------------------------------------------
; Text row 0 is the status line (light on dark): tick count, ON key, grey block.
; Text rows 1 to 7 are the home screen: entries, results right-aligned, errors.
ROWS     EQU 8
FIRSTROW EQU 1
LASTROW  EQU 7
EMAX     EQU COLS - 1   ; longest entry: the cursor needs the last column

; key actions below 20h; codes from 20h are characters put into the entry
K_ENTER  EQU 1
K_CLEAR  EQU 2
K_DEL    EQU 3
K_PRGM   EQU 4     ; count the primes up to the entry's value (a long calculation)

; errors (the index of their message)
E_OVERFLOW EQU 1
E_DIVIDE   EQU 2
E_SYNTAX   EQU 3
E_BREAK    EQU 4

; --- RAM ------------------------------------------------------------------------------------
; After a cold start RAM reads 0FFh everywhere; the power-on code clears this block.
; 0C000h-0FFFFh is RAM on all four models (on the TI-86 RAM page 0).
STACK    EQU 0F000h
VARS     EQU 0C000h
ticks    EQU VARS+0    ; 2: timer interrupts since power-on
quiet    EQU VARS+2    ; 1: scans in a row that saw no key (up to 2)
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
result   EQU VARS+30   ; 4: value of the last entry
pm       EQU VARS+34   ; 4: prime count: the candidate
pcount   EQU VARS+38   ; 4: prime count: primes found
pd       EQU VARS+42   ; 2: prime count: trial divisor
strbuf   EQU VARS+48   ; 16: a number as text
VARS_END EQU VARS+64

ebuf     EQU 8000h     ; the entry line, zero-terminated for the evaluation
