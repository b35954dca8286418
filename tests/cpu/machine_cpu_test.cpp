// The machine base with the real i8080 as its CPU: the CPU list, the start's
// resets that hand the CPU the memory map's tables, a program run through
// the machine's parts, and the whole machine saved and loaded.
#include <gtest/gtest.h>

#include <memory>

#include "common/text_console.h"
#include "emu/cpu/i8080.h"
#include "emu/framework/computer.h"
#include "emu/framework/memory_map.h"
#include "support/state_roundtrip.h"

namespace {

class CCpuComputer : public emu::CComputer {
 public:
  CCpuComputer() {
    SetName("Test");
    CreateParts();
    cpu = new emu::CCpuI8080();
    AddChild(cpu, nullptr, nullptr);
  }
  // The RAM is made when the machine starts, as a concrete machine does.
  bool Start(int32_t* busRate) override {
    return GetPartMemoryMap()->AllocateRam(0x10000, 0) && CComputer::Start(busRate);
  }
  emu::CCpuI8080* cpu;
};

}  // namespace

TEST(MachineWithI8080, RunsAProgramThroughItsParts) {
  common::CTextConsole console;
  CCpuComputer machine;
  machine.SetConsole(&console);
  ASSERT_EQ(machine.GetCpuCount(), 1);
  EXPECT_EQ(machine.GetCpu(), static_cast<emu::ICpu*>(machine.cpu));
  ASSERT_TRUE(machine.cpu->SetFrequency(3000000));
  int32_t rate = 0;
  ASSERT_TRUE(machine.Start(&rate));
  int64_t frequency = 0;
  machine.GetCpuFrequency(&frequency);
  EXPECT_EQ(frequency, 3000000);

  // MVI A,42h; STA 2000h; HLT at 0000h.
  uint8_t* ram = machine.GetPartMemoryMap()->GetRam();
  const uint8_t program[] = {0x3E, 0x42, 0x32, 0x00, 0x20, 0x76};
  for (size_t i = 0; i < sizeof program; ++i) ram[i] = program[i];
  machine.cpu->ResetPc();
  machine.cpu->Execute(100);
  EXPECT_EQ(ram[0x2000], 0x42);
  EXPECT_GT(machine.cpu->GetCycles(), 0);

  common::CAnsiString clock;
  machine.GetClockText(clock, false);
  EXPECT_FALSE(clock.IsEmpty());
  machine.Stop();
}

TEST(MachineWithI8080, SaveLoadSaveGivesTheSameBytes) {
  // States are saved and loaded while the machine runs.
  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] {
        CCpuComputer* machine = new CCpuComputer();
        int32_t rate = 0;
        EXPECT_TRUE(machine->Start(&rate));
        machine->SetBusFrequency(rate, nullptr, true);
        return static_cast<emu::CComponent*>(machine);
      },
      [](emu::CComponent* component) {
        CCpuComputer* machine = static_cast<CCpuComputer*>(component);
        uint8_t* ram = machine->GetPartMemoryMap()->GetRam();
        ram[0] = 0x3C;  // INR A
        ram[1] = 0x76;  // HLT
        ram[0x1234] = 0x5A;
        machine->cpu->Execute(40);
      }));
}

TEST(MachineWithI8080, DestroyingAStartedMachine) {
  std::unique_ptr<CCpuComputer> machine(new CCpuComputer());
  int32_t rate = 0;
  ASSERT_TRUE(machine->Start(&rate));
  machine->cpu->Execute(10);
  machine.reset();  // the sanitizer build checks that nothing freed is touched
}
