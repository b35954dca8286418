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

namespace videotest {

class CVideoMachine : public emu::CComputer {
 public:
  CVideoMachine();
  // The RAM is made when the machine starts, as the real machine does; the
  // event names are recorded so that a saved state can be loaded into it.
  bool Start(int32_t* busRate) override;

  // Starts the machine (and the interrupt recorder); false on failure.
  bool StartAll();
  // Runs the CPU until its cycle count reaches cycles.
  void RunTo(int64_t cycles);
  void RunFor(int64_t cycles) { RunTo(cpu->GetCycles() + cycles); }
  uint8_t* Ram() { return GetPartMemoryMap()->GetRam(); }

  emu::CCpuI8080* cpu;
  emu::CVideoDevice* video;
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

}  // namespace videotest
