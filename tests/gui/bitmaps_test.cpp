/*
 * Checks the built-in toolbar icons and drive indicator frames at two levels: the raw BMP headers
 * byte by byte, and the decoded images by size, colours, key colour and mask. The three indicator
 * strips go through one table, so every rule for frames is tested on each of them. Pixel and
 * ColoursOf reduce an image to plain colour values, which the later tests use to compare frames
 * with each other. The loaders hand over new images, so each result goes straight into an owning
 * pointer.
 */
#include "gui/builtin_bitmaps.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "common/image.h"
#include "gui/builtin_bitmaps_data.h"

namespace {

using Loader = common::CImage* (*)(int);
using Image = std::unique_ptr<common::CImage>;

// Ties a loader to the raw bytes behind it: bytes[frame] is the start of the BMP for the same
// frame number. The name serves failure messages alone.
struct Strip {
  const char* name;
  Loader load;
  const uint8_t (*bytes)[gui::detail::kIndicatorFrameBytes];
};

const Strip kStrips[] = {
    {"floppy", gui::LoadFloppyIndicatorImages, gui::detail::kFloppyIndicatorBmp},
    {"disk", gui::LoadDiskIndicatorImages, gui::detail::kDiskIndicatorBmp},
    {"rom", gui::LoadRomIndicatorImages, gui::detail::kRomIndicatorBmp},
};

// Colours as decoded, with the alpha in the top byte. The ground lies around the face and is the
// key colour of the frames, while kSurface is the unlit face itself. Both are greys, but they must
// stay distinct, because the mask clears on the ground alone.
constexpr uint32_t kGround = 0xFFC4C6C4u;
constexpr uint32_t kSurface = 0xFFA4A6A4u;  // RGB(164, 166, 164)
constexpr uint32_t kGreen = 0xFF04FE04u;
constexpr uint32_t kRed = 0xFFFC0204u;
constexpr uint32_t kYellow = 0xFFFCFE04u;
constexpr uint32_t kWhite = 0xFFFCFEFCu;
constexpr uint32_t kMagenta = 0xFFFC02FCu;

// Takes the row before the column, like GetPixelColour. If nothing were written the result would
// stay 0, which matches no expected colour, as they all have alpha FF.
uint32_t Pixel(const common::CImage& image, int y, int x) {
  uint32_t argb = 0;
  image.GetPixelColour(y, x, &argb);
  return argb;
}

std::set<uint32_t> ColoursOf(const common::CImage& image) {
  std::set<uint32_t> colours;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) colours.insert(Pixel(image, y, x));
  }
  return colours;
}

// The file and information headers, written from the BMP layout: "BM", the
// file size, two reserved words, the pixel offset 118 (14 + 40 + 16 * 4);
// header size 40, width, height, 1 plane, 4 bits, no compression, the pixel
// bytes, no resolution, 16 colours used, 0 important.
std::vector<uint8_t> Header(uint8_t size0, uint8_t size1, uint8_t width, uint8_t height,
                            uint8_t pixels0, uint8_t pixels1) {
  // Multi-byte fields are little-endian. Width and height get one byte each here, so the helper
  // covers sizes up to 255.
  return {0x42, 0x4D, size0, size1, 0, 0, 0, 0, 0, 0, 0x76, 0, 0, 0,
          0x28, 0, 0, 0, width, 0, 0, 0, height, 0, 0, 0, 1, 0, 4, 0,
          0, 0, 0, 0, pixels0, pixels1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0x10, 0, 0, 0, 0, 0, 0, 0};
}

// 54 bytes are the 14 of the file header and the 40 of the information header; the palette that
// follows is left out.
std::vector<uint8_t> Head(const uint8_t* bytes) { return std::vector<uint8_t>(bytes, bytes + 54); }

}  // namespace

