#include "emu/cpu/cpu_8080family.h"

namespace emu {

CCpu8080Family::CCpu8080Family() { coreAddressMask_ = 0xFFFF; }

CCpu8080Family::~CCpu8080Family() = default;

void CCpu8080Family::SetOpcodeHook(OpcodeHook hook, void* context) {
  opcodeHook_ = hook;
  opcodeContext_ = context;
}

bool CCpu8080Family::SetStackHooks(StackReadHook read, StackWriteHook write, void* context) {
  stackRead_ = read;
  stackWrite_ = write;
  stackContext_ = context;
  return true;
}

bool CCpu8080Family::PushWord(uint16_t value) {
  const uint16_t address = static_cast<uint16_t>(regs.sp - 2);
  if (stackWrite_) {
    bool handled = false;
    if (!stackWrite_(stackContext_, this, address, 2, value, &handled)) return false;
    if (handled) {
      regs.sp = address;
      return true;
    }
  }
  if (!WriteWord(address, value)) return false;
  regs.sp = address;
  return true;
}

bool CCpu8080Family::PopWord(uint16_t* value) {
  const uint16_t address = regs.sp;
  if (stackRead_) {
    bool handled = false;
    uint32_t word = 0;
    if (!stackRead_(stackContext_, this, address, 2, &word, &handled, 0)) return false;
    if (handled) {
      *value = static_cast<uint16_t>(word);
      regs.sp = static_cast<uint16_t>(address + 2);
      return true;
    }
  }
  if (!ReadWord(address, value)) return false;
  regs.sp = static_cast<uint16_t>(address + 2);
  return true;
}

}  // namespace emu
