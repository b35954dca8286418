; Multiplies pairs of bytes by shift and add and prints each as "A*B=P"
; through the CP/M system call, then returns to 0000h. A first byte of 0
; ends the list of pairs. 8080 instructions only, in Z80 mnemonics.

bdos    equ 0005h

        org 0100h

start:  ld sp,0F000h
        ld hl,pairs
next:   ld a,(hl)
        or a
        jp z,0000h
        ld d,a
        inc hl
        ld e,(hl)
        inc hl
        push hl
        push de
        ld l,d
        ld h,0
        call putnum
        ld a,'*'
        call putchar
        pop de
        push de
        ld l,e
        ld h,0
        call putnum
        ld a,'='
        call putchar
        pop de
        call mul
        call putnum
        ld de,crlf
        ld c,9
        call bdos
        pop hl
        jp next

; HL := D * E, over the bits of D from the top: double, then add E.
mul:    ld hl,0
        ld b,0
        ld c,e
        ld e,8
mulbit: add hl,hl
        ld a,d
        rla
        ld d,a
        jp nc,mulnext
        add hl,bc
mulnext:
        dec e
        jp nz,mulbit
        ret

; Prints HL in decimal without leading zeros.
putnum: xor a
        ld (lead),a
        ld de,10000
        call digit
        ld de,1000
        call digit
        ld de,100
        call digit
        ld de,10
        call digit
        ld a,l
        add a,'0'
        jp putchar

; Prints the digit of HL at the power of ten DE and leaves HL below DE.
digit:  ld c,'0'
dloop:  ld a,l
        sub e
        ld l,a
        ld a,h
        sbc a,d
        ld h,a
        jp c,dover
        inc c
        jp dloop
dover:  add hl,de
        ld a,c
        cp '0'
        jp nz,dprint
        ld a,(lead)
        or a
        ret z
        ld a,c
dprint: ld (lead),a

; Prints the character in A; keeps BC, DE and HL.
putchar:
        push hl
        push de
        push bc
        ld e,a
        ld c,2
        call bdos
        pop bc
        pop de
        pop hl
        ret

lead:   db 0
crlf:   db 13,10,'$'
pairs:  db 12,34, 255,255, 7,0, 1,1, 200,3, 0
