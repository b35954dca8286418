#pragma once
// Constant tables of the i8080 core. They are computed by the compiler and
// shared by every core of the process: nothing ever changes them.
#include <array>
#include <cstdint>

namespace emu {

// Flag bits of the i8080 flag byte F.
constexpr uint8_t kI8080FlagS = 0x80;
constexpr uint8_t kI8080FlagZ = 0x40;
constexpr uint8_t kI8080FlagAC = 0x10;
constexpr uint8_t kI8080FlagP = 0x04;
constexpr uint8_t kI8080FlagCY = 0x01;
// The bits an instruction may change; bits 5, 3 and 1 keep their value.
constexpr uint8_t kI8080FlagMask = 0xD5;
constexpr uint8_t kI8080FixedBits = 0x2A;

namespace i8080_detail {

constexpr std::array<uint8_t, 256> MakeSzpTable() {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int ones = 0;
    for (int bit = 0; bit < 8; ++bit) ones += (v >> bit) & 1;
    uint8_t flags = 0;
    if (v & 0x80) flags |= kI8080FlagS;
    if (v == 0) flags |= kI8080FlagZ;
    if ((ones & 1) == 0) flags |= kI8080FlagP;
    table[v] = flags;
  }
  return table;
}

// The published DAA: the low correction 06h when the low nibble is above 9 or
// AC is set; the high correction 60h, which also sets CY, when A is above 99h
// or CY is set (else CY stays). AC is the carry out of bit 3 of the
// correction; S, Z and P come from the result.
constexpr std::array<uint16_t, 1024> MakeDaaTable(const std::array<uint8_t, 256>& szp) {
  std::array<uint16_t, 1024> table{};
  for (int index = 0; index < 1024; ++index) {
    const int a = index & 0xFF;
    const bool carry = (index & 0x100) != 0;
    const bool halfCarry = (index & 0x200) != 0;
    int correction = 0;
    bool newCarry = carry;
    if ((a & 0x0F) > 9 || halfCarry) correction |= 0x06;
    if (a > 0x99 || carry) {
      correction |= 0x60;
      newCarry = true;
    }
    const int sum = a + correction;
    uint8_t flags = szp[sum & 0xFF];
    if ((a ^ correction ^ sum) & 0x10) flags |= kI8080FlagAC;
    if (newCarry) flags |= kI8080FlagCY;
    table[index] = static_cast<uint16_t>((sum & 0xFF) << 8 | flags);
  }
  return table;
}

}  // namespace i8080_detail

// S, Z and P (even parity) of every byte value; no other bit.
inline constexpr std::array<uint8_t, 256> I8080SzpTable = i8080_detail::MakeSzpTable();

// DAA of every accumulator, indexed by A | CY << 8 | AC << 9: the new A in
// bits 8-15, the new S, Z, AC, P and CY in bits 0-7.
inline constexpr std::array<uint16_t, 1024> I8080DaaTable =
    i8080_detail::MakeDaaTable(I8080SzpTable);

// T-states per opcode. A conditional CALL or RET holds its not-taken count and
// costs the taken extra of its model more when taken; a conditional jump costs
// the same either way. Undocumented opcodes count as the instructions they act
// as: 08h-38h as NOP, CBh as JMP, D9h as RET, DDh, EDh and FDh as CALL.

// Timing model 0: the published i8080 counts.
inline constexpr std::array<int32_t, 256> I8080CyclesStandard = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7,  4,   // 0x
    4,  10, 7,  5,  5,  5,  7,  4,  4,  10, 7,  5,  5,  5,  7,  4,   // 1x
    4,  10, 16, 5,  5,  5,  7,  4,  4,  10, 16, 5,  5,  5,  7,  4,   // 2x
    4,  10, 13, 5,  10, 10, 10, 4,  4,  10, 13, 5,  5,  5,  7,  4,   // 3x
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,   // 4x
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,   // 5x
    5,  5,  5,  5,  5,  5,  7,  5,  5,  5,  5,  5,  5,  5,  7,  5,   // 6x
    7,  7,  7,  7,  7,  7,  7,  7,  5,  5,  5,  5,  5,  5,  7,  5,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,   // Bx
    5,  10, 10, 10, 11, 11, 7,  11, 5,  10, 10, 10, 11, 17, 7,  11,  // Cx
    5,  10, 10, 10, 11, 11, 7,  11, 5,  10, 10, 10, 11, 17, 7,  11,  // Dx
    5,  10, 10, 18, 11, 11, 7,  11, 5,  5,  10, 4,  11, 17, 7,  11,  // Ex
    5,  10, 10, 4,  11, 11, 7,  11, 5,  5,  10, 4,  11, 17, 7,  11,  // Fx
};

// Timing model 1, the Vector-06C: every machine cycle takes 4 T-states; a
// first machine cycle of 5 T-states takes 8, and so does the fifth of XTHL.
inline constexpr std::array<int32_t, 256> I8080CyclesVector = {
    // x0 x1  x2  x3  x4  x5  x6  x7  x8  x9  xA  xB  xC  xD  xE  xF
    4,  12, 8,  8,  8,  8,  8,  4,  4,  12, 8,  8,  8,  8,  8,  4,   // 0x
    4,  12, 8,  8,  8,  8,  8,  4,  4,  12, 8,  8,  8,  8,  8,  4,   // 1x
    4,  12, 20, 8,  8,  8,  8,  4,  4,  12, 20, 8,  8,  8,  8,  4,   // 2x
    4,  12, 16, 8,  12, 12, 12, 4,  4,  12, 16, 8,  8,  8,  8,  4,   // 3x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 4x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 5x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 6x
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,   // 7x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 8x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // 9x
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // Ax
    4,  4,  4,  4,  4,  4,  8,  4,  4,  4,  4,  4,  4,  4,  8,  4,   // Bx
    8,  12, 12, 12, 16, 16, 8,  16, 8,  12, 12, 12, 16, 24, 8,  16,  // Cx
    8,  12, 12, 12, 16, 16, 8,  16, 8,  12, 12, 12, 16, 24, 8,  16,  // Dx
    8,  12, 12, 24, 16, 16, 8,  16, 8,  8,  12, 4,  16, 24, 8,  16,  // Ex
    8,  12, 12, 4,  16, 16, 8,  16, 8,  8,  12, 4,  16, 24, 8,  16,  // Fx
};

// Extra cycles of a taken conditional CALL or RET, by timing model: the
// published 17 and 11 against the not-taken 11 and 5, and two more machine
// cycles of 4 on the Vector-06C.
constexpr int32_t kI8080TakenExtraStandard = 6;
constexpr int32_t kI8080TakenExtraVector = 8;

// The flags S, Z, A, P, C as letters for the debugger: the letter when set,
// "-" when clear.
inline void I8080FlagsText(uint8_t flags, char out[6]) {
  out[0] = (flags & kI8080FlagS) ? 'S' : '-';
  out[1] = (flags & kI8080FlagZ) ? 'Z' : '-';
  out[2] = (flags & kI8080FlagAC) ? 'A' : '-';
  out[3] = (flags & kI8080FlagP) ? 'P' : '-';
  out[4] = (flags & kI8080FlagCY) ? 'C' : '-';
  out[5] = 0;
}

}  // namespace emu
