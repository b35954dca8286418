#pragma once
// The 8080-family base of the i8080 and Z80 cores: the register file both
// share, the opcode hook the machine installs, and the two stack hooks with
// which a device (the RAM disk) takes over every push and pop.
#include <cstdint>

#include "emu/cpu/cpu.h"

namespace emu {

struct CDisassemblyText;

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

  // ---- CPU interface operations both cores share ----
  // StopExecution ends a running Execute after the current instruction,
  // Break also puts PC back on it; GetPc is the running instruction's start
  // while Execute runs.
  int32_t StopExecution() override;
  bool Break() override;
  int32_t GetPc() override;
  // The family addresses 64 KB.
  void SetAddressMask(uint64_t mask) override;
  void CheckInterrupts(int32_t source) override;
  using CCpu::CheckInterrupts;

  // Read the byte (word) at PC with the fetch mask and advance PC.
  bool FetchByte(uint8_t* value);
  bool FetchWord(uint16_t* value);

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
  // The register dump both cores give the console (DumpState): A, F, the
  // pairs, PC, SP and the interrupt enable, in the item form or as two lines.
  bool DumpRegisters(common::CStringList* lines, bool itemForm);

  // The frame of both disassemblers. Begin clears the seven texts and the
  // eight numbers (kind and the seven widths, in the interface's order) and
  // answers false when the CPU is not running; else it fills the address,
  // the flags and the widths and empties the instruction bytes. End takes
  // the decode's result (-1: a read failed) and answers the interface's.
  bool BeginDisassembly(common::CString& addressText, common::CString& bytesText,
                        common::CString& mnemonicText, common::CString& flagsText,
                        common::CString& effectText, common::CString& extraText1,
                        common::CString& extraText2, int32_t* const numbers[8],
                        const char* flags);
  int32_t EndDisassembly(int32_t result, CDisassemblyText& out, common::CString& bytesText,
                         common::CString& mnemonicText, common::CString& effectText,
                         int32_t* kind);
  // The byte (word) at a disassembly cursor through the debugger's look;
  // advances the cursor and adds the bytes to the instruction bytes.
  bool ReadDisassemblyByte(uint16_t& cursor, uint8_t* value);
  bool ReadDisassemblyWord(uint16_t& cursor, uint16_t* value);

  OpcodeHook opcodeHook_ = nullptr;
  void* opcodeContext_ = nullptr;
  StackReadHook stackRead_ = nullptr;
  StackWriteHook stackWrite_ = nullptr;
  void* stackContext_ = nullptr;
};

}  // namespace emu
