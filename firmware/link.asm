; link.asm: the calculator's side of the link protocol.
;
; Bits: lget and lput move one byte with the two-line handshake (model.asm). Packets: lrecv
; and lsend frame them (machine ID, command, length, data, checksum). Sequences: link_poll,
; called from the main loop, answers what the computer starts; vsend (vars.asm) sends a
; variable from the table on its own, as the TI-82 and TI-85 must.
;
;   computer sends      calculator answers
;   VAR or RTS          ACK, CTS (or SKIP/EXIT 03 when the table is full, counting the room
;                       of the variable it replaces); ACK; DATA -> ACK
;   EOT                 ACK after a VAR, nothing after an RTS
;   REQ (TI-83/86)      ACK, VAR; ACK; CTS -> ACK, DATA; ACK (SKIP/EXIT 02: no such variable;
;                       the settings are asked for by type, with no name)
;   REQ of type T_DIR   ACK, DATA (free memory); ACK; then VAR; ACK for each variable but the
;                       settings, which the computer lists itself; EOT
;   SCR                 ACK, DATA (the display); ACK
;   RDY                 ACK
;
; Every wait gives up after TIMEOUT ticks of the timer: lfail lets go of the lines and
; returns from the routine that stored lsp, whatever it had called, so the calculator goes
; back to its screen. Nothing is kept of a variable that did not arrive whole.

; --- bits -----------------------------------------------------------------------------------
lwait_start:
        push hl
        ld hl,(ticks)
        ld (lstart),hl
        pop hl
        ret

; Carry set once TIMEOUT ticks have passed since lstart. Keeps every register but A.
ltimeout:
        push hl
        push de
        ld hl,(ticks)
        ld de,(lstart)
        or a
        sbc hl,de
        ld de,TIMEOUT
        or a
        sbc hl,de
        ccf
        pop de
        pop hl
        ret

; Receives a byte into A. Keeps BC, DE and HL. The clock is looked at once in 256 reads of
; the lines, so that a bit that is already there costs little.
lget:   push bc
        push de
        call lwait_start
        ld b,8
        ld e,0
lg_wait:
        in a,(P_LINKIO)
        and LK_INS
        cp LK_IN0               ; line 1 low: a 1 bit, answered on line 0
        jr z,lg_one
        cp LK_IN1               ; line 0 low: a 0 bit, answered on line 1
        jr z,lg_zero
        dec e
        jr nz,lg_wait
        call ltimeout
        jp c,lfail
        jr lg_wait
lg_one: ld a,LK_PULL0
        ld d,LK_IN1
        scf
        jr lg_answer
lg_zero:
        ld a,LK_PULL1
        ld d,LK_IN0
        or a
lg_answer:
        rr c
        out (P_LINKIO),a
lg_let: in a,(P_LINKIO)         ; the sender lets go of its line
        and d
        jr nz,lg_bit
        call ltimeout
        jr nc,lg_let
        jp lfail
lg_bit: ld a,LK_REL
        out (P_LINKIO),a
        djnz lg_wait
        ld a,c
        pop de
        pop bc
        ret

; Sends the byte in A. Keeps BC, DE and HL.
; The emulator's serial link adapter hands the byte on as the last bit is pulled; the far end
; may answer before the calculator looks at the lines again. The adapter then shows the first
; bit of that answer and reads back both lines as pulled by the calculator: the byte is out.
lput:   push bc
        push de
        ld c,a
        call lwait_start
        ld b,8
lp_bit: rr c
        ld a,LK_PULL0
        jr nc,lp_pull
        ld a,LK_PULL1
lp_pull:
        out (P_LINKIO),a
lp_low: in a,(P_LINKIO)         ; the receiver answers on the other line
        ld e,a
        and LK_INS
        jr z,lp_let
        ld a,e
        and LK_OWN
        cp LK_OWN
        jr z,lp_over
        call ltimeout
        jr nc,lp_low
        jp lfail
lp_over:
        ld a,LK_REL
        out (P_LINKIO),a
        jr lp_done
lp_let: ld a,LK_REL
        out (P_LINKIO),a
lp_high:
        in a,(P_LINKIO)         ; and lets go (or already shows the first bit of its answer)
        and LK_INS
        jr nz,lp_next
        call ltimeout
        jr nc,lp_high
        jp lfail
lp_next:
        djnz lp_bit
lp_done:
        pop de
        pop bc
        ret

; A transfer breaks off: the lines are let go and the routine that stored lsp returns.
lfail:  ld a,LK_REL
        out (P_LINKIO),a
        IF MODEL = 86
        call lunmap
        ENDIF
        ld sp,(lsp)
        ret

