; Sets the 16 palette entries, draws a pattern into the four bit planes and
; scrolls the picture by one line per frame interrupt until the scroll
; register holds 40 (28h), where it stays. Loaded at 0100h as a ROM image.
; 8080 instructions only, in Z80 mnemonics.
;
; The picture: the byte of row r and column c (address plane + c * 256 + r)
;   plane 0 (8000h): r
;   plane 1 (A000h): c * 8 (low 8 bits)
;   plane 2 (C000h): r xor c
;   plane 3 (E000h): 0Fh when bit 3 of r is set, else F0h

        org 0100h

start:  di
        ld sp,0100h
        ld a,88h                ; PPI_1: A, B and the low half of C outputs
        out (00h),a
        ; the palette: entry i takes palette[i]
        ld hl,palette
        ld b,0
pal:    ld a,b
        out (02h),a             ; the palette index (border register)
        ld a,(hl)
        out (0Ch),a
        inc hl
        inc b
        ld a,b
        cp 16
        jp nz,pal
        xor a
        out (02h),a             ; border index 0, 256-pixel mode

        ld hl,8000h
plane0: ld (hl),l
        inc hl
        ld a,h
        cp 0A0h
        jp nz,plane0
plane1: ld a,h
        and 1Fh
        rlca
        rlca
        rlca
        ld (hl),a
        inc hl
        ld a,h
        cp 0C0h
        jp nz,plane1
plane2: ld a,h
        and 1Fh
        xor l
        ld (hl),a
        inc hl
        ld a,h
        cp 0E0h
        jp nz,plane2
plane3: ld a,l
        and 08h
        ld a,0F0h
        jp z,upper
        ld a,0Fh
upper:  ld (hl),a
        inc hl
        ld a,h
        or a
        jp nz,plane3

        ; the frame interrupt (RST 7) goes to the handler
        ld a,0C3h
        ld (0038h),a
        ld hl,frame
        ld (0039h),hl
        ei
idle:   halt
        jp idle

frame:  push af
        ld a,(count)
        cp 40
        jp z,keep
        inc a
        ld (count),a
keep:   out (03h),a             ; the scroll register
        pop af
        ei
        ret

count:  db 0
palette:
        db 00h, 07h, 38h, 3Fh, 0C0h, 0C7h, 0F8h, 0FFh
        db 12h, 25h, 49h, 92h, 0A4h, 6Dh, 0DBh, 5Ah
