// The i8080 core's constant tables against the published figures.
#include <gtest/gtest.h>

#include "emu/cpu/i8080_tables.h"

namespace {

// The Vector-06C T-states of every opcode, as the machine's documentation
// tables them (row: high nibble, column: low nibble).
constexpr int32_t kVectorReference[16][16] = {
    {4, 12, 8, 8, 8, 8, 8, 4, 4, 12, 8, 8, 8, 8, 8, 4},
    {4, 12, 8, 8, 8, 8, 8, 4, 4, 12, 8, 8, 8, 8, 8, 4},
    {4, 12, 20, 8, 8, 8, 8, 4, 4, 12, 20, 8, 8, 8, 8, 4},
    {4, 12, 16, 8, 12, 12, 12, 4, 4, 12, 16, 8, 8, 8, 8, 4},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {4, 4, 4, 4, 4, 4, 8, 4, 4, 4, 4, 4, 4, 4, 8, 4},
    {8, 12, 12, 12, 16, 16, 8, 16, 8, 12, 12, 12, 16, 24, 8, 16},
    {8, 12, 12, 12, 16, 16, 8, 16, 8, 12, 12, 12, 16, 24, 8, 16},
    {8, 12, 12, 24, 16, 16, 8, 16, 8, 8, 12, 4, 16, 24, 8, 16},
    {8, 12, 12, 4, 16, 16, 8, 16, 8, 8, 12, 4, 16, 24, 8, 16},
};

TEST(I8080Tables, VectorTableMatchesTheReferenceEntryByEntry) {
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(emu::I8080CyclesVector[op], kVectorReference[op >> 4][op & 15])
        << "opcode " << std::hex << op;
  }
}

// The published i8080 counts by instruction, the not-taken counts for the
// conditional CALLs and RETs; undocumented opcodes as what they act as.
int32_t PublishedStandard(int op) {
  const int low3 = op & 7;
  if (op == 0x76) return 7;  // HLT
  if (op >= 0x40 && op < 0x80) return (low3 == 6 || (op >> 3 & 7) == 6) ? 7 : 5;  // MOV
  if (op >= 0x80 && op < 0xC0) return low3 == 6 ? 7 : 4;                          // ALU
  switch (op) {
    case 0x22: case 0x2A: return 16;                      // SHLD, LHLD
    case 0x32: case 0x3A: return 13;                      // STA, LDA
    case 0x34: case 0x35: case 0x36: return 10;           // INR M, DCR M, MVI M
    case 0x27: case 0x2F: case 0x37: case 0x3F: return 4;  // DAA, CMA, STC, CMC
    case 0xC3: case 0xCB: return 10;                      // JMP
    case 0xC9: case 0xD9: return 10;                      // RET
    case 0xCD: case 0xDD: case 0xED: case 0xFD: return 17;  // CALL
    case 0xD3: case 0xDB: return 10;                      // OUT, IN
    case 0xE3: return 18;                                 // XTHL
    case 0xE9: case 0xF9: return 5;                       // PCHL, SPHL
    case 0xEB: case 0xF3: case 0xFB: return 4;            // XCHG, DI, EI
    default: break;
  }
  if (op < 0x40) {
    switch (op & 0x0F) {
      case 0x00: case 0x08: return 4;   // NOP (and its aliases)
      case 0x01: return 10;             // LXI
      case 0x02: case 0x0A: return 7;   // STAX, LDAX
      case 0x03: case 0x0B: return 5;   // INX, DCX
      case 0x04: case 0x05: case 0x0C: case 0x0D: return 5;  // INR, DCR
      case 0x06: case 0x0E: return 7;   // MVI
      case 0x07: case 0x0F: return 4;   // rotates
      case 0x09: return 10;             // DAD
    }
  }
  switch (low3) {
    case 0: return 5;    // Rcc not taken
    case 1: return 10;   // POP
    case 2: return 10;   // Jcc
    case 4: return 11;   // Ccc not taken
    case 5: return 11;   // PUSH
    case 6: return 7;    // ALU immediate
    case 7: return 11;   // RST
  }
  return -1;
}

TEST(I8080Tables, StandardTableHoldsThePublishedCounts) {
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(emu::I8080CyclesStandard[op], PublishedStandard(op)) << "opcode " << std::hex << op;
  }
  EXPECT_EQ(emu::kI8080TakenExtraStandard, 6);  // CALL cc 17, RET cc 11 when taken
  EXPECT_EQ(emu::kI8080TakenExtraVector, 8);
}

TEST(I8080Tables, SzpHoldsSignZeroAndEvenParity) {
  EXPECT_EQ(emu::I8080SzpTable[0x00], 0x44);  // Z, P
  EXPECT_EQ(emu::I8080SzpTable[0x01], 0x00);
  EXPECT_EQ(emu::I8080SzpTable[0x03], 0x04);
  EXPECT_EQ(emu::I8080SzpTable[0x80], 0x80);
  EXPECT_EQ(emu::I8080SzpTable[0xFF], 0x84);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(emu::I8080SzpTable[v] & ~0xC4, 0);
}

TEST(I8080Tables, DaaFollowsThePublishedRules) {
  struct Case {
    int a;
    bool carry;
    bool halfCarry;
    int result;
    uint8_t flags;  // S Z AC P CY of the result
  };
  const Case cases[] = {
      {0x3C, false, false, 0x42, 0x14},  // low correction: AC out of bit 3, even parity
      {0x9A, false, false, 0x00, 0x55},  // both corrections: Z, AC, P, CY
      {0x15, false, false, 0x15, 0x00},
      {0x15, true, false, 0x75, 0x01},   // CY adds 60h and stays
      {0x02, false, true, 0x08, 0x00},   // AC adds 06h without a carry out of bit 3
      {0x99, false, false, 0x99, 0x84},
  };
  for (const Case& c : cases) {
    const uint16_t entry = emu::I8080DaaTable[c.a | (c.carry ? 0x100 : 0) | (c.halfCarry ? 0x200 : 0)];
    EXPECT_EQ(entry >> 8, c.result) << std::hex << c.a;
    EXPECT_EQ(entry & 0xFF, c.flags) << std::hex << c.a;
  }
}

}  // namespace