; --- packets --------------------------------------------------------------------------------
; Z when command A carries data.
has_data:
        push bc
        push hl
        ld hl,data_cmds
        ld b,data_end-data_cmds
hd_cmp: cp (hl)
        jr z,hd_done
        inc hl
        djnz hd_cmp
hd_done:
        pop hl
        pop bc
        ret
data_cmds:
        DB C_VAR, C_DATA, C_SKIP, C_REQ, C_RTS
data_end:

; Receives a packet into lhdr; its data goes to HL, at most DE bytes (lrecv_far: into the
; table at tptr). lbad is set when the checksum is wrong or the data did not fit.
lrecv_far:
        call lat
        IF MODEL = 86
        ld a,1
        jr lr_start
        ENDIF
lrecv:  xor a
lr_start:
        ld (lfar),a
        ld (lptr),hl
        ld (lcap),de
        xor a
        ld (lbad),a
        ld hl,lhdr
        ld b,4
lr_hdr: call lget
        ld (hl),a
        inc hl
        djnz lr_hdr
        ld a,(lhdr+1)
        call has_data
        ret nz
        ld hl,0
        ld (lsum),hl
        ld hl,(lhdr+2)
        ld (lcnt),hl
        IF MODEL = 86
        call lmap
        ENDIF
lr_data:
        ld hl,(lcnt)
        ld a,h
        or l
        jr z,lr_sum
        dec hl
        ld (lcnt),hl
        call lget
        ld e,a
        ld d,0
        ld hl,(lsum)
        add hl,de
        ld (lsum),hl
        ld hl,(lcap)
        ld a,h
        or l
        jr z,lr_over
        dec hl
        ld (lcap),hl
        ld hl,(lptr)
        ld (hl),e
        inc hl
        IF MODEL = 86
        ld a,l
        or a
        call z,lcross
        ENDIF
        ld (lptr),hl
        jr lr_data
lr_over:
        ld a,1
        ld (lbad),a
        jr lr_data
lr_sum:
        IF MODEL = 86
        call lunmap
        ENDIF
        call lget
        ld e,a
        call lget
        ld d,a
        ld hl,(lsum)
        or a
        sbc hl,de
        ret z
        ld a,1
        ld (lbad),a
        ret

; Sends a packet with command A and length BC; a command that carries data sends the BC
; bytes at HL (lsend_far: in the table at tptr) and their checksum.
lsend_far:
        push af
        call lat
        IF MODEL = 86
        ld a,1
        jr ls_start
        ELSE
        jr ls_near_start
        ENDIF
lsend:  push af
ls_near_start:
        xor a
ls_start:
        ld (lfar),a
        pop af
        ld (lptr),hl
        ld (lcnt),bc
        ld (lcmd),a
        ld a,MID
        call lput
        ld a,(lcmd)
        call lput
        ld a,c
        call lput
        ld a,b
        call lput
        ld a,(lcmd)
        call has_data
        ret nz
        ld hl,0
        ld (lsum),hl
        IF MODEL = 86
        call lmap
        ENDIF
ls_data:
        ld hl,(lcnt)
        ld a,h
        or l
        jr z,ls_sum
        dec hl
        ld (lcnt),hl
        ld hl,(lptr)
        ld e,(hl)
        inc hl
        IF MODEL = 86
        ld a,l
        or a
        call z,lcross
        ENDIF
        ld (lptr),hl
        ld d,0
        ld hl,(lsum)
        add hl,de
        ld (lsum),hl
        ld a,e
        call lput
        jr ls_data
ls_sum:
        IF MODEL = 86
        call lunmap
        ENDIF
        ld a,(lsum)
        call lput
        ld a,(lsum+1)
        jp lput

; HL = the CPU address of the table byte at tptr, with lpage its RAM page on the TI-86 (not
; mapped yet). Keeps BC and DE.
lat:    push de
        IF MODEL = 86
        ld hl,tptr
        call tpage
        ld (lpage),a
        ld hl,8000h
        ELSE
        ld hl,(tptr)
        ex de,hl
        ld hl,VTAB
        ENDIF
        add hl,de
        pop de
        ret

        IF MODEL = 86
; A packet's data in the table keeps its page at 8000h from its first byte to its last (lget
; and lput touch nothing there); the entry line's page comes back after it, and lfail puts
; it back too.
lmap:   ld a,(lfar)
        or a
        ret z
        ld a,(lpage)
        out (P_PAGE86),a
        ret

