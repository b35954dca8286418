#include "devices/video_fixture.h"

#include "emu/framework/event_bus.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"

namespace videotest {

CVideoMachine::CVideoMachine() {
  SetName("Test");
  CreateParts();
  cpu = new emu::CCpuI8080();
  AddChild(cpu, nullptr, nullptr);
  cpu->SetFrequency(3000000);
  video = new emu::CVideoDevice();
  AddChild(video, nullptr, nullptr);
  video->SetInterruptOutput(7, 1, true);
}

bool CVideoMachine::Start(int32_t* busRate) {
  GetPartEventBus()->recording = true;
  const bool started =
      GetPartMemoryMap()->AllocateRam(0x10000, 0) && emu::CComputer::Start(busRate);
  GetPartEventBus()->recording = false;
  return started;
}

bool CVideoMachine::StartAll() {
  int32_t rate = 0;
  if (!Start(&rate)) return false;
  SetBusFrequency(rate, nullptr, true);
  cpu->StartEvents();
  return GetPartInterruptService()->AddSource(this, Acknowledge, nullptr, Deliver);
}

void CVideoMachine::RunTo(int64_t cycles) {
  while (cpu->GetCycles() < cycles) {
    const int64_t left = cycles - cpu->GetCycles();
    const int32_t budget =
        static_cast<int32_t>(left < cpu->cyclesToNextEvent ? left : cpu->cyclesToNextEvent);
    const int32_t used = cpu->Execute(budget);
    cpu->cyclesToNextEvent -= used;
    if (cpu->cyclesToNextEvent < 1) cpu->RunEvents();
  }
}

bool CVideoMachine::Deliver(void* owner, int32_t line) {
  CVideoMachine* machine = static_cast<CVideoMachine*>(owner);
  machine->interrupts.push_back(machine->cpu->GetCycles());
  machine->lastLine = line;
  machine->pending = true;
  return true;
}

bool CVideoMachine::Acknowledge(void* owner, uint8_t flag, int32_t* value1, int32_t* value2,
                                int32_t* value3) {
  CVideoMachine* machine = static_cast<CVideoMachine*>(owner);
  if (!machine->pending) return false;
  *value1 = 7;
  *value2 = 7;
  *value3 = 0x38;
  if (flag) {
    machine->pending = false;
    ++machine->acknowledged;
  }
  return true;
}

}  // namespace videotest
