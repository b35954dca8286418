#pragma once
// A Vector-06C of any model for the machine's tests: the machine with its
// parts, a console, the "Memory" renderer and the "Capture" sound output,
// media images written into a temporary folder, and helpers for ports,
// RAM, the CPU and the console lines. A started rig is stopped and its
// parts destroyed when it goes away.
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
#include "tools/vector_run/headless_run.h"

namespace vectortest {

using Bytes = std::vector<uint8_t>;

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
  vectorrun::CRunLoop loop;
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
