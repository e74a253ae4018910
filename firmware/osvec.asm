; osvec.asm: the start of ROM page CODEPAGE (at 4000h while a program runs): the OS routines'
; entry points, at the addresses of the calculators' SDKs (ti83asm.inc for the TI-82/83,
; ti86asm.inc for the TI-85/86), each a jump to the firmware's routine (prog.asm), with the
; 32-bit arithmetic (arith.asm) in the room before the first of the others.

VECTOR  MACRO address, routine
        IF $ > address
        .ERROR an OS entry point is already taken
        ENDIF
        DS address - $, 0FFh
        jp routine
        ENDM

        IF LCDPORTS
        VECTOR 4014h, os_getcsc         ; _GetCSC
        INCLUDE "arith.asm"
        VECTOR 452Eh, os_newline        ; _NewLine
        VECTOR 4705h, os_putc           ; _PutC
        VECTOR 4709h, os_disphl         ; _DispHL
        VECTOR 470Dh, os_puts           ; _PutS
        VECTOR 4755h, os_clrlcd         ; _ClrLCDFull
        VECTOR 4775h, os_homeup         ; _HomeUp
        VECTOR 4CFEh, os_getkey         ; _GetKey
        ELSE
        INCLUDE "arith.asm"
        VECTOR 4A2Bh, os_putc           ; _putc
        VECTOR 4A33h, os_disphl         ; _disphl
        VECTOR 4A37h, os_puts           ; _puts
        VECTOR 4A5Fh, os_newline        ; _newline
        VECTOR 4A7Eh, os_clrlcd         ; _clrLCD
        VECTOR 4A95h, os_homeup         ; _homeup
        VECTOR 5371h, os_getcsc         ; _getky
        VECTOR 55AAh, os_getkey         ; _getkey
        ENDIF
