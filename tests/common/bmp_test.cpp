// BMP reading and writing against files written by hand from the format.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/image.h"
#include "common/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 2 x 2 pixels, 24 bits: the file's first row is the bottom row.
const Bytes kBmp24 = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
    40, 0, 0, 0,                                     // information header size
    2, 0, 0, 0, 2, 0, 0, 0,                          // width, height
    1, 0, 24, 0,                                     // planes, bits
    0, 0, 0, 0, 16, 0, 0, 0,                         // BI_RGB, image size
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // resolution, colours
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,        // bottom row + padding
    0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0, 0,        // top row + padding
};

// 3 x 2 pixels, 1 bit, palette {0xFF302010, white}.
const Bytes kBmp1 = {
    'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0,
    0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
    0x10, 0x20, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0x00,  // blue, green, red, unused
    0xA0, 0, 0, 0,                                   // bottom row: 1 0 1
    0x60, 0, 0, 0,                                   // top row: 0 1 1
};

// Takes the bytes by value because the stream is attached to this buffer. Buffer and stream are
// gone when the function returns, so the image must hold its own pixels. Null can also mean that
// attaching or seeking failed, not only that the picture was refused.
std::unique_ptr<common::CImage> Load(Bytes bytes, int kind = 0, int skip = 0) {
  common::CMemoryStream stream;
  if (!stream.Attach(bytes.data(), static_cast<int64_t>(bytes.size()))) return nullptr;
  if (skip > 0 && !stream.Seek(skip)) return nullptr;
  return std::unique_ptr<common::CImage>(common::LoadBmpImage(stream, kind));
}

// Stores the value with the lowest byte first, as BMP fields are laid out. It always overwrites
// four bytes, so a write at 26 sets planes and bits together: 0x00180002 gives 2 planes and 24
// bits.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(Bmp, Reads24BitBottomUp) {
  Bytes bytes = kBmp24;
  common::CMemoryStream stream;
  ASSERT_TRUE(stream.Attach(bytes.data(), static_cast<int64_t>(bytes.size())));
  std::unique_ptr<common::CImage> image(common::LoadBmpImage(stream, 0));
  ASSERT_NE(image, nullptr);
  EXPECT_NE(dynamic_cast<common::CImage24Bit*>(image.get()), nullptr);
  // 54 header bytes plus two rows of 8: 2 pixels take 6 bytes, padded to a multiple of 4.
  EXPECT_EQ(stream.GetPosition(), 70);  // pixels and padding consumed
  EXPECT_EQ(image->GetWidth(), 2);
  EXPECT_EQ(image->GetHeight(), 2);
  uint32_t argb = 0;
  // The arguments are row, then column, with row 0 at the top, so (1, 0) is the first pixel in the
  // file. Its bytes 01 02 03 are blue, green, red and give 0xFF030201 with full alpha.
  image->GetPixelColour(1, 0, &argb);
  EXPECT_EQ(argb, 0xFF030201u);
  image->GetPixelColour(1, 1, &argb);
  EXPECT_EQ(argb, 0xFF060504u);
  image->GetPixelColour(0, 0, &argb);
  EXPECT_EQ(argb, 0xFF131211u);
  image->GetPixelColour(0, 1, &argb);
  EXPECT_EQ(argb, 0xFF232221u);
}

TEST(Bmp, ReadsAfterTheStartOfTheStream) {
  Bytes bytes = {0xEE, 0xEE, 0xEE};
  bytes.insert(bytes.end(), kBmp24.begin(), kBmp24.end());
  // The pixel offset in the header counts from the 'B', not from the start of the stream: with 3
  // bytes in front, offset 54 lies at position 57.
  auto image = Load(bytes, 0, 3);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetPixelValue(0, 1), 0x232221u);
}

TEST(Bmp, ReadsPalette) {
  auto image = Load(kBmp1);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(dynamic_cast<common::CImage1Bit*>(image.get()), nullptr);
  EXPECT_EQ(image->GetPaletteEntry(0), 0xFF302010u);
  EXPECT_EQ(image->GetPaletteEntry(1), 0xFFFFFFFFu);
  // The highest bit is the leftmost pixel: 0x60 is 0110 0000, so the top row reads 0, 1, 1.
  const uint32_t top[] = {0, 1, 1};
  const uint32_t bottom[] = {1, 0, 1};
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(image->GetPixelValue(0, x), top[x]);
    EXPECT_EQ(image->GetPixelValue(1, x), bottom[x]);
  }
}

