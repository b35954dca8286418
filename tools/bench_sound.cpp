// Times the sound of an AY-3-891X and a speaker at 44,100 Hz: the event bus
// ticks at 88,200 Hz against a 3 MHz CPU clock, the CPU side writes an AY
// register every 200 cycles (tone, volume, noise, mixer, envelope period and
// shape in turn) and flips the speaker every 1000 cycles, and each of the
// four streams converts its log into blocks 50 times a second on the "No
// Sound" output. Prints the host time per emulated second as a share of real
// time. Build in Release; an argument sets another number of cycles between
// two register writes (a music player writes about every 4000).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/speaker.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/sound_output.h"
#include "framework/test_doubles.h"

namespace {

constexpr int kSeconds = 20;
constexpr int64_t kCpuFrequency = 3000000;
constexpr int32_t kBusFrequency = 88200;

class CClockCpu : public frameworktest::CFakeCpu {
 public:
  int64_t GetCycles() override { return cycles; }
  int64_t cycles = 0;
};

void Bind(emu::CDevice* device, emu::IMachine* machine, emu::CEventBus* bus) {
  device->Bind(machine, bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < device->GetChildCount(); ++i) {
    emu::CComponent* child = device->GetChild(i);
    if (child && child->IsDevice()) Bind(static_cast<emu::CDevice*>(child), machine, bus);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t writeInterval = argc > 1 ? std::atoll(argv[1]) : 200;
  if (writeInterval < 1) {
    std::fprintf(stderr, "the write interval is at least 1 cycle\n");
    return 1;
  }
  CClockCpu cpu;
  emu::CSoundOutput output;
  frameworktest::CFakeMachine machine;
  machine.cpu = &cpu;
  emu::CEventBus* bus = new emu::CEventBus();
  emu::CPsgAy3891x* chip = new emu::CPsgAy3891x();
  emu::CSpeaker* speaker = new emu::CSpeaker();
  machine.AddChild(bus, "_BUS", nullptr);
  machine.AddChild(speaker, "Speaker", nullptr);
  machine.AddChild(chip, "AY-3-891x", nullptr);
  bus->soundOutputPrototype = &output;
  Bind(speaker, &machine, bus);
  Bind(chip, &machine, bus);
  chip->SetClock(1773400);
  chip->SetSoundFreq(1);
  speaker->SetSoundFreq(1);
  int32_t rate = 0;
  if (!machine.Start(&rate)) {
    std::fprintf(stderr, "the machine did not start\n");
    return 1;
  }
  bus->SetFrequency(kBusFrequency, nullptr, true);

  // Register writes that keep every part of the channels busy.
  static const uint8_t kWrites[][2] = {
      {7, 0x00},  {8, 0x0F},  {9, 0x1F},  {10, 0x08}, {0, 0xFC}, {1, 0x00}, {2, 0x40},
      {3, 0x01},  {4, 0x20},  {5, 0x02},  {6, 0x11},  {11, 0x20}, {12, 0x00}, {13, 0x0E},
      {8, 0x0B},  {0, 0x7E},  {2, 0x80},  {4, 0x10},  {7, 0x38}, {6, 0x03}, {13, 0x0A},
  };
  constexpr int kWriteCount = sizeof(kWrites) / sizeof(kWrites[0]);
  int64_t nextWrite = 0;
  int64_t nextFlip = 0;
  int write = 0;
  bool level = false;
  uint64_t writes = 0;

  const int64_t ticks = static_cast<int64_t>(kSeconds) * kBusFrequency;
  const auto start = std::chrono::steady_clock::now();
  for (int64_t tick = 0; tick < ticks; ++tick) {
    const int64_t cycles = tick * kCpuFrequency / kBusFrequency;
    // The CPU slice up to this tick, with its port writes on the way.
    while (nextWrite < cycles || nextFlip < cycles) {
      if (nextWrite <= nextFlip) {
        cpu.cycles = nextWrite;
        chip->WriteIndex(kWrites[write][0]);
        chip->WriteData(kWrites[write][1]);
        write = write + 1 < kWriteCount ? write + 1 : 0;
        nextWrite += writeInterval;
        ++writes;
      } else {
        cpu.cycles = nextFlip;
        level = !level;
        speaker->SetLevel(level);
        nextFlip += 1000;
      }
    }
    cpu.cycles = cycles;
    bus->Tick();
  }
  const auto end = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(end - start).count();
  std::printf("%d emulated seconds, %llu register writes, %d streams: %.3f ms host time\n",
              kSeconds, static_cast<unsigned long long>(writes), bus->GetEventCount(),
              seconds * 1000.0);
  std::printf("per emulated second: %.3f ms = %.3f%% of real time\n", seconds * 1000.0 / kSeconds,
              seconds * 100.0 / kSeconds);
  machine.Stop();
  return 0;
}
