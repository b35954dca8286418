/*
 * Sets up and resets the core and gives it its small helpers: the T-state table, the
 * instruction-count hook, registers reached by their opcode field, and 8-bit add and subtract. The
 * constructor, Start and a change of granularity all build cycles_ from the constant main table.
 * ResetCpu returns the registers to their initial values and puts the configured interrupt mode in
 * force. The arithmetic helpers touch no member: they change the byte passed in and answer the
 * flags, so a caller can run them on a copy.
 */
#include "emu/cpu/z80.h"

#include <climits>

#include "emu/cpu/z80_tables.h"

namespace emu {

CCpuZ80::CCpuZ80() {
  SetName("CPU Z80");
  SetShortId("CPU");
  nominalClock_ = 3500000;
  masterClock_ = nominalClock_;
  // cycles_ has no initial value of its own, so it is filled before anything can read it.
  SelectCycleTable();
}

CCpuZ80::~CCpuZ80() = default;

bool CCpuZ80::Start(int32_t* busRate) {
  const bool started = CCpu::Start(busRate);
  if (started) {
    addressMask_ = 0xFFFF;
    // Every bit of F is meaningful.
    flagMask_[0] = 0xFF;
    SetStackHooks(nullptr, nullptr, nullptr);
    countdown_ = countInterval_;
    SelectCycleTable();
  }
  return started;
}

void CCpuZ80::Stop() { CCpu::Stop(); }

void CCpuZ80::ResetCpu() {
  CCpu::ResetCpu();
  regs = Registers();
  ext = Extra();
  // The configured mode outlives the reset, while the registers above fall back to their defaults.
  interruptMode_ = configuredMode_;
  interruptsAllowed_ = false;
  iff2_ = false;
  halted_ = false;
}

int32_t CCpuZ80::GetCpuType() { return 2; }

void CCpuZ80::SetInterruptsEnabled(bool enabled) {
  CCpu::SetInterruptsEnabled(enabled);
  iff2_ = enabled;
}

void CCpuZ80::ResetPc() {
  CCpu::ResetPc();
  regs.pc = 0;
  halted_ = false;
}

void CCpuZ80::SetCycleGranularity(uint8_t granularity) {
  granularity_ = granularity;
  SelectCycleTable();
}

void CCpuZ80::SelectCycleTable() {
  const uint32_t g = granularity_;
  // Each count starts from the constant table, not from cycles_, so going from granularity 8 to 4
  // keeps no old rounding. With 4, a count of 5 becomes 5 + (4 - 1) = 8, and 12 stays 12.
  for (size_t op = 0; op < Z80CyclesMain.size(); ++op) {
    uint32_t c = static_cast<uint32_t>(Z80CyclesMain[op]);
    // Rounded up to a multiple of the granularity, kept to 8 bits.
    if (g != 0 && (c & (g - 1)) != 0) c = (c + (g - (c & (g - 1)))) & 0xFF;
    cycles_[op] = static_cast<int32_t>(c);
  }
}

void CCpuZ80::SetInstructionCountHook(InstructionCountHook hook, void* context,
                                      int32_t interval) {
  countHook_ = hook;
  countContext_ = hook ? context : nullptr;
  countInterval_ = interval;
  countdown_ = interval;
}

void CCpuZ80::CountInstruction() {
  const int32_t before = countdown_;
  // With interval 3 the calls see 3, 2, 1, 0 and the fourth runs the hook. A negative countdown
  // never fires; stopping at INT32_MIN keeps it from overflowing.
  if (before != INT32_MIN) countdown_ = before - 1;
  if (before != 0) return;
  if (countHook_(countContext_, &countInterval_, this)) {
    countdown_ = countInterval_;
  } else {
    countHook_ = nullptr;
    countContext_ = nullptr;
  }
}

bool CCpuZ80::PeekStackWord(uint16_t* value) {
  if (!PeekWord(stackCursor_, value)) return false;
  stackCursor_ = static_cast<uint16_t>(stackCursor_ + 2);
  return true;
}

uint8_t CCpuZ80::GetRegister(int index) const {
  switch (index & 7) {
    case 0: return static_cast<uint8_t>(regs.bc >> 8);
    case 1: return static_cast<uint8_t>(regs.bc);
    case 2: return static_cast<uint8_t>(regs.de >> 8);
    case 3: return static_cast<uint8_t>(regs.de);
    case 4: return static_cast<uint8_t>(regs.hl >> 8);
    case 5: return static_cast<uint8_t>(regs.hl);
    case 7: return regs.a;
    default: return 0;
  }
}

void CCpuZ80::SetRegister(int index, uint8_t value) {
  switch (index & 7) {
    case 0: regs.bc = static_cast<uint16_t>((regs.bc & 0x00FF) | value << 8); break;
    case 1: regs.bc = static_cast<uint16_t>((regs.bc & 0xFF00) | value); break;
    case 2: regs.de = static_cast<uint16_t>((regs.de & 0x00FF) | value << 8); break;
    case 3: regs.de = static_cast<uint16_t>((regs.de & 0xFF00) | value); break;
    case 4: regs.hl = static_cast<uint16_t>((regs.hl & 0x00FF) | value << 8); break;
    case 5: regs.hl = static_cast<uint16_t>((regs.hl & 0xFF00) | value); break;
    case 7: regs.a = value; break;
    default: break;
  }
}

// ---- 8-bit arithmetic ---------------------------------------------------------

uint8_t CCpuZ80::Add8(uint8_t& a, uint8_t value) { return Adc8(a, value, 0); }

uint8_t CCpuZ80::Adc8(uint8_t& a, uint8_t value, uint8_t carry) {
  // The sum is wider than a byte, so the carry out stays visible in bit 8: F0h + 20h = 110h stores
  // 10h. The flags need the old a, so they are taken before it is overwritten.
  const uint32_t r = uint32_t{a} + value + (carry & 1u);
  const uint8_t flags = static_cast<uint8_t>(Z80AddFlags(a, value, r));
  a = static_cast<uint8_t>(r);
  return flags;
}

uint8_t CCpuZ80::Sub8(uint8_t& a, uint8_t value) { return Sbc8(a, value, 0); }

uint8_t CCpuZ80::Sbc8(uint8_t& a, uint8_t value, uint8_t carry) {
  const uint32_t r = uint32_t{a} - value - (carry & 1u);
  const uint8_t flags = static_cast<uint8_t>(Z80SubFlags(a, value, r));
  a = static_cast<uint8_t>(r);
  return flags;
}

// The parameter a is a copy, so the subtraction leaves the caller's register alone and only the
// flags come back.
uint8_t CCpuZ80::Compare8(uint8_t a, uint8_t value) { return Sub8(a, value); }

}  // namespace emu
