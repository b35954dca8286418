#pragma once
// The Z80 core, the second member of the 8080 family.
//
// Execute runs the published Z80 instruction set against a cycle budget
// (z80_execute.cpp for the unprefixed opcodes, z80_execute_prefixed.cpp for
// the CB, ED, DD/FD and DD/FD CB groups) and counts T-states from the tables
// of z80_tables.h. As on the i8080 an unprefixed instruction that does not fit
// into what is left of a budget is suspended and finished first by the next
// call. Interrupts (NMI, modes 0-3) and RST are in z80_interrupts.cpp, the
// disassembler in z80_disasm.cpp and z80_disasm_prefixed.cpp, the state
// items in z80_state.cpp, the register dump, menu and settings in
// z80_debug.cpp.
//
// Flag bits 5 and 3 are not computed (only DAA sets them from its result);
// the R register is plain storage that no fetch advances.
#include <cstdint>

#include "emu/cpu/cpu_8080family.h"

namespace emu {

// Called every interval + 1 instructions with the interval, which it may
// change; false removes it.
using InstructionCountHook = bool (*)(void* context, int32_t* interval, ICpu* cpu);

class CCpuZ80 : public CCpu8080Family {
 public:
  // Interrupt modes: 0-2 as set by IM 0/1/2; in mode 3 the interrupt source
  // gives the full entry address.
  static constexpr uint8_t kMode3 = 3;

  CCpuZ80();
  ~CCpuZ80() override;

  // ---- Device operations ----
  bool BindSettings(common::CValueMap* settings, bool userOnly) override;
  bool Start(int32_t* busRate) override;
  void Stop() override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  bool DumpState(common::CStringList* lines, bool itemForm, common::CImage** image) override;

  // ---- CPU interface ----
  void ResetCpu() override;
  int32_t GetCpuType() override;
  void ResetPc() override;
  int32_t Execute(int32_t budget) override;
  int32_t Disassemble(common::CString& addressText, common::CString& bytesText,
                      common::CString& mnemonicText, common::CString& flagsText,
                      common::CString& effectText, common::CString& extraText1,
                      common::CString& extraText2, int32_t* kind, int32_t* addressWidth,
                      int32_t* bytesWidth, int32_t* mnemonicWidth, int32_t* flagsWidth,
                      int32_t* effectWidth, int32_t* extra1Width, int32_t* extra2Width) override;

  // ---- 8-bit arithmetic: the result in a, the flags answered ----
  static uint8_t Add8(uint8_t& a, uint8_t value);
  static uint8_t Adc8(uint8_t& a, uint8_t value, uint8_t carry);
  static uint8_t Sub8(uint8_t& a, uint8_t value);
  static uint8_t Sbc8(uint8_t& a, uint8_t value, uint8_t carry);
  static uint8_t Compare8(uint8_t a, uint8_t value);

  // ---- Registers beyond the family's ----
  struct Extra {
    uint8_t a2 = 0;  // A', F' and the alternate pairs
    uint8_t f2 = 0;
    uint16_t bc2 = 0;
    uint16_t de2 = 0;
    uint16_t hl2 = 0;
    uint16_t ix = 0;
    uint16_t iy = 0;
    uint16_t ir = 0;  // I in the high byte, R in the low byte
  };
  Extra ext;

  // Both flip-flops, as EI and DI set them (the interface's enable flag).
  void SetInterruptsEnabled(bool enabled) override;

  // IFF1 is the CPU base's flag that allows hardware interrupts.
  bool GetIff1() const { return interruptsAllowed_; }
  bool GetIff2() const { return iff2_; }
  void SetIff(bool iff1, bool iff2) {
    interruptsAllowed_ = iff1;
    iff2_ = iff2;
  }
  // The mode in force (0-3) and the mode every ResetCpu puts in force (0
  // after construction; the Vector-06C machine configures 3).
  uint8_t GetInterruptMode() const { return interruptMode_; }
  void SetInterruptMode(uint8_t mode) { interruptMode_ = mode; }
  uint8_t GetConfiguredInterruptMode() const { return configuredMode_; }
  void SetConfiguredInterruptMode(uint8_t mode) { configuredMode_ = mode; }

