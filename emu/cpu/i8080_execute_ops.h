#pragma once
// The helpers of the i8080 instruction loop (i8080_execute.cpp, which alone
// includes this): the flag rules and the instruction families, as macros over
// the loop's locals like the family's memory and stack helpers.
#include "emu/cpu/cpu_8080family_loop.h"

// The i8080 loop has no locals beyond the family's.
#define LOOP_SYNC_IN_CORE() \
  do {                      \
  } while (0)

// ---- Flags ----
// Every flag result keeps bits 5, 3 and 1 of the old F.
#define SZP(value) static_cast<uint32_t>(I8080SzpTable[(value) & 0xFF])
#define KEEP_FIXED (f & kI8080FixedBits)
#define KEEP_FIXED_AND_CARRY (f & (kI8080FixedBits | kI8080FlagCY))

#define ALU_ADD(v_expr)                                                         \
  do {                                                                          \
    const uint32_t v_ = (v_expr);                                               \
    const uint32_t r_ = a + v_;                                                 \
    f = SZP(r_) | ((r_ >> 8) & 1) | ((a ^ v_ ^ r_) & kI8080FlagAC) | KEEP_FIXED; \
    a = r_ & 0xFF;                                                              \
  } while (0)

#define ALU_ADC(v_expr)                                                         \
  do {                                                                          \
    const uint32_t v_ = (v_expr);                                               \
    const uint32_t r_ = a + v_ + (f & kI8080FlagCY);                            \
    f = SZP(r_) | ((r_ >> 8) & 1) | ((a ^ v_ ^ r_) & kI8080FlagAC) | KEEP_FIXED; \
    a = r_ & 0xFF;                                                              \
  } while (0)

// Subtraction: CY is the borrow (bit 8 of the wide result); AC is set when
// no borrow left bit 3.
#define SUB_FLAGS(v_, r_) \
  (SZP(r_) | ((r_ >> 8) & 1) | (~(a ^ v_ ^ r_) & kI8080FlagAC) | KEEP_FIXED)

#define ALU_SUB(v_expr)                  \
  do {                                   \
    const uint32_t v_ = (v_expr);        \
    const uint32_t r_ = a - v_;          \
    f = SUB_FLAGS(v_, r_);               \
    a = r_ & 0xFF;                       \
  } while (0)

#define ALU_SBB(v_expr)                                 \
  do {                                                  \
    const uint32_t v_ = (v_expr);                       \
    const uint32_t r_ = a - v_ - (f & kI8080FlagCY);    \
    f = SUB_FLAGS(v_, r_);                              \
    a = r_ & 0xFF;                                      \
  } while (0)

// ANA sets AC from bit 3 of (A OR v), as the i8080 does.
#define ALU_ANA(v_expr)                                   \
  do {                                                    \
    const uint32_t v_ = (v_expr);                         \
    const uint32_t r_ = a & v_;                           \
    f = SZP(r_) | (((a | v_) & 0x08) << 1) | KEEP_FIXED;  \
    a = r_;                                               \
  } while (0)

#define ALU_XRA(v_expr)         \
  do {                          \
    a ^= (v_expr);              \
    f = SZP(a) | KEEP_FIXED;    \
  } while (0)

#define ALU_ORA(v_expr)         \
  do {                          \
    a |= (v_expr);              \
    f = SZP(a) | KEEP_FIXED;    \
  } while (0)

#define ALU_CMP(v_expr)                  \
  do {                                   \
    const uint32_t v_ = (v_expr);        \
    const uint32_t r_ = a - v_;          \
    f = SUB_FLAGS(v_, r_);               \
  } while (0)

// INR: AC when the low nibble was Fh; DCR: AC when it was not 0. CY stays.
#define INR_FLAGS(r_) \
  (SZP(r_) | ((r_ & 0x0F) == 0 ? kI8080FlagAC : 0u) | KEEP_FIXED_AND_CARRY)
#define DCR_FLAGS(r_) \
  (SZP(r_) | ((r_ & 0x0F) != 0x0F ? kI8080FlagAC : 0u) | KEEP_FIXED_AND_CARRY)

#define INR(GET, SET)                        \
  do {                                       \
    const uint32_t r_ = ((GET) + 1) & 0xFF;  \
    f = INR_FLAGS(r_);                       \
    SET(r_);                                 \
  } while (0)

#define DCR(GET, SET)                        \
  do {                                       \
    const uint32_t r_ = ((GET) - 1) & 0xFF;  \
    f = DCR_FLAGS(r_);                       \
    SET(r_);                                 \
  } while (0)

#define DAD(pair_expr)                              \
  do {                                              \
    const uint32_t s_ = hl + (pair_expr);           \
    f = (f & ~uint32_t{kI8080FlagCY}) | (s_ >> 16); \
    hl = s_ & 0xFFFF;                               \
  } while (0)
