// Printing, the scroll-back limit and the key handling of the text console.
#include "common/text_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/keys/key_codes.h"
#include "support/test_surface.h"

namespace {

using common::CAnsiString;
using common::CTextConsole;

// Reads back the displayed lines, oldest first, until GetLine returns false past the last one. The
// tests flush or paint before calling it, so that printed lines have left the pending queue. The
// null pointer means the colour is not wanted.
std::vector<std::string> Lines(CTextConsole& console) {
  std::vector<std::string> lines;
  CAnsiString text;
  for (int i = 0; console.GetLine(i, text, nullptr); ++i) lines.push_back(text.GetAnsi());
  return lines;
}

// Painting moves pending lines to the displayed ones, as FlushPending does, and also resets the
// changed flag. ASSERT_TRUE in a void helper returns from the helper alone, so after a failed
// paint the calling test still goes on.
void Paint(CTextConsole& console) {
  testsupport::CTestSurface surface(64, 64);
  ASSERT_TRUE(console.Paint(surface));
}

// The argument true ends the line. With false it stays open, and the next print is appended to it.
void PrintLine(CTextConsole& console, const std::string& text) {
  console.Print(CAnsiString(text.c_str()), true);
}

TEST(TextConsolePrint, ScrollBackKeepsTheNewestLines) {
  CTextConsole console;
  for (int i = 0; i < 10001; ++i) PrintLine(console, "line " + std::to_string(i));
  EXPECT_EQ(console.GetPendingCount(), 10000);
  console.FlushPending();
  auto lines = Lines(console);
  ASSERT_EQ(lines.size(), 10000u);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 10000");

  // 9990 displayed and 20 pending: the 10 oldest displayed lines go.
  CTextConsole second;
  for (int i = 0; i < 9990; ++i) PrintLine(second, "old " + std::to_string(i));
  second.FlushPending();
  for (int i = 0; i < 20; ++i) PrintLine(second, "new " + std::to_string(i));
  second.FlushPending();
  lines = Lines(second);
  ASSERT_EQ(lines.size(), 10000u);
  EXPECT_EQ(lines.front(), "old 10");
  // Line "old k" now sits at index k - 10, so "old 9989" is at 9979 and the 20 new lines fill 9980
  // to 9999.
  EXPECT_EQ(lines[9979], "old 9989");
  EXPECT_EQ(lines.back(), "new 19");
}

TEST(TextConsolePrint, LimitOfZeroOrLessKeepsNothing) {
  for (int limit : {0, -1, -1000}) {
    SCOPED_TRACE(limit);
    CTextConsole console;
    PrintLine(console, "before");
    // "before" is still pending when the limit changes. It has to go too, since the pending count
    // is expected to be 0 further down.
    console.SetMaxLines(limit);
    PrintLine(console, "a");  // must not loop
    PrintLine(console, "b");
    EXPECT_EQ(console.GetPendingCount(), 0);
    console.FlushPending();
    EXPECT_EQ(console.GetLineCount(), 0);
  }
  CTextConsole small;
  small.SetMaxLines(3);
  // Five lines against a limit of 3: "0" and "1" are the oldest and are dropped.
  for (int i = 0; i < 5; ++i) PrintLine(small, std::to_string(i));
  Paint(small);
  EXPECT_EQ(Lines(small), (std::vector<std::string>{"2", "3", "4"}));
}

TEST(TextConsolePrint, LoweredLimitTrimsPendingLines) {
  CTextConsole console;
  for (int i = 0; i < 5; ++i) PrintLine(console, std::to_string(i));
  // The limit drops while five lines are already pending. The newest two survive the flush, so
  // trimming can't depend on another print arriving after the change.
  console.SetMaxLines(2);
  console.FlushPending();
  EXPECT_EQ(Lines(console), (std::vector<std::string>{"3", "4"}));
}

TEST(TextConsolePrint, OpenLinesContinueOnlyWhilePending) {
  CTextConsole console;
  console.Print(CAnsiString("AB"), false);
  // "AB" was left open and is still pending, so "CD" is joined to it and the two prints give one
  // line.
  console.Print(CAnsiString("CD"), true);
  console.FlushPending();
  EXPECT_EQ(Lines(console), (std::vector<std::string>{"ABCD"}));

  CTextConsole painted;
  painted.Print(CAnsiString("AB"), false);
  // The paint takes the open "AB" out of the pending queue. A displayed line is not extended, so
  // "CD" starts a line of its own.
  Paint(painted);
  painted.Print(CAnsiString("CD"), true);
  painted.FlushPending();
  EXPECT_EQ(Lines(painted), (std::vector<std::string>{"AB", "CD"}));
}

TEST(TextConsolePrint, Duplicates) {
  CTextConsole console;
  console.SetIgnoreDuplicates(true);
  PrintLine(console, "same");
  // The second "same" is dropped against the pending line before it. After the paint the queue is
  // empty, and the third is dropped against the displayed one.
  PrintLine(console, "same");
  Paint(console);
  PrintLine(console, "same");  // compared with the last displayed line
  console.FlushPending();
  EXPECT_EQ(Lines(console), (std::vector<std::string>{"same"}));
  PrintLine(console, "X");
  PrintLine(console, "Y");
  // The comparison reaches back one line and no further: this "X" follows "Y", so it stays
  // although an "X" was printed earlier.
  PrintLine(console, "X");
  console.FlushPending();
  EXPECT_EQ(Lines(console), (std::vector<std::string>{"same", "X", "Y", "X"}));

  // Without SetIgnoreDuplicates repeated lines are kept, so dropping them is off by default.
  CTextConsole keeps;
  PrintLine(keeps, "same");
  PrintLine(keeps, "same");
  keeps.FlushPending();
  EXPECT_EQ(keeps.GetLineCount(), 2);
}

TEST(TextConsolePrint, ColoursListsAndWideTexts) {
  CTextConsole console;
  console.PrintColoured(CAnsiString("red"), common::ColorError, true);
  console.Print(common::CWideString(u"wide"), false);
  common::CStringList list;
  list.Add(CAnsiString(" one"));  // an open line takes every element
  list.Add(CAnsiString(" two"));
  // "wide" is still open here, so both elements are joined to it, giving "wide one two". The list
  // doesn't end the line either.
  console.PrintList(list);
  console.Print(CAnsiString(" three"), true);  // the list left the line open
  console.PrintList(list);                     // complete lines: one each
  console.FlushPending();
  EXPECT_EQ(Lines(console),
            (std::vector<std::string>{"red", "wide one two three", " one", " two"}));
  CAnsiString text;
  uint32_t colour = 0;
  ASSERT_TRUE(console.GetLine(0, text, &colour));
  EXPECT_EQ(colour, 0xFFFF3C3Cu);
  ASSERT_TRUE(console.GetLine(1, text, &colour));
  EXPECT_EQ(colour, 0xFFC8C8C8u);
  EXPECT_EQ(list.GetCount(), 2);  // the caller keeps its strings
}

TEST(TextConsolePrint, ClearEndsTheOpenLine) {
  CTextConsole console;
  PrintLine(console, "shown");
  Paint(console);
  console.Print(CAnsiString("open"), false);
  // Clear has to empty the displayed lines, the pending queue and the open-line state together. If
  // "open" survived, the prints below would give "openab" instead of "ab".
  console.Clear();
  EXPECT_EQ(console.GetLineCount(), 0);
  EXPECT_EQ(console.GetPendingCount(), 0);
  console.Print(CAnsiString("a"), false);
  console.Print(CAnsiString("b"), true);
  console.FlushPending();
  EXPECT_EQ(Lines(console), (std::vector<std::string>{"ab"}));
}

// Global because CountChange ignores its context, so a test has to set it to 0 before counting.
int g_changes = 0;
void CountChange(void*) { ++g_changes; }

// The callback runs when the console goes from unchanged to changed, not for each change. Paint
// resets the flag and so arms the callback again: "b" after a paint calls it, while "c" finds the
// flag already set.
TEST(TextConsolePrint, ChangeCallbackOncePerChange) {
  CTextConsole console;
  console.SetChangeCallback(CountChange, nullptr);
  g_changes = 0;
  EXPECT_TRUE(console.IsChanged());  // true from construction
  PrintLine(console, "a");
  EXPECT_EQ(g_changes, 0);           // it was changed already
  Paint(console);
  EXPECT_FALSE(console.IsChanged());
  PrintLine(console, "b");
  PrintLine(console, "c");
  EXPECT_EQ(g_changes, 1);
  EXPECT_TRUE(console.IsChanged());
  Paint(console);
  console.SetCentred(true);
  // Repeating the same setting adds no call: the count goes from 1 to 2 for the pair.
  console.SetCentred(true);
  EXPECT_EQ(g_changes, 2);
  // A surface of width 0 can't be painted. The flag has to stay set, or a caller that paints when
  // IsChanged is true would lose the update.
  testsupport::CTestSurface empty(0, 10);
  EXPECT_FALSE(console.Paint(empty));
  EXPECT_TRUE(console.IsChanged());  // a refused paint leaves it set
}

// ---- Keys ---------------------------------------------------------------------

struct CCommands {
  std::vector<std::string> lines;
  // Has the signature of the command callback. The context is the CCommands object, which has to
  // live as long as keys may reach the console. The line is copied into a std::string, so the
  // record does not depend on the caller's string.
  static void Run(void* context, const common::CString& line) {
    static_cast<CCommands*>(context)->lines.push_back(line.GetAnsi());
  }
};

// One full keystroke. The release matters: without it, the next press of the same key would count
// as a repeat. The last argument, false, marks the key as not passive.
void Press(CTextConsole& console, int key) {
  console.SetKeyState(key, true, false);
  console.SetKeyState(key, false, false);
}

// Letters and digits are passed as their own key codes, so the tests type upper-case text. The
// space is mapped to its named key code.
void Type(CTextConsole& console, const char* keys) {
  for (const char* c = keys; *c != 0; ++c) Press(console, *c == ' ' ? static_cast<int>(gui::KeySpace) : *c);
}

// Shift goes down before the key and up after it, so the console has it recorded as held while it
// handles the key.
void PressShifted(CTextConsole& console, int key) {
  console.SetKeyState(gui::KeyLeftShift, true, false);
  Press(console, key);
  console.SetKeyState(gui::KeyLeftShift, false, false);
}

// Without a command callback, Enter prints "Unknown command: " followed by the input line, even
// when that line is empty. The keypad Enter does the same.
TEST(TextConsoleKeys, EnterWithoutCallbackAnswersItself) {
  CTextConsole console;
  Press(console, gui::KeyEnter);
  console.FlushPending();
  EXPECT_EQ(Lines(console), (std::vector<std::string>{"Unknown command: "}));
  EXPECT_EQ(console.GetCursor(), 0);
  EXPECT_EQ(console.GetSelection(), 0);
  Type(console, "XYZ");
  Press(console, gui::KeyNumpadEnter);
  console.FlushPending();
  EXPECT_EQ(Lines(console).back(), "Unknown command: XYZ");
}

TEST(TextConsoleKeys, EnterKeepsTheLineSelected) {
  CTextConsole console;
  CCommands commands;
  console.SetCommandCallback(CCommands::Run, &commands);
  Type(console, "STEP");
  Press(console, gui::KeyEnter);
  ASSERT_EQ(commands.lines, (std::vector<std::string>{"STEP"}));
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "STEP");
  EXPECT_EQ(console.GetCursor(), 4);
  // The selection is the signed distance from the cursor to the other end of the selected text.
  // Cursor 4 with -4 covers positions 0 to 4, the whole of "STEP". A positive value reaches to the
  // right of the cursor.
  EXPECT_EQ(console.GetSelection(), -4);
  Press(console, 'G');  // typing replaces the selection
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "G");
  EXPECT_EQ(console.GetCursor(), 1);
  EXPECT_EQ(console.GetSelection(), 0);
}

