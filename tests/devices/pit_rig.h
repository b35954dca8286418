#pragma once
// A small machine around the timer, wired as the Vector-06C wires it: a test
// CPU at 3 MHz whose master time the test sets, the timer with MODE at 08h
// and the DATA ports of channels 0, 1 and 2 at 0Bh, 0Ah and 09h, every
// channel at 1.5 MHz with sound on, the gates high and the outputs enabled.
// The machine's sound output records, per stream, every block it is given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/text_console.h"
#include "emu/devices/pit_i8253.h"
#include "emu/framework/computer.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/port_map.h"
#include "emu/framework/sound_output_device.h"
#include "framework/test_doubles.h"

namespace pittest {

using Block = std::vector<uint8_t>;

// The blocks of every clone, by the order in which the clones were made.
struct CStreamLog {
  std::vector<std::vector<Block>> streams;
};

class CRecordingOutput : public emu::CSoundOutputDevice {
 public:
  CRecordingOutput(CStreamLog* log, int stream) : log_(log), stream_(stream) {}
  bool Open(int32_t rate, int32_t bits, int32_t blocks) override {
    if (!CSoundOutput::Open(rate, bits, blocks)) return false;
    queueControl_ = false;  // every submitted block is written at once
    return true;
  }
  bool WriteBlock(int32_t index) override {
    const uint8_t* block = GetBlock(index);
    log_->streams[static_cast<size_t>(stream_)].emplace_back(block, block + GetBlockSize());
    return true;
  }
  emu::CSoundOutput* Clone() override {
    log_->streams.emplace_back();
    return new CRecordingOutput(log_, static_cast<int>(log_->streams.size()) - 1);
  }

 private:
  CStreamLog* log_;
  int stream_;
};

class CClockCpu : public emu::CDevice, public frameworktest::CFakeCpu {
 public:
  CClockCpu() { SetName("CPU"); }
  bool IsCpu() override { return true; }
  int32_t GetMasterFrequency() override { return frequency; }
  uint64_t GetMasterTime() override { return time; }
  uint64_t time = 0;
  int32_t frequency = 3000000;
};

class CRigComputer : public emu::CComputer {
 public:
  CRigComputer() { SetName("Rig"); }
  const char* GetModelId() override { return "pit_rig"; }
};

struct CPitRig {
  static constexpr uint32_t kModePort = 0x08;
  static constexpr uint32_t kDataPorts[3] = {0x0B, 0x0A, 0x09};
  static constexpr int32_t kBusRate = 88200;

  // start: start the machine (a rig that only saves or loads need not).
  explicit CPitRig(bool start = true) : output(&log, -1) {
    machine.SetConsole(&console);
    machine.CreateParts();
    machine.SetSoundOutput(&output);
    cpu = new CClockCpu();
    machine.AddChild(cpu, nullptr, nullptr);
    pit = new emu::CPitI8253();
    machine.AddChild(pit, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) {
      emu::CPitChannel* channel = pit->GetChannel(i);
      channel->ChannelClock = 1500000;
      channel->SNDG = true;
      channel->KeepShapeOnSameCount = true;
      channel->AddDataPort(static_cast<int32_t>(kDataPorts[i]));
    }
    pit->AddModePort(static_cast<int32_t>(kModePort));
    if (start) Start();
  }
  ~CPitRig() {
    if (started) machine.Stop();
    machine.DestroyParts();
  }

  void Start() {
    machine.GetPartEventBus()->recording = true;
    int32_t rate = 0;
    started = machine.Start(&rate);
    machine.GetPartEventBus()->recording = false;
    machine.SetBusFrequency(kBusRate, nullptr, true);
    for (int i = 0; i < 3; ++i) {
      channel(i)->SetGate(true);
      channel(i)->SetSoundOutput(true, false, true);
    }
  }

  emu::CPitChannel* channel(int i) const { return pit->GetChannel(i); }

  void Out(uint32_t port, uint8_t value) { machine.GetPartPortMap()->Write8(port, value); }
  uint8_t In(uint32_t port, bool peek = false) {
    uint8_t flag = 0;
    return machine.GetPartPortMap()->Read8(port, peek, &flag);
  }
  void Mode(uint8_t control) { Out(kModePort, control); }
  void Data(int i, uint8_t value) { Out(kDataPorts[i], value); }
  uint8_t Read(int i, bool peek = false) { return In(kDataPorts[i], peek); }
  // A latched two-byte count of channel i (latch command, LSB, MSB).
  uint16_t LatchedCount(int i) {
    Mode(static_cast<uint8_t>(i << 6));
    const uint8_t low = Read(i);
    return static_cast<uint16_t>(low | Read(i) << 8);
  }

  // Master ticks (3 MHz): one channel clock is 2 ticks.
  void At(uint64_t ticks) { cpu->time = ticks; }
  void Clocks(uint64_t clocks) { cpu->time += 2 * clocks; }

  // n ticks of the event bus, the CPU time following the bus.
  void RunBus(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      cpu->time = static_cast<uint64_t>(busTicks) * 3000000 / kBusRate;
      machine.RunBusEvents();
      ++busTicks;
    }
  }
  // Bus ticks of one block (50 a second).
  static constexpr int kBlockTicks = kBusRate / 50;

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const frameworktest::ConsoleLine& line : frameworktest::ConsoleLines(console)) {
      lines.push_back(line.text);
    }
    return lines;
  }
  void ClearLines() { console.Clear(); }

  CStreamLog log;
  CRecordingOutput output;
  common::CTextConsole console;
  CRigComputer machine;
  CClockCpu* cpu = nullptr;
  emu::CPitI8253* pit = nullptr;
  bool started = false;
  int64_t busTicks = 0;
};

}  // namespace pittest
