// Painting of the text console: the layout formulas, a reference scene and
// clipping at every edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text_console.h"
#include "console_scene.h"
#include "gui/keys/key_codes.h"
#include "support/test_surface.h"

namespace {

using common::CAnsiString;
using common::CTextConsole;
using testsupport::CTestSurface;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kText = 0xFFC8C8C8u;
constexpr uint32_t kMark = 0xFFAAAAAAu;
constexpr uint32_t kTrack = 0xFF969696u;

void Press(CTextConsole& console, int key, bool shift = false) {
  if (shift) console.SetKeyState(gui::KeyLeftShift, true, false);
  console.SetKeyState(key, true, false);
  console.SetKeyState(key, false, false);
  if (shift) console.SetKeyState(gui::KeyLeftShift, false, false);
}

void Type(CTextConsole& console, const char* keys) {
  for (const char* c = keys; *c != 0; ++c)
    Press(console, *c == ' ' ? static_cast<int>(gui::KeySpace) : *c);
}

void PrintLine(CTextConsole& console, const std::string& text, uint32_t colour = kText) {
  console.PrintColoured(CAnsiString(text.c_str()), colour, true);
}

// One character per pixel.
std::string Picture(const CTestSurface& surface) {
  std::string out;
  for (int y = 0; y < surface.GetHeight(); ++y) {
    for (int x = 0; x < surface.GetWidth(); ++x) {
      switch (surface.At(x, y)) {
        case kBlack: out += '.'; break;
        case kText: out += 'w'; break;
        case kMark: out += 'y'; break;
        case kTrack: out += 't'; break;
        case common::ColorError: out += 'r'; break;
        case common::ColorSuccess: out += 'g'; break;
        default: out += '?'; break;
      }
    }
    out += '\n';
  }
  return out;
}

bool RowHas(const CTestSurface& s, int y, int x0, int x1, uint32_t colour) {
  for (int x = x0; x <= x1; ++x)
    if (s.At(x, y) != colour) return false;
  return true;
}

int CountInRow(const CTestSurface& s, int y, uint32_t colour) {
  int n = 0;
  for (int x = 0; x < s.GetWidth(); ++x) n += s.At(x, y) == colour;
  return n;
}

TEST(TextConsolePaint, SmallSurfaceGeometry) {
  CTextConsole console;
  PrintLine(console, "hi");
  CTestSurface surface(100, 50);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_FALSE(console.IsChanged());
  EXPECT_EQ(console.GetTextRows(), 1);     // T = 22
  EXPECT_EQ(console.GetTextColumns(), 11);
  // The separator: y0 = R * 16 + 4 = 20, drawn since 50 > 35.
  EXPECT_TRUE(RowHas(surface, 20, 3, 97, kMark));
  EXPECT_EQ(CountInRow(surface, 20, kMark), 95);
  // The cursor: c = 20 + 30 / 2 = 35, rows 44 and 45, x 11..18.
  EXPECT_TRUE(RowHas(surface, 44, 11, 18, kMark));
  EXPECT_TRUE(RowHas(surface, 45, 11, 18, kMark));
  EXPECT_EQ(CountInRow(surface, 44, kMark), 8);
  // Nothing else is grey.
  EXPECT_EQ(surface.Count(kMark), 95 + 16);
  // The prompt '>' lies within x 3..10, rows 28..43; the line within rows 3..18.
  int prompt = 0, line = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      if (surface.At(x, y) == kText) {
        if (y >= 28 && y <= 43 && x >= 3 && x <= 10) {
          ++prompt;
        } else if (y >= 3 && y <= 18 && x >= 3 && x < 3 + 16) {
          ++line;
        } else {
          ADD_FAILURE() << "text pixel at " << x << "," << y;
        }
      }
  EXPECT_GT(prompt, 0);
  EXPECT_GT(line, 0);
}

TEST(TextConsolePaint, NoInputLine) {
  CTextConsole console;
  console.SetInputLineShown(false);
  CTestSurface surface(100, 50);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetTextRows(), 2);  // (50 - 6) / 16
  EXPECT_EQ(surface.Count(kMark), 0);
  EXPECT_EQ(surface.Count(kBlack), 100 * 50);
  // Too low for the separator: only the prompt and the cursor.
  console.SetInputLineShown(true);
  CTestSurface low(100, 42);  // R = 0: 24 < 42; 42 > 19
  ASSERT_TRUE(console.Paint(low));
  EXPECT_EQ(console.GetTextRows(), 0);
  EXPECT_TRUE(RowHas(low, 4, 3, 97, kMark));
}

