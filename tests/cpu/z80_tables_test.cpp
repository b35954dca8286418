// The Z80 constant tables against references written from the published
// instruction set, and the 8-bit arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "emu/cpu/z80.h"
#include "emu/cpu/z80_tables.h"

namespace {

using Table = std::array<int32_t, 256>;

void Set(Table& table, std::initializer_list<int> ops, int32_t cycles) {
  for (int op : ops) table[op] = cycles;
}

// The published T-states of the unprefixed opcodes, by instruction group;
// conditional transfers with their not-taken counts.
Table ReferenceMain() {
  Table t;
  t.fill(-1);
  for (int op = 0x40; op < 0x80; ++op) {  // LD r,r', LD r,(HL), LD (HL),r
    t[op] = ((op & 7) == 6 || ((op >> 3) & 7) == 6) ? 7 : 4;
  }
  t[0x76] = 4;                                                  // HALT
  for (int op = 0x80; op < 0xC0; ++op) t[op] = (op & 7) == 6 ? 7 : 4;  // ALU r, (HL)
  Set(t, {0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE}, 7);  // ALU n
  Set(t, {0x06, 0x0E, 0x16, 0x1E, 0x26, 0x2E, 0x3E}, 7);        // LD r,n
  Set(t, {0x36}, 10);                                           // LD (HL),n
  Set(t, {0x02, 0x12, 0x0A, 0x1A}, 7);                          // LD (rr),A, LD A,(rr)
  Set(t, {0x32, 0x3A}, 13);                                     // LD (nn),A, LD A,(nn)
  Set(t, {0x01, 0x11, 0x21, 0x31}, 10);                         // LD rr,nn
  Set(t, {0x22, 0x2A}, 16);                                     // LD (nn),HL, LD HL,(nn)
  Set(t, {0xF9}, 6);                                            // LD SP,HL
  Set(t, {0xC5, 0xD5, 0xE5, 0xF5}, 11);                         // PUSH
  Set(t, {0xC1, 0xD1, 0xE1, 0xF1}, 10);                         // POP
  Set(t, {0xEB, 0x08, 0xD9}, 4);                                // EX DE,HL, EX AF,AF', EXX
  Set(t, {0xE3}, 19);                                           // EX (SP),HL
  Set(t, {0x04, 0x0C, 0x14, 0x1C, 0x24, 0x2C, 0x3C}, 4);        // INC r
  Set(t, {0x05, 0x0D, 0x15, 0x1D, 0x25, 0x2D, 0x3D}, 4);        // DEC r
  Set(t, {0x34, 0x35}, 11);                                     // INC (HL), DEC (HL)
  Set(t, {0x27, 0x2F, 0x3F, 0x37, 0x00, 0xF3, 0xFB}, 4);        // DAA CPL CCF SCF NOP DI EI
  Set(t, {0x09, 0x19, 0x29, 0x39}, 11);                         // ADD HL,rr
  Set(t, {0x03, 0x13, 0x23, 0x33, 0x0B, 0x1B, 0x2B, 0x3B}, 6);  // INC rr, DEC rr
  Set(t, {0x07, 0x0F, 0x17, 0x1F}, 4);                          // RLCA RRCA RLA RRA
  Set(t, {0xC3, 0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA}, 10);  // JP, JP cc
  Set(t, {0x18}, 12);                                           // JR
  Set(t, {0x20, 0x28, 0x30, 0x38}, 7);                          // JR cc, not taken
  Set(t, {0xE9}, 4);                                            // JP (HL)
  Set(t, {0x10}, 8);                                            // DJNZ, not taken
  Set(t, {0xCD}, 17);                                           // CALL
  Set(t, {0xC4, 0xCC, 0xD4, 0xDC, 0xE4, 0xEC, 0xF4, 0xFC}, 10);  // CALL cc, not taken
  Set(t, {0xC9}, 10);                                           // RET
  Set(t, {0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8}, 5);  // RET cc, not taken
  Set(t, {0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xFF}, 11);  // RST
  Set(t, {0xD3, 0xDB}, 11);                                     // OUT (n),A, IN A,(n)
  Set(t, {0xCB, 0xDD, 0xED, 0xFD}, 0);                          // charged by their groups
  return t;
}

TEST(Z80Tables, MainCyclesMatchThePublishedCounts) {
  const Table reference = ReferenceMain();
  for (int op = 0; op < 256; ++op) {
    ASSERT_NE(reference[op], -1) << "reference misses " << std::hex << op;
    EXPECT_EQ(emu::Z80CyclesMain[op], reference[op]) << std::hex << op;
  }
}

TEST(Z80Tables, EdCyclesWithTheNoOperationsAndTheInvalidPairs) {
  Table t;
  // Without an ED meaning: a 4-cycle ED inside 40h-7Fh (the byte runs on its
  // own next), both bytes skipped in 8 outside.
  for (int op = 0; op < 256; ++op) t[op] = (op >= 0x40 && op < 0x80) ? 4 : 8;
  Set(t, {0x44, 0x46, 0x56, 0x5E}, 8);  // NEG, IM 0/1/2
  Set(t, {0x47, 0x4F, 0x57, 0x5F}, 9);  // LD I,A, LD R,A, LD A,I, LD A,R
  Set(t, {0x40, 0x41, 0x48, 0x49, 0x50, 0x51, 0x58, 0x59, 0x60, 0x61, 0x68, 0x69, 0x70, 0x71,
          0x78, 0x79},
      12);                              // IN r,(C), OUT (C),r, IN (C), OUT (C),0
  Set(t, {0x45, 0x4D}, 14);             // RETN, RETI
  Set(t, {0x42, 0x4A, 0x52, 0x5A, 0x62, 0x6A, 0x72, 0x7A}, 15);  // SBC/ADC HL,rr
  for (int op : {0xA0, 0xA8, 0xB0, 0xB8}) Set(t, {op, op + 1, op + 2, op + 3}, 16);  // blocks
  Set(t, {0x67, 0x6F}, 18);             // RRD, RLD
  Set(t, {0x43, 0x4B, 0x53, 0x5B, 0x63, 0x6B, 0x73, 0x7B}, 20);  // LD (nn),rr, LD rr,(nn)
  for (int op = 0; op < 256; ++op) EXPECT_EQ(emu::Z80CyclesED[op], t[op]) << std::hex << op;
}

TEST(Z80Tables, IndexedCyclesWithThePrefixAloneElsewhere) {
  Table t;
  t.fill(4);  // the DD or FD alone
  t[0xCB] = 0;  // charged by the DD/FD CB group
  Set(t, {0xE9}, 8);
  for (int op = 0x40; op < 0xC0; ++op) {
    const int dst = (op >> 3) & 7;
    const int src = op & 7;
    const bool half = src == 4 || src == 5 || (op < 0x80 && (dst == 4 || dst == 5));
    if (half) t[op] = 9;  // forms on IXH, IXL, IYH, IYL
  }
  Set(t, {0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E}, 9);
  Set(t, {0x23, 0x2B, 0xF9}, 10);
  Set(t, {0x21, 0xE1}, 14);
  Set(t, {0x09, 0x19, 0x29, 0x39, 0xE5}, 15);
  Set(t, {0x36, 0x46, 0x4E, 0x56, 0x5E, 0x66, 0x6E, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77,
          0x7E, 0x86, 0x8E, 0x96, 0x9E, 0xA6, 0xAE, 0xB6, 0xBE},
      19);                                 // (IX+d) forms
  Set(t, {0x22, 0x2A}, 20);
  Set(t, {0x34, 0x35, 0xE3}, 23);
  Set(t, {0x76}, 23);                       // 4 + 19 before a HALT
  for (int op = 0; op < 256; ++op) EXPECT_EQ(emu::Z80CyclesXY[op], t[op]) << std::hex << op;
}

TEST(Z80Tables, CbAndIndexedCbCycles) {
  for (int op = 0; op < 256; ++op) {
    const bool bit = op >= 0x40 && op < 0x80;
    const int32_t cb = (op & 7) != 6 ? 8 : bit ? 12 : 15;
    EXPECT_EQ(emu::Z80CyclesCB[op], cb) << std::hex << op;
    // The register-copying forms cost what the plain (IX+d) forms cost.
    EXPECT_EQ(emu::Z80CyclesXYCB[op], bit ? 20 : 23) << std::hex << op;
  }
}

TEST(Z80Tables, SignZeroAndParityTables) {
  for (int v = 0; v < 256; ++v) {
    int parity = v;
    parity ^= parity >> 4;
    parity ^= parity >> 2;
    parity ^= parity >> 1;
    const uint8_t sz = static_cast<uint8_t>((v >= 0x80 ? 0x80 : 0) | (v == 0 ? 0x40 : 0));
    EXPECT_EQ(emu::Z80FlagsSZ[v], sz) << v;
    EXPECT_EQ(emu::Z80FlagsSZP[v], sz | ((parity & 1) ? 0 : 0x04)) << v;
  }
  EXPECT_EQ(emu::Z80FlagsSZP[0x00], 0x44);
  EXPECT_EQ(emu::Z80FlagsSZP[0x80], 0x80);
  EXPECT_EQ(emu::Z80FlagsSZP[0x81], 0x84);
}

// The published DAA table: the correction added and the carry after, by the
// carry and half carry before and the digits of A, after an addition and
// after a subtraction.
struct DaaRow {
  bool subtract;
  bool carry;
  int highFirst, highLast;
  bool half;
  int lowFirst, lowLast;
  int correction;
  bool carryAfter;
};

TEST(Z80Tables, DaaFollowsThePublishedTable) {
  const DaaRow rows[] = {
      {false, false, 0x0, 0x9, false, 0x0, 0x9, 0x00, false},
      {false, false, 0x0, 0x8, false, 0xA, 0xF, 0x06, false},
      {false, false, 0x0, 0x9, true, 0x0, 0x3, 0x06, false},
      {false, false, 0xA, 0xF, false, 0x0, 0x9, 0x60, true},
      {false, false, 0x9, 0xF, false, 0xA, 0xF, 0x66, true},
      {false, false, 0xA, 0xF, true, 0x0, 0x3, 0x66, true},
      {false, true, 0x0, 0x2, false, 0x0, 0x9, 0x60, true},
      {false, true, 0x0, 0x2, false, 0xA, 0xF, 0x66, true},
      {false, true, 0x0, 0x3, true, 0x0, 0x3, 0x66, true},
      {true, false, 0x0, 0x9, false, 0x0, 0x9, 0x00, false},
      {true, false, 0x0, 0x8, true, 0x6, 0xF, 0xFA, false},
      {true, true, 0x7, 0xF, false, 0x0, 0x9, 0xA0, true},
      {true, true, 0x6, 0xF, true, 0x6, 0xF, 0x9A, true},
  };
  int checked = 0;
  for (const DaaRow& row : rows) {
    for (int high = row.highFirst; high <= row.highLast; ++high) {
      for (int low = row.lowFirst; low <= row.lowLast; ++low) {
        const uint32_t a = static_cast<uint32_t>(high << 4 | low);
        const uint32_t f = (row.subtract ? 0x02u : 0u) | (row.carry ? 0x01u : 0u) |
                           (row.half ? 0x10u : 0u);
        const uint16_t entry = emu::Z80DaaTable[emu::Z80DaaIndex(a, f)];
        const uint32_t result = (a + row.correction) & 0xFF;
        EXPECT_EQ(entry >> 8, result) << std::hex << a << " f " << f;
        EXPECT_EQ((entry & 0x01) != 0, row.carryAfter) << std::hex << a << " f " << f;
        EXPECT_EQ(entry & 0x02, f & 0x02);  // N stays
        EXPECT_EQ(entry & 0xEC, (emu::Z80FlagsSZP[result] | (result & 0x28)) & 0xEC)
            << std::hex << a << " f " << f;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 500);
  // After 15h + 27h: A = 3Ch gives 42h with H and P; 9Ah gives 00h with Z, H,
  // P and C.
  EXPECT_EQ(emu::Z80DaaTable[emu::Z80DaaIndex(0x3C, 0x00)], 0x4214);
  EXPECT_EQ(emu::Z80DaaTable[emu::Z80DaaIndex(0x9A, 0x00)], 0x0055);
  // Bits 5 and 3 come from the result: 28h.
  EXPECT_EQ(emu::Z80DaaTable[emu::Z80DaaIndex(0x28, 0x00)], 0x282C);
}

struct ArithmeticCase {
  const char* name;
  int operation;  // 0 Add8, 1 Adc8, 2 Sub8, 3 Sbc8, 4 Compare8
  uint8_t a, value, carry;
  uint8_t result, flags;
};

class Z80Arithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(Z80Arithmetic, ResultAndFlags) {
  const ArithmeticCase& c = GetParam();
  uint8_t a = c.a;
  uint8_t flags = 0;
  switch (c.operation) {
    case 0: flags = emu::CCpuZ80::Add8(a, c.value); break;
    case 1: flags = emu::CCpuZ80::Adc8(a, c.value, c.carry); break;
    case 2: flags = emu::CCpuZ80::Sub8(a, c.value); break;
    case 3: flags = emu::CCpuZ80::Sbc8(a, c.value, c.carry); break;
    default: flags = emu::CCpuZ80::Compare8(a, c.value); break;
  }
  EXPECT_EQ(a, c.result);
  EXPECT_EQ(flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Z80Arithmetic,
    testing::Values(ArithmeticCase{"AddOverflow", 0, 0x7F, 0x01, 0, 0x80, 0x94},
                    ArithmeticCase{"AddCarryToZero", 0, 0xFF, 0x01, 0, 0x00, 0x51},
                    ArithmeticCase{"AddNegativeOverflow", 0, 0x80, 0x80, 0, 0x00, 0x45},
                    ArithmeticCase{"AdcCarryIn", 1, 0x7F, 0x00, 1, 0x80, 0x94},
                    ArithmeticCase{"AdcOnlyBitZeroOfCarry", 1, 0x10, 0x01, 0xFE, 0x11, 0x00},
                    ArithmeticCase{"SubOverflow", 2, 0x80, 0x01, 0, 0x7F, 0x16},
                    ArithmeticCase{"SubBorrow", 2, 0x00, 0x01, 0, 0xFF, 0x93},
                    ArithmeticCase{"SbcToZero", 3, 0x10, 0x0F, 1, 0x00, 0x52},
                    ArithmeticCase{"CompareEqualKeepsA", 4, 0x05, 0x05, 0, 0x05, 0x42},
                    ArithmeticCase{"CompareHalfBorrow", 4, 0x12, 0x05, 0, 0x12, 0x12}),
    [](const testing::TestParamInfo<ArithmeticCase>& info) { return info.param.name; });

}  // namespace