lunmap: ld a,RAMPAGE
        out (P_PAGE86),a
        ret

; HL = a packet's data pointer just moved into a new 256 bytes: past the window's end
; (0C000h, only ever reached in the table) it goes on at 8000h in the next RAM page.
lcross: ld a,h
        cp 0C0h
        ret nz
        ld h,80h
        ld a,(lpage)
        inc a
        ld (lpage),a
        out (P_PAGE86),a
        ret
        ENDIF

send_ack:
        ld a,C_ACK
        ; fall through
; Sends command A without data.
send_empty:
        ld hl,0
        ld b,h
        ld c,l
        jp lsend

; Sends SKIP/EXIT with the reason in A.
send_skip:
        ld (lout),a
        ld a,C_SKIP
        ld hl,lout
        ld bc,1
        jp lsend

; Receives a packet and breaks off the transfer unless its command is A.
lexpect:
        ld (lwant),a
        ld hl,lvar
        ld de,LVARSZ
        call lrecv
        ld a,(lwant)
        ld hl,lhdr+1
        cp (hl)
        ret z
        jp lfail

; Waits for CTS; a SKIP/EXIT (the other side declines) is acknowledged and ends the transfer.
wait_cts:
        ld hl,lvar
        ld de,LVARSZ
        call lrecv
        ld a,(lhdr+1)
        cp C_CTS
        ret z
        cp C_SKIP
        jp nz,lfail
        call send_ack
        jp lfail

; The variable in ventry and lentry, as a calculator sends it: VAR; ACK, CTS -> ACK, DATA;
; ACK. The silent request and the table screen's own send both end in it.
send_var:
        call send_varhdr
        ld a,C_ACK
        call lexpect
        call wait_cts
        call send_ack
        call send_vdata
        ld a,C_ACK
        jp lexpect

; The variable header of ventry as a VAR packet.
send_varhdr:
        ld hl,(ventry+9)
        ld (lout),hl
        ld a,(ventry)
        ld (lout+2),a
        IF LCDPORTS
        ld hl,ventry+1
        ld de,lout+3
        ld bc,8
        ldir
        ld bc,HDRBYTES
        ELSE
        ld hl,ventry+1
        ld de,lout+4
        ld c,0
sv_name:
        ld a,(hl)
        or a
        jr z,sv_len
        ld (de),a
        inc hl
        inc de
        inc c
        ld a,c
        cp 8
        jr c,sv_name
sv_len: ld a,c
        ld (lout+3),a
        add a,4
        ld c,a
        ld b,0
        ENDIF
        ld a,C_VAR
        ld hl,lout
        jp lsend

; The data of the variable at lentry (header in ventry) as a DATA packet.
send_vdata:
        ld hl,lentry
        ld de,tptr
        call cp24
        ld hl,tptr
        ld de,ENTRY
        call add24
        ld bc,(ventry+9)
        ld a,C_DATA
        jp lsend_far

; The variable header received in lvar, as ventry.
parse_hdr:
        ld hl,(lvar)
        ld (ventry+9),hl
        ld a,(lvar+2)
        ld (ventry),a
        ld hl,ventry+1
        ld b,8
ph_clear:
        ld (hl),0
        inc hl
        djnz ph_clear
        IF LCDPORTS
        ld hl,lvar+3
        ld de,ventry+1
        ld bc,8
        ldir
        ELSE
        ; a name length, then the name (padded with spaces in RTS and REQ)
        ld a,(lvar+3)
        cp 9
        jr c,ph_len
        ld a,8
ph_len: or a
        ret z
        ld c,a
        ld b,0
        ld hl,lvar+4
        ld de,ventry+1
        ldir
        ld hl,ventry+8
        ld b,8
ph_trim:
        ld a,(hl)
        or a
        jr z,ph_prev
        cp ' '
        ret nz
        ld (hl),0
ph_prev:
        dec hl
        djnz ph_trim
        ENDIF
        ret

; --- sequences ------------------------------------------------------------------------------
; A line pulled low by the far end starts a packet.
link_poll:
        in a,(P_LINKIO)
        and LK_INS
        cp LK_INS
        ret z
        ld (lsp),sp
        ld hl,lvar
        ld de,LVARSZ
        call lrecv
        ld a,(lbad)
        or a
        ret nz
        ld a,(lhdr+1)
        cp C_VAR
        jr z,lk_var
        cp C_RTS
        jr z,lk_rts
        cp C_EOT
        jr z,lk_eot
        cp C_RDY
        jp z,send_ack
        cp C_SCR
        jp z,lk_scr
        IF SILENT
        cp C_REQ
        jp z,lk_req
        ENDIF
        ret

