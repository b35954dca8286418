#pragma once
// Constant tables of the Z80 core: flag tables, the DAA table and the T-state
// tables of the five opcode groups. The compiler computes them; every core of
// the process shares them and nothing ever changes them.
#include <array>
#include <cstdint>

namespace emu {

// Flag bits of F.
constexpr uint8_t kZ80FlagS = 0x80;
constexpr uint8_t kZ80FlagZ = 0x40;
constexpr uint8_t kZ80FlagH = 0x10;
constexpr uint8_t kZ80FlagPV = 0x04;
constexpr uint8_t kZ80FlagN = 0x02;
constexpr uint8_t kZ80FlagC = 0x01;
// Bits 5 and 3 are not computed: instructions that write F from scratch leave
// them 0, those that change some flags keep them; only DAA copies them from
// its result.
constexpr uint8_t kZ80FlagsUndocumented = 0x28;

namespace z80_detail {

constexpr int CountOnes(int v) {
  int ones = 0;
  for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
  return ones;
}

constexpr std::array<uint8_t, 256> MakeSz() {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[v] = static_cast<uint8_t>((v & 0x80 ? kZ80FlagS : 0) | (v == 0 ? kZ80FlagZ : 0));
  }
  return table;
}

constexpr std::array<uint8_t, 256> MakeSzp(const std::array<uint8_t, 256>& sz) {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    table[v] = static_cast<uint8_t>(sz[v] | ((CountOnes(v) & 1) == 0 ? kZ80FlagPV : 0));
  }
  return table;
}

// INC and DEC by result r (C is not included: it stays).
constexpr std::array<uint8_t, 256> MakeInc(const std::array<uint8_t, 256>& sz) {
  std::array<uint8_t, 256> table{};
  for (int r = 0; r < 256; ++r) {
    table[r] = static_cast<uint8_t>(sz[r] | ((r & 0x0F) == 0 ? kZ80FlagH : 0) |
                                    (r == 0x80 ? kZ80FlagPV : 0));
  }
  return table;
}

constexpr std::array<uint8_t, 256> MakeDec(const std::array<uint8_t, 256>& sz) {
  std::array<uint8_t, 256> table{};
  for (int r = 0; r < 256; ++r) {
    const int old = (r + 1) & 0xFF;
    table[r] = static_cast<uint8_t>(sz[r] | kZ80FlagN | ((old & 0x0F) == 0 ? kZ80FlagH : 0) |
                                    (old == 0x80 ? kZ80FlagPV : 0));
  }
  return table;
}

// The published DAA: correction 06h when H is set or the low nibble is above
// 9, correction 60h (and C set) when C is set or A is above 99h; added after
// an addition (N clear), subtracted after a subtraction. H afterwards: the low
// nibble was above 9 (adding), H was set and the low nibble below 6
// (subtracting). N stays; S, Z, P and bits 5 and 3 come from the result.
constexpr std::array<uint16_t, 2048> MakeDaa(const std::array<uint8_t, 256>& szp) {
  std::array<uint16_t, 2048> table{};
  for (int index = 0; index < 2048; ++index) {
    const int a = index & 0xFF;
    const bool carry = (index & 0x100) != 0;
    const bool half = (index & 0x200) != 0;
    const bool subtract = (index & 0x400) != 0;
    int correction = 0;
    bool newCarry = false;
    if (half || (a & 0x0F) > 9) correction |= 0x06;
    if (carry || a > 0x99) {
      correction |= 0x60;
      newCarry = true;
    }
    const int result = (subtract ? a - correction : a + correction) & 0xFF;
    const bool newHalf = subtract ? (half && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    const int flags = szp[result] | (result & kZ80FlagsUndocumented) | (newHalf ? kZ80FlagH : 0) |
                      (subtract ? kZ80FlagN : 0) | (newCarry ? kZ80FlagC : 0);
    table[index] = static_cast<uint16_t>(result << 8 | flags);
  }
  return table;
}

// CB group: 8 on a register, 12 for BIT b,(HL), 15 for the other (HL) forms.
constexpr std::array<int32_t, 256> MakeCyclesCb() {
  std::array<int32_t, 256> table{};
  for (int op = 0; op < 256; ++op) {
    table[op] = (op & 7) != 6 ? 8 : (op >= 0x40 && op < 0x80) ? 12 : 15;
  }
  return table;
}

// DD/FD CB group: 20 for BIT, 23 for every other form, those that also copy
// the result into a register included.
constexpr std::array<int32_t, 256> MakeCyclesXyCb() {
  std::array<int32_t, 256> table{};
  for (int op = 0; op < 256; ++op) table[op] = (op >= 0x40 && op < 0x80) ? 20 : 23;
  return table;
}

}  // namespace z80_detail

