#pragma once
// A small started machine for the board devices (PPI, RAM disk, external
// ROM, keyboard): the standard parts with 64 KB of RAM, a console, a CPU
// double that keeps the stack hooks it is given, a break handler that
// grants breaks when told, and helpers for ports, memory and console lines.
// The test adds its devices before Start.
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_console.h"
#include "emu/framework/computer.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"
#include "framework/test_doubles.h"

namespace boardtest {

class CHookCpu : public emu::CDevice, public frameworktest::CFakeCpu {
 public:
  CHookCpu() { SetName("CPU"); }
  bool IsCpu() override { return true; }
  bool SetStackHooks(emu::StackReadHook read, emu::StackWriteHook write,
                     void* context) override {
    stackRead = read;
    stackWrite = write;
    stackContext = context;
    ++hookCalls;
    return true;
  }
  int64_t GetCycles() override { return cycles; }

  // A 2-byte (or 1-byte) stack transfer through the hooks as the CPU makes it.
  bool Push(uint16_t address, int32_t size, uint32_t value) {
    bool handled = false;
    return stackWrite && stackWrite(stackContext, this, address, size, value, &handled) &&
           handled;
  }
  bool Pop(uint16_t address, int32_t size, uint32_t* value) {
    bool handled = false;
    return stackRead && stackRead(stackContext, this, address, size, value, &handled, 0) &&
           handled;
  }

  emu::StackReadHook stackRead = nullptr;
  emu::StackWriteHook stackWrite = nullptr;
  void* stackContext = nullptr;
  int hookCalls = 0;
  int64_t cycles = 0;
};

class CBoard : public emu::CComputer {
 public:
  CBoard() { SetName("Board"); }
  const char* GetModelId() override { return "board_rig"; }
};

struct CBoardRig {
  CBoardRig() {
    machine.SetConsole(&console);
    machine.CreateParts();
    cpu = new CHookCpu();
    machine.AddChild(cpu, nullptr, nullptr);
    machine.SetBreakCallback(&CBoardRig::OnBreak, this);
  }
  ~CBoardRig() {
    Stop();
    machine.DestroyParts();
  }

  bool Start() {
    if (!machine.GetPartMemoryMap()->AllocateRam(0x10000, 0)) return false;
    int32_t rate = 0;
    started = machine.Start(&rate);
    busRate = rate;
    console.Clear();
    return started;
  }
  void Stop() {
    if (started) machine.Stop();
    started = false;
  }

  void Out(uint32_t port, uint8_t value) { machine.GetPartPortMap()->Write8(port, value); }
  uint8_t In(uint32_t port, bool peek = false) {
    uint8_t flag = 0;
    return machine.GetPartPortMap()->Read8(port, peek, &flag);
  }
  emu::CMemoryMap* Memory() { return machine.GetPartMemoryMap(); }
  uint8_t Peek(uint32_t address) { return Memory()->ReadByte(address, true); }
  void Poke(uint32_t address, uint8_t value) { Memory()->WriteByte(address, value); }
  emu::CDriveManager* Drives() { return machine.GetPartDriveManager(); }

  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const frameworktest::ConsoleLine& line : frameworktest::ConsoleLines(console)) {
      lines.push_back(line.text);
    }
    console.Clear();
    return lines;
  }
  std::vector<frameworktest::ConsoleLine> ColouredLines() {
    std::vector<frameworktest::ConsoleLine> lines = frameworktest::ConsoleLines(console);
    console.Clear();
    return lines;
  }

  static bool OnBreak(void* context, bool*, bool* stop, int32_t request) {
    CBoardRig* rig = static_cast<CBoardRig*>(context);
    if (request != 0) return false;
    ++rig->breaks;
    *stop = rig->grantBreaks;
    return rig->grantBreaks;
  }

  common::CTextConsole console;
  CBoard machine;
  CHookCpu* cpu = nullptr;
  bool started = false;
  int32_t busRate = 0;
  bool grantBreaks = false;
  int breaks = 0;
};

}  // namespace boardtest
