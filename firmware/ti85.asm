; ti85.asm: the TI-85 build of the firmware.
MODEL   EQU 85
        INCLUDE "zelkora.asm"