TEST(TextConsolePaint, ScrollThumb) {
  CTextConsole console;
  for (int i = 0; i < 200; ++i) PrintLine(console, "line " + std::to_string(i));
  // R = (674 - 28 - 6) / 16 = 40; the bar stands at x = W - 11.
  CTestSurface surface(100, 674);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetTextRows(), 40);
  EXPECT_EQ(console.GetTextColumns(), 10);  // (100 - 17) / 8
  const int bar = 89;
  // Thumb rows 3 + floor(first / 200 x 639 + 0.5) to 3 + floor((first + 40) / 200 x 639 + 0.5).
  auto check = [&](int first, int top, int bottom) {
    EXPECT_EQ(console.GetFirstVisibleLine(), first);
    for (int y = top; y <= bottom; ++y) {
      EXPECT_TRUE(RowHas(surface, y, bar, bar + 8, kMark)) << y;
    }
    EXPECT_EQ(CountInRow(surface, top - 1, kMark), 0);
    if (bottom + 1 < 643) {
      EXPECT_EQ(CountInRow(surface, bottom + 1, kMark), 0);
    }
    // The track along the rows above the thumb.
    int track = 0;
    for (int y = 3; y < top; ++y)
      for (int x = bar; x < bar + 8; ++x) track += surface.At(x, y) == kTrack;
    EXPECT_GT(track, 0);
  };
  check(160, 514, 642);
  Press(console, gui::KeyPageUp);
  ASSERT_TRUE(console.Paint(surface));
  check(120, 386, 514);
}

TEST(TextConsolePaint, CentredLines) {
  CTextConsole console;
  console.SetInputLineShown(false);
  console.SetCentred(true);
  PrintLine(console, "ab");
  // W = 86: C = 10; H = 86: R = 5; one line: offset (5 - 1) / 2 = 2.
  CTestSurface surface(86, 86);
  ASSERT_TRUE(console.Paint(surface));
  int minX = 1000, minY = 1000, maxY = -1;
  for (int y = 0; y < 86; ++y)
    for (int x = 0; x < 86; ++x) {
      if (surface.At(x, y) == kText) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
  const int x0 = ((10 - 2) / 2) * 8 + 3;  // 35
  const int y0 = 2 * 16 + 3;              // 35
  EXPECT_GE(minX, x0);
  EXPECT_LT(minX, x0 + 8);
  EXPECT_GE(minY, y0);
  EXPECT_LT(maxY, y0 + 16);
}

class CHookConsole : public CTextConsole {
 public:
  void Render(common::CImageHolder&, int r, int c, const common::CColourPair& pair) override {
    ++calls;
    rows = r;
    columns = c;
    colours = pair;
  }
  int calls = 0, rows = 0, columns = 0;
  common::CColourPair colours = {0, 0};
};

TEST(TextConsolePaint, DrawingHook) {
  CHookConsole console;
  for (int i = 0; i < 10; ++i) PrintLine(console, std::to_string(i));
  CTestSurface surface(100, 94);  // R = 3 < N: the scroll bar narrows C
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.calls, 1);
  EXPECT_EQ(console.rows, 3);
  EXPECT_EQ(console.columns, 10);
  EXPECT_EQ(console.colours.background, kBlack);
  EXPECT_EQ(console.colours.foreground, kText);
  CTestSurface tiny(100, 30);  // no text row
  ASSERT_TRUE(console.Paint(tiny));
  EXPECT_EQ(console.calls, 1);
}

// The painted scene is compared with a reference picture that was drawn
// once, looked at and stored (console_scene.h). QEL_CONSOLE_SCENE=file
// writes the current picture for a new look.
TEST(TextConsolePaint, SceneMatchesItsReference) {
  CTextConsole console;
  PrintLine(console, "Hello, world!");
  PrintLine(console, "[ERROR] Disk", common::ColorError);
  PrintLine(console, "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \x03\x0E\xE0\xE1");
  PrintLine(console, "0123456789ABCDEFGHIJ", common::ColorSuccess);
  Type(console, "DASM 100");
  for (int i = 0; i < 3; ++i) Press(console, gui::KeyLeft, true);
  CTestSurface surface(150, 90);
  ASSERT_TRUE(console.Paint(surface));
  const std::string picture = Picture(surface);
  if (const char* path = std::getenv("QEL_CONSOLE_SCENE")) {
    if (FILE* f = std::fopen(path, "wb")) {
      std::fputs(picture.c_str(), f);
      std::fclose(f);
    }
  }
  EXPECT_EQ(picture, std::string(testdata::kConsoleScene));
}

