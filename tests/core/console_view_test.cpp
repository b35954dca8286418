// The debugger console view: its function keys in both views, and the
// devices' state boxes and picture drawn over the console text, read back
// cell by cell from the painted pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/image.h"
#include "core/core_fixture.h"
#include "emu/core/emu_console.h"
#include "gui/keys/key_codes.h"
#include "support/test_surface.h"

namespace {

using testsupport::CTestSurface;

// ---- Keys ------------------------------------------------------------------------

constexpr int kKeyF6 = gui::KeyF1 + 5;
// Counted from F1, so these hold only while the key codes of the function keys are consecutive.
constexpr int kKeyF9 = gui::KeyF1 + 8;
constexpr int kKeyF10 = gui::KeyF1 + 9;

// The context must be the vector given to SetCommandCallback; each command sent is appended, so
// the vector keeps both their order and their number.
void RecordCommand(void* context, const common::CString& line) {
  static_cast<std::vector<std::string>*>(context)->push_back(common::CAnsiString(line).GetAnsi());
}

// One key pressed and released under at most one held modifier. The two answers are what
// SetKeyState must return for the press and for the release.
struct KeyCase {
  int modifier;  // 0: none
  int key;
  const char* sent;  // "" nothing
  bool downAnswer;
  bool upAnswer;
};

// Plays each case on a console of its own. The modifier is never released, and typed text could
// stay in the input line, so a shared console would carry state from one case into the next.
void CheckKeys(const KeyCase* cases, size_t count, bool emulationView, bool withCallback) {
  for (size_t i = 0; i < count; ++i) {
    const KeyCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " modifier " << c.modifier
                                    << (emulationView ? " emulation view" : " console view"));
    emu::CEmuConsole console;
    std::vector<std::string> sent;
    if (withCallback) console.SetCommandCallback(&RecordCommand, &sent);
    // The modifier has to go down before the key, since the console learns of it only through this
    // call. Its own answer is not checked.
    if (c.modifier) console.SetKeyState(c.modifier, true, emulationView);
    EXPECT_EQ(console.SetKeyState(c.key, true, emulationView), c.downAnswer);
    EXPECT_EQ(console.SetKeyState(c.key, false, emulationView), c.upAnswer);
    if (*c.sent) {
      // Compares the whole list after press and release together: a command sent again on the
      // release would make two entries and fail.
      EXPECT_EQ(sent, std::vector<std::string>{c.sent});
    } else {
      EXPECT_TRUE(sent.empty());
    }
    // Nothing was typed into the input line by a function key.
    if (c.key >= gui::KeyF1 && c.key <= gui::KeyF12) {
      EXPECT_TRUE(console.GetInputLine().IsEmpty());
    }
  }
}

// The expected commands show which modifiers count: Ctrl turns F5 from START into GO, Shift turns
// F8 from STEPOVER into STEPOVEROVER, and the others listed with F5, F7 and F8 change nothing. The
// release answers true in every row, even where the press answered false.
TEST(ConsoleViewKeys, FunctionKeysInTheConsoleView) {
  const int ctrl = gui::KeyLeftControl;
  const int shift = gui::KeyLeftShift;
  const int alt = gui::KeyLeftAlt;
  const KeyCase cases[] = {
      {0, gui::KeyF5, "START", true, true},
      {ctrl, gui::KeyF5, "GO", true, true},
      {gui::KeyRightControl, gui::KeyF5, "GO", true, true},
      {shift, gui::KeyF5, "START", true, true},
      {alt, gui::KeyF5, "START", true, true},
      {0, gui::KeyF7, "STEP", true, true},
      {ctrl, gui::KeyF7, "STEP", true, true},
      {0, gui::KeyF8, "STEPOVER", true, true},
      {shift, gui::KeyF8, "STEPOVEROVER", true, true},
      {gui::KeyRightShift, gui::KeyF8, "STEPOVEROVER", true, true},
      {ctrl, gui::KeyF8, "STEPOVER", true, true},
      // F11 and F12 alone belong to the main window (save, load).
      {0, gui::KeyF11, "", false, true},
      {shift, gui::KeyF11, "", false, true},
      {ctrl, gui::KeyF11, "", true, true},
      {alt, gui::KeyF11, "", true, true},
      {0, gui::KeyF12, "", false, true},
      {shift, gui::KeyF12, "", false, true},
      {ctrl, gui::KeyF12, "BREAK", true, true},
      {gui::KeyRightControl, gui::KeyF12, "BREAK", true, true},
      {alt, gui::KeyF12, "", true, true},
      {gui::KeyRightAlt, gui::KeyF12, "", true, true},
      // Other keys are the text console's.
      {0, kKeyF6, "", true, true},
      {0, kKeyF9, "", true, true},
      {0, kKeyF10, "", true, true},
  };
  CheckKeys(cases, sizeof cases / sizeof cases[0], false, true);
}

