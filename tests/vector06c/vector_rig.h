#pragma once
// A Vector-06C of any model for the machine's tests: the machine with its
// parts, a console, the "Memory" renderer and the "Capture" sound output,
// media images written into a temporary folder, and helpers for ports,
// RAM, the CPU and the console lines. A started rig is stopped and its
// parts destroyed when it goes away. It runs the machine with a bare loop
// of its own (no emulation core), so that its tests reach the machine's
// parts and state directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/path.h"
#include "common/text_console.h"
#include "emu/cpu/cpu_8080family.h"
#include "emu/framework/capture_sound_output.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/memory_renderer.h"
#include "emu/framework/port_map.h"
#include "emu/vector06c/vector06c_machine.h"
#include "framework/test_doubles.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"

namespace vectortest {

using Bytes = std::vector<uint8_t>;

// The bare run loop of a started machine: each fiftieth of a second is one
// step per event-bus tick (1764 at 88,200 Hz); per step the CPU runs its
// share of the fiftieth's cycles, never past the next CPU-timed event, the
// due CPU-timed events run, then the bus ticks once.
class CBareLoop {
 public:
  static constexpr int32_t kBusRate = 88200;
  static constexpr int32_t kTicksPerFiftieth = kBusRate / 50;

  // Sets the bus rate, starts the CPU's timed events and ticks the bus once.
  void Prepare(emu::CVector06cMachine& machine) {
    machine.SetBusFrequency(kBusRate, nullptr, true);
    emu::ICpu* cpu = machine.GetCpu();
    const int32_t perFiftieth = cpu->GetFrequency() / 50;
    stepShare_ = perFiftieth / kTicksPerFiftieth;
    stepRemainder_ = perFiftieth % kTicksPerFiftieth;
    carry_ = 0;
    cpu->StartEvents();
    machine.RunBusEvents();
  }
  // One fiftieth of a second of emulated time.
  void RunFiftieth(emu::CVector06cMachine& machine) {
    emu::CCpu* cpu = machine.GetCore();
    emu::CEventBus* bus = machine.GetPartEventBus();
    int32_t spread = 0;
    for (int32_t step = 0; step < kTicksPerFiftieth; ++step) {
      int32_t budget = stepShare_ + carry_;
      spread += stepRemainder_;
      if (spread >= kTicksPerFiftieth) {
        spread -= kTicksPerFiftieth;
        ++budget;
      }
      while (budget > 0) {
        const int32_t toEvent = cpu->cyclesToNextEvent;
        if (toEvent < 1) {
          cpu->RunEvents();
          continue;
        }
        const int32_t used = cpu->Execute(budget < toEvent ? budget : toEvent);
        cpu->cyclesToNextEvent = toEvent - used;
        budget -= used;
        if (used <= 0) break;
      }
      carry_ = budget < 0 ? budget : 0;
      if (cpu->cyclesToNextEvent < 1) cpu->RunEvents();
      bus->Tick();
    }
  }

 private:
  int32_t stepShare_ = 0;      // cycles of one step
  int32_t stepRemainder_ = 0;  // steps of the fiftieth that get one cycle more
  int32_t carry_ = 0;          // what the last step ran over (0 or less)
};

// Any model, also those the factories do not make.
class CModelMachine : public emu::CVector06cMachine {
 public:
  explicit CModelMachine(int32_t model) : CVector06cMachine(model) {}
};

struct CVectorRig {
  explicit CVectorRig(int32_t model = 0) : machine(model) {
    machine.SetConsole(&console);
    machine.SetSoundOutput(&sound);
    created = machine.CreateParts();
    EXPECT_TRUE(created);
    machine.AttachRenderer(&renderer);
  }
  ~CVectorRig() {
    Stop();
    machine.DestroyParts();
  }

  bool Start() {
    emu::CEventBus* bus = machine.GetPartEventBus();
    bus->recording = true;
    int32_t rate = 4000;
    started = machine.Start(&rate);
    bus->recording = false;
    busRate = rate;
    if (started) loop.Prepare(machine);
    return started;
  }
  void Run(int fiftieths) {
    for (int i = 0; i < fiftieths; ++i) loop.RunFiftieth(machine);
  }
  void Stop() {
    if (started) machine.Stop();
    started = false;
  }

  emu::CDrive* Drive(int kind) { return machine.GetPartDriveManager()->GetDrive(kind, 0); }
  // Writes the image into the temporary folder and mounts it.
  bool Mount(int kind, const Bytes& bytes, const char16_t* name) {
    const std::u16string path = folder.Join(name);
    emu::CDrive* drive = Drive(kind);
    if (!drive) return false;
    if (drive->image.IsOpen()) drive->Eject();
    return testsupport::WriteFileBytes(path, bytes) && drive->Mount(common::CPath(path.c_str()));
  }

  void Out(uint32_t port, uint8_t value) { machine.GetPartPortMap()->Write8(port, value); }
  uint8_t In(uint32_t port, bool peek = false) {
    uint8_t flag = 0;
    return machine.GetPartPortMap()->Read8(port, peek, &flag);
  }
  emu::CMemoryMap* Memory() { return machine.GetPartMemoryMap(); }
  uint8_t* Ram() { return Memory()->GetRam(); }
  uint8_t Read(uint32_t address) { return Memory()->ReadByte(address, false); }
  void Write(uint32_t address, uint8_t value) { Memory()->WriteByte(address, value); }
  emu::CCpu8080Family* Cpu() { return machine.GetCore(); }
  // Copies a program into RAM at address.
  void Load(uint16_t address, const Bytes& program) {
    for (size_t i = 0; i < program.size(); ++i) Ram()[(address + i) & 0xFFFF] = program[i];
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const frameworktest::ConsoleLine& line : frameworktest::ConsoleLines(console)) {
      lines.push_back(line.text);
    }
    console.Clear();
    return lines;
  }

  testsupport::CTempFolder folder;
  common::CTextConsole console;
  emu::CMemoryRenderer renderer;
  emu::CCaptureSoundOutput sound;
  CModelMachine machine;
  CBareLoop loop;
  bool created = false;
  bool started = false;
  int32_t busRate = 0;
};

// An image of size bytes whose byte i is (i * 7 + 3) & FFh.
inline Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

}  // namespace vectortest
