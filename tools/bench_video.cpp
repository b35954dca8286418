// Times the Vector-06C video: drawing one emulated second of frames (50
// frames of 256 lines, every line drawn again and every pixel changed, as
// with a program that keeps writing the picture) in both modes, and the whole
// small machine (i8080 at 3 MHz, line events, frame interrupts) running a
// loop that writes the picture memory without pause. Each figure is the
// best of several runs, as a share of real time. Build in Release and run
// without arguments, or with "256", "512", "256s", "512s" or "machine" for one figure and a
// number of emulated seconds for a single run (for callgrind).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/video_fixture.h"

namespace {

int kSeconds = 20;  // emulated seconds per run
int kRuns = 5;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Host seconds to draw kSeconds x 50 frames with every line drawn anew
// (as after any write to the picture memory). everyByte: every plane byte
// differs from the last frame's (two pictures taking turns); otherwise one
// byte in 61 changes, as when a program draws a few sprites.
double DrawFrames(videotest::CVideoMachine& machine, bool mode512, bool everyByte) {
  emu::CVideoDevice* video = machine.video;
  video->WriteBorderRegister(mode512 ? 0x10 : 0x00);
  video->RenderFrame();  // the frame of the mode's size
  uint8_t* ram = machine.Ram();
  static uint8_t pictures[2][0x8000];
  for (int i = 0; i < 0x8000; ++i) {
    pictures[0][i] = ram[0x8000 + i];
    pictures[1][i] = static_cast<uint8_t>(~ram[0x8000 + i]);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kSeconds * 50; ++frame) {
    if (everyByte) {
      std::memcpy(ram + 0x8000, pictures[frame & 1], 0x8000);
    } else {
      for (uint32_t a = 0x8000 + (frame & 63); a < 0x10000; a += 61) ram[a] ^= 0x5A;
    }
    machine.renderer.RequestFullRedraw();
    for (int line = 0; line < 256; ++line) video->RenderScanLine(line);
  }
  return Seconds(std::chrono::steady_clock::now() - start);
}

// Host seconds to run the machine for kSeconds with a program that
// increments every byte of the picture in turn.
double RunMachine(videotest::CVideoMachine& machine) {
  // 0000h: LXI H,8000h; 0003h: INR M; INX H; MOV A,H; ORI 80h; MOV H,A; JMP 0003h
  const uint8_t program[] = {0x21, 0x00, 0x80, 0x34, 0x23, 0x7C, 0xF6, 0x80, 0x67, 0xC3, 0x03, 0x00};
  for (size_t i = 0; i < sizeof program; ++i) machine.Ram()[i] = program[i];
  const auto start = std::chrono::steady_clock::now();
  machine.RunFor(int64_t{3000000} * kSeconds);
  return Seconds(std::chrono::steady_clock::now() - start);
}

void Report(const char* what, double best) {
  const double perSecond = best / kSeconds;
  std::printf("%-44s %8.3f ms per emulated second  (%.3f%% of real time, %.0fx real time)\n",
              what, perSecond * 1000.0, perSecond * 100.0, 1.0 / perSecond);
}

}  // namespace

int main(int argc, char** argv) {
  const char* only = argc > 1 ? argv[1] : nullptr;
  // A second argument: one run of that many emulated seconds.
  if (argc > 2) {
    kSeconds = std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 1;
    kRuns = 1;
  }
  struct Case {
    const char* key;
    const char* what;
    bool mode512, everyByte;
  };
  const Case cases[] = {
      {"256", "draw 50 frames 256x256, every byte changed", false, true},
      {"512", "draw 50 frames 512x256, every byte changed", true, true},
      {"256s", "draw 50 frames 256x256, 1 byte in 61 changed", false, false},
      {"512s", "draw 50 frames 512x256, 1 byte in 61 changed", true, false},
  };
  for (const Case& c : cases) {
    if (only && std::strcmp(only, c.key) != 0) continue;
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      videotest::CVideoMachine machine;
      if (!machine.StartAll()) {
        std::fprintf(stderr, "the machine does not start\n");
        return 1;
      }
      videotest::FillPlanes(machine.Ram());
      const double t = DrawFrames(machine, c.mode512, c.everyByte);
      if (t < best) best = t;
    }
    Report(c.what, best);
  }
  if (only && std::strcmp(only, "machine") != 0) return 0;
  double best = 1e9;
  uint64_t frames = 0;
  for (int run = 0; run < kRuns; ++run) {
    videotest::CVideoMachine machine;
    if (!machine.StartAll()) return 1;
    const double t = RunMachine(machine);
    frames = machine.renderer.GetFrameEnds();
    if (t < best) best = t;
  }
  Report("machine: i8080 writing the picture + video", best);
  std::printf("(%llu frames in %d emulated seconds)\n", static_cast<unsigned long long>(frames),
              kSeconds);
  return 0;
}
