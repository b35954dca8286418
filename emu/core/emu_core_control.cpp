// Run control: start, stop, pause and resume, the view switch, the step
// protocol of the console commands, and the answer to the devices' breaks.
#include "common/sysutil.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/renderer.h"

namespace emu {

bool CEmuCore::StartEmulation(bool breakFirst, bool showConsole) {
  coreLock_.Lock();
  if (!alive_.load() || (active_.load() && !idleRequest_.load())) {
    coreLock_.Unlock();
    return true;
  }
  // The registry's settings are read on this thread only.
  syncFrequencyChoice_.store(registry_ ? registry_->emuSyncFreq : 0);
  HoldAtSafePoint(true);
  if (console_.IsCentred()) {
    console_.Clear();
    console_.SetCentred(false);
  }
  idleRequest_.store(false);
  worker_.Resume();
  // Until the run is set up, or its preparation failed.
  while (!idleRequest_.load() && !inLoop_.load() && alive_.load()) common::SleepMs(1);
  if (inLoop_.load()) {
    // The setup holds the run-loop lock until it is over.
    common::CLockGuard setup(&runLoopLock_);
  }
  if (active_.load() && inLoop_.load()) {
    console_.SetCentred(false);
    coreLock_.Unlock();
    ShowConsole(showConsole, false);
    if (breakFirst) Pause(false);
    HoldAtSafePoint(false);
    return active_.load();
  }
  coreLock_.Unlock();
  HoldAtSafePoint(false);
  return false;
}

void CEmuCore::StopEmulation() {
  ShowConsole(true, false);
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return;
  HoldAtSafePoint(true);
  idleRequest_.store(true);
  checkRequests_.store(true);
  worker_.Resume();
  while (active_.load() && alive_.load()) common::SleepMs(1);
  HoldAtSafePoint(false);
  if (alive_.load() && idleRequest_.load() && screenRenderer_) {
    screenRenderer_->Reset();
    screenRenderer_->PresentIfNeeded(true);
  }
}

void CEmuCore::Pause(bool parkThread) {
  if (paused_.load() || !active_.load()) {
    if (parkThread) {
      common::CLockGuard guard(&coreLock_);
      worker_.RequestPause();
    }
    return;
  }
  common::CLockGuard guard(&coreLock_);
  if (alive_.load()) {
    paused_.store(true);
    checkRequests_.store(true);
    worker_.Resume();
    // Until the run loop stands in its hold (or no longer runs).
    while (inLoop_.load() && alive_.load() && !holdAck_.load()) common::SleepMs(1);
    if (inLoop_.load() && alive_.load()) PostInputEvent(kInputReleaseAll);
    if (!active_.load()) {
      paused_.store(false);
    } else {
      if (consoleView_.load()) console_.MarkChanged();
      if (machine_) machine_->SetSoundMute(true);
    }
  }
  if (parkThread) worker_.RequestPause();
}

void CEmuCore::Resume() {
  worker_.Resume();
  if (!paused_.load()) return;
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return;
  // Unmuted while the loop still stands in its hold.
  if (machine_) machine_->SetSoundMute(false);
  paused_.store(false);
  checkRequests_.store(true);
  if (inLoop_.load() && alive_.load()) PostInputEvent(kInputReleaseAll);
  if (inLoop_.load() && consoleView_.load()) console_.MarkChanged();
}

void CEmuCore::ShowConsole(bool show, bool atSafePoint) {
  if (consoleView_.load() == show) {
    // A switch the emulation thread asked for is overtaken by this choice.
    consoleRequest_.store(false);
    return;
  }
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return;
  consoleRequest_.store(false);
  const bool held = atSafePoint && inLoop_.load();
  if (held) HoldAtSafePoint(true);
  consoleView_.store(show);
  if (show) {
    if (!consoleRenderer_ && consolePrototype_) consoleRenderer_ = consolePrototype_->Clone();
    AttachConsoleRenderer();
    // No key stays pressed in the machine while the console has the keyboard.
    if (inLoop_.load() && alive_.load()) PostInputEvent(kInputReleaseAll);
  } else if (screenRenderer_) {
    screenRenderer_->RequestClear();
    screenRenderer_->PresentIfNeeded(true);
  }
  if (held) HoldAtSafePoint(false);
}

void CEmuCore::SyncToInstructionBoundary() {
  stepResetRequest_.store(true);
  checkRequests_.store(true);
  worker_.Resume();
  while (inLoop_.load() && alive_.load() && !holdAck_.load() && stepResetRequest_.load()) {
    common::SleepMs(1);
  }
  stepCount_.store(0);
  stepResetRequest_.store(false);
}

void CEmuCore::ArmBreak(ICpu* cpu) {
  breakResult_.store(!breakArmed_.load());
  breakArmed_.store(true);
  breakAddress_.store(cpu->GetPc());
}

bool CEmuCore::StepInstruction() {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load() || !inLoop_.load()) return false;
  // The CPU is looked at only while the loop stands still.
  HoldAtSafePoint(true);
  SyncToInstructionBoundary();
  stepCount_.store(1);
  if (ICpu* cpu = machine_ ? machine_->GetCpu(0) : nullptr) ArmBreak(cpu);
  checkRequests_.store(true);
  Resume();
  HoldAtSafePoint(false);
  return true;
}

