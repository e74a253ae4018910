; fnconst.asm: the functions' constants, written by constants.py (do not edit).
c_half:   DB 00h
          DW -1
          DB 050h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

c_pio2:   DB 00h
          DW 0
          DB 015h, 070h, 079h, 063h, 026h, 079h, 048h, 097h, 0

c_pio2a:  DB 00h
          DW 0
          DB 015h, 070h, 079h, 063h, 026h, 079h, 000h, 000h, 0

c_pio2b:  DB 00h
          DW -12
          DB 048h, 096h, 061h, 092h, 031h, 032h, 016h, 092h, 0

c_2opi:   DB 00h
          DW -1
          DB 063h, 066h, 019h, 077h, 023h, 067h, 058h, 013h, 0

c_pio6:   DB 00h
          DW -1
          DB 052h, 035h, 098h, 077h, 055h, 098h, 029h, 089h, 0

c_r2d:    DB 00h
          DW 1
          DB 057h, 029h, 057h, 079h, 051h, 030h, 082h, 032h, 0

c_d2r:    DB 00h
          DW -2
          DB 017h, 045h, 032h, 092h, 051h, 099h, 043h, 030h, 0

c_ninety: DB 00h
          DW 1
          DB 090h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

c_1o90:   DB 00h
          DW -2
          DB 011h, 011h, 011h, 011h, 011h, 011h, 011h, 011h, 0

c_sqrt3:  DB 00h
          DW 0
          DB 017h, 032h, 005h, 008h, 007h, 056h, 088h, 077h, 0

c_tan15:  DB 00h
          DW -1
          DB 026h, 079h, 049h, 019h, 024h, 031h, 012h, 027h, 0

c_ln2:    DB 00h
          DW -1
          DB 069h, 031h, 047h, 018h, 005h, 059h, 094h, 053h, 0

c_ln10:   DB 00h
          DW 0
          DB 023h, 002h, 058h, 050h, 092h, 099h, 040h, 046h, 0

c_1oln10: DB 00h
          DW -1
          DB 043h, 042h, 094h, 048h, 019h, 003h, 025h, 018h, 0

c_three:  DB 00h
          DW 0
          DB 015h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

p_sin:    DB 8
          DB 80h
          DW -13
          DB 076h, 047h, 016h, 037h, 031h, 081h, 098h, 016h, 0
          DB 00h
          DW -10
          DB 016h, 005h, 090h, 043h, 083h, 068h, 021h, 061h, 0
          DB 80h
          DW -8
          DB 025h, 005h, 021h, 008h, 038h, 054h, 041h, 072h, 0
          DB 00h
          DW -6
          DB 027h, 055h, 073h, 019h, 022h, 039h, 085h, 089h, 0
          DB 80h
          DW -4
          DB 019h, 084h, 012h, 069h, 084h, 012h, 069h, 084h, 0
          DB 00h
          DW -3
          DB 083h, 033h, 033h, 033h, 033h, 033h, 033h, 033h, 0
          DB 80h
          DW -1
          DB 016h, 066h, 066h, 066h, 066h, 066h, 066h, 067h, 0
          DB 00h
          DW 0
          DB 010h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

p_cos:    DB 9
          DB 00h
          DW -14
          DB 047h, 079h, 047h, 073h, 032h, 038h, 073h, 085h, 0
          DB 80h
          DW -11
          DB 011h, 047h, 007h, 045h, 059h, 077h, 029h, 072h, 0
          DB 00h
          DW -9
          DB 020h, 087h, 067h, 056h, 098h, 078h, 068h, 010h, 0
          DB 80h
          DW -7
          DB 027h, 055h, 073h, 019h, 022h, 039h, 085h, 089h, 0
          DB 00h
          DW -5
          DB 024h, 080h, 015h, 087h, 030h, 015h, 087h, 030h, 0
          DB 80h
          DW -3
          DB 013h, 088h, 088h, 088h, 088h, 088h, 088h, 089h, 0
          DB 00h
          DW -2
          DB 041h, 066h, 066h, 066h, 066h, 066h, 066h, 067h, 0
          DB 80h
          DW -1
          DB 050h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
          DB 00h
          DW 0
          DB 010h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

