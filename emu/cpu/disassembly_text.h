#pragma once
// The texts of one decode of the 8080-family disassemblers, formatted into
// fixed buffers: bytes, mnemonic and effect, with the kind bits; and the
// effect texts both disassemblers write alike.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "emu/framework/component.h"

namespace emu {

struct CDisassemblyText {
  char bytes[16] = {};
  char mnemonic[64] = {};
  char effect[128] = {};
  int32_t kind = 0;
  int32_t byteCount = 0;

  static void Put(char* buffer, size_t size, bool append, const char* format, va_list args) {
    const size_t used = append ? std::strlen(buffer) : 0;
    if (used + 1 >= size) return;
    std::vsnprintf(buffer + used, size - used, format, args);
  }
  void Mnemonic(const char* format, ...) QEL_PRINTF_MEMBER {
    va_list args;
    va_start(args, format);
    Put(mnemonic, sizeof(mnemonic), false, format, args);
    va_end(args);
  }
  void AppendMnemonic(const char* format, ...) QEL_PRINTF_MEMBER {
    va_list args;
    va_start(args, format);
    Put(mnemonic, sizeof(mnemonic), true, format, args);
    va_end(args);
  }
  void Effect(const char* format, ...) QEL_PRINTF_MEMBER {
    va_list args;
    va_start(args, format);
    Put(effect, sizeof(effect), false, format, args);
    va_end(args);
  }
  void AppendEffect(const char* format, ...) QEL_PRINTF_MEMBER {
    va_list args;
    va_start(args, format);
    Put(effect, sizeof(effect), true, format, args);
    va_end(args);
  }

  // The conditions by their 3-bit field: NZ, Z, NC, C, PO, PE, P, M on the
  // flag bits both cores share (Z 40h, C 01h, P 04h, S 80h).
  static bool ConditionHolds(int condition, uint8_t f);
  // "+" or "-" for a transfer that is taken and leaves the sequence upward
  // or downward; nothing when not taken or when the target is the next
  // address (compared as unsigned 16-bit numbers).
  static const char* DirectionMark(bool taken, uint16_t target, uint16_t next);

  // The effect of a conditional jump, call or return to target, the next
  // instruction being at next: "jnz 1234h (z ? YES)" with its direction mark.
  enum class Transfer { kJump = 0, kCall = 1, kReturn = 2 };
  void ConditionalEffect(Transfer transfer, int condition, uint8_t f, uint16_t target,
                         uint16_t next);
  // The effect of an ALU operation (bits 5-3: add, adc, sub, sbc, and, xor,
  // or, cmp) on A with v: a register by name, the byte at HL (name null), or
  // an immediate byte. result: A afterwards; letters: the flags a compare
  // would give.
  void AluEffect(int operation, const char* name, bool immediate, unsigned hl, unsigned a,
                 unsigned v, unsigned carry, unsigned result, const char* letters);
};

}  // namespace emu
