// The steps of the Z80 executor that leave the instruction loop: the NMI and
// interrupt entries in the four modes, RST, the ports and the opcode hook.
#include "emu/cpu/z80.h"

#include "emu/framework/interrupt_service.h"
#include "emu/framework/port_map.h"

namespace emu {
namespace {

// Boundaries after an accepted interrupt before the next poll.
constexpr int32_t kDelayAfterEntry = 3;
constexpr uint16_t kNmiAddress = 0x0066;
constexpr int32_t kNmiCycles = 11;
// An entry that pushes and jumps to a fixed address (modes 1 and 3, an RST
// in mode 0) and one that calls or reads a vector (modes 0 and 2).
constexpr int32_t kShortEntryCycles = 13;
constexpr int32_t kLongEntryCycles = 19;

}  // namespace

int CCpuZ80::PreStep() {
  if (nmiRequest_) {
    uint64_t cycles = 0;
    if (!EnterNmi(&cycles)) return -1;
    remainingBudget_ -= static_cast<int32_t>(cycles);
    return 1;
  }
  if (interruptsAllowed_) {
    // The delay after EI counts instructions whenever interrupts are
    // allowed, pending or not: with EI; HALT the HALT uses it up, and an
    // interrupt raised while halted is taken at the next step, as on the
    // chip. A negative delay (from a loaded state) holds polls off.
    if (interruptDelay_ == 0) {
      if (recheckInterrupts_) return PollInterrupt();
    } else if (interruptDelay_ > 0) {
      --interruptDelay_;
    }
  }
  return 0;
}

int CCpuZ80::PollInterrupt() {
  IInterruptService* service = GetInterruptService();
  int32_t number = 0;
  int32_t code = 0;
  int32_t vector = 0;
  if (!service || !service->Acknowledge(0, &number, &code, &vector)) {
    // Nothing pending: no more polls until an interrupt line wakes the CPU.
    recheckInterrupts_ = false;
    return 0;
  }
  uint64_t cycles = 0;
  if (!AcknowledgeInterrupt(code, vector, &cycles)) return -1;  // stays pending at its source
  service->Acknowledge(1, &number, &code, &vector);
  remainingBudget_ -= static_cast<int32_t>(cycles);
  interruptDelay_ = kDelayAfterEntry;
  return 1;
}

bool CCpuZ80::EnterNmi(uint64_t* cycles) {
  *cycles = 0;
  if (!nmiRequest_) return false;
  nmiRequest_ = false;
  uint8_t opcode = 0;
  if (!PeekByte(regs.pc, &opcode)) return false;
  // A HALT that has run returns behind itself.
  const bool stepOver = halted_ && opcode == 0x76;
  if (stepOver) regs.pc = static_cast<uint16_t>(regs.pc + 1);
  if (!PushWord(regs.pc)) {
    if (stepOver) regs.pc = static_cast<uint16_t>(regs.pc - 1);
    return false;
  }
  // Every entry ends the halt, also one whose HALT byte has changed since.
  halted_ = false;
  // IFF2 keeps IFF1's old value for RETN.
  interruptsAllowed_ = false;
  regs.pc = kNmiAddress;
  *cycles = kNmiCycles;
  return true;
}

bool CCpuZ80::AcknowledgeInterrupt(int32_t handlerCode, int32_t vector, uint64_t* cycles) {
  *cycles = 0;
  const uint8_t mode = interruptMode_ > kMode3 ? 0 : interruptMode_;
  uint8_t opcode = 0;
  if (!PeekByte(regs.pc, &opcode)) return false;
  // A HALT that has run returns behind itself; one that has not run yet (the
  // interrupt came just before it) runs after the return.
  const bool stepOver = halted_ && opcode == 0x76;
  if (stepOver) regs.pc = static_cast<uint16_t>(regs.pc + 1);

  IInterruptService* service = GetInterruptService();
  if (service && service->CallTableBHandler(handlerCode, 0, cycles)) {
    // The handler made the entry itself.
    *cycles += (mode == 1 || mode == kMode3) ? kShortEntryCycles : kLongEntryCycles;
  } else {
    const uint16_t sp = regs.sp;
    bool entered = false;
    if (mode == 0 && vector == 0xFF) {
      // The bus byte FFh is RST 38h.
      uint64_t extra = 0;
      entered = EnterRst(7, &extra);
      *cycles = extra + kShortEntryCycles;
    } else if (PushWord(regs.pc)) {
      switch (mode) {
        case 0:  // the vector is called
          regs.pc = static_cast<uint16_t>(vector);
          *cycles = kLongEntryCycles;
          entered = true;
          break;
        case 1:
          regs.pc = 0x0038;
          *cycles = kShortEntryCycles;
          entered = true;
          break;
        case 2: {  // the entry address from the table at I, vector
          uint16_t target = 0;
          entered = ReadWord(static_cast<uint32_t>((ext.ir & 0xFF00) | (vector & 0xFF)), &target);
          if (entered) {
            regs.pc = target;
            *cycles = kLongEntryCycles;
          } else {
            regs.sp = sp;
          }
        } break;
        default:  // mode 3: the source gives the entry address
          regs.pc = static_cast<uint16_t>(vector);
          *cycles = kShortEntryCycles;
          entered = true;
          break;
      }
    }
    if (!entered) {
      *cycles = 0;
      if (stepOver) regs.pc = static_cast<uint16_t>(regs.pc - 1);
      return false;
    }
  }
  // Every entry ends the halt, also one whose HALT byte has changed since, so
  // that a later HALT that has not run is not stepped over.
  halted_ = false;
  // An accepted interrupt disables further ones in every mode.
  interruptsAllowed_ = false;
  iff2_ = false;
  return true;
}

bool CCpuZ80::EnterRst(int32_t n, uint64_t* cycles) {
  *cycles = 0;
  IInterruptService* service = GetInterruptService();
  if (service && service->CallTableBHandler(0xFFF0 + n, 0, cycles)) return true;
  *cycles = 0;
  if (!PushWord(regs.pc)) return false;
  regs.pc = static_cast<uint16_t>(n * 8);
  return true;
}

uint8_t CCpuZ80::ReadPort(uint32_t port, uint8_t* retry) {
  IPortMap* ports = GetPortMap();
  if (!ports) return 0xFF;
  return ports->Read8(port, false, retry);
}

void CCpuZ80::WritePort(uint32_t port, uint8_t value) {
  IPortMap* ports = GetPortMap();
  if (ports) ports->Write8(port, value);
}

bool CCpuZ80::AskOpcodeHook(int32_t* opcode, int32_t mode) {
  return opcodeHook_(opcodeContext_, this, instructionStart_, opcode, mode);
}

}  // namespace emu