// Kind 0, the default of Load, accepts both pictures; here kind 1 takes only the 1-bit one and
// kind 3 only the 24-bit one.
TEST(Bmp, KindSelectsTheClasses) {
  EXPECT_NE(Load(kBmp24, 3), nullptr);
  EXPECT_EQ(Load(kBmp24, 1), nullptr);
  EXPECT_EQ(Load(kBmp24, 2), nullptr);
  EXPECT_NE(Load(kBmp1, 1), nullptr);
  EXPECT_EQ(Load(kBmp1, 3), nullptr);
  EXPECT_EQ(Load(kBmp24, 7), nullptr);
}

// The colour table follows the whole information header, also a larger one.
TEST(Bmp, PaletteAfterALargerHeader) {
  const uint32_t infoSize = 108;
  // 14 + 108 + 1024 = 1146, followed by one 8-bit pixel padded to 4 bytes. The colour count stays
  // 0, which in an 8-bit BMP stands for all 256 entries.
  const uint32_t offset = 14 + infoSize + 256 * 4;
  Bytes b(offset + 4, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, infoSize);
  Put32(b, 18, 1);  // width
  Put32(b, 22, 1);  // height
  b[26] = 1;        // planes
  b[28] = 8;        // bits
  // Byte 54 is where the table would start after a 40-byte header; a reader assuming that would
  // find 0xAB as the blue of entry 0, which must be black.
  b[14 + 40] = 0xAB;  // inside the larger header: not a colour
  const size_t entry7 = 14 + infoSize + 7 * 4;
  b[entry7] = 0x33;
  b[entry7 + 1] = 0x22;
  b[entry7 + 2] = 0x11;
  b[offset] = 7;
  auto image = Load(b);
  ASSERT_NE(image, nullptr);
  uint32_t argb = 0;
  image->GetPixelColour(0, 0, &argb);
  EXPECT_EQ(argb, 0xFF112233u);
  EXPECT_EQ(image->GetPaletteEntry(0), 0xFF000000u);
}

TEST(Bmp, RefusesBadFiles) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;  // a 32-bit field, or for 'size' the new length
  };
  // Each case spoils one place in a good picture. The huge height makes 8 bytes per row times
  // 0x7FFFFFFF exceed 32 bits, so a size computed in 32 bits could wrap and look small enough.
  const Case cases[] = {
      {"not BM", 0, 0x4D41},
      {"negative height (top-down)", 22, 0xFFFFFFFEu},
      {"zero width", 18, 0},
      {"two planes", 26, 0x00180002u},
      {"compression", 30, 1},
      {"3 bits", 26, 0x00030001u},
      {"small information header", 14, 39},
      {"huge width", 18, 100000},
      {"huge height", 22, 0x7FFFFFFFu},
      {"rows beyond the file", 22, 1000},
      {"pixels inside the header", 10, 40},
      {"file size beyond the stream", 2, 71},
      {"offset beyond the stream", 10, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = kBmp24;
    // Only the two signature bytes change here; Put32 would also clear the low half of the file
    // size, and the picture could be refused for that instead.
    if (c.at == 0) {
      bytes[0] = 'B';
      bytes[1] = 'A';
    } else {
      Put32(bytes, c.at, c.value);
    }
    EXPECT_EQ(Load(bytes), nullptr);
  }
  // The cuts fall before and right after the 14-byte file header, one byte short of both headers,
  // inside the first row, and one byte short of the end.
  for (size_t length : {0, 13, 14, 53, 60, 69}) {
    SCOPED_TRACE(length);
    Bytes bytes(kBmp24.begin(), kBmp24.begin() + length);
    EXPECT_EQ(Load(bytes), nullptr);
  }
}

TEST(Bmp, WritesTheSameBytes) {
  for (const Bytes* golden : {&kBmp24, &kBmp1}) {
    auto image = Load(*golden);
    ASSERT_NE(image, nullptr);
    common::CMemoryStream out;
    ASSERT_TRUE(out.Open(0, -1));
    ASSERT_TRUE(common::WriteBmpImage(out, *image));
    // The size has to match first, since memcmp reads golden->size() bytes from the output buffer.
    ASSERT_EQ(out.GetSize(), static_cast<int64_t>(golden->size()));
    EXPECT_EQ(std::memcmp(out.GetBuffer(), golden->data(), golden->size()), 0);
  }
}

}  // namespace