bool CEmuCore::StepOver(bool always) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load() || !inLoop_.load()) return false;
  HoldAtSafePoint(true);
  SyncToInstructionBoundary();
  ICpu* cpu = machine_ ? machine_->GetCpu(0) : nullptr;
  if (!cpu) {
    HoldAtSafePoint(false);
    return false;
  }
  common::CAnsiString texts[7];
  int32_t kind = 0;
  int32_t widths[7] = {};
  const int32_t length =
      cpu->Disassemble(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                       &kind, &widths[0], &widths[1], &widths[2], &widths[3], &widths[4],
                       &widths[5], &widths[6]);
  const int32_t pc = cpu->GetPc();
  // A call comes back to the instruction after it (kind bit 0 without the
  // jump bit 1).
  if (length >= 1 && (always || (kind & 3) == 1)) {
    const uint32_t mask = static_cast<uint32_t>(cpu->GetAddressMask());
    stepOverMode_.store(1);
    stepOverTarget_.store(static_cast<int32_t>((static_cast<uint32_t>(pc) + length) & mask));
  } else {
    stepOverMode_.store(0);
    stepOverTarget_.store(pc);
  }
  stepCount_.store(-1);
  ArmBreak(cpu);
  checkRequests_.store(true);
  Resume();
  HoldAtSafePoint(false);
  return true;
}

bool CEmuCore::BreakCallback(void* core, bool* breakHere, bool* handled, int32_t code) {
  // Only a device's break (code 0) is answered; nothing asks anything else.
  if (!core || code != 0 || !breakHere || !handled) return false;
  return static_cast<CEmuCore*>(core)->OnBreakRequest(breakHere, handled, code);
}

bool CEmuCore::OnBreakRequest(bool* breakHere, bool* handled, int32_t) {
  if (!inLoop_.load()) return false;
  ICpu* cpu = runCpu_;
  if (!cpu) {
    *handled = true;
    return false;
  }
  int32_t* budget = budgetPointer_.load();
  if (!budget) return false;
  if (*breakHere) {
    if (breakArmed_.load() && cpu->GetPc() == breakAddress_.load()) {
      // The instruction that broke runs again after a step or a resume.
      *handled = breakResult_.load();
      return false;
    }
    breakAddress_.store(cpu->GetPc());
    *breakHere = cpu->Break();
    breakArmed_.store(*breakHere);
    breakResult_.store(false);
    *handled = false;
  } else {
    // The machine holds its breaks: the CPU ends its run after this instruction.
    cpu->StopExecution();
  }
  if (!run_.budgetSaved) {
    run_.budgetSaved = true;
    run_.savedBudget = *budget;
  }
  *budget = kBreakBudget;
  if (!paused_.load()) {
    paused_.store(true);
    uiChanged_.store(true);
    checkRequests_.store(true);
    machine_->SetSoundMute(true);
  }
  if (!consoleView_.load()) RequestConsoleView();
  printInstructionRequest_.store(true);
  checkRequests_.store(true);
  stepCount_.store(0);
  return true;
}

}  // namespace emu
