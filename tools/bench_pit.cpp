// Times the timer: the port accesses a program makes to read a count (latch,
// two reads), and emulated seconds of three sound channels playing square
// waves whose counts change every fiftieth of a second, on an event bus at
// 88200 Hz into the "No Sound" output. Build in Release and run without
// arguments.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "emu/devices/pit_i8253.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/sound_output.h"

namespace {

// The machine as the timer sees it: a master clock of 3 MHz.
class CClockMachine : public emu::IMachine {
 public:
  emu::ICpu* GetCpu() override { return nullptr; }
  common::CTextConsole* GetConsole() override { return nullptr; }
  bool IsLoadingState() override { return false; }
  bool CanContinue(int32_t) override { return true; }
  void GetCpuFrequency(int64_t* out) override { *out = 3000000; }
  void GetCpuTime(int64_t* out) override { *out = time; }
  bool RebindResources(emu::CResourceBinding*) override { return true; }
  void WakeCpus() override {}
  void HoldBreaks(bool) override {}
  int64_t time = 0;
};

volatile uint32_t g_sink;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  CClockMachine machine;
  emu::CEventBus bus;
  emu::CSoundOutput silence;
  bus.soundOutputPrototype = &silence;
  emu::CPitI8253 pit;
  pit.Bind(&machine, &bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    emu::CPitChannel* channel = pit.GetChannel(i);
    channel->Bind(&machine, &bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    channel->ChannelClock = 1500000;
    channel->SNDG = true;
    channel->KeepShapeOnSameCount = true;
  }
  int32_t rate = 0;
  if (!bus.Start(&rate) || !pit.Start(&rate)) {
    std::fprintf(stderr, "the timer did not start\n");
    return 1;
  }
  bus.SetFrequency(88200, nullptr, true);
  for (int i = 0; i < 3; ++i) pit.GetChannel(i)->SetSoundOutput(true, false, true);

  // Reading a count: latch, LSB, MSB.
  emu::CPitChannel* reader = pit.GetChannel(0);
  pit.WriteMode(0x34);
  reader->WriteData(0xFF);
  reader->WriteData(0xFF);
  constexpr uint32_t kReads = 10u * 1000u * 1000u;
  auto start = std::chrono::steady_clock::now();
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kReads; ++i) {
    machine.time += 60;
    pit.WriteMode(0x00);
    sum += reader->ReadData(false);
    sum += reader->ReadData(false);
  }
  g_sink = sum;
  std::printf("count read (latch + 2 bytes)  %7.1f ns\n", Seconds(start) * 1e9 / kReads);

  // Music: every fiftieth a new note on each channel.
  constexpr int kSeconds = 20;
  constexpr int kTicksPerBlock = 1764;
  start = std::chrono::steady_clock::now();
  int64_t tick = 0;
  for (int block = 0; block < kSeconds * 50; ++block) {
    for (int i = 0; i < 3; ++i) {
      const uint16_t count = static_cast<uint16_t>(1000 + 37 * ((block * (i + 3)) % 97));
      pit.WriteMode(static_cast<uint8_t>(i << 6 | 0x36));
      pit.GetChannel(i)->WriteData(static_cast<uint8_t>(count));
      pit.GetChannel(i)->WriteData(static_cast<uint8_t>(count >> 8));
    }
    for (int t = 0; t < kTicksPerBlock; ++t, ++tick) {
      machine.time = tick * 3000000 / 88200;
      bus.Tick();
    }
  }
  const double wall = Seconds(start);
  std::printf("3 sound channels, bus 88200 Hz  %7.1f ns/bus tick, %6.0fx real time\n",
              wall * 1e9 / static_cast<double>(tick), kSeconds / wall);
  pit.Stop();
  bus.Stop();
  return 0;
}
