/*
 * Builds a small computer for the tests, runs it to a given cycle count and computes the pictures
 * its video should show without using the video's own drawing. StartAll has to come before RunTo,
 * as it sets the bus rate and starts the CPU's events. Interrupts raised during a run are logged
 * by Deliver and stay pending until Acknowledge takes them. FillPlanes and ReferenceFrame share
 * one layout: four planes of 2000h bytes from 8000h, with the column in an offset's high byte and
 * the row in its low byte.
 */
#include "devices/video_fixture.h"

#include "emu/framework/event_bus.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"

namespace videotest {

CVideoMachine::CVideoMachine(bool withVideo) {
  SetName("Test");
  CreateParts();
  cpu = new emu::CCpuI8080();
  AddChild(cpu, nullptr, nullptr);
  cpu->SetFrequency(3000000);
  if (withVideo) {
    video = new emu::CVideoDevice();
    AddChild(video, nullptr, nullptr);
    video->SetInterruptOutput(7, 1, true);
  }
  AttachRenderer(&renderer);
}

CVideoMachine::~CVideoMachine() {
  if (IsRunning()) Stop();
  AttachRenderer(nullptr);
}

emu::CFrameCopy CVideoMachine::LastFrame() {
  emu::CFrameCopy copy;
  renderer.GetLastFrame(&copy);
  return copy;
}

bool CVideoMachine::Start(int32_t* busRate) {
  // The event bus records only during the start; the result is kept in a variable so that the flag
  // is cleared after a failure too.
  GetPartEventBus()->recording = true;
  const bool started =
      GetPartMemoryMap()->AllocateRam(ramSize, 0) && emu::CComputer::Start(busRate);
  GetPartEventBus()->recording = false;
  return started;
}

bool CVideoMachine::StartAll() {
  int32_t rate = 0;
  if (!Start(&rate)) return false;
  SetBusFrequency(rate, nullptr, true);
  // The CPU waits in a loop with interrupts off (0000h: DI; JMP 0001h), so
  // that it neither runs into the picture as code nor pushes onto it.
  const uint8_t park[] = {0xF3, 0xC3, 0x01, 0x00};
  // This must follow Start, which allocates the RAM. A test with a program of its own writes over
  // these bytes afterwards.
  if (Ram()) {
    for (size_t i = 0; i < sizeof park; ++i) Ram()[i] = park[i];
  }
  cpu->StartEvents();
  return GetPartInterruptService()->AddSource(this, Acknowledge, nullptr, Deliver);
}

void CVideoMachine::RunTo(int64_t cycles) {
  // The budget stops at the target or the next event, whichever is nearer, so no event is run
  // past: with events every 192 cycles and budgets used in full, 0 to 500 goes in steps of 192,
  // 192 and 116.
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
  // One flag, not a count: three frame interrupts while the CPU has them off make three log
  // entries but one acknowledge.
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
  // With a flag of 0 the values are given but the request stays pending.
  if (flag) {
    machine->pending = false;
    ++machine->acknowledged;
  }
  return true;
}

emu::CFrameCopy ReferenceFrame(const uint8_t* ram, uint8_t scroll, bool mode512,
                               const uint32_t* palette) {
  emu::CFrameCopy frame;
  frame.width = mode512 ? 512 : 256;
  frame.height = 256;
  frame.pixels.resize(static_cast<size_t>(frame.width) * 256);
  const uint8_t* planes[4] = {ram + 0x8000, ram + 0xA000, ram + 0xC000, ram + 0xE000};
  for (int y = 0; y < 256; ++y) {
    const int row = (scroll - y) & 0xFF;
    for (int x = 0; x < frame.width; ++x) {
      const int column = mode512 ? x / 16 : x / 8;
      const int bit = mode512 ? 7 - (x % 16) / 2 : 7 - x % 8;
      int p[4];
      for (int plane = 0; plane < 4; ++plane) p[plane] = (planes[plane][column * 256 + row] >> bit) & 1;
      int index;
      if (!mode512) {
        index = p[0] * 8 + p[1] * 4 + p[2] * 2 + p[3];
      } else if (x % 2 == 0) {
        // Each bit covers two pixels here: the even one takes planes 2 and 3 (entries 0 to 3), the
        // odd one planes 0 and 1 (entries 0, 4, 8, 12).
        index = p[2] * 2 + p[3];
      } else {
        index = p[0] * 8 + p[1] * 4;
      }
      frame.pixels[static_cast<size_t>(y) * frame.width + x] = palette[index];
    }
  }
  return frame;
}

void FillPlanes(uint8_t* ram) {
  for (int plane = 0; plane < 4; ++plane) {
    for (int offset = 0; offset < 0x2000; ++offset) {
      const int column = offset >> 8;
      const int row = offset & 0xFF;
      // The sum is cut to a byte; as 29 is odd, the 32 columns of a plane all differ within a row,
      // so a swapped column shows.
      ram[0x8000 + plane * 0x2000 + offset] =
          static_cast<uint8_t>(row * 3 + column * 29 + plane * 71 + (row >> 3) * (plane + 1));
    }
  }
}

}  // namespace videotest