p_exp:    DB 14
          DB 00h
          DW -10
          DB 016h, 005h, 090h, 043h, 083h, 068h, 021h, 061h, 0
          DB 00h
          DW -9
          DB 020h, 087h, 067h, 056h, 098h, 078h, 068h, 010h, 0
          DB 00h
          DW -8
          DB 025h, 005h, 021h, 008h, 038h, 054h, 041h, 072h, 0
          DB 00h
          DW -7
          DB 027h, 055h, 073h, 019h, 022h, 039h, 085h, 089h, 0
          DB 00h
          DW -6
          DB 027h, 055h, 073h, 019h, 022h, 039h, 085h, 089h, 0
          DB 00h
          DW -5
          DB 024h, 080h, 015h, 087h, 030h, 015h, 087h, 030h, 0
          DB 00h
          DW -4
          DB 019h, 084h, 012h, 069h, 084h, 012h, 069h, 084h, 0
          DB 00h
          DW -3
          DB 013h, 088h, 088h, 088h, 088h, 088h, 088h, 089h, 0
          DB 00h
          DW -3
          DB 083h, 033h, 033h, 033h, 033h, 033h, 033h, 033h, 0
          DB 00h
          DW -2
          DB 041h, 066h, 066h, 066h, 066h, 066h, 066h, 067h, 0
          DB 00h
          DW -1
          DB 016h, 066h, 066h, 066h, 066h, 066h, 066h, 067h, 0
          DB 00h
          DW -1
          DB 050h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
          DB 00h
          DW 0
          DB 010h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
          DB 00h
          DW 0
          DB 010h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

p_atan:   DB 13
          DB 00h
          DW -2
          DB 040h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
          DB 80h
          DW -2
          DB 043h, 047h, 082h, 060h, 086h, 095h, 065h, 022h, 0
          DB 00h
          DW -2
          DB 047h, 061h, 090h, 047h, 061h, 090h, 047h, 062h, 0
          DB 80h
          DW -2
          DB 052h, 063h, 015h, 078h, 094h, 073h, 068h, 042h, 0
          DB 00h
          DW -2
          DB 058h, 082h, 035h, 029h, 041h, 017h, 064h, 071h, 0
          DB 80h
          DW -2
          DB 066h, 066h, 066h, 066h, 066h, 066h, 066h, 067h, 0
          DB 00h
          DW -2
          DB 076h, 092h, 030h, 076h, 092h, 030h, 076h, 092h, 0
          DB 80h
          DW -2
          DB 090h, 090h, 090h, 090h, 090h, 090h, 090h, 091h, 0
          DB 00h
          DW -1
          DB 011h, 011h, 011h, 011h, 011h, 011h, 011h, 011h, 0
          DB 80h
          DW -1
          DB 014h, 028h, 057h, 014h, 028h, 057h, 014h, 029h, 0
          DB 00h
          DW -1
          DB 020h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
          DB 80h
          DW -1
          DB 033h, 033h, 033h, 033h, 033h, 033h, 033h, 033h, 0
          DB 00h
          DW 0
          DB 010h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0

p_atanh:  DB 12
          DB 00h
          DW -2
          DB 043h, 047h, 082h, 060h, 086h, 095h, 065h, 022h, 0
          DB 00h
          DW -2
          DB 047h, 061h, 090h, 047h, 061h, 090h, 047h, 062h, 0
          DB 00h
          DW -2
          DB 052h, 063h, 015h, 078h, 094h, 073h, 068h, 042h, 0
          DB 00h
          DW -2
          DB 058h, 082h, 035h, 029h, 041h, 017h, 064h, 071h, 0
          DB 00h
          DW -2
          DB 066h, 066h, 066h, 066h, 066h, 066h, 066h, 067h, 0
          DB 00h
          DW -2
          DB 076h, 092h, 030h, 076h, 092h, 030h, 076h, 092h, 0
          DB 00h
          DW -2
          DB 090h, 090h, 090h, 090h, 090h, 090h, 090h, 091h, 0
          DB 00h
          DW -1
          DB 011h, 011h, 011h, 011h, 011h, 011h, 011h, 011h, 0
          DB 00h
          DW -1
          DB 014h, 028h, 057h, 014h, 028h, 057h, 014h, 029h, 0
          DB 00h
          DW -1
          DB 020h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
          DB 00h
          DW -1
          DB 033h, 033h, 033h, 033h, 033h, 033h, 033h, 033h, 0
          DB 00h
          DW 0
          DB 010h, 000h, 000h, 000h, 000h, 000h, 000h, 000h, 0