TEST(TextConsoleKeys, ShiftHomeThenBackspace) {
  CTextConsole console;
  Type(console, "ABCDE");
  Press(console, gui::KeyLeft);
  Press(console, gui::KeyLeft);
  EXPECT_EQ(console.GetCursor(), 3);
  // The cursor moves from 3 to 0 while the other end stays at 3, so the selection is +3 and covers
  // "ABC". Backspace then removes those three characters, although there is nothing before the
  // cursor.
  PressShifted(console, gui::KeyHome);
  EXPECT_EQ(console.GetSelection(), 3);
  EXPECT_EQ(console.GetCursor(), 0);
  Press(console, gui::KeyBackspace);
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "DE");
  EXPECT_EQ(console.GetCursor(), 0);
  EXPECT_EQ(console.GetSelection(), 0);
}

TEST(TextConsoleKeys, EditingTable) {
  // Each case types "ABCDE" (cursor 5), then presses the keys.
  struct Step {
    int key;
    bool shift;
  };
  // The state expected after the keys of one case: the input text, the cursor, and the selection
  // as a signed distance from the cursor to its fixed end.
  struct Case {
    const char* what;
    std::vector<Step> keys;
    const char* input;
    int cursor, selection;
  };
  const int L = gui::KeyLeft, R = gui::KeyRight, H = gui::KeyHome, E = gui::KeyEnd;
  const int BS = gui::KeyBackspace, DEL = gui::KeyDelete;
  // Traced for "shift right from 1": Home and Right put the cursor at 1, then two shifted Rights
  // take it to 3 while the fixed end stays at 1, so the selection is 1 - 3 = -2. Backspace then
  // removes "BC" and leaves "ADE" with the cursor at 1. A plain Left both moves and clears: after
  // one shifted Left the cursor is at 4, and the plain one takes it to 3 with selection 0.
  const Case cases[] = {
      {"backspace", {{BS, false}}, "ABCD", 4, 0},
      {"backspace at 0", {{H, false}, {BS, false}}, "ABCDE", 0, 0},
      {"delete at the end", {{DEL, false}}, "ABCDE", 5, 0},
      {"delete", {{H, false}, {DEL, false}}, "BCDE", 0, 0},
      {"shift left twice", {{L, true}, {L, true}}, "ABCDE", 3, 2},
      {"delete of a right selection", {{L, true}, {L, true}, {DEL, false}}, "ABC", 3, 0},
      {"shift right from 1", {{H, false}, {R, false}, {R, true}, {R, true}}, "ABCDE", 3, -2},
      {"backspace of a left selection",
       {{H, false}, {R, false}, {R, true}, {R, true}, {BS, false}}, "ADE", 1, 0},
      {"left clears a selection", {{L, true}, {L, false}}, "ABCDE", 3, 0},
      {"left at 0 clears", {{H, false}, {R, false}, {R, false}, {H, true}, {L, false}}, "ABCDE", 0, 0},
      {"home keeps a selection with shift", {{H, false}, {R, false}, {R, false}, {H, true}}, "ABCDE", 0, 2},
      {"shift left at 0 keeps", {{H, true}, {L, true}}, "ABCDE", 0, 5},
      {"enter selects the line", {{gui::KeyEnter, false}}, "ABCDE", 5, -5},
      {"right at the end clears", {{gui::KeyEnter, false}, {R, false}}, "ABCDE", 5, 0},
      {"shift end", {{H, false}, {R, false}, {E, true}}, "ABCDE", 5, -4},
      {"keypad 1 is End", {{H, false}, {gui::KeyNumpad1, false}}, "ABCDE", 5, 0},
      {"typing over a selection", {{L, true}, {L, true}, {'X', false}}, "ABCX", 4, 0},
      {"typing in the middle", {{L, false}, {'1', false}}, "ABCD1E", 5, 0},
      {"escape", {{L, true}, {gui::KeyEscape, false}}, "", 0, 0},
      {"keys that type nothing", {{gui::KeyLeftAlt, false}, {200, false}}, "ABCDE", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new console per case, so that no text, selection or held key carries over from the case
    // before.
    CTextConsole console;
    Type(console, "ABCDE");
    for (const Step& s : c.keys) s.shift ? PressShifted(console, s.key) : Press(console, s.key);
    EXPECT_STREQ(console.GetInputLine().GetAnsi(), c.input);
    EXPECT_EQ(console.GetCursor(), c.cursor);
    EXPECT_EQ(console.GetSelection(), c.selection);
  }
}

// Typing needs both switches on. Keys pressed while either is off are lost, not kept for later:
// the final text holds just what was typed after both were on again.
TEST(TextConsoleKeys, TypingNeedsTheInputLine) {
  CTextConsole console;
  console.SetTypingEnabled(false);
  Type(console, "AB");
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "");
  console.SetTypingEnabled(true);
  console.SetInputLineShown(false);
  Type(console, "AB");
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "");
  console.SetInputLineShown(true);
  Type(console, "A-B");  // '-' is the minus key here: not typed
  Press(console, gui::KeyMinus);
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "AB-");
}