// S and Z of every byte value.
inline constexpr std::array<uint8_t, 256> Z80FlagsSZ = z80_detail::MakeSz();
// S, Z and P (even parity) of every byte value.
inline constexpr std::array<uint8_t, 256> Z80FlagsSZP = z80_detail::MakeSzp(Z80FlagsSZ);
// The flags of INC and DEC (all but C) by their result.
inline constexpr std::array<uint8_t, 256> Z80FlagsInc = z80_detail::MakeInc(Z80FlagsSZ);
inline constexpr std::array<uint8_t, 256> Z80FlagsDec = z80_detail::MakeDec(Z80FlagsSZ);
// DAA by A | C << 8 | H << 9 | N << 10: the new A in bits 8-15, F in 0-7.
inline constexpr std::array<uint16_t, 2048> Z80DaaTable = z80_detail::MakeDaa(Z80FlagsSZP);

// The index of the DAA table for A and F.
constexpr uint32_t Z80DaaIndex(uint32_t a, uint32_t f) {
  return a | (f & kZ80FlagC) << 8 | (f & kZ80FlagH) << 5 | (f & kZ80FlagN) << 9;
}

// ---- 8-bit arithmetic ----
// r is the full-width sum or difference (bit 8 the carry or borrow).
constexpr uint32_t Z80AddFlags(uint32_t a, uint32_t v, uint32_t r) {
  return Z80FlagsSZ[r & 0xFF] | ((r >> 8) & kZ80FlagC) | ((a ^ v ^ r) & kZ80FlagH) |
         ((~(a ^ v) & (v ^ r) & 0x80) >> 5);
}
constexpr uint32_t Z80SubFlags(uint32_t a, uint32_t v, uint32_t r) {
  return Z80FlagsSZ[r & 0xFF] | ((r >> 8) & kZ80FlagC) | ((a ^ v ^ r) & kZ80FlagH) |
         (((a ^ v) & (a ^ r) & 0x80) >> 5) | kZ80FlagN;
}

// ---- T-states ----
// Unprefixed opcodes. Conditional JR, CALL and RET and DJNZ hold their
// not-taken count; CBh, DDh, EDh and FDh are charged by their groups.
inline constexpr std::array<int32_t, 256> Z80CyclesMain = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7,  4,   // 0x
    8,  10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7,  4,   // 1x
    7,  10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7,  4,   // 2x
    7,  10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7,  4,   // 3x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 4x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 5x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 6x
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // Bx
    5,  10, 10, 10, 10, 11, 7,  11, 5,  10, 10, 0,  10, 17, 7,  11,  // Cx
    5,  10, 10, 11, 10, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7,  11,  // Dx
    5,  10, 10, 19, 10, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7,  11,  // Ex
    5,  10, 10, 4,  10, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7,  11,  // Fx
};

// Extra cycles of a taken JR cc or DJNZ, CALL cc, RET cc, and of a block
// instruction that repeats.
constexpr int32_t kZ80JumpTakenExtra = 5;
constexpr int32_t kZ80CallTakenExtra = 7;
constexpr int32_t kZ80ReturnTakenExtra = 6;
constexpr int32_t kZ80RepeatExtra = 5;

