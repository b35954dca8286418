/*
 * Checks pixel storage at 1 to 32 bits per pixel, and views laid over rows that a surface owns.
 * The image tests write through pixel, colour or row calls and then compare the raw row bytes, so
 * they fix the memory layout as well as the round trip. Pixel calls take the row first and the
 * column second. The holder tests use two small surfaces that fill a row table themselves, from
 * which the view derives its start address and stride. Images returned by CreateMask and Clone are
 * owned by the caller, while a holder's view is used without being freed.
 */
#include "common/image.h"

#include <gtest/gtest.h>

#include "support/test_surface.h"

#include <memory>
#include <vector>

namespace {

using common::CImage;

// Maps a bit depth to a new image of the matching class; a depth without its own case gets the
// 32-bit image.
std::unique_ptr<CImage> Make(int bits) {
  switch (bits) {
    case 1: return std::make_unique<common::CImage1Bit>();
    case 2: return std::make_unique<common::CImage2Bit>();
    case 4: return std::make_unique<common::CImage4Bit>();
    case 8: return std::make_unique<common::CImage8Bit>();
    case 16: return std::make_unique<common::CImage16Bit>();
    case 24: return std::make_unique<common::CImage24Bit>();
    default: return std::make_unique<common::CImage32Bit>();
  }
}

TEST(Image, StrideTable) {
  struct Case {
    int bits, width, stride;
  };
  // The expected strides are the row's bits rounded up to whole 32-bit units. For example 17
  // pixels of 2 bits are 34 bits and need 8 bytes, and 3 pixels of 24 bits are 9 bytes and need
  // 12. The widths sit on both sides of such a boundary.
  const Case cases[] = {
      {1, 1, 4},  {1, 32, 4},  {1, 33, 8}, {2, 16, 4}, {2, 17, 8}, {4, 8, 4},
      {4, 9, 8},  {8, 4, 4},   {8, 5, 8},  {16, 2, 4}, {16, 3, 8}, {24, 1, 4},
      {24, 3, 12}, {24, 4, 12}, {32, 3, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
    auto image = Make(c.bits);
    // Three rows make row 2 the last valid one and row 3 the first outside, which must answer
    // null.
    ASSERT_TRUE(image->SetSize(c.width, 3));
    EXPECT_EQ(image->GetStride(), c.stride);
    EXPECT_EQ(image->GetBitsPerPixel(), c.bits);
    // Row y starts y strides above row 0, which is the lowest address.
    EXPECT_EQ(image->GetRow(0), image->GetData());
    EXPECT_EQ(image->GetRow(2) - image->GetRow(0), 2 * c.stride);
    EXPECT_EQ(image->GetRow(3), nullptr);
    // Images of up to 8 bits made here answer kind 1 and the deeper ones 3; the grey 8-bit image
    // tested further down answers 2.
    EXPECT_EQ(image->GetKind(), c.bits <= 8 ? 1 : 3);
  }
}

TEST(Image, SetSizeRules) {
  common::CImage32Bit image;
  ASSERT_TRUE(image.SetSize(4, 4));
  uint8_t* data = image.GetData();
  EXPECT_TRUE(image.SetSize(4, 4));  // same size: nothing changes
  EXPECT_EQ(image.GetData(), data);
  // A negative size is refused before anything is touched, so the old size survives. The oversized
  // request below, 40,000,000,000 bytes at 4 bytes per pixel, also fails but loses the old pixels.
  EXPECT_FALSE(image.SetSize(-1, 4));
  EXPECT_EQ(image.GetWidth(), 4);
  // A block beyond 2 GiB is refused and leaves the image empty.
  EXPECT_FALSE(image.SetSize(100000, 100000));
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.GetData(), nullptr);
  EXPECT_TRUE(image.SetSize(0, 0));
}

TEST(Image, Rgb565) {
  common::CImage16Bit image;
  ASSERT_TRUE(image.SetSize(2, 1));
  image.SetPixelValue(0, 0, 0xFFFF);
  uint32_t argb = 0;
  image.GetPixelColour(0, 0, &argb);
  // Widening shifts each channel up and leaves its low bits zero: five set bits become 0xF8 and
  // six become 0xFC, so white does not come back as 0xFFFFFF.
  EXPECT_EQ(argb, 0xFFF8FCF8u);
  const uint32_t colour = 0x80123456u;  // alpha is not stored
  image.SetPixelColour(0, 1, &colour);
  // Red 0x12 >> 3 is 2, green 0x34 >> 2 is 13 and blue 0x56 >> 3 is 10. Packed as 2 << 11 | 13 <<
  // 5 | 10 they give 0x11AA.
  EXPECT_EQ(image.GetPixelValue(0, 1), 0x11AAu);
  EXPECT_EQ(image.GetRow(0)[2], 0xAA);  // little-endian word
  EXPECT_EQ(image.GetRow(0)[3], 0x11);
  int r = 0, g = 0, b = 0;
  EXPECT_EQ(image.GetChannelBits(&r, &g, &b), 16);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(g, 6);
  EXPECT_EQ(b, 5);
}

TEST(Image, DirectColours) {
  common::CImage24Bit rgb;
  ASSERT_TRUE(rgb.SetSize(1, 1));
  const uint32_t colour = 0x12345678u;
  rgb.SetPixelColour(0, 0, &colour);
  EXPECT_EQ(rgb.GetRow(0)[0], 0x78);  // blue, green, red
  EXPECT_EQ(rgb.GetRow(0)[1], 0x56);
  EXPECT_EQ(rgb.GetRow(0)[2], 0x34);
  EXPECT_EQ(rgb.GetPixelValue(0, 0), 0x345678u);
  uint32_t argb = 0;
  rgb.GetPixelColour(0, 0, &argb);
  // The alpha 0x12 has no room in three bytes, so reading answers full opacity instead.
  EXPECT_EQ(argb, 0xFF345678u);

  common::CImage32Bit full;
  ASSERT_TRUE(full.SetSize(1, 1));
  full.SetPixelColour(0, 0, &colour);
  full.GetPixelColour(0, 0, &argb);
  EXPECT_EQ(argb, colour);  // alpha included

  common::CImage8BitGray grey;
  ASSERT_TRUE(grey.SetSize(1, 1));
  grey.SetPixelValue(0, 0, 0x40);
  grey.GetPixelColour(0, 0, &argb);
  // The one stored byte is repeated in red, green and blue, with alpha 0xFF.
  EXPECT_EQ(argb, 0xFF404040u);
  EXPECT_EQ(grey.GetKind(), 2);
}

TEST(Image, IndexedPixelsShareBytes) {
  common::CImage2Bit image;
  ASSERT_TRUE(image.SetSize(5, 1));
  // Setting a pixel changes just its own two bits, so the bytes are cleared first; pixels 1 and 3
  // are never set and would otherwise keep whatever was there.
  image.GetRow(0)[0] = 0;
  image.GetRow(0)[1] = 0;
  image.SetPixelValue(0, 0, 3);
  image.SetPixelValue(0, 2, 1);
  image.SetPixelValue(0, 4, 2);
  // The leftmost pixel takes the highest bits. Pixel 4 is therefore the top pair of the second
  // byte, where the value 2 gives 0x80.
  EXPECT_EQ(image.GetRow(0)[0], 0xC4);  // 11 00 01 00
  EXPECT_EQ(image.GetRow(0)[1], 0x80);
  EXPECT_EQ(image.GetPixelValue(0, 0), 3u);
  EXPECT_EQ(image.GetPixelValue(0, 1), 0u);
  EXPECT_EQ(image.GetPixelValue(0, 4), 2u);
  EXPECT_EQ(image.GetPixelValue(1, 0), 0u);  // outside
  EXPECT_EQ(image.GetPaletteSize(false), 4);
  EXPECT_EQ(image.GetPaletteSize(true), 4);
}

TEST(Image, SetRowPacksPixels) {
  // SetRow takes one byte per pixel whatever the depth, and narrow images keep just the low bits
  // of each: 0xFF becomes 1 in one bit and 3 in two bits.
  const uint8_t values[] = {1, 2, 3, 0xFF, 1};
  common::CImage4Bit nibbles;
  ASSERT_TRUE(nibbles.SetSize(3, 1));
  nibbles.SetRow(0, values);
  EXPECT_EQ(nibbles.GetRow(0)[0], 0x12);
  EXPECT_EQ(nibbles.GetRow(0)[1], 0x30);  // the rest of the last byte is cleared

  common::CImage1Bit bits;
  ASSERT_TRUE(bits.SetSize(5, 1));
  bits.SetRow(0, values);  // bit 0 of each value
  EXPECT_EQ(bits.GetRow(0)[0], 0xB8);  // 1 0 1 1 1 000

  common::CImage2Bit pairs;
  ASSERT_TRUE(pairs.SetSize(5, 1));
  pairs.SetRow(0, values);
  EXPECT_EQ(pairs.GetRow(0)[0], 0x6F);  // 01 10 11 11
  EXPECT_EQ(pairs.GetRow(0)[1], 0x40);

  common::CImage8Bit bytes;
  ASSERT_TRUE(bytes.SetSize(5, 1));
  bytes.SetRow(0, values);
  EXPECT_EQ(bytes.GetRow(0)[3], 0xFF);

  // Direct images look the values up in the palette.
  common::CImage16Bit direct;
  ASSERT_TRUE(direct.SetSize(2, 1));
  direct.SetPaletteEntry(1, 0xFF123456u);
  direct.SetRow(0, values);
  EXPECT_EQ(direct.GetPixelValue(0, 0), 0x11AAu);
  EXPECT_EQ(direct.GetPixelValue(0, 1), 0u);  // entry 2: opaque black
  // With true a direct image reports the 256 entries that SetRow looks up, with false none. The
  // 2-bit image above answers 4 to both.
  EXPECT_EQ(direct.GetPaletteSize(true), 256);
  EXPECT_EQ(direct.GetPaletteSize(false), 0);
}

TEST(Image, RowArgb) {
  common::CImage1Bit bits;
  ASSERT_TRUE(bits.SetSize(3, 1));
  bits.SetPaletteEntry(0, 0xFF000000u);
  bits.SetPaletteEntry(1, 0xFFFFFFFFu);
  const uint8_t values[] = {1, 0, 1};
  bits.SetRow(0, values);
  // For an indexed image the row comes back translated through the palette, one 32-bit colour per
  // pixel.
  const uint32_t* row = bits.GetRowArgb(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[0], 0xFFFFFFFFu);
  EXPECT_EQ(row[1], 0xFF000000u);
  EXPECT_EQ(row[2], 0xFFFFFFFFu);
  EXPECT_EQ(bits.GetRowArgb(1), nullptr);

  common::CImage32Bit full;
  ASSERT_TRUE(full.SetSize(2, 2));
  // A 32-bit image already has the wanted layout, so the pointer leads straight into its pixels
  // and no converted copy is involved.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(full.GetRowArgb(1)), full.GetRow(1));

  common::CImage8Bit empty;
  EXPECT_EQ(empty.GetRowArgb(0), nullptr);
}

TEST(Image, Masks) {
  common::CImage24Bit image;
  ASSERT_TRUE(image.SetSize(3, 2));
  // The two colours form a chessboard with the key where x + y is even. Both have alpha 0xFF,
  // which is also what a 24-bit pixel reads back as.
  const uint32_t key = 0xFFFF00FFu;
  const uint32_t other = 0xFF000000u;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.SetPixelColour(y, x, (x + y) % 2 == 0 ? &key : &other);
  EXPECT_EQ(image.CreateMask(nullptr), nullptr);  // no key enabled
  image.SetKeyColour(key, true);
  std::unique_ptr<common::CImage1Bit> mask(image.CreateMask(nullptr));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetWidth(), 3);
  EXPECT_EQ(mask->GetHeight(), 2);
  // Mask value 0 marks a pixel that equals the key and 1 one that differs.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(mask->GetPixelValue(y, x), (x + y) % 2 == 0 ? 0u : 1u) << y << "," << x;
  // An explicit key wins over the image's own.
  std::unique_ptr<common::CImage1Bit> inverse(image.CreateMask(&other));
  // Pixel (0, 0) holds the image's own key, so against the explicit one it counts as different and
  // the answer turns from 0 to 1.
  EXPECT_EQ(inverse->GetPixelValue(0, 0), 1u);
}

