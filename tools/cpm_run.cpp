// cpm-run: runs a CP/M program (a CPU exerciser) on the i8080 or the Z80 core
// through the framework's memory map and port map, prints what the program
// prints and ends with the T-states and instructions it took and the host
// time.
//
//   cpm-run [--cpu i8080|z80] [--timing standard|vector] FILE.COM
//
// The timing model is the i8080's; the Z80 has one timing.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "cpu/cpm_harness.h"
#include "emu/cpu/i8080.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: cpm-run [--cpu i8080|z80] [--timing standard|vector] FILE.COM\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t timing = emu::CCpuI8080::kStandardTiming;
  testsupport::CCpmHarness::Core core = testsupport::CCpmHarness::Core::I8080;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cpu") == 0 && i + 1 < argc) {
      const std::string name = argv[++i];
      if (name == "i8080") {
        core = testsupport::CCpmHarness::Core::I8080;
      } else if (name == "z80") {
        core = testsupport::CCpmHarness::Core::Z80;
      } else {
        return Usage();
      }
    } else if (std::strcmp(argv[i], "--timing") == 0 && i + 1 < argc) {
      const std::string model = argv[++i];
      if (model == "standard") {
        timing = emu::CCpuI8080::kStandardTiming;
      } else if (model == "vector") {
        timing = emu::CCpuI8080::kVectorTiming;
      } else {
        return Usage();
      }
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (!file) return Usage();
  if (core == testsupport::CCpmHarness::Core::Z80 && timing != emu::CCpuI8080::kStandardTiming) {
    return Usage();
  }

  testsupport::CCpmHarness harness(core, timing);
  if (!harness.LoadFile(file)) {
    std::fprintf(stderr, "cpm-run: cannot load \"%s\"\n", file);
    return 1;
  }
  harness.SetEcho(true);
  const auto started = std::chrono::steady_clock::now();
  const bool finished = harness.Run();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string& output = harness.GetOutput();
  if (!output.empty() && output.back() != '\n') std::printf("\n");
  std::printf("T-states: %" PRId64 "\n", harness.GetCycles());
  std::printf("instructions: %" PRIu64 "\n", harness.GetInstructions());
  std::printf("seconds: %.3f\n", seconds);
  return finished ? 0 : 1;
}