// Records the key events that reach OnKey and hands them on to the base class, so the console
// still behaves as usual while the test sees which states led to a call.
class CCountingConsole : public CTextConsole {
 public:
  bool OnKey(int keyCode, bool down, bool wasDown, bool passive) override {
    calls.push_back({keyCode, down, wasDown});
    return CTextConsole::OnKey(keyCode, down, wasDown, passive);
  }
  struct Call {
    int key;
    bool down, wasDown;
  };
  std::vector<Call> calls;
};

TEST(TextConsoleKeys, KeyStates) {
  CCountingConsole console;
  EXPECT_TRUE(console.SetKeyState('A' + 256, false, false));  // up and stays up
  EXPECT_TRUE(console.calls.empty());
  EXPECT_TRUE(console.SetKeyState('A' + 256, true, false));  // code modulo 256
  EXPECT_TRUE(console.IsKeyDown('A'));
  // A second press without a release still reaches OnKey, with wasDown true, and types again. That
  // is why the input reads "AA" after two presses.
  EXPECT_TRUE(console.SetKeyState('A', true, false));  // repeat
  ASSERT_EQ(console.calls.size(), 2u);
  EXPECT_FALSE(console.calls[0].wasDown);
  EXPECT_TRUE(console.calls[1].wasDown);
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "AA");
  EXPECT_TRUE(console.SetKeyState('A', false, false));
  EXPECT_EQ(console.calls.size(), 3u);
  EXPECT_FALSE(console.calls[2].down);
  // Passive keys are only recorded.
  EXPECT_FALSE(console.SetKeyState('B', true, true));
  EXPECT_TRUE(console.IsKeyDown('B'));
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "AA");
  console.ClearKeyStates(false, true);
  EXPECT_TRUE(console.IsKeyDown('B'));
  // The first argument is the one that releases 'B', which was pressed as a passive key. With the
  // second alone it stayed down.
  console.ClearKeyStates(true, false);
  EXPECT_FALSE(console.IsKeyDown('B'));
}