lk_eot: ld a,(lmanual)
        or a
        ret z
        jp send_ack

; The computer sends a variable: VAR on its own, or RTS (silent).
lk_var: ld a,1
        jr lk_take
lk_rts: xor a
lk_take:
        ld (lmanual),a
        call parse_hdr
        ld a,(ventry)
        cp T_BACKUP
        ld a,SK_EXIT            ; a memory backup of a real calculator means nothing here
        jp z,lk_refuse
        xor a
        ld (lold),a
        call vfind
        jr c,lk_new
        ld a,1                  ; it replaces the one there: keep that until this one is whole
        ld (lold),a
        ld hl,vpos
        ld de,lentry
        call cp24
        ld hl,(vhdr+9)
        ld (loldsz),hl
        jr lk_room
lk_new: ld a,(vcount)
        cp 254
        ld a,SK_MEMORY
        jp nc,lk_refuse
lk_room:
        ld hl,lneed
        call zero24
        ld hl,lneed
        ld de,(ventry+9)
        call add24
        ld hl,lneed
        ld de,ENTRY
        call add24
        call vfree
        ld hl,acc
        ld de,lneed
        call lt24
        jr nc,lk_fits
        ld a,(lold)             ; the room the older one frees counts too
        or a
        ld a,SK_MEMORY
        jp z,lk_refuse
        ld hl,acc
        ld de,(loldsz)
        call add24
        ld hl,acc
        ld de,ENTRY
        call add24
        ld hl,acc
        ld de,lneed
        call lt24
        ld a,SK_MEMORY
        jp c,lk_refuse
        ld hl,vend              ; there is room only without it: it goes first
        ld de,lnew
        call cp24
        call vdelete
        ld hl,lnew
        ld de,vend
        call cp24
        ld hl,vcount
        dec (hl)
        xor a
        ld (lold),a
        call vrefresh
lk_fits:
        call send_ack
        ld a,C_CTS
        call send_empty
        ld a,C_ACK
        call lexpect
        ld b,3                  ; a bad checksum is answered with ERR and sent again
lk_data:
        push bc
        ld hl,vend
        ld de,tptr
        call cp24
        ld hl,tptr
        ld de,ENTRY
        call add24
        ld de,(ventry+9)
        call lrecv_far
        pop bc
        ld a,(lhdr+1)
        cp C_DATA
        jp nz,lfail
        ld a,(lbad)
        or a
        jr z,lk_whole
        push bc
        ld a,C_ERR
        call send_empty
        pop bc
        djnz lk_data
        jp lfail
lk_whole:
        ld hl,(lhdr+2)
        ld de,(ventry+9)
        or a
        sbc hl,de
        jp nz,lfail             ; shorter than its header said
        call send_ack
        call vcommit
        jp vrefresh

; Declines the variable with reason A; the computer acknowledges.
lk_refuse:
        push af
        call send_ack
        pop af
        call send_skip
        ld a,C_ACK
        jp lexpect

; The display as it is: 64 rows of BPR bytes, the leftmost pixel in bit 7.
lk_scr: call send_ack
        ld a,C_DATA
        ld hl,SCREEN
        ld bc,64*BPR
        call lsend
        ld a,C_ACK
        jp lexpect

        IF SILENT
; The computer asks for a variable by name, or for the directory.
lk_req: call parse_hdr
        ld a,(ventry)
        cp T_DIR
        jr z,lk_dir
        call vfind
        jr nc,lk_found
        call send_ack
        ld a,SK_SKIP
        jp send_skip
lk_found:
        call vload
        call send_ack
        jp send_var

lk_dir: call send_ack
        call vfree
        ld hl,(acc)
        ld (lout),hl
        ld a,(acc+2)
        ld (lout+2),a
        ld a,C_DATA
        ld hl,lout
        ld bc,FREEBYTES
        call lsend
        ld a,C_ACK
        call lexpect
        call vfirst
ld_next:
        call vinside
        jr nc,ld_end
        call vhead
        ld a,(vhdr)             ; the settings are not listed: the computer knows them
        call vkind
        cp 80h
        jr nc,ld_skip
        call vload
        call send_varhdr
        ld a,C_ACK
        call lexpect
ld_skip:
        call vskip
        jr ld_next
ld_end: ld a,C_EOT
        call send_empty
        ld a,C_ACK
        jp lexpect
        ENDIF
