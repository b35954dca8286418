; Plays a tone on channel A of the AY at the full level and waits: tone
; period 111 at the chip's 1,773,400 Hz clock, 1,773,400 / 16 / 111 =
; 998.5 Hz; noise and the other two tones off.
; Loaded at 0100h as a ROM image. 8080 instructions only, in Z80 mnemonics.

        org 0100h

start:  di
        ld sp,0100h
        ld hl,regs
        ld b,0
next:   ld a,b
        out (15h),a             ; the register index
        ld a,(hl)
        out (14h),a             ; its value
        inc hl
        inc b
        ld a,b
        cp 14
        jp nz,next
        ei
idle:   halt
        jp idle

; R0-R13: channel A's tone period, B and C silent, noise and the tones of B
; and C off, A at level 15, no envelope.
regs:   db 6Fh, 0, 0, 0, 0, 0, 0, 3Eh, 0Fh, 0, 0, 0, 0, 0
