#pragma once
// The Vector-06C without a window: the real machine with the "Memory"
// renderer and the "Capture" sound output, its media mounted from files,
// run unpaced on the calling thread. The headless runner (vector-run) and
// the machine's end-to-end tests use it.
//
// CRunLoop is the run loop: each fiftieth of a second is cut into one
// step per event-bus tick (1764 at 88,200 Hz); per step the CPU runs its
// share of the fiftieth's cycles, never past the next CPU-timed event, the
// due CPU-timed events run, then the bus ticks once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/path.h"
#include "common/text_console.h"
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

// The run loop of a started machine: one step per event-bus tick.
class CRunLoop {
 public:
  static constexpr int32_t kBusRate = 88200;
  static constexpr int32_t kTicksPerFiftieth = kBusRate / 50;

  // Sets the bus rate, starts the CPU's timed events and ticks the bus once.
  void Prepare(emu::CVector06cMachine& machine);
  // One fiftieth of a second of emulated time.
  void RunFiftieth(emu::CVector06cMachine& machine);

 private:
  int32_t stepShare_ = 0;      // cycles of one step
  int32_t stepRemainder_ = 0;  // steps of the fiftieth that get one cycle more
  int32_t carry_ = 0;          // what the last step ran over (0 or less)
};

class CHeadlessMachine {
 public:
  static constexpr int32_t kBusRate = CRunLoop::kBusRate;

  CHeadlessMachine();
  ~CHeadlessMachine();
  CHeadlessMachine(const CHeadlessMachine&) = delete;
  CHeadlessMachine& operator=(const CHeadlessMachine&) = delete;

  // Builds the machine of the model and mounts the media. False with a line
  // in *error that names the file that is missing, unreadable or unusable.
  bool Open(const CRunOptions& options, std::string* error);
  // Starts the machine; false with the machine's error lines, joined into
  // one, in *error.
  bool Start(std::string* error);
  void Stop();
  // One fiftieth of a second of emulated time.
  void RunFiftieth() { loop_.RunFiftieth(*machine_); }
  void RunFiftieths(int64_t count) {
    for (int64_t i = 0; i < count; ++i) RunFiftieth();
  }

  emu::CVector06cMachine& Machine() { return *machine_; }
  emu::CMemoryRenderer& Renderer() { return renderer_; }
  emu::CSoundCapture& Capture() { return sound_.GetCapture(); }
  common::CTextConsole& Console() { return console_; }
  uint64_t GetFrames() const { return renderer_.GetFrameEnds(); }
  int64_t GetCycles();
  bool IsStarted() const { return started_; }
  // The console's lines so far (and cleared).
  std::vector<std::string> TakeLines();

 private:
  bool Mount(int kind, const common::CPath& path, std::string* error);

  common::CTextConsole console_;
  emu::CMemoryRenderer renderer_;
  emu::CCaptureSoundOutput sound_;
  std::unique_ptr<emu::CVector06cMachine> machine_;
  bool started_ = false;
  CRunLoop loop_;
};

// The whole command line of vector-run (without the program name): the
// options, the run, the files written and the summary in *out; a problem in
// *err (one line) with the answer 2. The usage line and 2 for bad options.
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
