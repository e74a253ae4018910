; fn.asm: the functions of the keypad on fa, in ROM page CODEPAGE.

; constants, as the calculators keep them: 14 digits
f_one:  DB 0
        DW 0
        DB 10h, 0, 0, 0, 0, 0, 0, 0, 0
f_pi:   DB 0
        DW 0
        DB 31h, 41h, 59h, 26h, 53h, 58h, 98h, 0, 0
f_e:    DB 0
        DW 0
        DB 27h, 18h, 28h, 18h, 28h, 45h, 90h, 0, 0

fpow:
fsin:
fcos:
ftan:
fasin:
facos:
fatan:
flog:
fln:
ftenx:
fexp:
fsqrt:  jp err_domain
