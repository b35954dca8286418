#pragma once
// The Vector-06C without a window: the real machine with the "Memory"
// renderer and the "Capture" sound output, its media mounted from files,
// run unpaced on the calling thread. The headless runner (vector-run) and
// the machine's end-to-end tests use it.
//
// The machine runs inside an emulation core without its thread: the core's
// run function (BeginRun, RunFiftieth, EndRun) on a clock that never sleeps,
// with real-time pacing off. Each fiftieth of a second is one step per
// event-bus tick (1764 at 88,200 Hz).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/path.h"
#include "common/text_console.h"
#include "emu/core/emu_core.h"
#include "emu/core/run_clock.h"
#include "emu/framework/capture_sound_output.h"
#include "emu/framework/memory_renderer.h"
#include "emu/vector06c/vector06c_machine.h"

namespace vectorrun {

struct CRunOptions {
  int32_t model = emu::CVector06cMachine::kModelBios;
  common::CPath rom;   // the ROM drive's image
  common::CPath fdd;   // the first floppy drive's image
  common::CPath edd;   // the RAM disk's image (model 2)
  common::CPath data;  // the folder of the machine's data files (the boot ROM)
};

// The clock of an unpaced run: the host's steady clock, and sleeps that
// return at once (the run loop sleeps only to pace or while held).
class CUnpacedClock : public emu::IRunClock {
 public:
  int64_t GetFrequency() override { return 1000000000; }
  int64_t GetCounter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(uint32_t) override {}
};

class CHeadlessMachine {
 public:
  static constexpr int32_t kBusRate = 88200;

  CHeadlessMachine();
  ~CHeadlessMachine();
  CHeadlessMachine(const CHeadlessMachine&) = delete;
  CHeadlessMachine& operator=(const CHeadlessMachine&) = delete;

  // Builds the machine of the model inside a core and mounts the media (only
  // those: drives that the stored drive settings mounted are emptied). False
  // with a line in *error that names the file that is missing, unreadable or
  // unusable.
  bool Open(const CRunOptions& options, std::string* error);
  // Starts the core's run; false with the machine's error lines, joined into
  // one, in *error.
  bool Start(std::string* error);
  // Ends the run (the machine stops).
  void Stop();
  // One fiftieth of a second of emulated time; false when the core did not
  // run it (a device broke into the debugger, which holds the run).
  bool RunFiftieth() { return core_->RunFiftieth() == emu::CEmuCore::kRunFiftieth; }
  // False at the first fiftieth that did not run.
  bool RunFiftieths(int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
      if (core_->RunFiftieth() != emu::CEmuCore::kRunFiftieth) return false;
    }
    return true;
  }

  emu::CVector06cMachine& Machine() { return *machine_; }
  emu::CEmuCore& Core() { return *core_; }
  emu::CMemoryRenderer& Renderer() { return *renderer_; }
  emu::CSoundCapture& Capture() { return sound_->GetCapture(); }
  common::CTextConsole& Console() { return core_->GetConsole(); }
  uint64_t GetFrames() const { return renderer_ ? renderer_->GetFrameEnds() : 0; }
  int64_t GetCycles();
  bool IsStarted() const { return started_; }
  // The console's lines so far (and cleared).
  std::vector<std::string> TakeLines();

 private:
  bool Mount(int kind, const common::CPath& path, std::string* error);

  CUnpacedClock clock_;
  std::unique_ptr<emu::CEmuCore> core_;
  // The core's: the machine, the renderer and the sound output.
  emu::CVector06cMachine* machine_ = nullptr;
  emu::CMemoryRenderer* renderer_ = nullptr;
  emu::CCaptureSoundOutput* sound_ = nullptr;
  bool started_ = false;
};

// The whole command line of vector-run (without the program name, its names
// in UTF-8): the options, the run, the files written and the summary in
// *out; a problem in *err (one line, names in UTF-8) with the answer 2. The
// usage line and 2 for bad options.
int RunCommandLine(const std::vector<std::string>& arguments, std::string* out, std::string* err);

// "frames: N", "cycles: N", "emulated seconds: S", "host seconds: S",
// "speed: X", one a line.
std::string SummaryLines(uint64_t frames, int64_t cycles, double emulated, double host);

// The frame as a 32-bit BMP file, written whole or not at all (a temporary
// file replaces the target).
bool WriteFrameBmp(const emu::CFrameCopy& frame, const common::CPath& path);
// The track as a 44,100 Hz 16-bit mono WAV file, written the same way.
bool WriteWav(const std::vector<int16_t>& samples, int32_t rate, const common::CPath& path);

}  // namespace vectorrun
