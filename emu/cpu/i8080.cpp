/*
 * Sets up, starts and resets the i8080 core and copies its T-state table. Start runs the base
 * class first and, when that succeeds, sets the masks, clears the stack hooks and takes the table
 * of the timing model set by then. Both resets go through the base class before they set their own
 * fields.
 */
#include "emu/cpu/i8080.h"

#include "emu/cpu/i8080_tables.h"

namespace emu {

CCpuI8080::CCpuI8080() : takenExtra_(kI8080TakenExtraStandard) {
  SelectCycleTable();
  SetName("CPU I8080");
  SetShortId("CPU");
  nominalClock_ = 2500000;
  masterClock_ = nominalClock_;
  regs.f = 0x02;
}

CCpuI8080::~CCpuI8080() = default;

bool CCpuI8080::Start(int32_t* busRate) {
  const bool started = CCpu::Start(busRate);
  if (started) {
    addressMask_ = 0xFFFF;
    flagMask_[0] = kI8080FlagMask;
    SetStackHooks(nullptr, nullptr, nullptr);
    SelectCycleTable();
  }
  return started;
}

void CCpuI8080::SelectCycleTable() {
  const bool vector = timingModel_ == kVectorTiming;
  const std::array<int32_t, 256>& table = vector ? I8080CyclesVector : I8080CyclesStandard;
  for (size_t op = 0; op < table.size(); ++op) cycles_[op] = table[op];
  takenExtra_ = vector ? kI8080TakenExtraVector : kI8080TakenExtraStandard;
}

bool CCpuI8080::ValidateSettings(bool) { return true; }

void CCpuI8080::ResetCpu() {
  CCpu::ResetCpu();
  regs = Registers();
  // Bit 1 of the i8080 flag byte is fixed at 1, so it is put back after the clear.
  regs.f = 0x02;
  halted_ = false;
}

int32_t CCpuI8080::GetCpuType() { return 3; }

void CCpuI8080::ResetPc() {
  CCpu::ResetPc();
  regs.pc = 0;
  halted_ = false;
}

}  // namespace emu
