#pragma once
// The 8080-family base of the i8080 and Z80 cores: the register file both
// share, the opcode hook the machine installs, and the two stack hooks with
// which a device (the RAM disk) takes over every push and pop.
#include <cstdint>

#include "emu/cpu/cpu.h"

namespace emu {

// Asked for the opcodes a machine may want to handle itself (i8080: HLT and
// D9h; Z80: HALT). mode 0 from the executor, 1 from the disassembler. The hook
// may leave *opcode unchanged (execute as usual), make it negative (skip the
// instruction) or give another opcode to execute in its place; false stops the
// running Execute.
using OpcodeHook = bool (*)(void* context, ICpu* cpu, uint16_t address, int32_t* opcode,
                            int32_t mode);
// The stack hooks (StackReadHook, StackWriteHook) are the CPU interface's.

class CCpu8080Family : public CCpu {
 public:
  // The registers both cores share; pairs hold the first-named register in
  // their high byte (B of BC).
  struct Registers {
    uint8_t a = 0;
    uint8_t f = 0;
    uint16_t bc = 0;
    uint16_t de = 0;
    uint16_t hl = 0;
    uint16_t sp = 0;
    uint16_t pc = 0;
  };

  CCpu8080Family();
  ~CCpu8080Family() override;

  Registers regs;

  void SetOpcodeHook(OpcodeHook hook, void* context);
  // Both hooks share one context; nulls remove them. Answers true.
  bool SetStackHooks(StackReadHook read, StackWriteHook write, void* context) override;
  bool HasStackHooks() const { return stackRead_ || stackWrite_; }

  // The stack transfers of both cores: the hooks first, then memory through
  // the fast path. SP moves only when the transfer succeeded; addresses wrap
  // at 16 bits. False: a hook refused, or the break mark was set.
  bool PushWord(uint16_t value);
  bool PopWord(uint16_t* value);

 protected:
  OpcodeHook opcodeHook_ = nullptr;
  void* opcodeContext_ = nullptr;
  StackReadHook stackRead_ = nullptr;
  StackWriteHook stackWrite_ = nullptr;
  void* stackContext_ = nullptr;
};

}  // namespace emu
