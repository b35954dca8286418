#pragma once
// The texts of one decode of the 8080-family disassemblers, formatted into
// fixed buffers: bytes, mnemonic and effect, with the kind bits.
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
};

}  // namespace emu