// The byte after CBh.
inline constexpr std::array<int32_t, 256> Z80CyclesCB = z80_detail::MakeCyclesCb();

// The byte after EDh, as the ED step charges it. A byte of 40h-7Fh without
// an ED meaning makes the ED a 4-cycle no-operation (the byte runs next on
// its own); a byte outside 40h-7Fh without a meaning skips both bytes in 8.
inline constexpr std::array<int32_t, 256> Z80CyclesED = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 0x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 1x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 2x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 3x
    12, 12, 15, 20, 8,  14, 8,  9,  12, 12, 15, 20, 4,  14, 4,  9,   // 4x
    12, 12, 15, 20, 4,  4,  8,  9,  12, 12, 15, 20, 4,  4,  8,  9,   // 5x
    12, 12, 15, 20, 4,  4,  4,  18, 12, 12, 15, 20, 4,  4,  4,  18,  // 6x
    12, 12, 15, 20, 4,  4,  4,  4,  12, 12, 15, 20, 4,  4,  4,  4,   // 7x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 8x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 9x
    16, 16, 16, 16, 8,  8,  8,  8,  16, 16, 16, 16, 8,  8,  8,  8,   // Ax
    16, 16, 16, 16, 8,  8,  8,  8,  16, 16, 16, 16, 8,  8,  8,  8,   // Bx
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // Cx
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // Dx
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // Ex
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // Fx
};

// The byte after DDh or FDh, as the DD/FD step charges it: the indexed
// instruction, or for a byte without an indexed meaning the prefix alone as
// a no-operation (4; 23 before 76h), the byte running next on its own. CBh is
// charged by the DD/FD CB group.
inline constexpr std::array<int32_t, 256> Z80CyclesXY = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    4,  4,  4,  4,  4,  4,  4,  4,  4,  15, 4,  4,  4,  4,  4,  4,   // 0x
    4,  4,  4,  4,  4,  4,  4,  4,  4,  15, 4,  4,  4,  4,  4,  4,   // 1x
    4,  14, 20, 10, 9,  9,  9,  4,  4,  15, 20, 10, 9,  9,  9,  4,   // 2x
    4,  4,  4,  4,  23, 23, 19, 4,  4,  15, 4,  4,  4,  4,  4,  4,   // 3x
    4,  4,  4,  4,  9,  9,  19, 4,  4,  4,  4,  4,  9,  9,  19, 4,   // 4x
    4,  4,  4,  4,  9,  9,  19, 4,  4,  4,  4,  4,  9,  9,  19, 4,   // 5x
    9,  9,  9,  9,  9,  9,  19, 9,  9,  9,  9,  9,  9,  9,  19, 9,   // 6x
    19, 19, 19, 19, 19, 19, 23, 19, 4,  4,  4,  4,  9,  9,  19, 4,   // 7x
    4,  4,  4,  4,  9,  9,  19, 4,  4,  4,  4,  4,  9,  9,  19, 4,   // 8x
    4,  4,  4,  4,  9,  9,  19, 4,  4,  4,  4,  4,  9,  9,  19, 4,   // 9x
    4,  4,  4,  4,  9,  9,  19, 4,  4,  4,  4,  4,  9,  9,  19, 4,   // Ax
    4,  4,  4,  4,  9,  9,  19, 4,  4,  4,  4,  4,  9,  9,  19, 4,   // Bx
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  0,  4,  4,  4,  4,   // Cx
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,   // Dx
    4,  14, 4,  23, 4,  15, 4,  4,  4,  8,  4,  4,  4,  4,  4,  4,   // Ex
    4,  4,  4,  4,  4,  4,  4,  4,  4,  10, 4,  4,  4,  4,  4,  4,   // Fx
};

// The operation byte of DD/FD CB d op.
inline constexpr std::array<int32_t, 256> Z80CyclesXYCB = z80_detail::MakeCyclesXyCb();

}  // namespace emu
