; ti82.asm: the TI-82 build of the firmware.
MODEL   EQU 82
        INCLUDE "zelkora.asm"
