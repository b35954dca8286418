/*
 * Turns a CP/M program's system calls and its exit into port writes that C++ code can handle.
 * LoadImage places the program and two stubs in RAM; their OUT instructions reach WritePort, which
 * either ends the run or calls SystemCall, whose text Print collects. The constructor gathers
 * every setup result in ready_, without which loading and running fail. Load before Run, since
 * loading sets the entry point and clears finished_.
 */
#include "cpu/cpm_harness.h"

#include <cstdio>
#include <vector>

#include "emu/cpu/i8080.h"
#include "emu/cpu/z80.h"

namespace testsupport {

CCpmHarness::CCpmHarness(int32_t timingModel) : CCpmHarness(Core::I8080, timingModel) {}

CCpmHarness::CCpmHarness(Core core, int32_t timingModel) {
  if (core == Core::Z80) {
    cpu_ = std::make_unique<emu::CCpuZ80>();
  } else {
    auto i8080 = std::make_unique<emu::CCpuI8080>();
    i8080->SetTimingModel(timingModel);
    cpu_ = std::move(i8080);
  }
  int32_t rate = 0;
  ready_ = memory_.AllocateRam(0x10000, 0) && memory_.Start(&rate) && ports_.Start(&rate) &&
           ports_.SetWriteHandler(0x00, this, WritePort) &&
           ports_.SetWriteHandler(0x01, this, WritePort);
  ports_.SetCommonMask(0xFF);
  cpu_->Bind(nullptr, nullptr, &memory_, &ports_, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The reset comes after the memory has started, because flag 2 within 8Eh makes the CPU take
  // over the memory tables.
  ready_ = ready_ && cpu_->SetFrequency(2000000) && cpu_->Start(&rate) && cpu_->Reset(0x8E);
}

CCpmHarness::~CCpmHarness() {
  cpu_->Stop();
  ports_.Stop();
  memory_.Stop();
}

bool CCpmHarness::LoadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // The buffer is larger than the 65280 bytes allowed, so a file of 65281 bytes is refused by
  // LoadImage, not silently cut.
  std::vector<uint8_t> bytes(0x10000);
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return LoadImage(bytes.data(), size);
}

bool CCpmHarness::LoadImage(const uint8_t* bytes, size_t size) {
  if (!ready_ || size > 0x10000 - 0x100) return false;
  uint8_t* ram = memory_.GetRam();
  for (size_t i = 0; i < 0x10000; ++i) ram[i] = 0;
  for (size_t i = 0; i < size; ++i) ram[0x100 + i] = bytes[i];
  // OUT 00h ends the run; OUT 01h, RET is the system call.
  ram[0x0000] = 0xD3;
  ram[0x0001] = 0x00;
  ram[0x0005] = 0xD3;
  ram[0x0006] = 0x01;
  ram[0x0007] = 0xC9;
  cpu_->ResetCpu();
  cpu_->regs.pc = 0x0100;
  output_.clear();
  finished_ = false;
  return true;
}

bool CCpmHarness::Run(int64_t cycleLimit) {
  if (!ready_) return false;
  while (!finished_) {
    // The limit is checked only between slices of 16777216 cycles, so a run can overshoot it, and
    // a program that finishes within its slice still returns true.
    if (cycleLimit >= 0 && cpu_->GetCycles() >= cycleLimit) return false;
    cpu_->Execute(1 << 24);
  }
  return true;
}

bool CCpmHarness::WritePort(void* context, uint32_t port, uint32_t, const void*) {
  CCpmHarness* self = static_cast<CCpmHarness*>(context);
  if ((port & 0xFF) == 0x00) {
    self->finished_ = true;
    self->cpu_->StopExecution();
  } else {
    self->SystemCall();
  }
  return true;
}

void CCpmHarness::SystemCall() {
  const emu::CCpu8080Family::Registers& regs = cpu_->regs;
  const uint8_t function = static_cast<uint8_t>(regs.bc);
  if (function == 2) {
    Print(static_cast<char>(regs.de & 0xFF));
  } else if (function == 9) {
    const uint8_t* ram = memory_.GetRam();
    // The count ends a text without '$' after 64 KB, and the mask wraps the address from FFFFh to
    // 0000h.
    for (uint32_t address = regs.de, count = 0; count < 0x10000; ++count) {
      const char c = static_cast<char>(ram[address & 0xFFFF]);
      if (c == '$') break;
      Print(c);
      ++address;
    }
  }
}

void CCpmHarness::Print(char c) {
  output_.push_back(c);
  // The echo leaves the line ends to the host: CR LF would come out doubled
  // where the C library writes LF as CR LF.
  if (echo_ && c != '\r') {
    std::fputc(c, stdout);
    if (c == '\n') std::fflush(stdout);
  }
}

}  // namespace testsupport
