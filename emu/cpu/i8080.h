#pragma once
// The i8080 core, the processor of the Vector-06C.
//
// Execute runs the published i8080 instruction set against a cycle budget
// (i8080_execute.cpp) and counts T-states from one of two tables: the standard
// i8080 timing (model 0) or the Vector-06C's, where every machine cycle takes
// a multiple of 4 T-states (model 1). An instruction that does not fit into
// what is left of a budget is suspended and finished first by the next call,
// so budgets are used to the cycle. Interrupts, RST and the hooks are in
// i8080_interrupts.cpp, the disassembler in i8080_disasm.cpp, the state items
// in i8080_state.cpp, the register dump, menu and settings in i8080_debug.cpp.
#include <cstdint>

#include "emu/cpu/cpu_8080family.h"

namespace emu {

class CCpuI8080 : public CCpu8080Family {
 public:
  static constexpr int32_t kStandardTiming = 0;
  static constexpr int32_t kVectorTiming = 1;

  CCpuI8080();
  ~CCpuI8080() override;

  // ---- Device operations ----
  bool Start(int32_t* busRate) override;
  bool ValidateSettings(bool stateOnly) override;
  bool BindSettings(common::CValueMap* settings, bool userOnly) override;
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

  // ---- Timing model ----
  // 0 standard, 1 Vector-06C; Start selects the table.
  int32_t GetTimingModel() const { return timingModel_; }
  void SetTimingModel(int32_t model) { timingModel_ = model; }

  // ---- Steps of the executor (also used by tests and the debugger) ----
  // Hardware interrupt of a level to an address; *extra receives the cycles.
  bool EnterInterrupt(int32_t level, int32_t address, uint64_t* extra);
  // RST n: push PC, jump to n * 8.
  bool EnterRst(int32_t n, uint64_t* extra);

  // True after a HLT step until the next interrupt entry (which steps over
  // the HLT when it still stands at PC).
  bool IsHalted() const { return halted_; }

  // Trace and break switches of the eight RST numbers and of the eight
  // hardware interrupt levels (settings keys and the debugger menu): set on
  // the GUI thread, read by the interrupt entries on the emulation thread.
  CDebugSwitch traceSoftwareInterrupt[8];
  CDebugSwitch breakSoftwareInterrupt[8];
  CDebugSwitch traceHardwareInterrupt[8];
  CDebugSwitch breakHardwareInterrupt[8];

 private:
  struct DisassemblyText;

  // Before an instruction: the NMI step and the interrupt poll. 1: the step
  // was taken (NMI or interrupt entry), 0: run the instruction, -1: the entry
  // failed and the run ends.
  int PreStep();
  int PollInterrupt();
  // The ports, through the machine's port map.
  uint8_t ReadPort(uint32_t port, uint8_t* retry);
  void WritePort(uint32_t port, uint8_t value);
  // Takes the T-state table and the taken extra of the timing model.
  void SelectCycleTable();
  // The opcode hook, asked by the executor for HLT and D9h.
  bool AskOpcodeHook(int32_t* opcode, int32_t mode);

  // Disassembler helpers (i8080_disasm.cpp).
  int32_t Decode(DisassemblyText& out);
  bool ReadNextByte(uint8_t* value);
  bool ReadNextWord(uint16_t* value);
  bool ReadStackWord(uint16_t* value);

  // The disassembly cursors.
  uint16_t disassemblyCursor_ = 0;
  uint16_t stackCursor_ = 0;
  // The instruction waiting for the next Execute (with the suspended cycles
  // of the CPU base).
  uint8_t suspendedOpcode_ = 0;
  uint16_t suspendedPc_ = 0;
  int32_t timingModel_ = kStandardTiming;
  // The T-state table in use, copied from the model's table at Start.
  int32_t cycles_[256];
  int32_t takenExtra_;
  // Set by a HLT step, cleared by every interrupt entry.
  bool halted_ = false;
};

}  // namespace emu
