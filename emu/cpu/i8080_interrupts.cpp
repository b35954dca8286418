// The steps of the i8080 executor that leave the instruction loop: the NMI
// step, the interrupt poll and entry, RST, the ports and the opcode hook.
#include "emu/cpu/i8080.h"

#include "emu/framework/interrupt_service.h"
#include "emu/framework/port_map.h"

namespace emu {
namespace {

// Instructions that run after an interrupt entry before the next poll (it
// matters only after an entry that a table handler took, which leaves the
// enable flag set).
constexpr int32_t kDelayAfterEntry = 5;
// Cycles of the NMI step: the i8080 has no NMI input, so the request is
// dropped and the step costs a fixed 8.
constexpr int32_t kNmiStepCycles = 8;
// The interrupt entry is the chip's interrupt cycle: the device supplies an
// RST opcode, which is fetched and executed like one (an opcode fetch, then
// two stack writes). It costs what RST costs in the timing model, 11 on the
// standard chip and 16 (8 + 4 + 4) on the Vector-06C, not the 8 of the NMI
// step.
constexpr uint8_t kEntryOpcode = 0xFF;

}  // namespace

int CCpuI8080::PreStep() {
  if (nmiRequest_) {
    nmiRequest_ = false;
    remainingBudget_ -= kNmiStepCycles;
    return 1;
  }
  if (interruptsAllowed_) {
    // The delay after EI (and after an entry) counts instructions whenever
    // interrupts are allowed, pending or not: with EI; HLT the HLT uses it up,
    // and an interrupt raised while halted is taken at the next step, as on
    // the chip. A negative delay (from a loaded state) holds polls off.
    if (interruptDelay_ == 0) {
      if (recheckInterrupts_) return PollInterrupt();
    } else if (interruptDelay_ > 0) {
      --interruptDelay_;
    }
  }
  return 0;
}

int CCpuI8080::PollInterrupt() {
  IInterruptService* service = GetInterruptService();
  int32_t number = 0;
  int32_t level = 0;
  int32_t address = 0;
  if (!service || !service->Acknowledge(0, &number, &level, &address)) {
    // Nothing pending: no more polls until an interrupt line wakes the CPU.
    recheckInterrupts_ = false;
    return 0;
  }
  uint64_t extra = 0;
  if (!EnterInterrupt(level, address, &extra)) return -1;  // stays pending at its source
  service->Acknowledge(1, &number, &level, &address);
  remainingBudget_ -= static_cast<int32_t>(extra);
  interruptDelay_ = kDelayAfterEntry;
  return 1;
}

bool CCpuI8080::EnterInterrupt(int32_t level, int32_t address, uint64_t* extra) {
  const int32_t index = level & 7;
  if ((traceHardwareInterrupt[index] || breakHardwareInterrupt[index]) &&
      Trace(traceHardwareInterrupt[index], breakHardwareInterrupt[index],
            "IRQ%d interrupt from PC=%.4Xh to %.4Xh (cycles=%d)", level,
            static_cast<int32_t>(regs.pc), address, static_cast<int32_t>(GetCycles()))) {
    return false;
  }
  *extra = 0;
  uint8_t opcode = 0;
  if (!PeekByte(regs.pc, &opcode)) return false;
  // A HLT that has run returns behind itself. A HLT that has not run yet (the
  // interrupt came just before it) is executed after the return: the chip
  // steps over a HLT only when it halted there.
  const bool wasHalted = halted_;
  const bool stepOver = halted_ && opcode == 0x76;
  if (stepOver) regs.pc = static_cast<uint16_t>(regs.pc + 1);
  // Every entry ends the halt, also one whose HLT byte has changed since, so
  // that a later HLT that has not run is not stepped over.
  halted_ = false;
  const int32_t entryCycles = cycles_[kEntryOpcode];
  IInterruptService* service = GetInterruptService();
  if (service && service->CallTableBHandler(level, 0, extra)) {
    *extra += static_cast<uint64_t>(entryCycles);
    return true;
  }
  if (!PushWord(regs.pc)) {
    if (stepOver) regs.pc = static_cast<uint16_t>(regs.pc - 1);
    halted_ = wasHalted;
    return false;
  }
  regs.pc = static_cast<uint16_t>(address);
  *extra += static_cast<uint64_t>(entryCycles);
  // The chip clears its interrupt enable on every acknowledged interrupt, in
  // both timing models; the handler enables again with EI.
  interruptsAllowed_ = false;
  return true;
}

bool CCpuI8080::EnterRst(int32_t n, uint64_t* extra) {
  const int32_t index = n & 7;
  if ((traceSoftwareInterrupt[index] || breakSoftwareInterrupt[index]) &&
      Trace(traceSoftwareInterrupt[index], breakSoftwareInterrupt[index],
            "RST%d interrupt from PC=%.4Xh to %.4Xh (cycles=%d)", n,
            static_cast<int32_t>(regs.pc), n * 8, static_cast<int32_t>(GetCycles()))) {
    return false;
  }
  *extra = 0;
  // The interrupt service's table B ends at index 255, so this is always
  // declined and the RST proceeds.
  IInterruptService* service = GetInterruptService();
  if (service) service->CallTableBHandler(0xFFF0 + n, 0, extra);
  if (!PushWord(regs.pc)) return false;
  regs.pc = static_cast<uint16_t>(n * 8);
  return true;
}

uint8_t CCpuI8080::ReadPort(uint32_t port, uint8_t* retry) {
  IPortMap* ports = GetPortMap();
  if (!ports) return 0xFF;
  return ports->Read8(port, false, retry);
}

void CCpuI8080::WritePort(uint32_t port, uint8_t value) {
  IPortMap* ports = GetPortMap();
  if (ports) ports->Write8(port, value);
}

bool CCpuI8080::AskOpcodeHook(int32_t* opcode, int32_t mode) {
  return opcodeHook_(opcodeContext_, this, instructionStart_, opcode, mode);
}

}  // namespace emu
