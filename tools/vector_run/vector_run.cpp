// vector-run: runs the Vector-06C without a window, unpaced, and reports
// how fast it ran.
//
//   vector-run [--model w|02] [--rom FILE] [--fdd FILE] [--edd FILE]
//              [--data DIR] [--seconds N] [--bmp OUT.bmp] [--wav OUT.wav]
//
// It mounts the media, runs N emulated seconds (10 by default, at most 600),
// writes the last frame as a BMP and the sound (every stream mixed at 44,100 Hz,
// 16-bit mono) as a WAV, and prints, last:
//   frames: N / cycles: N / emulated seconds: S / host seconds: S / speed: X
// A missing, unreadable or unusable file gives one line on stderr that
// names it and exit code 2, and nothing is written.
#include <cstdio>
#include <string>
#include <vector>

#include "common/system.h"
#include "tools/vector_run/headless_run.h"

int main(int argc, char** argv) {
  // The names arrive as UTF-8 on every system, whatever their script.
  std::vector<std::string> arguments;
  if (!common::sys::ProgramArguments(argc, argv, &arguments)) return 2;
  std::string out;
  std::string err;
  const int code = vectorrun::RunCommandLine(arguments, &out, &err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}