TEST(Image, CloneCopiesPixelsPaletteAndKey) {
  common::CImage4Bit image;
  ASSERT_TRUE(image.SetSize(3, 2));
  image.SetPaletteEntry(5, 0xFF102030u);
  image.SetKeyColour(0xFF102030u, true);
  image.SetPixelValue(1, 2, 5);
  image.SetPixelValue(0, 0, 7);
  std::unique_ptr<CImage> copy(image.Clone(true));
  ASSERT_NE(copy, nullptr);
  // The copy must have the same concrete class, not merely the same depth.
  EXPECT_NE(dynamic_cast<common::CImage4Bit*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetPixelValue(1, 2), 5u);
  EXPECT_EQ(copy->GetPixelValue(0, 0), 7u);
  EXPECT_EQ(copy->GetPaletteEntry(5), 0xFF102030u);
  EXPECT_TRUE(copy->IsKeyColourEnabled());
  // False still carries over the size and the palette; nothing is asserted about the pixels of
  // such a copy.
  std::unique_ptr<CImage> shape(image.Clone(false));
  EXPECT_EQ(shape->GetWidth(), 3);
  EXPECT_EQ(shape->GetPaletteEntry(5), 0xFF102030u);
}

TEST(Image, PaletteStartsOpaqueBlack) {
  common::CImage8Bit image;
  EXPECT_EQ(image.GetPaletteEntry(0), 0xFF000000u);
  EXPECT_EQ(image.GetPaletteEntry(255), 0xFF000000u);
  // Outside the palette the answer is 0, which differs from the opaque black of an untouched
  // entry.
  EXPECT_EQ(image.GetPaletteEntry(256), 0u);
  image.SetPaletteEntry(-1, 1);  // ignored
}

