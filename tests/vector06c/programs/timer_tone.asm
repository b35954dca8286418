; Plays a square wave of 1000 Hz on timer channel 0 (mode 3, count 1500 at
; the 1.5 MHz channel clock) and waits. Loaded at 0100h as a ROM image.
; 8080 instructions only, in Z80 mnemonics.

        org 0100h

start:  di
        ld sp,0100h
        ld a,36h                ; channel 0, low then high byte, mode 3
        out (08h),a
        ld a,0DCh               ; 1500 = 05DCh
        out (0Bh),a
        ld a,05h
        out (0Bh),a
        ei
idle:   halt
        jp idle
