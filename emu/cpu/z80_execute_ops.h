/*
 * Each macro expands inside the opcode switch and works directly on the loop's locals a, f, hl, pc
 * and rem. The ALU macros compute at 32 bits, let the flag functions or tables of z80_tables.h
 * derive f, and keep a within a byte. JR_IF and PREFIXED carry their own break, so they must be
 * the last thing in a case. PREFIXED also writes the locals back before the group runs and reloads
 * them afterwards, even when it fails, before going to the loop's failed label.
 */
#pragma once
// The helpers of the Z80 instruction loop (z80_execute.cpp, which alone
// includes this): the flag rules and the instruction families of the
// unprefixed opcodes, as macros over the loop's locals like the family's
// memory and stack helpers.
#include "emu/cpu/cpu_8080family_loop.h"

// The Z80 loop keeps one local of its own: whether the instruction-count hook
// is installed.
#define LOOP_SYNC_IN_CORE()           \
  do {                                \
    counting = countHook_ != nullptr; \
  } while (0)

// ---- Flags ----
#define FLAGS_SZ(value) static_cast<uint32_t>(Z80FlagsSZ[(value) & 0xFF])
// Leaves H, N and C clear, so callers must add those they need. 00h gives 44h (Z and even parity).
#define FLAGS_SZP(value) static_cast<uint32_t>(Z80FlagsSZP[(value) & 0xFF])

// f comes before a is overwritten because the flags need the old A; r_ stays unmasked because its
// bit 8 is the carry. 7Fh + 01h gives a = 80h, f = 94h (S, H, P/V).
#define ALU_ADD(v_expr)                 \
  do {                                  \
    const uint32_t v_ = (v_expr);       \
    const uint32_t r_ = a + v_;         \
    f = Z80AddFlags(a, v_, r_);         \
    a = r_ & 0xFF;                      \
  } while (0)

// The old carry enters r_ only, not v_: with a = 0, v_ = 0Fh and C set, r_ is 10h and 00h ^ 0Fh ^
// 10h still shows H.
#define ALU_ADC(v_expr)                            \
  do {                                             \
    const uint32_t v_ = (v_expr);                  \
    const uint32_t r_ = a + v_ + (f & kZ80FlagC);  \
    f = Z80AddFlags(a, v_, r_);                    \
    a = r_ & 0xFF;                                 \
  } while (0)

// A borrow wraps the unsigned difference, which sets bit 8: 10h - 20h gives a = F0h, f = 83h.
#define ALU_SUB(v_expr)                 \
  do {                                  \
    const uint32_t v_ = (v_expr);       \
    const uint32_t r_ = a - v_;         \
    f = Z80SubFlags(a, v_, r_);         \
    a = r_ & 0xFF;                      \
  } while (0)

// With a = 0, v_ = FFh and C set, r_ is FFFFFF00h: a becomes 0, yet bit 8 still reports the
// borrow.
#define ALU_SBC(v_expr)                            \
  do {                                             \
    const uint32_t v_ = (v_expr);                  \
    const uint32_t r_ = a - v_ - (f & kZ80FlagC);  \
    f = Z80SubFlags(a, v_, r_);                    \
    a = r_ & 0xFF;                                 \
  } while (0)

// H is set, while N and C are cleared.
#define ALU_AND(v_expr)                 \
  do {                                  \
    a &= (v_expr);                      \
    f = FLAGS_SZP(a) | kZ80FlagH;       \
  } while (0)

// XOR A leaves a = 0 and f = 44h.
#define ALU_XOR(v_expr)         \
  do {                          \
    a ^= (v_expr);              \
    f = FLAGS_SZP(a);           \
  } while (0)

// a is not masked here, so the operand must fit in a byte.
#define ALU_OR(v_expr)          \
  do {                          \
    a |= (v_expr);              \
    f = FLAGS_SZP(a);           \
  } while (0)

// Equal operands give f = 42h (Z, N).
#define ALU_CP(v_expr)                  \
  do {                                  \
    const uint32_t v_ = (v_expr);       \
    f = Z80SubFlags(a, v_, a - v_);     \
  } while (0)

// INC and DEC keep C.
#define INC8(GET, SET)                                   \
  do {                                                   \
    const uint32_t r_ = ((GET) + 1) & 0xFF;              \
    f = (f & kZ80FlagC) | Z80FlagsInc[r_];               \
    SET(r_);                                             \
  } while (0)

// The result alone determines the new flags: 7Fh means the old value was 80h, so H, P/V and N are
// set.
#define DEC8(GET, SET)                                   \
  do {                                                   \
    const uint32_t r_ = ((GET) - 1) & 0xFF;              \
    f = (f & kZ80FlagC) | Z80FlagsDec[r_];               \
    SET(r_);                                             \
  } while (0)

// ADD HL,rr: S, Z, P/V and bits 5 and 3 stay; H is the carry out of bit 11.
#define ADD16(pair_expr)                                                        \
  do {                                                                          \
    const uint32_t v_ = (pair_expr);                                            \
    const uint32_t s_ = hl + v_;                                                \
    f = (f & 0xEC) | (((hl ^ v_ ^ s_) >> 8) & kZ80FlagH) | (s_ >> 16);          \
    hl = s_ & 0xFFFF;                                                           \
  } while (0)

// The displacement is fetched even when the jump is not taken, so that pc passes it. Sign
// extension and the mask make FEh step back 2: 0102h becomes 0100h. A do-while wrapper would
// swallow the break.
#define JR_IF(cond)                                              \
  {                                                              \
    uint32_t d_;                                                 \
    FETCH8(d_);                                                  \
    if (cond) {                                                  \
      pc = (pc + static_cast<uint32_t>(static_cast<int8_t>(d_))) & 0xFFFF; \
      rem -= kZ80JumpTakenExtra;                                 \
    }                                                            \
  }                                                              \
  break;

// A prefixed group: its executor charges its own count.
#define PREFIXED(call)               \
  {                                  \
    SYNC_OUT();                      \
    const bool ok_ = (call);         \
    SYNC_IN();                       \
    if (!ok_) goto failed;           \
  }                                  \
  break;
