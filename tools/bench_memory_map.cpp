// Times byte reads and writes through the memory map: plain RAM pages (the
// in-place path), pages served by a handler, and unmapped space, against a
// plain array as the floor. Build in Release and run without arguments.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "emu/framework/memory_map.h"

namespace {

constexpr uint32_t kAccesses = 200u * 1000u * 1000u;

struct Rom {
  uint8_t bytes[1024];
  static bool Read(void* context, uint32_t address, uint32_t size, void* destination, bool) {
    if (size != 1) return false;
    *static_cast<uint8_t*>(destination) = static_cast<Rom*>(context)->bytes[address & 0x3FF];
    return true;
  }
  static bool Write(void*, uint32_t, uint32_t, const void*) { return true; }
};

volatile uint32_t g_sink;

template <typename Body>
double NanosecondsPerAccess(Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / kAccesses;
}

// Addresses that walk the whole space in a scattered order, as code and data
// accesses do.
inline uint32_t Address(uint32_t i, uint32_t base, uint32_t mask) {
  return base + ((i * 40503u) & mask);
}

void Report(const char* what, double ns) {
  std::printf("%-34s %6.2f ns/access  %7.1f M accesses/s\n", what, ns, 1000.0 / ns);
}

}  // namespace

int main() {
  emu::CMemoryMap map;
  if (!map.AllocateRam(0x10000, 0) || !map.Start(nullptr)) {
    std::fprintf(stderr, "no RAM\n");
    return 1;
  }
  static Rom rom;
  std::memset(rom.bytes, 0x3C, sizeof rom.bytes);
  // The top 8 KB of the RAM are served by a handler, as a ROM would be.
  map.MapHandlers(56, 8, &rom, Rom::Read, Rom::Write, false, false);

  std::vector<uint8_t> array(0x10000, 1);
  Report("array read (floor)", NanosecondsPerAccess([&] {
           uint32_t sum = 0;
           for (uint32_t i = 0; i < kAccesses; ++i) sum += array[Address(i, 0, 0xFFFF)];
           g_sink = sum;
         }));
  Report("map read, RAM page", NanosecondsPerAccess([&] {
           uint32_t sum = 0;
           for (uint32_t i = 0; i < kAccesses; ++i) sum += map.ReadByte(Address(i, 0, 0xDFFF), false);
           g_sink = sum;
         }));
  Report("map write, RAM page", NanosecondsPerAccess([&] {
           for (uint32_t i = 0; i < kAccesses; ++i) {
             map.WriteByte(Address(i, 0, 0xDFFF), static_cast<uint8_t>(i));
           }
         }));
  Report("map read, handler page", NanosecondsPerAccess([&] {
           uint32_t sum = 0;
           for (uint32_t i = 0; i < kAccesses; ++i) {
             sum += map.ReadByte(Address(i, 0xE000, 0x1FFF), false);
           }
           g_sink = sum;
         }));
  Report("map read, unmapped (FFh)", NanosecondsPerAccess([&] {
           uint32_t sum = 0;
           for (uint32_t i = 0; i < kAccesses; ++i) {
             sum += map.ReadByte(Address(i, 0x100000, 0xFFFF), false);
           }
           g_sink = sum;
         }));
  Report("map write, unmapped (dropped)", NanosecondsPerAccess([&] {
           for (uint32_t i = 0; i < kAccesses; ++i) {
             map.WriteByte(Address(i, 0x100000, 0xFFFF), static_cast<uint8_t>(i));
           }
         }));
  std::printf("checksum %u\n", static_cast<unsigned>(g_sink + map.GetRam()[0x1234]));
  return 0;
}
