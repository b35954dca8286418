// Times the emulation core's run loop against a bare loop over the same
// machine: the test computer of the core tests (the i8080 at 3 MHz running a
// port-writing loop, a bus event on every tick, a 44,100 Hz sound stream and
// a CPU-timed event every 192 cycles). The bare loop does only what every
// runner must: per bus tick the CPU's share of cycles cut at the next
// CPU-timed event, the due events and the tick. The core adds its check of
// the GUI thread's requests, input dispatch and the end of each fiftieth,
// unpaced. Build in Release and run without arguments, or with the emulated
// seconds and the rounds to run (callgrind: "bench_core 2 1" with
// --toggle-collect on RunBare and RunCore).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/text_console.h"
#include "core/core_rig.h"
#include "emu/framework/event_bus.h"

namespace {

int kSeconds = 60;
int kRounds = 5;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare loop: emulated seconds per host second.
double RunBare() {
  common::CTextConsole console;
  emu::CMemoryRenderer renderer;
  emu::CCaptureSoundOutput sound;
  coretest::CTestComputer machine;
  machine.SetConsole(&console);
  machine.CreateParts();
  machine.AttachRenderer(&renderer);
  machine.SetSoundOutput(&sound);
  int32_t rate = 4000;
  machine.GetPartEventBus()->recording = true;
  if (!machine.Start(&rate)) return 0.0;
  machine.GetPartEventBus()->recording = false;
  emu::ICpu* cpu = machine.GetCpu(0);
  const int32_t ticks = machine.SetBusFrequency(rate, nullptr, true);
  const double cycles = cpu->GetFrequency() / 50.0;
  cpu->StartEvents();
  machine.RunBusEvents();
  const auto start = std::chrono::steady_clock::now();
  double remainder = 0.0;
  for (int fiftieth = 0; fiftieth < kSeconds * 50; ++fiftieth) {
    remainder += cycles;
    for (int step = ticks; step > 0; --step) {
      int32_t budget = static_cast<int32_t>(std::floor(remainder / step + 0.5));
      remainder -= budget;
      while (budget > 0) {
        const int32_t countdown = cpu->GetCyclesToNextEvent();
        const int32_t slice = std::min(budget, std::max(countdown, 1));
        const int32_t used = cpu->Execute(slice);
        budget -= used;
        cpu->SetCyclesToNextEvent(countdown - used);
        if (cpu->GetCyclesToNextEvent() <= 0) cpu->RunEvents();
      }
      remainder += budget;
      machine.RunBusEvents();
    }
  }
  const double elapsed = Seconds(start);
  machine.Stop();
  machine.AttachRenderer(nullptr);
  return kSeconds / elapsed;
}

// The core's loop, unpaced and without a thread.
double RunCore() {
  emu::CEmuCore core(nullptr, new coretest::CTestComputer(), new emu::CMemoryRenderer(),
                     new emu::CCaptureSoundOutput(), nullptr);
  core.GetSynchronization() = false;
  core.SetSingleProcessor(false);
  if (!core.BeginRun()) return 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (int fiftieth = 0; fiftieth < kSeconds * 50; ++fiftieth) {
    if (core.RunFiftieth() != emu::CEmuCore::kRunFiftieth) return 0.0;
  }
  const double elapsed = Seconds(start);
  core.EndRun();
  return kSeconds / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kSeconds = std::max(1, std::atoi(argv[1]));
  if (argc > 2) kRounds = std::max(1, std::atoi(argv[2]));
  double bare = 0.0;
  double core = 0.0;
  // A third argument runs only "bare" or only "core" (for perf stat).
  const char* only = argc > 3 ? argv[3] : "";
  for (int round = 0; round < kRounds; ++round) {
    // Alternating which runs first evens out what the host does meanwhile.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == round % 2) && std::strcmp(only, "core") != 0) bare = std::max(bare, RunBare());
      if ((turn != round % 2) && std::strcmp(only, "bare") != 0) core = std::max(core, RunCore());
    }
  }
  if (bare > 0.0) std::printf("bare loop: %.1f emulated seconds per second\n", bare);
  if (core > 0.0) std::printf("core loop: %.1f emulated seconds per second\n", core);
  if (bare > 0.0 && core > 0.0) std::printf("core / bare: %.1f%%\n", 100.0 * core / bare);
  return bare > 0.0 || core > 0.0 ? 0 : 1;
}
