; ti86.asm: the TI-86 build of the firmware.
MODEL   EQU 86
        INCLUDE "zelkora.asm"