// Every drawing operation stays inside the surface: rows are allocations of
// exactly the surface width, so the sanitizer reports any stray write.
TEST(TextConsolePaint, ClippedAtEveryEdge) {
  const std::string longLine(300, '\xDB');
  const int sizes[][2] = {{1, 1}, {2, 40}, {5, 5}, {13, 40}, {37, 29}, {40, 120}, {99, 51}};
  for (const auto& size : sizes) {
    for (bool centred : {false, true}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
      CTextConsole console;
      console.SetCentred(centred);
      for (int i = 0; i < 30; ++i) PrintLine(console, i % 3 == 0 ? longLine : "x");
      for (int i = 0; i < 40; ++i) Press(console, 'W');
      for (int i = 0; i < 25; ++i) Press(console, gui::KeyLeft, true);
      CTestSurface surface(size[0], size[1]);
      ASSERT_TRUE(console.Paint(surface));
      if (size[1] > 3) surface.DropRow(3);  // a row without memory is skipped
      ASSERT_TRUE(console.Paint(surface));
    }
  }
  // Glyphs, spans and rectangles beyond every edge.
  CTextConsole console;
  CTestSurface surface(20, 20);
  const common::CColourPair pair = {0xFF102030u, kText};
  for (int x = -9; x <= 21; x += 3)
    for (int y = -17; y <= 21; y += 4) console.DrawGlyph(surface, x, y, 0xDB, pair);
  console.DrawText(surface, -30, 2, longLine.c_str(), 300, 300, pair);
  console.DrawChar(surface, 2, 1, 'A', pair);
  common::FillSpan(surface, 25, -5, 3, kMark);
  common::FillSpan(surface, 0, 5, 20, kMark);
  common::FillSpan(surface, 0, 5, -1, kMark);
  common::FillRect(surface, -5, -5, 30, 30, kMark);
  EXPECT_EQ(surface.Count(kMark), 400);
}

TEST(TextConsolePaint, GlyphRows) {
  CTextConsole console;
  CTestSurface surface(8, 16, kBlack);
  const common::CColourPair pair = {0xFF00FF00u, kText};  // a green background
  console.DrawGlyph(surface, 0, 0, 'A', pair);
  for (int r = 0; r < 16; ++r) {
    const uint8_t bits = common::kConsoleFont['A' * 16 + r];
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(surface.At(x, r), (bits >> (7 - x) & 1) ? kText : 0xFF00FF00u) << r << "," << x;
  }
  // On black (any alpha) blank rows and spaces are skipped.
  CTestSurface keep(8, 16, 0x11111111u);
  console.DrawGlyph(keep, 0, 0, ' ', {0x00000000u, kText});
  EXPECT_EQ(keep.Count(0x11111111u), 8 * 16);
  console.DrawGlyph(keep, 0, 0, ' ', {0xFF000001u, kText});
  EXPECT_EQ(keep.Count(0xFF000001u), 8 * 16);
}

TEST(TextConsolePaint, FontIsComplete) {
  // Code page 437 landmarks: blank 0 and 32, the light shade and full block.
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(common::kConsoleFont[0x00 * 16 + r], 0);
    EXPECT_EQ(common::kConsoleFont[0x20 * 16 + r], 0);
    EXPECT_EQ(common::kConsoleFont[0xDB * 16 + r], 0xFF);
  }
  int lit = 0;
  for (int r = 0; r < 16; ++r) lit += common::kConsoleFont[0xB0 * 16 + r] != 0;
  EXPECT_EQ(lit, 16);
  // Every printable character has pixels.
  for (int c = 0x21; c < 0x7F; ++c) {
    int bits = 0;
    for (int r = 0; r < 16; ++r) bits |= common::kConsoleFont[c * 16 + r];
    EXPECT_NE(bits, 0) << c;
  }
}

}  // namespace