// The callback is a plain function registered with a null context, so it counts in a global. The
// test resets it before the first change it wants counted.
int g_changes = 0;
void CountChange(void*) { ++g_changes; }

TEST(Image, InvalidateDropsTheRowAndTells) {
  common::CImage8Bit image;
  image.SetChangeCallback(CountChange, nullptr);
  g_changes = 0;
  ASSERT_TRUE(image.SetSize(2, 2));
  EXPECT_EQ(g_changes, 1);
  image.Invalidate();
  EXPECT_EQ(g_changes, 2);
}

// A surface whose rows lie in one block, stored top down or bottom up. The block is sized before
// the row pointers are taken and is never resized, which keeps those pointers valid.
class CBlockSurface : public common::CImageHolder {
 public:
  CBlockSurface(int width, int height, bool bottomUp) : pixels_(width * height) {
    CreateRows(width, height);
    for (int y = 0; y < height; ++y)
      GetRowTable()[y] = pixels_.data() + (bottomUp ? height - 1 - y : y) * width;
  }
  uint32_t* Pixels() { return pixels_.data(); }

 private:
  std::vector<uint32_t> pixels_;
};

// A surface whose rows all point at the same line, so the distance between neighbouring rows is
// zero.
class CSharedLineSurface : public common::CImageHolder {
 public:
  CSharedLineSurface(int width, int height) : line_(width) {
    CreateRows(width, height);
    for (int y = 0; y < height; ++y) GetRowTable()[y] = line_.data();
  }
  uint32_t* Line() { return line_.data(); }

