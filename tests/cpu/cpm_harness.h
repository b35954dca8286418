#pragma once
// Runs a CP/M program on the i8080 or the Z80 core through the framework's
// memory map and port map: 64 KB of plain RAM, the program at 0100h, OUT 00h
// at 0000h (the end of the run, counted) and OUT 01h, RET at 0005h (the
// system call: C = 2 prints E, C = 9 prints the text at DE up to '$'). The
// port map decodes the low port byte only, since the Z80's OUT (n),A puts A
// on the high one.
#include <cstdint>
#include <memory>
#include <string>

#include "emu/cpu/cpu_8080family.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"

namespace testsupport {

class CCpmHarness {
 public:
  enum class Core { I8080, Z80 };

  // The i8080 core with a timing model (emu::CCpuI8080::kStandardTiming or
  // kVectorTiming), or the Z80 core.
  explicit CCpmHarness(int32_t timingModel);
  explicit CCpmHarness(Core core, int32_t timingModel = 0);
  ~CCpmHarness();
  CCpmHarness(const CCpmHarness&) = delete;
  CCpmHarness& operator=(const CCpmHarness&) = delete;

  // Loads a program file (at most 64 KB - 256 bytes) at 0100h.
  bool LoadFile(const std::string& path);
  bool LoadImage(const uint8_t* bytes, size_t size);
  // Runs until the program jumps to 0000h; false when cycleLimit (when not
  // negative) passed first.
  bool Run(int64_t cycleLimit = -1);

  // What the program printed.
  const std::string& GetOutput() const { return output_; }
  // Print the program's output on stdout as it comes.
  void SetEcho(bool echo) { echo_ = echo; }
  int64_t GetCycles() { return cpu_->GetCycles(); }
  uint64_t GetInstructions() const { return cpu_->GetInstructionCount(); }
  bool IsFinished() const { return finished_; }
  emu::CCpu8080Family& GetCpu() { return *cpu_; }
  emu::CMemoryMap& GetMemory() { return memory_; }

 private:
  static bool WritePort(void* context, uint32_t port, uint32_t size, const void* source);
  void SystemCall();
  void Print(char c);

  emu::CMemoryMap memory_;
  emu::CPortMap ports_;
  std::unique_ptr<emu::CCpu8080Family> cpu_;
  std::string output_;
  bool echo_ = false;
  bool finished_ = false;
  bool ready_ = false;
};

}  // namespace testsupport