// Here the release answers false in every row. The press answers true just for F11 and F12 without
// Ctrl or Alt, and Ctrl+F12 is the one row that sends a command.
TEST(ConsoleViewKeys, FunctionKeysInTheEmulationView) {
  const KeyCase cases[] = {
      // Ctrl+F12 breaks and still goes on to the machine.
      {gui::KeyLeftControl, gui::KeyF12, "BREAK", false, false},
      {gui::KeyRightControl, gui::KeyF12, "BREAK", false, false},
      {0, gui::KeyF11, "", true, false},
      {0, gui::KeyF12, "", true, false},
      {gui::KeyLeftShift, gui::KeyF12, "", true, false},
      {gui::KeyLeftAlt, gui::KeyF12, "", false, false},
      {gui::KeyLeftControl, gui::KeyF11, "", false, false},
      {gui::KeyRightAlt, gui::KeyF11, "", false, false},
      {0, gui::KeyF5, "", false, false},
      {gui::KeyLeftControl, gui::KeyF5, "", false, false},
      {0, gui::KeyF7, "", false, false},
      {0, gui::KeyF8, "", false, false},
      {0, gui::KeyA, "", false, false},
  };
  CheckKeys(cases, sizeof cases / sizeof cases[0], true, true);
}

TEST(ConsoleViewKeys, WithoutACommandCallbackNoKeySendsAnything) {
  // F11 and F12 alone answer true on the press here, while the same keys answer false in the
  // console view once a callback is set. The emulation view's answers below are the same with and
  // without one.
  const KeyCase consoleView[] = {
      {0, gui::KeyF5, "", true, true},
      {gui::KeyLeftControl, gui::KeyF5, "", true, true},
      {0, gui::KeyF7, "", true, true},
      {gui::KeyLeftShift, gui::KeyF8, "", true, true},
      {0, gui::KeyF11, "", true, true},
      {0, gui::KeyF12, "", true, true},
      {gui::KeyLeftControl, gui::KeyF12, "", true, true},
  };
  CheckKeys(consoleView, sizeof consoleView / sizeof consoleView[0], false, false);
  const KeyCase emulationView[] = {
      {gui::KeyLeftControl, gui::KeyF12, "", false, false},
      {0, gui::KeyF12, "", true, false},
  };
  CheckKeys(emulationView, sizeof emulationView / sizeof emulationView[0], true, false);
}

// F7 goes first as the counterexample: under the same held Ctrl it sends STEP but leaves the
// console unchanged, so the change seen after F5 comes from that key and not from sending a
// command.
TEST(ConsoleViewKeys, CtrlF5AsksForARepaint) {
  emu::CEmuConsole console;
  std::vector<std::string> sent;
  console.SetCommandCallback(&RecordCommand, &sent);
  CTestSurface surface(100, 60);
  console.SetKeyState(gui::KeyLeftControl, true, false);
  for (int key : {static_cast<int>(gui::KeyF7), static_cast<int>(gui::KeyF5)}) {
    // Painting clears the changed mark. Without a fresh paint in each round, a mark left from
    // earlier could pass for the effect of the key.
    ASSERT_TRUE(console.Paint(surface));
    ASSERT_FALSE(console.IsChanged());
    console.SetKeyState(key, true, false);
    console.SetKeyState(key, false, false);
    EXPECT_EQ(console.IsChanged(), key == gui::KeyF5) << key;
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"STEP", "GO"}));
}

// ---- State boxes ---------------------------------------------------------------------

constexpr uint32_t kBlack = 0xFF000000u;
// Box and console text differ only in ink colour; CellAt relies on that to tell a box's letters
// from the text beneath.
constexpr uint32_t kBoxColour = 0xFFE1E1E1u;
constexpr uint32_t kTextColour = 0xFFC8C8C8u;

