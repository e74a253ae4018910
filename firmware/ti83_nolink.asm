; ti83_nolink.asm: the TI-83 firmware without its side of the link protocol, a calculator
; that never answers the link (for the transfer tests).
MODEL   EQU 83
NOLINK  EQU 1
        INCLUDE "zelkora.asm"
