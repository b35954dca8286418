/*
 * Thin wrappers over the sys layer and the C library, plus a build description and a
 * self-contained SHA-1. The wrappers filter null pointers and empty sizes where shown, then
 * forward the call, so what they add is mostly a fixed result for odd input. Sha1Digest drives the
 * hash: it feeds whole 64-byte blocks through Sha1Block, then a padded tail, with the five state
 * words carrying the result from block to block. The one value kept between calls is the platform
 * id in GetPlatformId.
 */
#include "common/sysutil.h"

#include <atomic>
#include <cstring>

#include "common/string.h"
#include "common/system.h"

namespace common {

bool GetPerformanceFrequency(int64_t* frequency) {
  if (frequency != nullptr) *frequency = sys::PerformanceFrequency();
  return true;
}

bool GetPerformanceCounter(int64_t* counter) {
  if (counter != nullptr) *counter = sys::PerformanceCounter();
  return true;
}

void SleepMs(uint32_t milliseconds) { sys::SleepMs(milliseconds); }

// The test is more than a shortcut: memset must not be given a null pointer, even for a size of 0.
void ZeroBytes(void* destination, uint32_t size) {
  if (destination != nullptr && size != 0) std::memset(destination, 0, size);
}

void FillBytes(void* destination, uint32_t size, uint8_t value) {
  if (destination != nullptr && size != 0) std::memset(destination, value, size);
}

// Equal addresses return early because memcpy does not allow overlap. A partial overlap is not
// detected, so the caller must keep the blocks apart.
void CopyBytes(void* destination, const void* source, uint32_t size) {
  if (destination == source || destination == nullptr || source == nullptr || size == 0) return;
  std::memcpy(destination, source, size);
}

void* AllocatePages(int64_t size, bool executable) {
  if (size <= 0) return nullptr;
  return sys::PageAllocate(size, executable);
}

// The size is handed on with the pointer, so the owner of the pages has to remember both.
void FreePages(void* pointer, int64_t size) {
  if (pointer == nullptr || size <= 0) return;
  sys::PageFree(pointer, size);
}

// Starting from n - 1 keeps exact powers unchanged: 8 becomes 7 and comes back as 8. The shifts
// copy the highest set bit into all lower ones, so 5 gives 4 (100), then 111, then 8. For 0 the
// subtraction wraps to all ones and the final addition wraps back to 0.
uint32_t NextPowerOfTwo(uint32_t n) {
  uint32_t v = n - 1;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return v + 1;
}

int64_t GetFilePosition(FILE* file) { return sys::FileTell(file); }

int64_t ReadFileBytes(const char* path, void* buffer, int64_t size) {
  if (path == nullptr || buffer == nullptr || size <= 0) return 0;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t total = 0;
  while (total < size) {
    // In pieces, so that a 32-bit size_t is never overrun.
    int64_t piece = size - total;
    if (piece > (1 << 30)) piece = 1 << 30;
    size_t n = std::fread(out + total, 1, static_cast<size_t>(piece), file);
    total += static_cast<int64_t>(n);
    // A short read means end of file or a read error; both end the loop, and the caller only sees
    // a smaller count.
    if (n < static_cast<size_t>(piece)) break;
  }
  std::fclose(file);
  return total;
}

int64_t GetFileSize(const char* path) {
  if (path == nullptr) return 0;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  int64_t size = 0;
  // The size is the position after seeking to the end, taken on a stream of its own so that no
  // caller's position moves.
  if (sys::FileSeek(file, 0, SEEK_END)) size = sys::FileTell(file);
  std::fclose(file);
  return size;
}

int GetProcessorCount() { return sys::ProcessorCount(); }

int GetPlatformId() {
  // 0 doubles as "not known yet", so a failed query is tried again on the next call. Relaxed order
  // is enough because no other data is published with the number; threads that race here merely
  // repeat the query.
  static std::atomic<int> remembered{0};
  int id = remembered.load(std::memory_order_relaxed);
  if (id != 0) return id;
  id = sys::PlatformId();
  if (id != 1 && id != 2) return 0;
  remembered.store(id, std::memory_order_relaxed);
  return id;
}

bool GetScreenSize(int32_t* width, int32_t* height) {
  sys::ScreenSize(width, height);
  return true;
}

bool InitLibrary() { return true; }

bool GetWindowsVersion(int32_t* major, int32_t* minor) { return sys::WindowsVersion(major, minor); }

int32_t GetWindowsMajorVersion() {
  int32_t major = -1, minor = -1;
  // The query's result decides, so whatever a failed query left in major is dropped.
  return sys::WindowsVersion(&major, &minor) ? major : -1;
}

void GetMemoryStatus(int64_t* totalMb, int64_t* availableMb) {
  int64_t total = 0, available = 0;
  bool ok = sys::MemoryStatus(&total, &available);
  // Shifting by 20 divides bytes by 1048576 and rounds down: 8589934592 becomes 8192.
  if (totalMb != nullptr) *totalMb = ok ? total >> 20 : -1;
  if (availableMb != nullptr) *availableMb = ok ? available >> 20 : -1;
}

// Clang has to be tested before GCC because it defines __GNUC__ as well.
void GetBuildDescription(CString& text) {
#if defined(__clang__)
  const char* compiler = "Clang";
  const int32_t version[] = {__clang_major__, __clang_minor__, __clang_patchlevel__};
#elif defined(__GNUC__)
  const char* compiler = "GCC";
  const int32_t version[] = {__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__};
#elif defined(_MSC_VER)
  const char* compiler = "MSVC";
  // _MSC_VER packs both numbers into one: 1929 splits into 19 and 29.
  const int32_t version[] = {_MSC_VER / 100, _MSC_VER % 100, 0};
#else
  const char* compiler = "C++";
  const int32_t version[] = {static_cast<int32_t>(__cplusplus / 100), 0, 0};
#endif
  text.Format("Unicode, %s, %s %ld", sizeof(void*) == 8 ? "x64" : "x86", compiler, version[0]);
  text.AppendFormat(".%.1ld", version[1]);
  text.AppendFormat(".%.1ld", version[2]);
}

// ---- SHA-1 ----------------------------------------------------------------

namespace {

// bits must lie between 1 and 31, since 0 would shift right by 32, which is undefined for a 32-bit
// value.
uint32_t Rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

void Sha1Block(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    // SHA-1 reads its words big-endian; building them from bytes gives the same result on any host
    // and needs no alignment.
    w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
           (uint32_t{block[4 * i + 2]} << 8) | uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = Rotate(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotate(b, 30);
    b = a;
    a = t;
  }
  // The block's result is added to the incoming state, not stored over it, which chains each block
  // to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1Digest(const void* data, uint64_t length, uint32_t* h0, uint32_t* h1,
                uint32_t* h2, uint32_t* h3, uint32_t* h4) {
  uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A null pointer is hashed as an empty message, whatever length was passed.
  if (bytes == nullptr) length = 0;
  uint64_t whole = length / 64;
  for (uint64_t i = 0; i < whole; ++i) Sha1Block(state, bytes + i * 64);
  // The tail, the 0x80 marker and the bit length fill one or two blocks.
  uint8_t tail[128] = {};
  uint32_t rest = static_cast<uint32_t>(length % 64);
  if (rest != 0) std::memcpy(tail, bytes + whole * 64, rest);
  tail[rest] = 0x80;
  // The marker takes 1 byte and the bit length 8, so 55 remaining bytes just fill one block (55 +
  // 1 + 8 = 64), while 56 need a second.
  uint32_t tailSize = rest < 56 ? 64 : 128;
  uint64_t bits = length * 8;
  // The bit count goes big-endian into the last 8 bytes: for a 3-byte message it is 24, so
  // tail[63] is 0x18 and the seven bytes before it are 0.
  for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  Sha1Block(state, tail);
  if (tailSize == 128) Sha1Block(state, tail + 64);
  if (h0 != nullptr) *h0 = state[0];
  if (h1 != nullptr) *h1 = state[1];
  if (h2 != nullptr) *h2 = state[2];
  if (h3 != nullptr) *h3 = state[3];
  if (h4 != nullptr) *h4 = state[4];
}

}  // namespace common