// What Provide hands to the console. The console is given a pointer to it, so it must live as long
// as the console may still ask for state; a null image means no picture.
struct CProvided {
  std::vector<std::string> lines;
  common::CImage* image = nullptr;
};

// The state provider callback: adds the lines in their order and always sets the image, null
// included, so the console never reads a stale pointer.
void Provide(void* context, common::CStringList* lines, common::CImage** image) {
  const CProvided* provided = static_cast<const CProvided*>(context);
  for (const std::string& line : provided->lines) lines->Add(common::CAnsiString(line.c_str()));
  *image = provided->image;
}

// The character of a cell: the box font's glyphs in the box colour as
// themselves ("+" for the corners, "-" and "|" for the lines), a blank cell
// as " ", any glyph in the console's text colour as "#", anything else "?".
char CellAt(const CTestSurface& surface, int column, int row) {
  // The text grid starts 3 pixels in from the left and top, and cells are 8 by 16: column 2, row 1
  // begins at pixel (19, 19).
  const int x0 = column * 8 + 3;
  const int y0 = row * 16 + 3;
  uint32_t ink = kBlack;
  uint8_t bits[16] = {};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t pixel = surface.At(x0 + x, y0 + y);
      if (pixel == kBlack) continue;
      // A cell must have a single ink besides black. Mixed colours, such as a box drawn over text
      // that was not cleared first, read as '?'.
      if (ink != kBlack && pixel != ink) return '?';
      ink = pixel;
      // The leftmost pixel is the highest bit, as in the font's bytes: a row with its first and
      // last pixels set gives 0x81.
      bits[y] = static_cast<uint8_t>(bits[y] | (0x80 >> x));
    }
  }
  if (ink == kBlack) return ' ';
  // The glyph of console text is not looked up, so the expected grids need not spell out the
  // letters around the boxes.
  if (ink == kTextColour) return '#';
  if (ink != kBoxColour) return '?';
  // Each glyph takes 16 bytes, so 'A' (0x41) starts at byte 1040. The first code with the same
  // picture wins; a blank cell never gets here, having been answered above.
  for (int code = 1; code < 256; ++code) {
    bool same = true;
    for (int y = 0; y < 16 && same; ++y) same = common::kConsoleFont[code * 16 + y] == bits[y];
    if (!same) continue;
    switch (code) {
      // All four corners read as '+', so a grid shows where corners are but not which way they
      // turn.
      case 0xDA: case 0xBF: case 0xC0: case 0xD9: return '+';
      case 0xC4: return '-';
      case 0xB3: return '|';
      default: return code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '?';
    }
  }
  return '?';
}

// The console's text grid as rows of cells; a grid of columns x rows with
// no input line, full of console text beneath the boxes.
std::vector<std::string> PaintBoxes(const std::vector<std::string>& lines, int columns, int rows) {
  emu::CEmuConsole console;
  console.SetInputLineShown(false);
  for (int r = 0; r < rows; ++r) {
    std::string text;
    // Every cell gets a letter, so a cell that no box covers reads '#', and a blank inside a box
    // proves that the box cleared the text under it. The letters shift by one per row: the first
    // row starts with A, the next with B.
    for (int c = 0; c < columns; ++c) text += static_cast<char>('A' + (r + c) % 26);
    console.Print(common::CAnsiString(text.c_str()), true);
  }
  CProvided provided;
  provided.lines = lines;
  console.SetStateProvider(&Provide, &provided);
  // Exactly the grid plus a 3 pixel margin on each side: 30 columns and 11 rows need 246 by 182
  // pixels. The fill is neither black nor one of the two inks, so a cell left unpainted reads '?'.
  CTestSurface surface(columns * 8 + 6, rows * 16 + 6, 0x12345678u);
  EXPECT_TRUE(console.Paint(surface));
  // The expected grids hold only if the console derives the same size from the surface; these two
  // checks show a wrong size directly rather than as a garbled grid.
  EXPECT_EQ(console.GetTextColumns(), columns);
  EXPECT_EQ(console.GetTextRows(), rows);
  std::vector<std::string> grid;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < columns; ++c) row += CellAt(surface, c, r);
    grid.push_back(row);
  }
  return grid;
}

