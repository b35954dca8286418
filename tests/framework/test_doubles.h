/*
 * Lets framework code run against a CPU and machine whose answers a test controls. CFakeCpu
 * returns constants, ignores what its setters are given and keeps just the list of changed pages.
 * CFakeMachine is a recording device and a machine in one object: a test fills in its public
 * pointers and answers, runs the code, then reads the counters and reset lists. The CPU and
 * console pointers are borrowed, so the test must keep those objects alive. ConsoleLines turns a
 * console's content into values that can be compared as a whole.
 */
#pragma once
// Test doubles of a CPU and a machine for the framework's tests: the CPU
// records the memory map's notifications, the machine records the resets its
// device tree receives and answers break requests as told.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/text_console.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/device.h"
#include "emu/framework/machine_interface.h"

namespace frameworktest {

// The equality and the stream output below let a test compare whole vectors of lines and print
// both sides on a mismatch.
struct ConsoleLine {
  std::string text;
  uint32_t colour;
  bool operator==(const ConsoleLine& other) const {
    return text == other.text && colour == other.colour;
  }
};

// The lines printed so far (moved out of the pending list first).
inline std::vector<ConsoleLine> ConsoleLines(common::CTextConsole& console) {
  console.FlushPending();
  std::vector<ConsoleLine> lines;
  for (int i = 0; i < console.GetLineCount(); ++i) {
    common::CAnsiString text;
    uint32_t colour = 0;
    console.GetLine(i, text, &colour);
    lines.push_back(ConsoleLine{text.GetAnsi(), colour});
  }
  return lines;
}

inline std::ostream& operator<<(std::ostream& out, const ConsoleLine& line) {
  // The stream is put back to decimal after the colour, otherwise later numbers in the same
  // message would come out in hex.
  return out << '"' << line.text << "\" " << std::hex << line.colour << std::dec;
}

class CFakeCpu : public emu::ICpu {
 public:
  void ResetCpu() override {}
  void ResetPc() override {}
  // Reports the whole budget as used: asked for 100 cycles it returns 100, so a caller counting
  // down its time slice still moves on.
  int32_t Execute(int32_t budget) override { return budget; }
  int32_t StopExecution() override { return 0; }
  bool Break() override { return false; }
  bool IsBreakPending() override { return false; }
  int32_t GetPc() override { return 0; }
  // The overload that names a page is the one recorded; the overload without a page leaves the
  // list as it is.
  void NotifyMemoryChanged(int32_t page) override { changedPages.push_back(page); }
  void NotifyMemoryChanged() override {}
  int64_t GetCycles() override { return 0; }
  uint64_t GetAddressMask() override { return 0xFFFF; }
  void SetAddressMask(uint64_t) override {}
  void CheckInterrupts() override {}
  void CheckInterrupts(int32_t) override {}
  // The frequency getters all give the same 3000000, so ratios between them are 1. SetFrequency
  // reports success but changes none of them.
  int32_t GetFrequency() override { return 3000000; }
  bool SetFrequency(int32_t) override { return true; }
  int32_t GetCurrentFrequency() override { return 3000000; }
  void SetCurrentFrequency(int32_t) override {}
  int32_t GetMasterFrequency() override { return 3000000; }
  uint64_t GetMasterTime() override { return 0; }
  bool IsNmiPending() override { return false; }
  bool SetNmiPending(bool) override { return true; }
  bool ReservedQuery(int32_t, int32_t, int32_t) override { return false; }
  bool HasHitStatistics() override { return false; }
  int32_t AddCycles(int32_t cycles) override { return cycles; }
  bool IsMaxSpeed() override { return false; }
  // Writes through both pointers without a check, so neither may be null.
  void GetHitStatistics(int32_t* a, int32_t* b) override { *a = *b = 0; }
  bool AddEvent(int32_t, emu::CpuEventCallback, emu::CComponent*, const char*, int64_t) override {
    return true;
  }
  void StartEvents() override {}
  void RunEvents() override {}
  int32_t GetEffectiveFrequency() override { return 3000000; }
  void SetInterruptsEnabled(bool) override {}
  bool AreInterruptsEnabled() override { return false; }
  bool SetStackHooks(emu::StackReadHook, emu::StackWriteHook, void*) override { return false; }
  // The largest int32_t value, so no event ever appears to be due.
  int32_t GetCyclesToNextEvent() override { return 0x7FFFFFFF; }
  void SetCyclesToNextEvent(int32_t) override {}
  void SetScaledTimeBase(bool) override {}
  bool IsScaledTimeBase() override { return false; }

  std::vector<int32_t> changedPages;
};

// A device that records its resets.
class CRecordingDevice : public emu::CDevice {
 public:
  explicit CRecordingDevice(const char* name = "Recorder") { SetName(name); }
  bool Reset(uint32_t flags) override {
    // Recorded before the base class runs, so the flags are kept whatever the base's Reset
    // returns.
    resets.push_back(flags);
    return CDevice::Reset(flags);
  }
  std::vector<uint32_t> resets;
};

// The machine: a root device that is also the machine interface.
class CFakeMachine : public CRecordingDevice, public emu::IMachine {
 public:
  // The root device is its own machine, so the pointer is set here and needs no Bind call.
  CFakeMachine() : CRecordingDevice("Machine") { machine_ = this; }
  emu::ICpu* GetCpu() override { return cpu; }
  common::CTextConsole* GetConsole() override { return console; }
  bool IsLoadingState() override { return false; }
  bool CanContinue(int32_t) override { return true; }
  // Without a CPU the answer is 0, so tests that set no CPU can still ask.
  void GetCpuFrequency(int64_t* out) override { *out = cpu ? cpu->GetMasterFrequency() : 0; }
  void GetCpuTime(int64_t* out) override { *out = 0; }
  bool RebindResources(emu::CResourceBinding*) override {
    ++rebinds;
    return rebindAnswer;
  }
  void WakeCpus() override {}
  bool RequestBreak(bool* stop, bool* traceAnyway) override {
    // Counted before the decision, so refused requests count too. When breaks are granted, *stop
    // keeps the value the caller put in; otherwise the interface's default implementation answers.
    ++breakRequests;
    if (!grantBreaks) return IMachine::RequestBreak(stop, traceAnyway);
    return true;
  }
  void HoldBreaks(bool) override {}

  emu::ICpu* cpu = nullptr;
  common::CTextConsole* console = nullptr;
  bool grantBreaks = false;
  bool rebindAnswer = true;
  int rebinds = 0;
  int breakRequests = 0;
};

}  // namespace frameworktest
