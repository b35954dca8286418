#pragma once
// Names and small helpers that the two halves of the Z80 disassembler share
// (z80_disasm.cpp and z80_disasm_prefixed.cpp, which alone include this).
#include <cstdint>

#include "emu/cpu/disassembly_text.h"
#include "emu/cpu/z80.h"

namespace emu {

// The texts of one decode.
struct CCpuZ80::DisassemblyText : CDisassemblyText {};

namespace z80_disasm {

// An 8-bit operand by its 3-bit field; 6 is the byte at HL.
constexpr const char* kRegisterNames[8] = {"B", "C", "D", "E", "H", "L", "[HL]", "A"};
// A register pair by its 2-bit field.
constexpr const char* kPairNames[4] = {"BC", "DE", "HL", "SP"};

// The flags as the debugger shows them: S Z H P N C, "-" when clear.
void FlagsText(uint8_t f, char out[7]);

// A signed displacement as a sign and a magnitude (80h shows as -80h).
struct Displacement {
  explicit Displacement(uint8_t d);
  char sign;
  unsigned magnitude;
};

}  // namespace z80_disasm
}  // namespace emu