TEST(ConsoleViewBoxes, BoxesStackDownTheRightEdgeUntilNoRowIsLeft) {
  const std::vector<std::string> lines = {
      "~Registers", "AF=1234h", "BC=5678h",   // title of 9: 13 cells wide, 4 rows
      "~~Flags",    "",         "S Z",        // a title after two marks; an empty line
      "~Long",      "L1",       "L2", "L3",   // only one line fits
      "~Never",     "N",                      // no row left
  };
  // Each box has its own width and ends at the right edge: Registers takes 13 columns after 17 of
  // text, Flags 9 after 21. They use 4 rows each, which leaves 3 of the 11, enough for a frame and
  // L1 alone.
  const std::vector<std::string> expected = {
      "#################+-Registers-+",
      "#################| AF=1234h  |",
      "#################| BC=5678h  |",
      "#################+-----------+",
      "#####################+-Flags-+",
      "#####################|       |",
      "#####################| S Z   |",
      "#####################+-------+",
      "######################+-Long-+",
      "######################| L1   |",
      "######################+------+",
  };
  EXPECT_EQ(PaintBoxes(lines, 30, 11), expected);
}

TEST(ConsoleViewBoxes, LinesBeforeAnyTitleMakeABoxWithoutTitle) {
  const std::vector<std::string> lines = {"no title", "x", "~T", "1", "~", "only mark"};
  // A box is 4 columns wider than its longest text: "no title" has 8 characters, so 12 columns
  // after 18 of text. The heights 4, 3 and 3 fill the 10 rows exactly.
  const std::vector<std::string> expected = {
      "##################+----------+",
      "##################| no title |",
      "##################| x        |",
      "##################+----------+",
      "#########################+-T-+",
      "#########################| 1 |",
      "#########################+---+",
      "#################+-----------+",
      "#################| only mark |",
      "#################+-----------+",
  };
  // "~" alone is a title line without a title: the box is as wide as its
  // line.
  std::vector<std::string> grid = PaintBoxes(lines, 30, 10);
  EXPECT_EQ(grid, expected);
}

TEST(ConsoleViewBoxes, AWideBoxIsCutAtTheGridAndItsTitleRunsOverTheCorner) {
  const std::vector<std::string> lines = {"~LongTitleHere", "abcdefghij"};
  // Of the 8 columns the frame and its padding take 4, so the line keeps "abcd". The title starts
  // right after the left corner, and its seventh character lands in column 7, where the right
  // corner would be.
  const std::vector<std::string> expected = {
      "+LongTit",
      "| abcd |",
      "+------+",
      "########",
  };
  EXPECT_EQ(PaintBoxes(lines, 8, 4), expected);
}

// The answer is the number of lines drawn plus 2 for the frame, limited by the rows left: two
// lines give 4, or 3 when only 3 rows are left and one line is dropped. With less than 3 rows or 5
// columns nothing fits and the answer is 0.
TEST(ConsoleViewBoxes, DrawStateBoxAnswersTheRowsItUsed) {
  emu::CEmuConsole console;
  CTestSurface surface(200, 200);
  common::CStringList lines;
  for (const char* text : {"~Title", "one", "two", "", ""}) lines.Add(common::CAnsiString(text));
  const common::CAnsiString title("~Title");
  const common::CAnsiString none;
  struct Case {
    const common::CAnsiString* title;
    // The range includes both ends and counts from 0, where the title line itself stands; a last
    // below first is therefore an empty range.
    int first, last, rowsLeft, columns, rows;
  } cases[] = {
      {&title, 1, 2, 10, 20, 4}, {&title, 1, 2, 3, 20, 3}, {&title, 1, 2, 2, 20, 0},
      {&title, 2, 1, 10, 20, 0},  // no lines
      {&none, 3, 4, 10, 20, 0},   // nothing to show in a box
      {&title, 3, 4, 10, 20, 4},  // the title alone gives it its width
      {&none, 1, 1, 10, 4, 0},    // no inner cell left
      {&none, 1, 1, 10, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " rows " << c.rowsLeft
                                    << " columns " << c.columns);
    EXPECT_EQ(console.DrawStateBox(lines, *c.title, c.first, c.last, surface, 0, c.rowsLeft,
                                   c.columns),
              c.rows);
  }
}

