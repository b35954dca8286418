; Keeps the CPU busy and changes the screen every frame: it fills the four
; bit planes over and over with a pattern that follows the frame count, and
; the frame interrupt counts the frames and scrolls the picture by one line.
; Loaded at 0100h as a ROM image. 8080 instructions only, in Z80 mnemonics.

        org 0100h

start:  di
        ld sp,0100h
        ld a,88h
        out (00h),a
        ld a,0C3h
        ld (0038h),a
        ld hl,frame
        ld (0039h),hl
        ei
again:  ld a,(count)
        ld b,a
        ld hl,8000h
fill:   ld (hl),b
        inc b
        inc hl
        ld a,h
        or a
        jp nz,fill
        jp again

frame:  push af
        push hl
        ld hl,count
        inc (hl)
        ld a,(hl)
        out (03h),a
        pop hl
        pop af
        ei
        ret

count:  db 0
