/*
 * Checks the small system helpers: rounding, memory blocks, pages, clocks, machine facts, file
 * reading, the build text and SHA-1. The tests share no state and lean on the edges, such as zero
 * sizes, null pointers and missing files. Expected values are mostly literals, but the Windows
 * version and the compiler text follow the platform and compiler macros. The file test creates its
 * data through sys::FileOpen and then reads it back through the helpers that take a narrow path.
 */
#include "common/sysutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/string.h"
#include "common/system.h"
#include "support/temp_folder.h"

using namespace common;

namespace {

// Gives the smallest power of two not below n, so 1025 becomes 2048 and 4096 stays. Above
// 0x80000000 the next power does not fit in 32 bits and the result is 0.
TEST(SysUtil, NextPowerOfTwo) {
  struct Case {
    uint32_t n, expected;
  } cases[] = {{0, 0},          {1, 1},          {2, 2},          {3, 4},
               {1025, 2048},    {4096, 4096},    {0x80000000u, 0x80000000u},
               {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
  for (const Case& c : cases) EXPECT_EQ(NextPowerOfTwo(c.n), c.expected) << c.n;
}

TEST(SysUtil, ByteBlocks) {
  uint8_t block[16];
  FillBytes(block, 16, 0x5A);
  for (uint8_t b : block) EXPECT_EQ(b, 0x5A);
  // Clears bytes 4 to 11 only; the 5A bytes on both sides would show a write out of range.
  ZeroBytes(block + 4, 8);
  const uint8_t expected[16] = {0x5A, 0x5A, 0x5A, 0x5A, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A, 0x5A, 0x5A};
  EXPECT_EQ(std::memcmp(block, expected, 16), 0);
  uint8_t copy[16] = {};
  CopyBytes(copy, block, 16);
  EXPECT_EQ(std::memcmp(copy, expected, 16), 0);
  CopyBytes(block, block, 16);  // the same block: untouched
  EXPECT_EQ(std::memcmp(block, expected, 16), 0);
  ZeroBytes(nullptr, 0);
  FillBytes(block, 0, 1);
  EXPECT_EQ(block[0], 0x5A);
}

TEST(SysUtil, Pages) {
  EXPECT_EQ(AllocatePages(0, false), nullptr);
  EXPECT_EQ(AllocatePages(-1, true), nullptr);
  FreePages(nullptr, 4096);
  // 10000 is no multiple of the usual 4096-byte page. Writing the first and last byte shows that
  // the whole requested length is usable.
  auto* p = static_cast<uint8_t*>(AllocatePages(10000, false));
  ASSERT_NE(p, nullptr);
  p[0] = 1;
  p[9999] = 2;
  FreePages(p, 0);  // ignored: the block stays usable
  EXPECT_EQ(p[9999], 2);
  FreePages(p, 10000);
}

TEST(SysUtil, TimeAndFacts) {
  int64_t frequency = 0, a = 0, b = 0;
  EXPECT_TRUE(GetPerformanceFrequency(&frequency));
  EXPECT_GT(frequency, 0);
  EXPECT_TRUE(GetPerformanceCounter(&a));
  // The pause lets even a coarse counter advance, which the strict comparison below needs.
  SleepMs(2);
  EXPECT_TRUE(GetPerformanceCounter(&b));
  EXPECT_GT(b, a);
  EXPECT_GE(GetProcessorCount(), 1);
  EXPECT_EQ(GetPlatformId(), 2);
  EXPECT_EQ(GetPlatformId(), 2);  // remembered
  int32_t width = 0, height = 0;
  EXPECT_TRUE(GetScreenSize(&width, &height));
  EXPECT_TRUE(InitLibrary());
  int64_t total = 0, available = 0;
  GetMemoryStatus(&total, &available);
  EXPECT_GT(total, 0);
  EXPECT_LE(available, total);
  int32_t major = 0, minor = 0;
#ifdef _WIN32
  EXPECT_TRUE(GetWindowsVersion(&major, &minor));
  EXPECT_EQ(GetWindowsMajorVersion(), major);
#else
  EXPECT_FALSE(GetWindowsVersion(&major, &minor));
  EXPECT_EQ(GetWindowsMajorVersion(), -1);
#endif
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(static_cast<char>(c));  // ASCII only
  return out;
}

TEST(SysUtil, FileHelpers) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  const std::u16string path = temp.Join(u"data.bin");
  FILE* file = sys::FileOpen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(GetFilePosition(file), 0);
  ASSERT_EQ(fwrite("0123456789", 1, 10, file), 10u);
  EXPECT_EQ(GetFilePosition(file), 10);
  // Closing flushes the buffered digits to disk; before that the size read by path could still be
  // 0.
  fclose(file);
  EXPECT_EQ(GetFilePosition(nullptr), -1);

  const std::string narrow = Narrow(path);
  EXPECT_EQ(GetFileSize(narrow.c_str()), 10);
  char buffer[32] = {};
  // The zeroed buffer supplies the terminator that EXPECT_STREQ needs after the four bytes. The
  // result is the count actually read, so asking for 32 gives 10.
  EXPECT_EQ(ReadFileBytes(narrow.c_str(), buffer, 4), 4);
  EXPECT_STREQ(buffer, "0123");
  EXPECT_EQ(ReadFileBytes(narrow.c_str(), buffer, 32), 10);
  EXPECT_EQ(ReadFileBytes(narrow.c_str(), buffer, 0), 0);
  EXPECT_EQ(ReadFileBytes(narrow.c_str(), nullptr, 4), 0);
  EXPECT_EQ(ReadFileBytes(nullptr, buffer, 4), 0);
  const std::string missing = Narrow(temp.Join(u"missing.bin"));
  EXPECT_EQ(ReadFileBytes(missing.c_str(), buffer, 4), 0);
  EXPECT_EQ(GetFileSize(missing.c_str()), 0);
}

TEST(SysUtil, BuildDescription) {
  char expected[96];
#if defined(__clang__)
  // Clang also defines the GNUC macros, so it has to be tested for first.
  std::snprintf(expected, sizeof(expected), "Clang %d.%d.%d", __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
  std::snprintf(expected, sizeof(expected), "GCC %d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
  const std::string processor = sizeof(void*) == 8 ? "Unicode, x64, " : "Unicode, x86, ";
  // The old text must be replaced, not extended.
  CAnsiString narrow("left over from before");
  GetBuildDescription(narrow);
  EXPECT_EQ(std::string(narrow.GetAnsi()), processor + expected);
  CWideString wide;
  wide.AssignAnsi("old");
  GetBuildDescription(wide);
  EXPECT_EQ(std::string(wide.GetAnsi()), processor + expected);
}

// Prints five words of eight digits at offsets 0, 8, 16, 24 and 32. The size 9 leaves room for the
// terminator, which the next word overwrites; the last one lands in text[40].
std::string Sha1Hex(const std::string& data) {
  uint32_t h[5];
  Sha1Digest(data.data(), data.size(), &h[0], &h[1], &h[2], &h[3], &h[4]);
  char text[41];
  for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(h[i]));
  return text;
}

// Padding adds at least 9 bytes to the data. 55 + 9 = 64 just fills one block, while 56 spills
// into a second; 119 and 120 do the same at 128.
TEST(SysUtil, Sha1StandardVectors) {
  // FIPS 180 examples, then lengths around the padding boundaries.
  struct Case {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
      {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
      {std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha1Hex(c.data), c.digest) << c.data.size();
}

}  // namespace
