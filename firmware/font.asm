; font.asm: 5 x 7 characters for codes 20h to 7Ah, seven rows each, top row first.
; Bit 7 is the leftmost pixel; a character cell is 6 pixels wide and 8 high, so bits 2 to 0
; and the eighth row stay clear and separate the characters.
; "*" is drawn as the times sign, "/" as the division sign and "_" as the solid entry cursor;
; codes that are no characters carry the signs of the entry's tokens (model.asm).

font:
        DB 00h,00h,00h,00h,00h,00h,00h  ; 20h space
        DB 00h,20h,10h,0F8h,10h,20h,00h  ; 21h store arrow
        DB 00h,00h,00h,70h,00h,00h,00h  ; 22h negative sign
        DB 70h,88h,88h,0F8h,88h,88h,70h  ; 23h theta
        DB 00h,00h,0F8h,50h,50h,50h,98h  ; 24h pi
        DB 38h,20h,20h,20h,0A0h,60h,20h  ; 25h square root
        DB 60h,10h,20h,70h,00h,00h,00h  ; 26h squared
        DB 10h,0D0h,10h,10h,00h,00h,00h  ; 27h to the -1
        DB 10h,20h,40h,40h,40h,20h,10h  ; 28h (
        DB 40h,20h,10h,10h,10h,20h,40h  ; 29h )
        DB 00h,88h,50h,20h,50h,88h,00h  ; 2Ah times
        DB 00h,20h,20h,0F8h,20h,20h,00h  ; 2Bh +
        DB 00h,00h,00h,00h,00h,00h,00h  ; 2Ch (unused)
        DB 00h,00h,00h,0F8h,00h,00h,00h  ; 2Dh -
        DB 00h,00h,00h,00h,00h,60h,60h  ; 2Eh .
        DB 00h,20h,00h,0F8h,00h,20h,00h  ; 2Fh divided by
        DB 70h,88h,98h,0A8h,0C8h,88h,70h  ; 30h 0
        DB 20h,60h,20h,20h,20h,20h,70h  ; 31h 1
        DB 70h,88h,08h,10h,20h,40h,0F8h  ; 32h 2
        DB 0F8h,10h,20h,10h,08h,88h,70h  ; 33h 3
        DB 10h,30h,50h,90h,0F8h,10h,10h  ; 34h 4
        DB 0F8h,80h,0F0h,08h,08h,88h,70h  ; 35h 5
        DB 30h,40h,80h,0F0h,88h,88h,70h  ; 36h 6
        DB 0F8h,08h,10h,20h,40h,40h,40h  ; 37h 7
        DB 70h,88h,88h,70h,88h,88h,70h  ; 38h 8
        DB 70h,88h,88h,78h,08h,10h,60h  ; 39h 9
        DB 00h,60h,60h,00h,60h,60h,00h  ; 3Ah :
        DB 00h,00h,00h,00h,00h,00h,00h  ; 3Bh (unused)
        DB 00h,00h,38h,20h,30h,20h,38h  ; 3Ch exponent E
        DB 00h,00h,0F8h,00h,0F8h,00h,00h  ; 3Dh =
        DB 00h,00h,00h,00h,00h,00h,00h  ; 3Eh (unused)
        DB 00h,00h,00h,00h,00h,00h,00h  ; 3Fh (unused)
        DB 00h,00h,70h,88h,0F8h,80h,70h  ; 40h the constant e
        DB 70h,88h,88h,0F8h,88h,88h,88h  ; 41h A
        DB 0F0h,88h,88h,0F0h,88h,88h,0F0h  ; 42h B
        DB 70h,88h,80h,80h,80h,88h,70h  ; 43h C
        DB 0E0h,90h,88h,88h,88h,90h,0E0h  ; 44h D
        DB 0F8h,80h,80h,0F0h,80h,80h,0F8h  ; 45h E
        DB 0F8h,80h,80h,0F0h,80h,80h,80h  ; 46h F
        DB 70h,88h,80h,0B8h,88h,88h,78h  ; 47h G
        DB 88h,88h,88h,0F8h,88h,88h,88h  ; 48h H
        DB 70h,20h,20h,20h,20h,20h,70h  ; 49h I
        DB 38h,10h,10h,10h,10h,90h,60h  ; 4Ah J
        DB 88h,90h,0A0h,0C0h,0A0h,90h,88h  ; 4Bh K
        DB 80h,80h,80h,80h,80h,80h,0F8h  ; 4Ch L
        DB 88h,0D8h,0A8h,0A8h,88h,88h,88h  ; 4Dh M
        DB 88h,88h,0C8h,0A8h,98h,88h,88h  ; 4Eh N
        DB 70h,88h,88h,88h,88h,88h,70h  ; 4Fh O
        DB 0F0h,88h,88h,0F0h,80h,80h,80h  ; 50h P
        DB 70h,88h,88h,88h,0A8h,90h,68h  ; 51h Q
        DB 0F0h,88h,88h,0F0h,0A0h,90h,88h  ; 52h R
        DB 78h,80h,80h,70h,08h,08h,0F0h  ; 53h S
        DB 0F8h,20h,20h,20h,20h,20h,20h  ; 54h T
        DB 88h,88h,88h,88h,88h,88h,70h  ; 55h U
        DB 88h,88h,88h,88h,88h,50h,20h  ; 56h V
        DB 88h,88h,88h,0A8h,0A8h,0A8h,50h  ; 57h W
        DB 88h,88h,50h,20h,50h,88h,88h  ; 58h X
        DB 88h,88h,50h,20h,20h,20h,20h  ; 59h Y
        DB 0F8h,08h,10h,20h,40h,80h,0F8h  ; 5Ah Z
        DB 00h,00h,00h,00h,00h,00h,00h  ; 5Bh (unused)
        DB 00h,00h,00h,00h,00h,00h,00h  ; 5Ch (unused)
        DB 00h,00h,00h,00h,00h,00h,00h  ; 5Dh (unused)
        DB 20h,50h,88h,00h,00h,00h,00h  ; 5Eh power
        DB 0F8h,0F8h,0F8h,0F8h,0F8h,0F8h,0F8h  ; 5Fh cursor (solid block)
        DB 00h,00h,00h,00h,00h,00h,00h  ; 60h (unused)
        DB 00h,00h,70h,08h,78h,88h,78h  ; 61h a
        DB 80h,80h,0B0h,0C8h,88h,88h,0F0h  ; 62h b
        DB 00h,00h,70h,80h,80h,88h,70h  ; 63h c
        DB 08h,08h,68h,98h,88h,88h,78h  ; 64h d
        DB 00h,00h,70h,88h,0F8h,80h,70h  ; 65h e
        DB 30h,48h,40h,0E0h,40h,40h,40h  ; 66h f
        DB 00h,78h,88h,88h,78h,08h,70h  ; 67h g
        DB 80h,80h,0B0h,0C8h,88h,88h,88h  ; 68h h
        DB 20h,00h,60h,20h,20h,20h,70h  ; 69h i
        DB 10h,00h,30h,10h,10h,90h,60h  ; 6Ah j
        DB 80h,80h,90h,0A0h,0C0h,0A0h,90h  ; 6Bh k
        DB 60h,20h,20h,20h,20h,20h,70h  ; 6Ch l
        DB 00h,00h,0D0h,0A8h,0A8h,88h,88h  ; 6Dh m
        DB 00h,00h,0B0h,0C8h,88h,88h,88h  ; 6Eh n
        DB 00h,00h,70h,88h,88h,88h,70h  ; 6Fh o
        DB 00h,00h,0F0h,88h,0F0h,80h,80h  ; 70h p
        DB 00h,00h,68h,98h,78h,08h,08h  ; 71h q
        DB 00h,00h,0B0h,0C8h,80h,80h,80h  ; 72h r
        DB 00h,00h,70h,80h,70h,08h,0F0h  ; 73h s
        DB 40h,40h,0E0h,40h,40h,48h,30h  ; 74h t
        DB 00h,00h,88h,88h,88h,98h,68h  ; 75h u
        DB 00h,00h,88h,88h,88h,50h,20h  ; 76h v
        DB 00h,00h,88h,88h,0A8h,0A8h,50h  ; 77h w
        DB 00h,00h,88h,50h,20h,50h,88h  ; 78h x
        DB 00h,00h,88h,88h,78h,08h,70h  ; 79h y
        DB 00h,00h,0F8h,10h,20h,40h,0F8h  ; 7Ah z
