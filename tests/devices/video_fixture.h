#pragma once
// A small machine for the video tests: the framework's computer base with an
// i8080 at 3 MHz, 64 KB of RAM and the Vector-06C video (interrupt line 7),
// an interrupt source that records every frame interrupt and holds at most
// one pending RST 7, and a run loop that runs the CPU to an exact cycle
// count with its CPU-timed events.
#include <cstdint>
#include <vector>

#include "emu/cpu/i8080.h"
#include "emu/devices/vector_video.h"
#include "emu/framework/computer.h"
#include "emu/framework/memory_renderer.h"

namespace videotest {

class CVideoMachine : public emu::CComputer {
 public:
  // Without the video for the tests of other displays.
  explicit CVideoMachine(bool withVideo = true);
  // Stopped and the renderer detached before the devices go.
  ~CVideoMachine() override;
  // The RAM is made when the machine starts, as the real machine does; the
  // event names are recorded so that a saved state can be loaded into it.
  bool Start(int32_t* busRate) override;

  // Starts the machine (and the interrupt recorder) with the CPU parked in
  // a loop at 0001h with interrupts off; false on failure.
  bool StartAll();
  // Runs the CPU until its cycle count reaches cycles.
  void RunTo(int64_t cycles);
  void RunFor(int64_t cycles) { RunTo(cpu->GetCycles() + cycles); }
  uint8_t* Ram() { return GetPartMemoryMap()->GetRam(); }

  // The frame as it stood at the last end of frame.
  emu::CFrameCopy LastFrame();

  // The RAM the start makes.
  uint32_t ramSize = 0x10000;
  emu::CMemoryRenderer renderer;
  emu::CCpuI8080* cpu;
  emu::CVideoDevice* video = nullptr;
  // CPU cycles at every delivered frame interrupt.
  std::vector<int64_t> interrupts;
  int32_t lastLine = -1;
  bool pending = false;
  int32_t acknowledged = 0;

 private:
  static bool Deliver(void* owner, int32_t line);
  static bool Acknowledge(void* owner, uint8_t flag, int32_t* value1, int32_t* value2,
                          int32_t* value3);
};

// The picture of the four bit planes at ram + 8000h as the pixel rule
// gives it, written pixel by pixel: screen line y shows row (scroll - y) &
// FFh; in the 256-pixel mode pixel x is bit 7 - x % 8 of column x / 8 with
// plane 0 as index bit 3 .. plane 3 as bit 0; in the 512-pixel mode pixel x
// is bit 7 - (x % 16) / 2 of column x / 16, an even x taking planes 2 and 3
// as index bits 1 and 0, an odd x planes 0 and 1 as bits 3 and 2.
emu::CFrameCopy ReferenceFrame(const uint8_t* ram, uint8_t scroll, bool mode512,
                               const uint32_t* palette);

// Fills the four planes from a fixed pattern that differs from plane to
// plane, column to column and row to row.
void FillPlanes(uint8_t* ram);

// The cycle of the first frame end after the start, and a frame's length.
constexpr int64_t kFirstFrameEnd = 296 * 192;
constexpr int64_t kFrameCycles = 312 * 192;

}  // namespace videotest
