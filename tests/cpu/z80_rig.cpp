/*
 * Builds the test machine and feeds it interrupts. RequestInterrupt fills in the source and tells
 * the core to poll; the core then calls Acknowledge, with a zero flag to look and a nonzero one to
 * consume the request.
 */
#include "cpu/z80_rig.h"

namespace z80test {

bool CZ80Interrupts::CallTableAHandler(int32_t, int64_t, uint64_t* result) {
  *result = 0;
  return false;
}

bool CZ80Interrupts::CallTableBHandler(int32_t index, int64_t, uint64_t* result) {
  tableBIndexes.push_back(index);
  *result = takeEntries ? entryCycles : 0;
  return takeEntries;
}

bool CZ80Interrupts::Acknowledge(uint8_t flag, int32_t* number, int32_t* codeOut,
                                 int32_t* vectorOut) {
  ++asks;
  // With nothing pending the outputs stay unwritten.
  if (!pending) return false;
  *number = 0;
  *codeOut = code;
  *vectorOut = vector;
  if (flag != 0) {
    pending = false;
    ++commits;
  }
  return true;
}

CZ80Rig::CZ80Rig() {
  int32_t rate = 0;
  // Each step runs only if those before it succeeded; a failure shows only in started.
  started = memory.AllocateRam(0x10000, 0) && memory.Start(&rate) && ports.Start(&rate);
  ports.SetCommonMask(0xFF);
  cpu.Bind(nullptr, nullptr, &memory, &ports, &interrupts, nullptr, nullptr, nullptr, nullptr);
  started = started && cpu.SetFrequency(3000000) && cpu.Start(&rate) && cpu.Reset(0x8E);
}

CZ80Rig::~CZ80Rig() {
  cpu.Stop();
  ports.Stop();
  memory.Stop();
}

void CZ80Rig::Load(uint16_t address, std::initializer_list<uint8_t> bytes) {
  uint32_t at = address;
  // Ram masks the address, so two bytes loaded at FFFFh end up at FFFFh and 0000h.
  for (uint8_t byte : bytes) Ram(at++) = byte;
  cpu.regs.pc = address;
}

void CZ80Rig::AttachMachine(emu::IMachine* machine) {
  cpu.Bind(machine, nullptr, &memory, &ports, &interrupts, nullptr, nullptr, nullptr, nullptr);
}

void CZ80Rig::RequestInterrupt(int32_t vector) {
  interrupts.vector = vector;
  interrupts.pending = true;
  cpu.CheckInterrupts();
}

}  // namespace z80test