TEST(BuiltinBitmaps, FileHeaders) {
  // Rows are padded to a multiple of four bytes: 15 pixels of 4 bits need 7.5 bytes and take 8.
  // Fourteen rows make 112 bytes, 0x70, and with the 118 bytes before the pixels the file has 230,
  // 0xE6.
  EXPECT_EQ(Head(gui::detail::kStartButtonBmp), Header(0xE6, 0x00, 15, 14, 0x70, 0x00));
  EXPECT_EQ(Head(gui::detail::kPauseButtonBmp), Header(0xEE, 0x00, 13, 15, 0x78, 0x00));
  EXPECT_EQ(Head(gui::detail::kStopButtonBmp), Header(0xDE, 0x00, 14, 13, 0x68, 0x00));
  for (const Strip& strip : kStrips) {
    for (int frame = 0; frame < gui::kIndicatorFrameCount; ++frame) {
      // 47 pixels need 23.5 bytes and take 24, so 16 rows make 384 bytes, 0x0180. With the 118
      // bytes in front the file has 502, 0x01F6, given low byte first.
      EXPECT_EQ(Head(strip.bytes[frame]), Header(0xF6, 0x01, 47, 16, 0x80, 0x01))
          << strip.name << " " << frame;
    }
  }
}

TEST(BuiltinBitmaps, ToolbarIconsDecodeWithoutKeyColour) {
  struct Icon {
    common::CImage* (*load)();
    int width, height;
    std::set<uint32_t> colours;
  };
  const Icon icons[] = {
      {gui::LoadStartButtonImage, 15, 14, {kMagenta, 0xFF04AA54u, 0xFF040204u}},
      {gui::LoadPauseButtonImage, 13, 15, {kMagenta, 0xFF040284u, 0xFF0402FCu, 0xFF848684u}},
      {gui::LoadStopButtonImage, 14, 13, {kMagenta, 0xFF9C0204u, 0xFF040204u}},
  };
  for (const Icon& icon : icons) {
    Image image(icon.load());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), icon.width);
    EXPECT_EQ(image->GetHeight(), icon.height);
    EXPECT_EQ(image->GetBitsPerPixel(), 4);
    EXPECT_FALSE(image->IsKeyColourEnabled());
    // The button takes the top-left pixel as transparent: it is the ground.
    EXPECT_EQ(Pixel(*image, 0, 0), kMagenta);
    // The sets must be equal, so a missing colour fails just like an extra one.
    EXPECT_EQ(ColoursOf(*image), icon.colours) << icon.width;
  }
}

TEST(BuiltinBitmaps, EveryFrameDecodesWithTheGroundAsKeyColour) {
  const std::set<uint32_t> allowed = {
      kGround,     0xFF040204u, 0xFF444244u, 0xFF5C5A5Cu, 0xFF747274u, 0xFF848684u,
      0xFF848284u, kSurface,    kWhite,      kGreen,      kRed,        kYellow};
  for (const Strip& strip : kStrips) {
    // The valid frames are 0 to 11. A negative index, the first one past the end and a very large
    // one must all give null instead of an image.
    EXPECT_EQ(strip.load(-1), nullptr);
    EXPECT_EQ(strip.load(12), nullptr);
    EXPECT_EQ(strip.load(1 << 30), nullptr);
    for (int frame = 0; frame < gui::kIndicatorFrameCount; ++frame) {
      Image image(strip.load(frame));
      ASSERT_NE(image, nullptr) << strip.name << " " << frame;
      EXPECT_EQ(image->GetWidth(), 47);
      EXPECT_EQ(image->GetHeight(), 16);
      EXPECT_EQ(image->GetBitsPerPixel(), 4);
      EXPECT_TRUE(image->IsKeyColourEnabled());
      EXPECT_EQ(image->GetKeyColour(), kGround);
      const std::set<uint32_t> colours = ColoursOf(*image);
      // The allowed set covers the frames of all strips together, so a single frame may use fewer
      // colours, but none from outside.
      for (uint32_t colour : colours) {
        EXPECT_EQ(allowed.count(colour), 1u) << strip.name << " " << frame << " " << std::hex
                                              << colour;
      }
      EXPECT_EQ(colours.count(kGround), 1u);
    }
  }
}

TEST(BuiltinBitmaps, MasksClearExactlyOnTheGround) {
  for (const Strip& strip : kStrips) {
    for (int frame = 0; frame < gui::kIndicatorFrameCount; ++frame) {
      Image image(strip.load(frame));
      ASSERT_NE(image, nullptr);
      std::unique_ptr<common::CImage1Bit> mask(image->CreateMask(nullptr));
      ASSERT_NE(mask, nullptr);
      ASSERT_EQ(mask->GetWidth(), 47);
      ASSERT_EQ(mask->GetHeight(), 16);
      int clear = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 47; ++x) {
          const bool ground = Pixel(*image, y, x) == kGround;
          // The mask is 0 exactly where the pixel has the key colour and 1 elsewhere, so drawing
          // through it leaves the ground out.
          EXPECT_EQ(mask->GetPixelValue(y, x), ground ? 0u : 1u) << strip.name << " " << frame;
          clear += ground ? 1 : 0;
        }
      }
      // The face does not fill the frame: the ground shows around it.
      EXPECT_GT(clear, 16);
      EXPECT_LT(clear, 47 * 16 / 2);
    }
  }
}

