; The demonstration program that `make run` mounts: a picture in sixteen
; colours that scrolls without end, and a tune on the AY (the melody) and
; on channel 0 of the timer (the bass). Loaded at 0100h as a ROM image.
; 8080 instructions only, in Z80 mnemonics.
;
; The picture, the byte of row r and column c at plane + c * 256 + r:
;   rows 0..223    sixteen vertical stripes, two columns (16 pixels) each:
;                  stripe i shows colour i
;   rows 224..255  a band of whole-row colours 0, 1, .. 15, 15, .. 1, 0
; A pixel's colour index is p0 << 3 | p1 << 2 | p2 << 1 | p3 (p0 the bit of
; plane 0 at 8000h). The frame interrupt moves the scroll register on by one
; line, so the band travels over the stripes, once every 256 frames.
;
; The tune: one second of A4 (440 Hz) on the timer with A3 (220 Hz) on the
; AY, a short rest of the melody, then a folk tune ("Korobeiniki") in
; eighths of 10 frames, looped: the melody on the timer, the bass on the AY.
; Timer count = 1500000 / f (mode 3, square wave), AY tone period =
; 1773400 / 16 / f.

        org 0100h

start:  di
        ld sp,8000h
        ld a,88h                ; PPI_1: A, B and the low half of C outputs
        out (00h),a
        ld hl,palette           ; palette entry i takes palette[i]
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
        out (02h),a             ; border colour 0, 256-pixel mode
        out (03h),a             ; scroll 0

        ; the picture, plane by plane: plane 0 takes bit 3 of the colour
        ; index, plane 3 bit 0
        ld a,80h
        ld (pbase),a
        ld a,8
        ld (pmask),a
plane:  ld a,(pmask)
        ld c,a
        ld b,0                  ; the column
column: ld a,(pbase)
        add a,b
        ld h,a
        ld l,0
        ld a,b                  ; the stripe: column / 2 (bit 0 goes to bit 7,
        rrca                    ; which no mask holds)
        and c
        jp z,stripe
        ld a,0FFh
stripe: ld d,224
rows:   ld (hl),a
        inc l
        dec d
        jp nz,rows
        ld de,bandColours
band:   ld a,(de)
        and c
        jp z,bandRow
        ld a,0FFh
bandRow:
        ld (hl),a
        inc de
        inc l                   ; row 255 done: l wraps to 0
        jp nz,band
        inc b
        ld a,b
        cp 32
        jp nz,column
        ld a,(pbase)
        add a,20h
        ld (pbase),a
        ld a,(pmask)
        rrca                    ; 8, 4, 2, 1, then the carry ends it
        ld (pmask),a
        jp nc,plane

        ; the AY: tone A only, channels B and C silent
        ld hl,ayInit
        ld b,0
ayReg:  ld a,b
        out (15h),a             ; the register index
        ld a,(hl)
        out (14h),a             ; its value
        inc hl
        inc b
        ld a,b
        cp 14
        jp nz,ayReg

        ; the frame interrupt (RST 7) goes to the handler
        ld a,0C3h
        ld (0038h),a
        ld hl,frame
        ld (0039h),hl
        ei
idle:   halt
        jp idle

frame:  push af
        push bc
        push de
        push hl
        ld a,(scroll)
        inc a
        ld (scroll),a
        out (03h),a             ; taken over at the end of this frame
        call music
        pop hl
        pop de
        pop bc
        pop af
        ei
        ret

; One frame of the tune: the next note when the current one has run out.
; Two frames before its end a melody note stops, so that repeated notes
; are heard apart; the bass fades a little every eighth frame.
music:  ld a,(left)
        or a
        jp nz,playing
        ld hl,(notePointer)
        ld a,(hl)               ; frames; 0 ends the tune, which starts again
        or a
        jp nz,note
        ld hl,tuneLoop
        ld a,(hl)
