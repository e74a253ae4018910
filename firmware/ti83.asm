; ti83.asm: the TI-83 build of the firmware.
MODEL   EQU 83
        INCLUDE "zelkora.asm"
