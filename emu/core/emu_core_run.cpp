// The run loop: every fiftieth of a second of emulated time is cut into one
// step per event-bus tick (1764 at 88200 Hz); per step the CPU runs its
// share of cycles, never past the next CPU-timed event, the due events run,
// then the bus ticks once. Host input is delivered at half and at the end of
// every fiftieth, and the end of a fiftieth waits for its deadline on the
// run clock. Between two instructions the loop looks at the GUI thread's
// requests whenever the check-requests flag is set.
#include <algorithm>
#include <cmath>

#include "emu/core/emu_core.h"
#include "emu/cpu/cpu.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/renderer.h"
#include "emu/framework/sound_output.h"

namespace emu {

namespace {

// The bus rates of the synchronisation choices, in fiftieths: 4000, 8000,
// 16000, 22050 and 44100 Hz.
constexpr int32_t kSyncRates[5] = {80, 160, 320, 441, 882};
constexpr int32_t kFiftiethsPerSecond = 50;

// floor(remainder / steps + 0.5), the share of one of the steps left. A
// remainder that holds a whole number below 2^30 gives the same with whole
// numbers: the exact quotient + 0.5 is (2r + n) / 2n, at least 1/2n from the
// next whole number, far more than the error of the doubles. The share of
// the step before (*last) is tried first, so that the division is rare.
// The whole-number form: 0 <= whole < 2^30, 0 < steps < 65536.
inline int32_t WholeStepShare(int64_t whole, int32_t steps, int32_t* last) {
  const int64_t twice = 2 * whole + steps;
  const int64_t unit = 2 * int64_t{steps};
  const int64_t guess = *last;
  if (guess * unit <= twice && twice < (guess + 1) * unit) return *last;
  *last = static_cast<int32_t>(twice / unit);
  return *last;
}

inline int32_t StepShare(double remainder, int32_t steps, int32_t* last) {
  if (remainder < 1073741824.0 && steps > 0 && steps < 65536) {
    const int64_t whole = static_cast<int64_t>(remainder);
    if (static_cast<double>(whole) == remainder) return WholeStepShare(whole, steps, last);
  }
  return static_cast<int32_t>(std::floor(remainder / steps + 0.5));
}

// The limit below which the remainder's whole-number copy is used.
constexpr int64_t kWholeSliceLimit = int64_t{1} << 30;

}  // namespace

bool CEmuCore::PrepareRun(bool maximumSpeed) {
  console_.Clear();
  inLoop_.store(false);
  idleRequest_.store(false);
  active_.store(true);
  if (screenRenderer_) screenRenderer_->Reset();
  paused_.store(false);
  realTime_.store(synchronization_.Get() && !fastInit_.Get());

  bool ok = machine_ != nullptr;
  if (ok) {
    if (CDriveManager* drives = machine_->GetPartDriveManager()) drives->ClearActivity();
    busRate_ = 50 * kSyncRates[0];
    const int32_t choice = syncFrequencyChoice_.load();
    if (machine_->UsesSyncFrequency() && choice >= 1 && choice <= 4) {
      busRate_ = 50 * kSyncRates[choice];
    }
    machine_->AttachRenderer(screenRenderer_);
    machine_->SetSoundOutput(soundOutput_);
    machine_->SetConsole(&console_);
    ok = machine_->GetPartEventBus() != nullptr;
  }
  if (ok && machine_->GetCpuCount() >= 1) {
    // The fast path's master clock is the CPU's own clock in real time.
    machine_->GetCpu(0)->SetScaledTimeBase(maximumSpeed);
  }
  if (ok) {
    CEventBus* bus = machine_->GetPartEventBus();
    bus->recording = true;
    int32_t rate = busRate_;
    ok = machine_->Start(&rate);
    busRate_ = rate;
    bus->recording = false;
  }
  ok = ok && machine_->GetCpuCount() == 1 && machine_->GetCpu(0) != nullptr;
  if (ok) {
    speed_.store(0);
    presentedFrames_.store(0);
    framesPerSecond_.store(0);
    hitRatio_.store(-1);
    ok = machine_->GetCpu(0)->GetFrequency() > 0;
  }
  if (!ok) {
    ResetRunState();
    return false;
  }
  saveWriter_.store(nullptr);
  loadReader_.store(nullptr);
  mouse_ = CHostMouseEvent();
  return true;
}

void CEmuCore::ResetRunState() {
  runMode_.store(-1);
  paused_.store(false);
  budgetPointer_.store(nullptr);
  runCpu_ = nullptr;
  runCpuBase_ = nullptr;
  if (machine_) {
    machine_->SetBreakCallback(nullptr, this);
    machine_->Stop();
  }
  speed_.store(0);
  presentedFrames_.store(0);
  framesPerSecond_.store(0);
  hitRatio_.store(0);
  inLoop_.store(false);
  active_.store(false);
  idleRequest_.store(true);
  checkRequests_.store(true);
  uiChanged_.store(true);
}

void CEmuCore::MeasureTiming(bool withDeadline) {
  CRunLoopState& r = run_;
  r.frequency = clock_->GetFrequency();
  if (r.frequency < 1) r.frequency = 1;
  r.countsPerMs = r.frequency / 1000;
  const int64_t t0 = clock_->GetCounter();
  clock_->Sleep(1);
  const int64_t t1 = clock_->GetCounter();
  r.sleepCost = std::max(t1 - t0, r.countsPerMs);
  r.countsPerFiftieth = static_cast<int64_t>(static_cast<double>(r.frequency) / 50.0);
  if (withDeadline) {
    r.secondStart = t1;
    r.secondEnd = t1 + r.frequency;
    r.deadline = t1 + r.countsPerFiftieth;
  }
}

template <class Cpu>
void CEmuCore::CutBudget(Cpu* cpu, int32_t countdown, int32_t* budget) {
  if (countdown < *budget) {
    run_.heldBack = *budget - countdown;
    *budget = countdown;
    if (countdown > 0) cpu->SetCyclesToNextEvent(0);
  } else {
    cpu->SetCyclesToNextEvent(countdown - *budget);
    run_.heldBack = 0;
  }
}

bool CEmuCore::BeginRun() {
  common::CLockGuard guard(&runLoopLock_);
  if (!PrepareRun(false)) return false;
  CRunLoopState& r = run_;
  r = CRunLoopState();
  r.pacing = realTime_.load();
  ICpu* cpu = machine_->GetCpu(0);
  r.ticksPerFiftieth = machine_->SetBusFrequency(busRate_, nullptr, true);
  if (r.ticksPerFiftieth < 1) {
    ResetRunState();
    return false;
  }
  r.halfTicks = r.ticksPerFiftieth / 2;
  r.cyclesPerFiftieth = cpu->GetFrequency() / 50.0;
  r.stepBudget =
      static_cast<int32_t>(std::floor(r.cyclesPerFiftieth / r.ticksPerFiftieth + 0.5));
  r.sliceRemainder = r.cyclesPerFiftieth - r.stepBudget;
  MeasureTiming(true);

  runCpu_ = cpu;
  runCpuBase_ = dynamic_cast<CCpu*>(cpu);
  budgetPointer_.store(&r.stepBudget);
  uiChanged_.store(true);
  stepCount_.store(0);
  stepResetRequest_.store(true);
  printInstructionRequest_.store(false);
  r.budgetSaved = false;
  r.savedBudget = 0;
  breakArmed_.store(false);
  checkRequests_.store(true);
  inLoop_.store(true);

  cpu->StartEvents();
  machine_->RunBusEvents();
  CutBudget(cpu, cpu->GetCyclesToNextEvent(), &r.stepBudget);
  machine_->SetBreakCallback(&CEmuCore::BreakCallback, this);
  {
    common::CLockGuard input(&inputLock_);
    r.dispatchHalf = postHalf_ ^ 1;
    input_[0].count = 0;
    input_[1].count = 0;
  }
  runMode_.store(0);
  r.stepsLeft = r.ticksPerFiftieth;
  r.fiftieths = 0;
  return true;
}

void CEmuCore::EndRun() {
  lineText_.Clear();
  ResetRunState();
}

void CEmuCore::RunLoop() {
  if (!BeginRun()) return;
  while (RunFiftieth() != kRunLeave) {
  }
  EndRun();
}

int32_t CEmuCore::ExecuteOne(ICpu* cpu) {
  const int32_t cycles = cpu->Execute(0);
  run_.stepBudget -= cycles;
  if (breakArmed_.load() && cpu->GetPc() == breakAddress_.load()) {
    checkRequests_.store(true);
  } else {
    breakArmed_.store(false);
  }
  return cycles;
}

void CEmuCore::PrintInstruction() {
  if (FormatInstructionLine(lineText_)) console_.Print(lineText_, true);
}

void CEmuCore::RequestConsoleView() {
  // The GUI thread switches the view at its next display refresh.
  consoleRequest_.store(true);
  uiChanged_.store(true);
}

void CEmuCore::FinishStep(ICpu*) {
  if (!paused_.load()) {
    paused_.store(true);
    checkRequests_.store(true);
    uiChanged_.store(true);
    machine_->SetSoundMute(true);
  }
  if (!consoleView_.load()) RequestConsoleView();
  if (!FormatInstructionLine(lineText_)) lineText_.AssignAnsi("Disassembling error");
  console_.Print(lineText_, true);
}

CEmuCore::EStepResult CEmuCore::RunStepping(ICpu* cpu) {
  if (stepResetRequest_.exchange(false)) {
    stepCount_.store(0);
    return kNoStep;
  }
  const int32_t count = stepCount_.load();
  if (count == 0) return kNoStep;
  if (count > 0) {
    ExecuteOne(cpu);
    stepCount_.store(count - 1);
    if (count - 1 != 0) {
      checkRequests_.store(true);
    } else {
      FinishStep(cpu);
    }
    return kStepRan;
  }
  const int32_t mode = stepOverMode_.load();
  const bool atTarget = cpu->GetPc() == stepOverTarget_.load();
  if ((mode == 1 && !atTarget) || (mode == 0 && atTarget)) {
    ExecuteOne(cpu);
    checkRequests_.store(true);
    return kStepRan;
  }
  stepCount_.store(0);
  FinishStep(cpu);
  return kStepFinished;
}

void CEmuCore::ServeHold() {
  holdAck_.store(true);
  checkRequests_.store(true);
  if (common::CTaggedArchive* writer = saveWriter_.load()) {
    const bool ok = WriteRunState(*writer);
    // The flag goes before the pointer: the GUI thread reads it once the
    // pointer is clear.
    if (ok) stateRequestFailed_.store(false);
    saveWriter_.store(nullptr);
    if (!ok) return;
  } else if (common::CTaggedArchive* reader = loadReader_.load()) {
    const bool ok = ReadRunState(*reader);
    if (ok) {
      ResetInputQueue();
      stateRequestFailed_.store(false);
    }
    loadReader_.store(nullptr);
    if (!ok) return;
  }
  if (paused_.load()) worker_.PauseHere(true);
  clock_->Sleep(1);
}

CEmuCore::ERunResult CEmuCore::RunFiftieth() {
  if (!runCpu_ || !machine_) return kRunLeave;
  return runCpuBase_ ? RunFiftiethOn(runCpuBase_) : RunFiftiethOn(runCpu_);
}

template <class Cpu>
CEmuCore::ERunResult CEmuCore::RunFiftiethOn(Cpu* cpu) {
  CRunLoopState& r = run_;
  // The machine's bus tick, without the call through the machine.
  CEventBus* const bus = machine_->GetPartEventBus();
  if (!bus) return kRunLeave;
  bool ended = false;
  for (;;) {
    if (ended) return kRunFiftieth;
    // ---- The check (one plain load while nothing is asked) ----
    if (checkRequests_.load(std::memory_order_relaxed) && checkRequests_.exchange(false)) {
      if (idleRequest_.load()) return kRunLeave;
      if (printInstructionRequest_.exchange(false)) PrintInstruction();
      if (holdCount_.load() > 0 || paused_.load()) {
        ServeHold();
        return kRunHeld;
      }
      if (r.budgetSaved) {
        r.stepBudget = r.savedBudget;
        r.budgetSaved = false;
      }
      if (holdAck_.load()) {
        // The hold has just ended: the schedule starts again from now.
        r.secondEnd = r.deadline = clock_->GetCounter();
        holdAck_.store(false);
        if (holdCount_.load() > 0 || paused_.load()) {
          holdAck_.store(true);
          checkRequests_.store(true);
          clock_->Sleep(1);
          return kRunHeld;
        }
      }
      EStepResult stepped = RunStepping(cpu);
      if (stepped == kStepFinished) continue;
      if (stepped == kNoStep) {
        if (breakArmed_.load()) {
          if (cpu->GetPc() == breakAddress_.load()) {
            // The instruction that broke runs once without breaking again.
            r.stepBudget -= cpu->Execute(0);
            checkRequests_.store(true);
            stepped = kStepRan;
          } else {
            breakArmed_.store(false);
          }
        }
        if (stepped == kNoStep && r.stepBudget > 0) r.stepBudget -= cpu->Execute(r.stepBudget);
      }
    } else {
      r.stepBudget -= cpu->Execute(r.stepBudget);
    }
    // The CPU stopped early (a break, a stop, or a budget raised by a break).
    if (r.stepBudget > 0) continue;

    for (;;) {
      // ---- The tick ----
      int32_t countdown = cpu->GetCyclesToNextEvent() + r.stepBudget;
      cpu->SetCyclesToNextEvent(countdown);
      r.stepBudget += r.heldBack;
      r.heldBack = 0;
      if (countdown <= 0) {
        cpu->RunEvents();
        countdown = cpu->GetCyclesToNextEvent();
        if (r.budgetSaved) {
          // A break inside an event.
          if (r.savedBudget > 0) CutBudget(cpu, countdown, &r.savedBudget);
          break;
        }
      }
      if (r.stepBudget > 0) {
        CutBudget(cpu, countdown, &r.stepBudget);
        break;
      }
      // ---- The end of the step ----
      --r.stepsLeft;
      // The remainder's whole-number copy, where it still holds the double
      // (it always does unless the clock gives a fraction of a cycle per
      // fiftieth): the step's share then waits on no double arithmetic.
      int64_t slice = r.sliceWhole + r.stepBudget;
      const bool whole = static_cast<double>(r.sliceWhole) == r.sliceRemainder &&
                         slice < kWholeSliceLimit && slice > -kWholeSliceLimit;
      r.sliceRemainder += r.stepBudget;
      r.stepBudget = 0;
      if (r.stepsLeft == r.halfTicks) DispatchInputEvents(&r.dispatchHalf, &r.keySeen);
      int32_t share;
      int32_t budget;
      if (r.stepsLeft == 0) {
        const int32_t carry = static_cast<int32_t>(r.sliceRemainder);
        share = static_cast<int32_t>(
            std::floor(r.cyclesPerFiftieth / r.ticksPerFiftieth + 0.5));
        r.sliceRemainder = r.cyclesPerFiftieth;
        slice = r.cyclesPerFiftieth > -kWholeSliceLimit && r.cyclesPerFiftieth < kWholeSliceLimit
                    ? static_cast<int64_t>(r.cyclesPerFiftieth)
                    : 0;
        budget = share + carry;
      } else if (whole && r.stepsLeft > 0 && r.stepsLeft < 65536) {
        share = slice > 0 ? WholeStepShare(slice, r.stepsLeft, &lastShare_) : 0;
        budget = share;
      } else {
        share = r.sliceRemainder > 0 ? StepShare(r.sliceRemainder, r.stepsLeft, &lastShare_) : 0;
        budget = share;
      }
      if (budget <= 0) {
        // Every step runs at least one instruction.
        r.sliceRemainder += budget - 1;
        slice += budget - 1;
        budget = 1;
      }
      r.sliceRemainder -= share;
      r.sliceWhole = slice - share;
      r.stepBudget = budget;
      CutBudget(cpu, countdown, &r.stepBudget);
      const bool realTime = realTime_.load(std::memory_order_relaxed);
      if (realTime != r.pacing) {
        r.deadline = clock_->GetCounter() + r.countsPerFiftieth;
        r.secondEnd = r.secondStart + r.frequency;
        r.pacing = realTime;
      }
      bus->Tick();
      if (r.stepsLeft <= 0) {
        EndFiftieth();
        ended = true;
      }
      if (r.stepBudget > 0) break;
      // An event is due before any instruction of this step.
    }
  }
}

void CEmuCore::EndFiftieth() {
  CRunLoopState& r = run_;
  DispatchInputEvents(&r.dispatchHalf, &r.keySeen);
  ++r.fiftieths;
  ++r.fiftiethsRun;
  if (!realTime_.load() && synchronization_.Get()) {
    // A fast start paces from the first key, or while a drive works.
    CDriveManager* drives = machine_->GetPartDriveManager();
    if ((fastInit_.Get() && drives && drives->IsAnyDriveActive()) || r.keySeen) {
      realTime_.store(true);
    }
  }
  if (GetLiveCoreCount() > 1) clock_->Sleep(0);
  if (singleProcessor_.load()) clock_->Sleep(1);
  if (IdleWaitFunction wait = idleWait_.load()) wait(idleContext_.load(), 1);

  int64_t now = clock_->GetCounter();
  if (r.pacing) {
    while (r.deadline - now >= 2 * r.sleepCost) {
      clock_->Sleep(1);
      ++r.pacingSleeps;
      const int64_t t = clock_->GetCounter();
      r.sleepCost = std::max(((t - now) + r.sleepCost) / 2, r.countsPerMs);
      now = t;
    }
    r.sleepCost = std::max(r.sleepCost - r.sleepCost / 16, r.countsPerMs);
    // Time lost is dropped, not caught up.
    r.deadline = r.deadline > now ? r.deadline + r.countsPerFiftieth : now + r.countsPerFiftieth;
  } else {
    r.deadline = now + r.countsPerFiftieth;
  }
  r.stepsLeft = r.ticksPerFiftieth;

  if (r.fiftieths >= kFiftiethsPerSecond) {
    if (GetLiveCoreCount() > 1) clock_->Sleep(0);
    framesPerSecond_.store(presentedFrames_.exchange(0));
    r.secondStart = now;
    const int64_t d = (now - r.secondEnd) * 10000 / r.frequency + 10000;
    if (d != 0) {
      // Tenths of a percent of real speed.
      const int32_t s = static_cast<int32_t>(10000000 / d);
      if (s >= 992 && s <= 1018) {
        speed_.store(100);
      } else if (s / 10 != 0) {
        speed_.store(s / 10);
      }
    }
    ICpu* cpu = runCpu_;
    if (cpu && cpu->HasHitStatistics()) {
      int32_t hits = 0;
      int32_t misses = 0;
      cpu->GetHitStatistics(&hits, &misses);
      if (hits == 0) {
        hitRatio_.store(0);
      } else if (misses == 0) {
        hitRatio_.store(100);
      } else {
        hitRatio_.store(static_cast<int32_t>(int64_t{hits} * 100 / (int64_t{hits} + misses)));
      }
    }
    r.fiftieths = 0;
    r.secondEnd = now + r.frequency;
  }
}

}  // namespace emu