TEST(ConsoleViewBoxes, ADevicePictureCoversTheTopLeftCorner) {
  common::CImage24Bit wide;
  ASSERT_TRUE(wide.SetSize(300, 200));
  // Each pixel encodes its own place, so a shifted or swapped copy shows up: x 10, y 3 is
  // 0x0A0307, read back as 0xFF0A0307. SetPixelValue takes the row first, while the surface's At
  // takes x first.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) wide.SetPixelValue(y, x, static_cast<uint32_t>(x << 16 | y << 8 | 7));
  common::CImage32Bit small;
  ASSERT_TRUE(small.SetSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) small.SetPixelValue(y, x, 0x80102030u + static_cast<uint32_t>(x + y));
  common::CImage8Bit indexed;
  ASSERT_TRUE(indexed.SetSize(4, 4));

  struct Case {
    common::CImage* image;
  } cases[] = {{&wide}, {&small}, {&indexed}};
  for (const Case& c : cases) {
    emu::CEmuConsole console;
    CProvided provided;
    provided.image = c.image;
    console.SetStateProvider(&Provide, &provided);
    // Narrower than the 300 pixels of the wide picture but taller than its 200 rows, so one paint
    // shows both the cut at the right and the console below.
    CTestSurface surface(256, 256, 0x12345678u);
    ASSERT_TRUE(console.Paint(surface));
    if (c.image == &wide) {
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          const uint32_t expected = y < 200 ? 0xFF000000u | static_cast<uint32_t>(x << 16 | y << 8 | 7)
                                            : surface.At(x, y);
          ASSERT_EQ(surface.At(x, y), expected) << x << "," << y;
        }
      }
      // Row 200 is the first below the picture. Every pixel of the picture ends in 7, so another
      // low byte here means that it did not run on.
      EXPECT_NE(surface.At(10, 200) >> 24, 0u);
      EXPECT_NE(surface.At(10, 200) & 0xFF, 7u);
    } else if (c.image == &small) {
      // A 32-bit picture keeps its own top byte, 0x80 here, while the 24-bit one came out with
      // 0xFF. The pixel just past its three columns is the console's black.
      EXPECT_EQ(surface.At(0, 0), 0x80102030u);
      EXPECT_EQ(surface.At(2, 1), 0x80102033u);
      EXPECT_EQ(surface.At(3, 0), kBlack);
    } else {
      // Not drawn: the picture is the console's alone.
      emu::CEmuConsole plain;
      CTestSurface reference(256, 256, 0x12345678u);
      ASSERT_TRUE(plain.Paint(reference));
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(surface.At(x, y), reference.At(x, y));
    }
  }
}

}  // namespace

namespace {

// In break the core's console shows the CPU's registers in a box.
class CoreConsoleView : public coretest::ThreadedCoreTest {};

TEST_F(CoreConsoleView, InBreakTheCpuStateBoxIsShown) {
  CTestSurface surface(60 * 8 + 6, 12 * 16 + 6 + 28, 0x12345678u);
  ASSERT_TRUE(core().GetConsole().Paint(surface));
  // A '+' can come only from a glyph in the box colour, and the first box starts in the top row,
  // so scanning that row is enough to rule a box out.
  for (int c = 0; c < 60; ++c) ASSERT_NE(CellAt(surface, c, 0), '+');  // no box while stopped
  ASSERT_TRUE(core().StartEmulation(true, true));
  ASSERT_TRUE(core().GetConsole().Paint(surface));
  std::string top;
  std::string second;
  for (int c = 0; c < 60; ++c) {
    top += CellAt(surface, c, 0);
    second += CellAt(surface, c, 1);
  }
  // "~CPU", then AF (the 8080's flag bit 1 always set), BC, DE, HL, PC, SP
  // and the flags: nine rows.
  EXPECT_EQ(top.substr(top.find('+')), "+-CPU------+") << top;
  // "AF=0002h" has 8 characters, which with the 4 of the frame makes the 12 columns of the top
  // line; A is 0 and the flag byte is 2.
  EXPECT_EQ(second.substr(second.find('|')), "| AF=0002h |") << second;
  // Seven lines and two frame rows fill rows 0 to 8, so the bottom right corner is in row 8 of the
  // last column, and no other box may start in row 9.
  EXPECT_EQ(CellAt(surface, 59, 8), '+');
  EXPECT_NE(CellAt(surface, 59, 9), '+');
}

}  // namespace