note:   ld (left),a
        inc hl
        ld c,(hl)               ; the timer count (0: a rest)
        inc hl
        ld b,(hl)
        inc hl
        ld e,(hl)               ; the AY tone period (0: the bass goes on)
        inc hl
        ld d,(hl)
        inc hl
        ld (notePointer),hl
        ld a,36h                ; channel 0, low then high byte, mode 3:
        out (08h),a             ; it stops until a count arrives
        ld a,b
        or c
        jp z,bass
        ld a,c
        out (0Bh),a
        ld a,b
        out (0Bh),a
bass:   ld a,d
        or e
        jp z,count
        xor a
        out (15h),a
        ld a,e
        out (14h),a
        ld a,1
        out (15h),a
        ld a,d
        out (14h),a
        ld a,15
        ld (volume),a
        call setVolume
        jp count
playing:
        cp 2
        jp nz,fade
        ld a,36h                ; the melody note ends here
        out (08h),a
        jp count
fade:   and 7
        jp nz,count
        ld a,(volume)
        cp 12
        jp c,count              ; 11 is the floor
        dec a
        ld (volume),a
        call setVolume
count:  ld hl,left
        dec (hl)
        ret

setVolume:
        ld a,8
        out (15h),a
        ld a,(volume)
        out (14h),a
        ret

palette:
        db 07h, 1Fh, 3Fh, 3Ch, 38h, 78h, 0B8h, 0F8h
        db 0E0h, 0C0h, 0C3h, 0C7h, 87h, 0FFh, 92h, 49h
bandColours:
        db 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        db 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
; R0-R13: every tone period 0, noise off, only tone A on, all levels 0.
ayInit: db 0, 0, 0, 0, 0, 0, 0, 3Eh, 0, 0, 0, 0, 0, 0

; Notes: frames, timer count, AY tone period.
tune:   db 50
        dw 3409, 504     ; A4 / A3
        db 10
        dw 0, 0                 ; rest
tuneLoop:
        db 20
        dw 2275, 673       ; E5 / E3
        db 10
        dw 3037, 0         ; B4
        db 10
        dw 2867, 0         ; C5
        db 20
        dw 2554, 0         ; D5
        db 10
        dw 2867, 0         ; C5
        db 10
        dw 3037, 0         ; B4
        db 20
        dw 3409, 1008      ; A4 / A2
        db 10
        dw 3409, 0         ; A4
        db 10
        dw 2867, 0         ; C5
        db 20
        dw 2275, 0         ; E5
        db 10
        dw 2554, 0         ; D5
        db 10
        dw 2867, 0         ; C5
        db 30
        dw 3037, 1068      ; B4 / G#2
        db 10
        dw 2867, 0         ; C5
        db 20
        dw 2554, 0         ; D5
        db 20
        dw 2275, 0         ; E5
        db 20
        dw 2867, 1008      ; C5 / A2
        db 20
        dw 3409, 0         ; A4
        db 20
        dw 3409, 0         ; A4
        db 20
        dw 0, 0            ; rest
        db 10
        dw 0, 755          ; rest / D3
        db 20
        dw 2554, 0         ; D5
        db 10
        dw 2148, 0         ; F5
        db 20
        dw 1705, 0         ; A5
        db 10
        dw 1913, 0         ; G5
        db 10
        dw 2148, 0         ; F5
        db 30
        dw 2275, 847       ; E5 / C3
        db 10
        dw 2867, 0         ; C5
        db 20
        dw 2275, 0         ; E5
        db 10
        dw 2554, 0         ; D5
        db 10
        dw 2867, 0         ; C5
        db 20
        dw 3037, 673       ; B4 / E3
        db 10
        dw 3037, 0         ; B4
        db 10
        dw 2867, 0         ; C5
        db 20
        dw 2554, 0         ; D5
        db 20
        dw 2275, 0         ; E5
        db 20
        dw 2867, 1008      ; C5 / A2
        db 20
        dw 3409, 0         ; A4
        db 20
        dw 3409, 0         ; A4
        db 20
        dw 0, 0            ; rest
        db 0

notePointer:
        dw tune
left:   db 0
volume: db 0
scroll: db 0
pbase:  db 0
pmask:  db 0