TEST(BuiltinBitmaps, LitFramesLightTheFaceInTheLampsColour) {
  struct Pair {
    int unlit, lit;
    uint32_t lamp;      // the colour of the lamp in both
    uint32_t lighting;  // the colour the face takes
  };
  // Each pair shows the same indicator without and with its light. In every row the lamp and the
  // lit face have the same colour.
  const Pair pairs[] = {{0, 4, kGreen, kGreen}, {1, 5, kRed, kRed},       {2, 6, kWhite, kWhite},
                        {3, 7, kWhite, kWhite}, {8, 10, kRed, kRed},      {9, 11, kYellow, kYellow}};
  for (const Strip& strip : kStrips) {
    for (const Pair& pair : pairs) {
      Image unlit(strip.load(pair.unlit));
      Image lit(strip.load(pair.lit));
      ASSERT_TRUE(unlit && lit);
      int changed = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 47; ++x) {
          const uint32_t before = Pixel(*unlit, y, x), after = Pixel(*lit, y, x);
          // Pixels that do not change are skipped; any that do must go from surface grey to the
          // lighting colour. Outlines, ground and the lamp therefore have to be identical in both
          // frames.
          if (before == after) continue;
          ++changed;
          EXPECT_EQ(before, kSurface) << strip.name << " " << pair.lit << " " << x << "," << y;
          EXPECT_EQ(after, pair.lighting) << strip.name << " " << pair.lit;
        }
      }
      // A minimum is needed because two identical frames would pass the checks inside the loop
      // without testing anything.
      EXPECT_GT(changed, 100) << strip.name << " " << pair.lit;
      // The face is fully lit: no surface grey is left.
      EXPECT_EQ(ColoursOf(*lit).count(kSurface), 0u);
      EXPECT_EQ(ColoursOf(*unlit).count(pair.lamp), 1u);
    }
  }
}

TEST(BuiltinBitmaps, LampsAndLevers) {
  for (const Strip& strip : kStrips) {
    // All frames stay loaded together, indexed by frame number, because the lever check below
    // compares two of them.
    std::vector<Image> frames;
    for (int frame = 0; frame < gui::kIndicatorFrameCount; ++frame) {
      frames.emplace_back(strip.load(frame));
    }
    // Grey faces show only the lamp's colour among the signal colours.
    const std::pair<int, uint32_t> lamps[] = {{0, kGreen}, {1, kRed}, {8, kRed}, {9, kYellow}};
    for (const auto& [frame, colour] : lamps) {
      const std::set<uint32_t> colours = ColoursOf(*frames[static_cast<size_t>(frame)]);
      for (uint32_t signal : {kGreen, kRed, kYellow}) {
        // Expects the lamp's own colour and the absence of the other two: frame 0 must contain
        // green but neither red nor yellow.
        EXPECT_EQ(colours.count(signal), signal == colour ? 1u : 0u) << strip.name << frame;
      }
    }
    // The lamps of frames 2 and 3 are white, so none of the three signal colours may appear.
    for (int frame : {2, 3}) {
      const std::set<uint32_t> colours = ColoursOf(*frames[static_cast<size_t>(frame)]);
      EXPECT_EQ(colours.count(kGreen) + colours.count(kRed) + colours.count(kYellow), 0u);
    }
    // Frames that differ only by the lever differ only at the right.
    const std::pair<int, int> levers[] = {{2, 3}, {6, 7}};
    for (const auto& [closed, open] : levers) {
      int changed = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 47; ++x) {
          if (Pixel(*frames[static_cast<size_t>(closed)], y, x) ==
              Pixel(*frames[static_cast<size_t>(open)], y, x)) {
            continue;
          }
          ++changed;
          // Differences are accepted in columns 30 to 46, the right-hand 17 of the 47.
          EXPECT_GE(x, 30) << strip.name;
        }
      }
      // Makes sure the two lever positions can be told apart, since equal frames would never reach
      // the column check.
      EXPECT_GT(changed, 10) << strip.name;
    }
  }
}
