#pragma once
// A small computer for the emulation core's tests, built on the framework's
// machine bases: the i8080 at 3 MHz with 64 KB of RAM holding a program of
// our own, and a test device with two ports (a write port with a break
// switch, whose access a granted break skips), a bus event on every tick, a
// 44,100 Hz sound stream, a CPU-timed event every 192 cycles and host key and
// mouse listeners; its counters are part of its saved state, and its option
// is a setting that states carry.
//
// The program (addresses in hexadecimal):
//   0000 LXI SP,8000h   0003 MVI A,00h
//   0005 OUT 10h        0007 INR A       0008 CALL 0010h   000B JMP 0005h
//   0010 NOP            0011 RET
// One pass of the loop takes 56 cycles.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/tagged_archive.h"
#include "emu/core/emu_core.h"
#include "emu/core/run_clock.h"
#include "emu/cpu/i8080.h"
#include "emu/framework/capture_sound_output.h"
#include "emu/framework/computer.h"
#include "emu/framework/device.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/memory_renderer.h"
#include "emu/framework/sound_output.h"

namespace coretest {

constexpr uint16_t kOutAddress = 0x0005;
constexpr uint16_t kIncAddress = 0x0007;
constexpr uint16_t kCallAddress = 0x0008;
constexpr uint16_t kJumpAddress = 0x000B;
constexpr int32_t kLineCycles = 192;

std::vector<uint8_t> LoopProgram();

class CTestDevice : public emu::CDevice {
 public:
  CTestDevice();

  bool Start(int32_t* busRate) override;
  void Stop() override;
  // Menu kind 11 (the media menu) gets "Test Media".
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  // "TestOption", also in the settings a state carries.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  static bool OnWrite(void* context, uint32_t port, uint32_t size, const void* source);
  static bool OnRead(void* context, uint32_t port, uint32_t size, void* destination, bool peek);
  static bool OnTick(emu::CComponent* owner, emu::CBusEvent* event);
  static bool OnLine(emu::CComponent* owner, int32_t* period, int64_t* value, emu::ICpu* cpu);
  static bool OnSound(emu::CComponent* owner, int32_t* buffer, int32_t samples, int32_t minimum,
                      int32_t maximum, int32_t rate, int64_t* value);
  static void OnKey(void* owner, int32_t key, bool down);
  static void OnMouse(void* owner, const emu::CHostMouseEvent* event);

  std::vector<std::pair<int32_t, bool>> Keys();
  std::vector<emu::CHostMouseEvent> Mice();

  emu::CDebugSwitch breakWrite{false};
  bool option = false;
  // The device's save fails (a save that breaks off in the middle).
  std::atomic<bool> failSave{false};
  std::atomic<uint32_t> writes{0};
  std::atomic<uint32_t> lastValue{0};
  std::atomic<uint64_t> ticks{0};
  std::atomic<uint64_t> lines{0};
  std::atomic<uint64_t> blocks{0};
  // The CPU's cycle count at every CPU-timed event that was off its period.
  std::atomic<uint64_t> linesOffPeriod{0};

 private:
  std::mutex recordGuard_;
  std::vector<std::pair<int32_t, bool>> keys_;
  std::vector<emu::CHostMouseEvent> mice_;
};

class CTestComputer : public emu::CComputer {
 public:
  explicit CTestComputer(std::vector<uint8_t> program = LoopProgram(),
                         const char* name = "Test Computer", const char* modelId = "testpc");

  bool CreateParts() override;
  void DestroyParts() override;
  bool Start(int32_t* busRate) override;
  CComputer* CreateInstance() override;
  CComputer* CreateNextModel(bool* separator) override;
  const char* GetModelId() override { return modelId_.c_str(); }
  bool UsesSyncFrequency() override { return false; }
  bool WarnsOfVSync() override { return warnsOfVSync; }

  emu::CCpuI8080* Cpu() const { return cpu_; }
  CTestDevice* Device() const { return device_; }

  bool warnsOfVSync = false;
  // A model chain for the registry: the models after this one, each with
  // whether an empty entry comes before it.
  std::vector<std::pair<std::string, bool>> nextModels;

 private:
  std::vector<uint8_t> program_;
  std::string name_;
  std::string modelId_;
  emu::CCpuI8080* cpu_ = nullptr;
  CTestDevice* device_ = nullptr;
};

// A "No Sound" output under a name of its own, for the registry's lists.
class CNamedOutput : public emu::CSoundOutput {
 public:
  explicit CNamedOutput(const char* name) : name_(name) {}
  const char* GetName() override { return name_; }
  emu::CSoundOutput* Clone() override { return new CNamedOutput(name_); }

 private:
  const char* name_;
};

// A run clock whose time moves only when the loop sleeps (and by a fixed
// cost per read when asked): pacing becomes exact and nothing waits.
class CFakeClock : public emu::IRunClock {
 public:
  static constexpr int64_t kFrequency = 1000000;  // microseconds
  int64_t GetFrequency() override { return kFrequency; }
  int64_t GetCounter() override {
    now += costPerRead;
    return now;
  }
  void Sleep(uint32_t milliseconds) override {
    if (milliseconds == 0) {
      ++yields;
      return;
    }
    sleeps += milliseconds;
    now += int64_t{milliseconds} * 1000 + sleepOverhead;
  }

  int64_t now = 0;
  int64_t costPerRead = 0;
  int64_t sleepOverhead = 0;
  uint64_t sleeps = 0;
  uint64_t yields = 0;
};

// Waits until the condition holds, looking every millisecond; false after
// the time-out.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The console's lines as text (pending ones included).
std::vector<std::string> ConsoleLines(common::CTextConsole& console);
// The last console line that begins with prefix; empty when none does.
std::string LastLineStartingWith(common::CTextConsole& console, const std::string& prefix);

// A core on a test computer with a "Memory" screen renderer, a "Capture"
// sound output and a "Memory" console renderer prototype; no registry.
struct CCoreRig {
  explicit CCoreRig(CTestComputer* machine = new CTestComputer());
  ~CCoreRig();

  CTestComputer* Machine() const { return static_cast<CTestComputer*>(core->GetMachine()); }
  CTestDevice* Device() const { return Machine()->Device(); }
  emu::CCpuI8080* Cpu() const { return Machine()->Cpu(); }
  emu::CSoundCapture& Capture() { return *capture; }

  std::shared_ptr<emu::CSoundCapture> capture;
  emu::CMemoryRenderer consolePrototype;
  std::unique_ptr<emu::CEmuCore> core;
};

// The machine's whole state as a file would hold it (through the core).
std::vector<uint8_t> SaveBytes(emu::CEmuCore& core);
bool LoadBytes(emu::CEmuCore& core, const std::vector<uint8_t>& bytes);

// The first position of the group of that name (its 0xF0 byte), or npos.
size_t FindGroup(const std::vector<uint8_t>& bytes, const char* name);

}  // namespace coretest