  // 0: off; otherwise the power of two to which the count of an unprefixed
  // instruction is rounded up.
  uint8_t GetCycleGranularity() const { return granularity_; }
  void SetCycleGranularity(uint8_t granularity);

  // The instruction-count hook; null removes it. The countdown starts at the
  // interval.
  void SetInstructionCountHook(InstructionCountHook hook, void* context, int32_t interval);
  int32_t GetCountInterval() const { return countInterval_; }
  int32_t GetCountdown() const { return countdown_; }

  // True after a HALT step until the next NMI or interrupt entry (which steps
  // over the HALT when it still stands at PC).
  bool IsHalted() const { return halted_; }

  // ---- Steps of the executor (also used by tests and the debugger) ----
  // The entries; *cycles receives what they cost. False ends the run.
  bool EnterNmi(uint64_t* cycles);
  bool AcknowledgeInterrupt(int32_t handlerCode, int32_t vector, uint64_t* cycles);
  bool EnterRst(int32_t n, uint64_t* cycles);
  // The word at the disassembler's copy of SP; advances that copy.
  bool PeekStackWord(uint16_t* value);

  // The debugger switches of invalid ED opcodes (settings keys and menu).
  CDebugSwitch traceInvalidOpcode;
  CDebugSwitch breakInvalidOpcode;

 private:
  struct DisassemblyText;

  // Before an instruction: the NMI step and the interrupt poll. 1: an entry
  // was taken, 0: run the instruction, -1: the entry failed, the run ends.
  int PreStep();
  int PollInterrupt();
  // The instruction-count hook's step before an instruction.
  void CountInstruction();
  // The opcode hook, asked by the executor for HALT.
  bool AskOpcodeHook(int32_t* opcode, int32_t mode);
  // Takes the main T-state table with the granularity applied.
  void SelectCycleTable();

  // The prefixed groups (z80_execute_prefixed.cpp), run on the fields; each
  // charges its own count and answers false when the run must end.
  bool ExecuteCB();
  bool ExecuteED();
  bool ExecuteIndexed(uint16_t& xy);
  bool ExecuteIndexedCB(uint16_t& xy);
  // The ports, through the machine's port map.
  uint8_t ReadPort(uint32_t port, uint8_t* retry);
  void WritePort(uint32_t port, uint8_t value);
  // An 8-bit register by its 3-bit field (6: none).
  uint8_t GetRegister(int index) const;
  void SetRegister(int index, uint8_t value);

  // Disassembler (z80_disasm.cpp, z80_disasm_prefixed.cpp).
  int32_t Decode(DisassemblyText& out);
  bool DisassembleCb(DisassemblyText& out);
  bool DisassembleEd(DisassemblyText& out);
  bool DisassembleIndexed(DisassemblyText& out, uint16_t xy, const char* name);
  bool DisassembleIndexedCb(DisassemblyText& out, uint16_t xy, const char* name);
  bool ReadNextByte(uint8_t* value);
  bool ReadNextWord(uint16_t* value);

  bool iff2_ = false;
  uint8_t interruptMode_ = 0;
  uint8_t configuredMode_ = 0;
  // The disassembly cursors.
  uint16_t disassemblyCursor_ = 0;
  uint16_t stackCursor_ = 0;
  // The instruction waiting for the next Execute (with the suspended cycles
  // of the CPU base).
  uint8_t suspendedOpcode_ = 0;
  uint16_t suspendedPc_ = 0;
  uint8_t granularity_ = 0;
  InstructionCountHook countHook_ = nullptr;
  void* countContext_ = nullptr;
  int32_t countInterval_ = -1;
  int32_t countdown_ = -1;
  bool halted_ = false;
  // The main T-state table in use.
  int32_t cycles_[256];
};

}  // namespace emu
