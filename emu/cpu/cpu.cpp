#include "emu/cpu/cpu.h"

#include <cmath>
#include <cstring>

namespace emu {
namespace {

constexpr int32_t kScaledMasterClock = 1000000000;
// How far below zero a stop drives the remaining budget: far enough that no
// instruction, interrupt entry or added cycles bring it back above zero.
constexpr int32_t kStoppedBudget = -0x40000000;

}  // namespace

CCpu::CCpu() {
  SetName("CPU");
  SetShortId("CPU");
  std::memset(flagMask_, 0xFF, sizeof(flagMask_));
  RefreshPageTables();
}

CCpu::~CCpu() { ReleaseEvents(); }

// ---- Device operations ------------------------------------------------------

bool CCpu::Start(int32_t* busRate) {
  eventsStarted_ = false;
  if (!CDevice::Start(busRate)) return false;
  if (nominalClock_ == 0) return false;
  interruptsAllowed_ = true;
  recheckInterrupts_ = true;
  interruptDelay_ = 0;
  nmiRequest_ = false;
  executing_ = false;
  breakMark_ = false;
  instructionStart_ = 0;
  addedCycles_ = 0;
  suspendedCycles_ = 0;
  remainingBudget_ = 0;
  budgetAtStart_ = 0;
  baseCycles_ = 0;
  instructionCount_ = 0;
  addressMask_ = ~uint64_t{0};
  std::memset(flagMask_, 0xFF, sizeof(flagMask_));
  clockChanged_ = false;
  currentClock_ = nominalClock_;
  cyclesAtClockChange_ = 0;
  masterTimeAtClockChange_ = 0;
  timeFactor_ = 1.0;
  ResetCpu();
  return true;
}

void CCpu::Stop() {
  NotifyMemoryChanged();
  if (IsRunning()) ResetCpu();
  ReleaseEvents();
  eventsStarted_ = false;
  // The memory map releases its RAM and tables when it stops right after the
  // devices: forget them until the next start publishes them again.
  RefreshPageTablesFrom(nullptr);
  CDevice::Stop();
}

bool CCpu::IsCpu() { return true; }

bool CCpu::Reset(uint32_t flags) {
  if (!CDevice::Reset(flags)) return false;
  if (flags & 2) {
    NotifyMemoryChanged();
    RefreshPageTables();
  }
  return true;
}

// ---- Run state ----------------------------------------------------------------

void CCpu::ResetCpu() {
  nmiRequest_ = false;
  recheckInterrupts_ = true;
  interruptsAllowed_ = true;
  interruptDelay_ = 0;
  suspendedCycles_ = 0;
}

int32_t CCpu::GetCpuType() { return 0; }

void CCpu::ResetPc() {
  nmiRequest_ = false;
  recheckInterrupts_ = true;
  interruptsAllowed_ = true;
  interruptDelay_ = 0;
  // A suspended instruction belongs to the old program counter: after the
  // reset the core starts at its reset address, not at the rest of it.
  suspendedCycles_ = 0;
}

int32_t CCpu::Execute(int32_t budget) { return budget; }

void CCpu::ForceStop() {
  // The used count (budget at start - remaining budget) stays as it is, while
  // the remaining budget drops far below zero: the instruction loop ends after
  // the current instruction, whatever it still charges. A second stop finds
  // the same used count and sets the same values.
  const int64_t used = int64_t{budgetAtStart_} - remainingBudget_;
  remainingBudget_ = kStoppedBudget;
  budgetAtStart_ = static_cast<int32_t>(kStoppedBudget + used);
}

int32_t CCpu::StopExecution() {
  if (executing_) ForceStop();
  return GetPc();
}

bool CCpu::Break() { return false; }

bool CCpu::IsBreakPending() { return breakMark_; }

int32_t CCpu::GetPc() { return 0; }

uint64_t CCpu::GetAddressMask() { return addressMask_; }

void CCpu::SetAddressMask(uint64_t mask) { addressMask_ = mask; }

void CCpu::CheckInterrupts() { recheckInterrupts_ = true; }

int64_t CCpu::GetCycles() {
  return static_cast<int64_t>(addedCycles_) + baseCycles_ +
         (static_cast<int64_t>(budgetAtStart_) - remainingBudget_);
}

// ---- Clocks and master time ---------------------------------------------------

int32_t CCpu::GetFrequency() { return nominalClock_; }

bool CCpu::SetFrequency(int32_t hz) {
  if (hz < 0) return false;
  baseCycles_ = 0;
  cyclesAtClockChange_ = 0;
  masterTimeAtClockChange_ = 0;
  nominalClock_ = hz;
  if (!scaledTimeBase_) masterClock_ = hz;
  SetCurrentFrequency(currentClock_);
  return true;
}

int32_t CCpu::GetCurrentFrequency() { return currentClock_; }

void CCpu::SetCurrentFrequency(int32_t hz) {
  masterTimeAtClockChange_ = GetMasterTime();
  cyclesAtClockChange_ = GetCycles();
  currentClock_ = hz;
  // Without a clock there is nothing to scale by: the factor stays 1.
  const double factor =
      (scaledTimeBase_ && hz > 0) ? static_cast<double>(masterClock_) / hz : 1.0;
  RescaleEvents(factor);
  timeFactor_ = factor;
}

int32_t CCpu::GetMasterFrequency() { return masterClock_; }

uint64_t CCpu::GetMasterTime() {
  const uint64_t elapsed = static_cast<uint64_t>(GetCycles() - cyclesAtClockChange_);
  return masterTimeAtClockChange_ +
         static_cast<uint64_t>(static_cast<double>(elapsed) * timeFactor_);
}

void CCpu::SetScaledTimeBase(bool on) {
  scaledTimeBase_ = on;
  masterClock_ = on ? kScaledMasterClock : nominalClock_;
}

int32_t CCpu::AddCycles(int32_t cycles) {
  if (scaledTimeBase_) {
    cycles = static_cast<int32_t>(std::floor(cycles / timeFactor_ + 0.5));
  }
  if (cycles >= 1) {
    if (executing_) {
      remainingBudget_ -= cycles;
    } else {
      addedCycles_ += cycles;
    }
  }
  return cycles;
}

bool CCpu::IsNmiPending() { return nmiRequest_; }

bool CCpu::SetNmiPending(bool pending) {
  nmiRequest_ = pending;
  return true;
}

bool CCpu::IsMaxSpeed() { return false; }

// ---- Services of the devices and the emulation core ---------------------------

void CCpu::SetInterruptsEnabled(bool enabled) {
  interruptsAllowed_ = enabled;
  if (enabled) recheckInterrupts_ = true;
}

bool CCpu::AreInterruptsEnabled() { return interruptsAllowed_; }

bool CCpu::SetStackHooks(StackReadHook, StackWriteHook, void*) { return false; }

int32_t CCpu::GetEffectiveFrequency() { return IsMaxSpeed() ? masterClock_ : nominalClock_; }

// ---- Operations without a meaning in this system ------------------------------

bool CCpu::SetCrid(int32_t crid) {
  crid_ = crid;
  return true;
}

const char* CCpu::GetNameText() { return GetName(); }

bool CCpu::ReservedQueryPair(int32_t, int32_t) { return false; }

bool CCpu::ReservedQuery(int32_t, int32_t, int32_t) { return false; }

void CCpu::ReservedNotify(int32_t) {}

// A changed page keeps its entry in the page table, which the fast path reads
// in place. -1 announces that the RAM and its tables are about to be made
// anew: forget them until the reset with flag 2 that publishes the new ones.
void CCpu::NotifyMemoryChanged(int32_t page) {
  if (page < 0) RefreshPageTablesFrom(nullptr);
}

void CCpu::NotifyMemoryChanged() {}

bool CCpu::HasHitStatistics() { return false; }

void CCpu::GetHitStatistics(int32_t* a, int32_t* b) {
  if (a) *a = 0;
  if (b) *b = 0;
}

}  // namespace emu
