// vector-run: runs the Vector-06C without a window, unpaced, and reports
// how fast it ran.
//
//   vector-run [--model w|02] [--rom FILE] [--fdd FILE] [--edd FILE]
//              [--data DIR] [--seconds N] [--bmp OUT.bmp] [--wav OUT.wav]
//
// It mounts the media, runs N emulated seconds (10 by default), writes the
// last frame as a BMP and the sound (every stream mixed at 44,100 Hz,
// 16-bit mono) as a WAV, and prints, last:
//   frames: N / cycles: N / emulated seconds: S / host seconds: S / speed: X
// A missing, unreadable or unusable file gives one line on stderr that
// names it and exit code 2, and nothing is written.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/vector_run/headless_run.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vector-run [--model w|02] [--rom FILE] [--fdd FILE] [--edd FILE] "
               "[--data DIR]\n                  [--seconds N] [--bmp OUT.bmp] [--wav OUT.wav]\n");
  return 2;
}

int Fail(const std::string& line) {
  std::fprintf(stderr, "vector-run: %s\n", line.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vectorrun::CRunOptions options;
  double seconds = 10;
  const char* bmp = nullptr;
  const char* wav = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (std::strcmp(option, "--model") == 0) {
      if (std::strcmp(value, "w") == 0) {
        options.model = emu::CVector06cMachine::kModelBios;
      } else if (std::strcmp(value, "02") == 0) {
        options.model = emu::CVector06cMachine::kModelBootRom;
      } else {
        return Usage();
      }
    } else if (std::strcmp(option, "--rom") == 0) {
      options.rom = common::CPath(value);
    } else if (std::strcmp(option, "--fdd") == 0) {
      options.fdd = common::CPath(value);
    } else if (std::strcmp(option, "--edd") == 0) {
      options.edd = common::CPath(value);
    } else if (std::strcmp(option, "--data") == 0) {
      options.data = common::CPath(value);
    } else if (std::strcmp(option, "--seconds") == 0) {
      char* end = nullptr;
      seconds = std::strtod(value, &end);
      if (!end || *end || !(seconds > 0) || seconds > 86400) return Usage();
    } else if (std::strcmp(option, "--bmp") == 0) {
      bmp = value;
    } else if (std::strcmp(option, "--wav") == 0) {
      wav = value;
    } else {
      return Usage();
    }
  }

  vectorrun::CHeadlessMachine run;
  std::string error;
  if (!run.Open(options, &error) || !run.Start(&error)) return Fail(error);
  const int64_t fiftieths = static_cast<int64_t>(seconds * 50 + 0.5);
  const auto begin = std::chrono::steady_clock::now();
  run.RunFiftieths(fiftieths);
  const double host =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const uint64_t frames = run.GetFrames();
  const int64_t cycles = run.GetCycles();
  run.Stop();

  if (bmp) {
    emu::CFrameCopy frame;
    if (!run.Renderer().GetLastFrame(&frame)) return Fail("no frame was drawn to write");
    if (!vectorrun::WriteFrameBmp(frame, common::CPath(bmp))) {
      return Fail(std::string("cannot write \"") + bmp + "\"");
    }
  }
  if (wav && !vectorrun::WriteWav(run.Capture().GetTrack(), emu::CSoundCapture::kTrackRate,
                                  common::CPath(wav))) {
    return Fail(std::string("cannot write \"") + wav + "\"");
  }
  std::fputs(vectorrun::SummaryLines(frames, cycles, fiftieths / 50.0, host).c_str(), stdout);
  return 0;
}