TEST(TextConsoleKeys, ScrollKeysAccumulateRequests) {
  CTextConsole console;
  for (int i = 0; i < 50; ++i) PrintLine(console, std::to_string(i));
  // 100 x 94 with the input line: (94 - 28 - 6) / 16 = 3 rows.
  testsupport::CTestSurface surface(100, 94);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetVisibleLines(), 3);
  EXPECT_EQ(console.GetFirstVisibleLine(), 47);
  Press(console, gui::KeyPageUp);
  Press(console, gui::KeyUp);
  // Requests add up until the next paint: PageUp asks for the 3 visible rows and Up for one more,
  // giving -4. The paint applies them, 47 - 4 = 43.
  EXPECT_EQ(console.GetScrollRequest(), -4);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetFirstVisibleLine(), 43);
  Press(console, gui::KeyDown);
  Press(console, gui::KeyPageDown);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetFirstVisibleLine(), 47);
  console.SetKeyState(gui::KeyRightControl, true, false);
  Press(console, gui::KeyPageUp);
  EXPECT_EQ(console.GetScrollRequest(), -10000);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetFirstVisibleLine(), 0);
  Press(console, gui::KeyPageDown);
  EXPECT_EQ(console.GetScrollRequest(), 10003);
  console.SetKeyState(gui::KeyRightControl, false, false);
  ASSERT_TRUE(console.Paint(surface));
  EXPECT_EQ(console.GetFirstVisibleLine(), 47);  // clamped to N - R
  Press(console, gui::KeyUp);
  // New output returns the view to the end and drops unpainted scrolling.
  PrintLine(console, "new");
  ASSERT_TRUE(console.Paint(surface));
  // With 51 lines and 3 rows the end of the text starts at 48. Had the Up pressed before the print
  // still counted, the view would start at 47.
  EXPECT_EQ(console.GetFirstVisibleLine(), 48);
  EXPECT_STREQ(console.GetInputLine().GetAnsi(), "");  // the keys left the input alone
}

}  // namespace