 private:
  std::vector<uint32_t> line_;
};

TEST(ImageHolder, ViewFollowsTheRows) {
  CBlockSurface topDown(4, 3, false);
  common::CImageView* view = topDown.GetImage();
  EXPECT_EQ(view, topDown.GetImage());  // made once
  EXPECT_EQ(view->GetWidth(), 4);
  EXPECT_EQ(view->GetHeight(), 3);
  EXPECT_EQ(view->GetData(), reinterpret_cast<uint8_t*>(topDown.Pixels()));
  EXPECT_EQ(view->GetStride(), 16);
  EXPECT_FALSE(view->IsBottomUp());
  EXPECT_EQ(view->GetKind(), 3);
  EXPECT_EQ(view->GetBitsPerPixel(), 32);

  CBlockSurface bottomUp(4, 3, true);
  view = bottomUp.GetImage();
  // The data pointer is the lowest address in both orders, and the stride stays positive although
  // the rows descend in memory.
  EXPECT_EQ(view->GetData(), reinterpret_cast<uint8_t*>(bottomUp.Pixels()));  // last row
  EXPECT_EQ(view->GetStride(), 16);
  const uint32_t colour = 0x11223344u;
  view->SetPixelColour(0, 1, &colour);
  EXPECT_EQ(bottomUp.GetRow(0)[1], colour);
  // Row 0 of the bottom-up block is its third line, so column 1 is element 2 * 4 + 1 = 9.
  EXPECT_EQ(bottomUp.Pixels()[2 * 4 + 1], colour);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(view->GetRowArgb(0)), bottomUp.GetRow(0));
  // The view does not own its pixels: it can be neither resized nor used to make an empty or full
  // copy.
  EXPECT_FALSE(view->SetSize(1, 1));
  EXPECT_EQ(view->CreateEmpty(), nullptr);
  EXPECT_EQ(view->Clone(true), nullptr);

  CBlockSurface one(5, 1, false);
  // A single row has no neighbour to measure a distance to, so the stride comes from the width: 5
  // pixels of 4 bytes.
  EXPECT_EQ(one.GetImage()->GetStride(), 20);
  // Every row on one line of memory (a frame that is drawn nowhere): the
  // view sees one row's width, as for a surface of one row.
  CSharedLineSurface shared(5, 3);
  EXPECT_EQ(shared.GetImage()->GetData(), reinterpret_cast<uint8_t*>(shared.Line()));
  EXPECT_EQ(shared.GetImage()->GetStride(), 20);
  testsupport::CTestSurface none(0, 0);
  EXPECT_EQ(none.GetImage()->GetData(), nullptr);
  EXPECT_EQ(none.GetImage()->GetStride(), 0);
}

TEST(ImageHolder, Fill) {
  testsupport::CTestSurface surface(3, 3);
  const uint32_t red = 0xFFFF0000u;
  const uint32_t blue = 0xFF0000FFu;
  // Row -1 means the whole surface and any other index a single row, so blue must replace red in
  // row 1 alone.
  surface.Fill(&red, -1);
  surface.Fill(&blue, 1);
  surface.Fill(&blue, 3);  // beyond the surface: nothing
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(surface.GetRow(y)[x], y == 1 ? blue : red);
  surface.FreeData();
  EXPECT_EQ(surface.GetWidth(), 0);
  EXPECT_EQ(surface.GetRow(0), nullptr);
  surface.Fill(&red, -1);  // no rows: nothing
}

}  // namespace
