/*
 * Builds a started i8080 machine for a test, and writes tagged-record bytes by hand so that a test
 * can compare them with what the archive produces. The rig's constructor brings up memory and
 * ports before it binds and starts the core, and the destructor stops them in the reverse order.
 * The interrupt source holds a single request, which a test raises by setting a field and a
 * committing acknowledge consumes. The record writer appends to one buffer and its public writing
 * calls return the writer, so a record sequence reads as a chain.
 */
#include "cpu/cpu_rig.h"

#include <cstring>

namespace cputest {

// Declines, but leaves 100 in the result, so a caller that ignored the false would pick up a
// conspicuous value.
bool CTestInterrupts::CallTableAHandler(int32_t, int64_t, uint64_t* result) {
  *result = 100;
  return false;
}

bool CTestInterrupts::CallTableBHandler(int32_t index, int64_t, uint64_t* result) {
  *result = 0;
  // Logged before the range check, so declined indexes appear in the list too.
  tableBIndexes.push_back(index);
  if (!tableBTakesLevels || index < 0 || index > 7) return false;
  *result = tableBCycles;
  return true;
}

bool CTestInterrupts::Acknowledge(uint8_t flag, int32_t* number, int32_t* level,
                                  int32_t* address) {
  const bool commit = flag != 0;
  ++asks;
  if (!pending) return false;
  *number = 7;
  *level = 7;
  *address = 0x38;
  // With a flag of 0 the answer is filled in but the request stays pending; only a non-zero flag
  // uses it up.
  if (commit) {
    pending = false;
    ++commits;
  }
  return true;
}

CCpuRig::CCpuRig(int32_t timingModel) {
  int32_t rate = 0;
  started = memory.AllocateRam(0x10000, 0) && memory.Start(&rate) && ports.Start(&rate);
  cpu.SetTimingModel(timingModel);
  cpu.Bind(nullptr, nullptr, &memory, &ports, &interrupts, nullptr, nullptr, nullptr, nullptr);
  // Short-circuits: if memory or ports failed, the core is never started and started stays false.
  started = started && cpu.SetFrequency(3000000) && cpu.Start(&rate) && cpu.Reset(0x8E);
}

CCpuRig::~CCpuRig() {
  cpu.Stop();
  ports.Stop();
  memory.Stop();
}

void CCpuRig::Load(uint16_t address, std::initializer_list<uint8_t> bytes) {
  // Wider than the address on purpose: Ram() masks it, so a load at FFFFh puts its second byte at
  // 0000h.
  uint32_t at = address;
  for (uint8_t byte : bytes) Ram(at++) = byte;
  cpu.regs.pc = address;
}

void CRecordBytes::Name(const char* name) {
  const size_t length = std::strlen(name);
  const uint8_t kind = 0x81;
  const uint8_t low = static_cast<uint8_t>(length);
  const uint8_t high = static_cast<uint8_t>(length >> 8);
  // The check byte covers the kind and the length, not the characters: "VER" gives 81 82 03 00,
  // then the three letters.
  bytes_.insert(bytes_.end(), {kind, static_cast<uint8_t>(kind ^ low ^ high), low, high});
  bytes_.insert(bytes_.end(), name, name + length);
}

CRecordBytes& CRecordBytes::Group(const char* name) {
  bytes_.push_back(0xF0);
  Name(name);
  return *this;
}

CRecordBytes& CRecordBytes::End(const char* name) {
  bytes_.push_back(0xFF);
  Name(name);
  return *this;
}

void CRecordBytes::Record(const char* tag, uint8_t type, uint64_t value, int size) {
  bytes_.push_back(0xF8);
  Name(tag);
  bytes_.push_back(type);
  for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

CRecordBytes& CRecordBytes::U8(const char* tag, uint8_t value) {
  Record(tag, 0x00, value, 1);
  return *this;
}
CRecordBytes& CRecordBytes::U16(const char* tag, uint16_t value) {
  Record(tag, 0x01, value, 2);
  return *this;
}
CRecordBytes& CRecordBytes::U32(const char* tag, uint32_t value) {
  Record(tag, 0x03, value, 4);
  return *this;
}
CRecordBytes& CRecordBytes::U64(const char* tag, uint64_t value) {
  Record(tag, 0x07, value, 8);
  return *this;
}
CRecordBytes& CRecordBytes::I32(const char* tag, int32_t value) {
  Record(tag, 0x43, static_cast<uint32_t>(value), 4);
  return *this;
}
CRecordBytes& CRecordBytes::I64(const char* tag, int64_t value) {
  Record(tag, 0x47, static_cast<uint64_t>(value), 8);
  return *this;
}
CRecordBytes& CRecordBytes::Bool(const char* tag, bool value) {
  Record(tag, 0x40, value ? 1 : 0, 1);
  return *this;
}
CRecordBytes& CRecordBytes::Text(const char* tag, const char* value) {
  // The count includes the closing NUL: "VID" is stored as count 4 and four bytes.
  const uint32_t count = static_cast<uint32_t>(std::strlen(value)) + 1;
  Record(tag, 0x80, count, 4);
  bytes_.insert(bytes_.end(), value, value + count);
  return *this;
}
CRecordBytes& CRecordBytes::Blob(const char* tag, const std::vector<uint8_t>& value) {
  Record(tag, 0xC0, value.size(), 4);
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  return *this;
}

}  // namespace cputest
