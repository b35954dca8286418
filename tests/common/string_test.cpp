/*
 * Runs the narrow and wide string classes through their common base, so one table of cases usually
 * serves both widths. Make builds a string of the wanted width from narrow text, the test applies
 * an operation, and Units turns the result into 16-bit units that can be compared with a plain
 * literal. Where the behaviour depends on the width, as with conversions, cached views and
 * embedded zero bytes, the tests construct the concrete class directly. Each test builds its own
 * strings, so the tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/string.h"

using common::CAnsiString;
using common::CString;
using common::CWideString;
using common::WideChar;

namespace {

// The values must equal what GetKind returns, because the insert test compares GetKind with a
// Width directly.
enum Width { kNarrow = 1, kWide = 2 };

// The caller owns the result. Any width other than kNarrow gives the wide class.
std::unique_ptr<CString> Make(Width width, const char* text) {
  if (width == kNarrow) return std::make_unique<CAnsiString>(text);
  return std::make_unique<CWideString>(text);
}

// The string's own characters, whatever its width, as 16-bit units.
std::u16string Units(const CString& s) {
  std::u16string result;
  // Reads by index up to GetLength, so a zero unit inside the text would not cut the result short.
  for (int i = 0; i < s.GetLength(); ++i) result += s.GetWideCharAt(i);
  return result;
}

std::u16string Units(const char* text) {
  std::u16string result;
  // The step through unsigned char matters where char is signed: '\xE9' would otherwise widen to
  // 0xFFE9 and not to 0x00E9.
  for (; *text; ++text) result += static_cast<char16_t>(static_cast<unsigned char>(*text));
  return result;
}

// Reduces a comparison result to -1, 0 or 1, since only its sign is checked: 7 gives 1 - 0 = 1 and
// -3 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

const Width kWidths[] = {kNarrow, kWide};

}  // namespace

TEST(String, WideTextIsSixteenBitLittleEndianUnits) {
  CWideString wide("AB");
  EXPECT_EQ(wide.GetKind(), 2);
  EXPECT_EQ(wide.GetCharSize(), 2);
  EXPECT_EQ(wide.GetLength(), 2);
  ASSERT_EQ(wide.GetByteLength(), 4);
  // Six bytes against a byte length of four: the last two are the terminator, which GetByteLength
  // does not count.
  const uint8_t expected[] = {0x41, 0x00, 0x42, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(wide.GetData(), expected, sizeof expected), 0);

  CAnsiString narrow("AB");
  EXPECT_EQ(narrow.GetKind(), 1);
  EXPECT_EQ(narrow.GetCharSize(), 1);
  EXPECT_EQ(narrow.GetByteLength(), 2);
  EXPECT_STREQ(static_cast<const char*>(narrow.GetData()), "AB");
}

TEST(String, SubstringCutsTheRangeToTheText) {
  // The result is the overlap of start up to start + count with the text. {-2, 5} covers -2 to 2,
  // of which 0 to 2 exist, so it gives "abc"; a negative start uses up part of the count and is
  // not simply moved to 0. A start at or past the end and a count of zero or less give the empty
  // text.
  struct Case { int start, count; const char* expected; } cases[] = {
      {-2, 5, "abc"}, {4, 10, "ef"}, {6, 1, ""}, {9, 1, ""}, {0, 0, ""},
      {-3, 3, ""},    {-3, 4, "a"},  {1, 2, "bc"}, {0, 6, "abcdef"}, {2, -1, ""},
  };
  for (Width width : kWidths) {
    auto source = Make(width, "abcdef");
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << width << " start " << c.start << " count " << c.count);
      // Substring returns a new object that the caller must delete, hence the unique_ptr. Even the
      // full range {0, 6} must give a separate object, of the same width as the source.
      std::unique_ptr<CString> part(source->Substring(c.start, c.count));
      ASSERT_NE(part, nullptr);
      EXPECT_NE(part.get(), source.get());
      EXPECT_EQ(part->GetKind(), source->GetKind());
      EXPECT_EQ(Units(*part), Units(c.expected));
    }
    EXPECT_EQ(Units(*source), Units("abcdef"));
  }
}

TEST(String, EraseClampsTheRange) {
  // The range is cut as in Substring: {-1, 2} covers -1 and 0, so only 'a' goes, while {-2, 2}
  // ends before the text begins and removes nothing. A negative count also removes nothing.
  struct Case { int start, count; const char* expected; } cases[] = {
      {-1, 2, "bc"}, {1, 100, "a"}, {5, 1, "abc"}, {3, 1, "abc"}, {0, 0, "abc"},
      {-2, 2, "abc"}, {1, 1, "ac"}, {0, 3, ""}, {1, -5, "abc"},
  };
  for (Width width : kWidths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << width << " start " << c.start << " count " << c.count);
      // Erase works in place, so each case needs a fresh string.
      auto s = Make(width, "abc");
      s->Erase(c.start, c.count);
      EXPECT_EQ(Units(*s), Units(c.expected));
    }
  }
}

TEST(String, InsertAtEveryKindOfPosition) {
  // The position is held between 0 and the length: 99 becomes 3 and appends, -4 becomes 0 and
  // prepends. In an empty text both ends are 0.
  struct Case { const char* text; int position; const char* expected; } cases[] = {
      {"abc", 1, "aXbc"}, {"abc", 3, "abcX"}, {"abc", 99, "abcX"},
      {"abc", -4, "Xabc"}, {"abc", 0, "Xabc"}, {"", 5, "X"}, {"", -1, "X"},
  };
  for (Width width : kWidths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << width << " '" << c.text << "' at " << c.position);
      auto s = Make(width, c.text);
      s->InsertAnsi("X", c.position);
      EXPECT_EQ(Units(*s), Units(c.expected));
      EXPECT_EQ(s->GetKind(), width);
      auto t = Make(width, c.text);
      t->InsertChar('X', c.position);
      EXPECT_EQ(Units(*t), Units(c.expected));
    }
    auto s = Make(width, "abc");
    // A null text inserts nothing.
    s->InsertAnsi(nullptr, 1);
    EXPECT_EQ(Units(*s), Units("abc"));
    s->InsertAnsi("12", 2);
    EXPECT_EQ(Units(*s), Units("ab12c"));
  }
}

TEST(String, TailEquals) {
  // The last count characters are compared: "abc" and "xbc" agree on "bc" for 2, but 3 reaches 'a'
  // against 'x'. A count beyond both lengths is true even for "ab" and "cd", while one beyond only
  // the shorter text is false, as with "ab" and "cde". A count of zero or less compares nothing
  // and is true.
  struct Case { Width wa; const char* a; Width wb; const char* b; int count; bool expected; } cases[] = {
      {kNarrow, "abc", kNarrow, "xbc", 2, true},
      {kNarrow, "abc", kNarrow, "xbc", 3, false},
      {kNarrow, "ab", kNarrow, "cd", 3, true},
      {kNarrow, "ab", kNarrow, "cde", 3, false},
      {kNarrow, "file.rom", kWide, "other.rom", 4, true},
      {kNarrow, "file.rom", kWide, "other.rom", 5, false},
      {kWide, "file.rom", kNarrow, "other.bin", 4, false},
      {kWide, "x.rom", kNarrow, ".rom", 4, true},
      {kWide, "abc", kWide, "xbc", 2, true},
      {kWide, "abc", kWide, "xbc", 3, false},
      {kNarrow, "abc", kNarrow, "xyz", 0, true},
      {kNarrow, "abc", kWide, "xyz", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b << " count " << c.count);
    auto a = Make(c.wa, c.a);
    auto b = Make(c.wb, c.b);
    EXPECT_EQ(a->TailEquals(*b, c.count), c.expected);
    // Swapping the two strings must not change the answer; it also runs each mixed pair with the
    // widths the other way round.
    EXPECT_EQ(b->TailEquals(*a, c.count), c.expected);
  }
}

TEST(String, FindAndReverseFind) {
  // In "a.b.c" the dots are at 1 and 3. Find includes its start position, so 'c' from 4 gives 4,
  // and a negative start means 0. ReverseFind looks only below its position, so '.' from 3 gives 1
  // and 'c' from 4 gives -1; there -1 or a position past the end searches the whole text.
  struct Case { bool reverse; char character; int position; int expected; } cases[] = {
      {true, '.', -1, 3}, {true, '.', 3, 1}, {true, '.', 0, -1}, {true, '.', 99, 3},
      {true, 'a', 1, 0},  {true, 'x', -1, -1}, {true, 'c', 5, 4}, {true, 'c', 4, -1},
      {false, '.', -5, 1}, {false, '.', 2, 3}, {false, '.', 4, -1}, {false, 'a', 0, 0},
      {false, 'c', 4, 4}, {false, 'c', 5, -1}, {false, 'c', 99, -1},
  };
  for (Width width : kWidths) {
    auto s = Make(width, "a.b.c");
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << width << (c.reverse ? " reverse '" : " find '")
                                      << c.character << "' from " << c.position);
      if (c.reverse) {
        EXPECT_EQ(s->ReverseFind(c.character, c.position), c.expected);
        EXPECT_EQ(s->ReverseFindWide(static_cast<WideChar>(c.character), c.position), c.expected);
      } else {
        EXPECT_EQ(s->Find(c.character, c.position), c.expected);
        EXPECT_EQ(s->FindWide(static_cast<WideChar>(c.character), c.position), c.expected);
      }
    }
  }
  // A narrow character above 0x7F is widened before a wide string is searched.
  CWideString wide(u"x\u00E9y");
  // Sign extension would turn the character into 0xFFE9, which does not occur in the text, and the
  // search would return -1.
  EXPECT_EQ(wide.Find('\xE9'), 1);
  EXPECT_EQ(wide.ReverseFind('\xE9'), 1);
  CAnsiString narrow("x\xE9y");
  EXPECT_EQ(narrow.FindWide(0x00E9), 1);
  EXPECT_EQ(narrow.Find('\xE9'), 1);
}

TEST(String, TrimRemovesAsciiWhiteSpaceAtBothEnds) {
  // Space, tab, line feed, carriage return, vertical tab and form feed are removed, but only at
  // the ends, so the blank in "a b" stays. The bytes 0xA0 and 0x85 count as text: " \xA0 " loses
  // just its two spaces.
  struct Case { const char* text; const char* expected; } cases[] = {
      {" \t a b \r\n", "a b"}, {"   ", ""}, {"", ""}, {"abc", "abc"},
      {"\v\fx", "x"}, {"x\v\f", "x"}, {"\xA0x\x85", "\xA0x\x85"}, {" \xA0 ", "\xA0"},
  };
  for (Width width : kWidths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "width " << width << " '" << c.text << "'");
      auto s = Make(width, c.text);
      s->Trim();
      EXPECT_EQ(Units(*s), Units(c.expected));
    }
  }
  // Wide white space outside ASCII stays: only the ASCII classes count.
  CWideString wide(u"\u3000a\u2028");
  wide.Trim();
  EXPECT_EQ(wide.GetLength(), 3);
}

TEST(String, MakeUpperChangesOnlyAsciiLetters) {
  for (Width width : kWidths) {
    // The marks sit right beside the letter ranges: '`' comes before 'a', '{' after 'z' and '@'
    // before 'A'. A range check that is off by one would turn '{' into '['.
    auto s = Make(width, "abc\xE9z{`@1");
    s->MakeUpper();
    EXPECT_EQ(Units(*s), Units("ABC\xE9Z{`@1"));
    auto empty = Make(width, "");
    empty->MakeUpper();
    EXPECT_TRUE(empty->IsEmpty());
  }
  CWideString wide(u"\u00E9\u0101q");
  wide.MakeUpper();
  EXPECT_EQ(std::u16string(wide.GetWide()), u"\u00E9\u0101Q");
}

TEST(String, ConversionBetweenWidthsIsByteForUnit) {
  CAnsiString narrow("\xE9");
  ASSERT_EQ(narrow.GetWide()[0], 0x00E9);
  EXPECT_EQ(narrow.GetWide()[1], 0);
  EXPECT_EQ(narrow.GetWideCharAt(0), 0x00E9);

  CWideString lowByte(u"\u0141");
  // Only the low byte of a unit survives narrowing: 0x0141 becomes 0x41, which reads as 'A'.
  EXPECT_STREQ(lowByte.GetAnsi(), "\x41");
  EXPECT_EQ(lowByte.GetAnsiCharAt(0), 0x41);

  // A unit whose low byte is zero ends the narrow form.
  CWideString cut(u"a\u0100b");
  EXPECT_STREQ(cut.GetAnsi(), "a");
  // Only the narrow view is cut; the wide string still holds its three units.
  EXPECT_EQ(cut.GetLength(), 3);
  CAnsiString assigned("zzz");
  // The unit 0x0100 ends the copy here too, so 'b' is lost. The append below then adds the low
  // bytes of 0x0142 and 0x0143, which are 'B' and 'C'.
  assigned.AssignWide(cut.GetWide());
  EXPECT_STREQ(assigned.GetAnsi(), "a");
  assigned.AppendWide(u"\u0142\u0143");
  EXPECT_STREQ(assigned.GetAnsi(), "aBC");
  assigned.AssignWideString(CWideString(u"\u0100"));
  EXPECT_TRUE(assigned.IsEmpty());

  CWideString fromNarrow("\x80\xFF");
  EXPECT_EQ(std::u16string(fromNarrow.GetWide()), u"\u0080\u00FF");
  // Both sides are char, so the check holds whether char is signed or not.
  EXPECT_EQ(fromNarrow.GetAnsiCharAt(1), '\xFF');

  // Empty texts still give valid zero-terminated views.
  EXPECT_STREQ(CWideString().GetAnsi(), "");
  EXPECT_EQ(CAnsiString().GetWide()[0], 0);
  EXPECT_STREQ(CAnsiString(nullptr).GetAnsi(), "");
}

TEST(String, CharacterAccessOutsideTheTextGivesZero) {
  for (Width width : kWidths) {
    auto s = Make(width, "ab");
    EXPECT_EQ(s->GetAnsiCharAt(1), 'b');
    EXPECT_EQ(s->GetWideCharAt(1), u'b');
    // Index 2 equals the length, the place just after the last character. It is outside the text
    // like -1 and 100, and gives zero.
    for (int index : {-1, 2, 100}) {
      EXPECT_EQ(s->GetAnsiCharAt(index), 0);
      EXPECT_EQ(s->GetWideCharAt(index), 0);
    }
  }
}

TEST(String, ComparisonIsUnsignedLexicographicAcrossWidths) {
  // Units compare as unsigned numbers, so 0x80 is above 0x7F even where char is signed. A text
  // that is the start of a longer one comes first, and case counts: "B" (0x42) is below "a"
  // (0x61).
  struct Case { Width wa; const char* a; Width wb; const char* b; int sign; } cases[] = {
      {kNarrow, "abc", kWide, "abd", -1},  {kWide, "abd", kNarrow, "abc", 1},
      {kNarrow, "ab", kNarrow, "abc", -1}, {kWide, "ab", kWide, "abc", -1},
      {kNarrow, "ab", kWide, "abc", -1},   {kNarrow, "\x80", kNarrow, "\x7F", 1},
      {kWide, "\x80", kNarrow, "\x7F", 1}, {kNarrow, "\xFF", kWide, "\xFF", 0},
      {kNarrow, "", kWide, "", 0},         {kNarrow, "", kNarrow, "a", -1},
      {kWide, "same", kWide, "same", 0},   {kNarrow, "B", kNarrow, "a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b << " widths " << c.wa << "/" << c.wb);
    auto a = Make(c.wa, c.a);
    auto b = Make(c.wb, c.b);
    EXPECT_EQ(Sign(a->Compare(*b)), c.sign);
    EXPECT_EQ(Sign(b->Compare(*a)), -c.sign);
    // The texts in the table have no zero byte and no unit above 0xFF, so the views of either
    // width carry them whole and the sign must stay the same.
    EXPECT_EQ(Sign(a->CompareAnsi(b->GetAnsi())), c.sign);
    EXPECT_EQ(Sign(a->CompareWide(b->GetWide())), c.sign);
    // The same texts in both concrete classes, for the calls that accept only one of them.
    CAnsiString na(c.a), nb(c.b);
    CWideString wa(c.a), wb(c.b);
    EXPECT_EQ(Sign(a->CompareAnsiString(nb)), c.sign);
    EXPECT_EQ(Sign(a->CompareWideString(wb)), c.sign);
    EXPECT_EQ(common::CAnsiStringLess(na, nb), c.sign < 0);
    EXPECT_EQ(common::CWideStringLess(wa, wb), c.sign < 0);
    // Orders by the texts pointed to, not by the addresses.
    EXPECT_EQ(common::CStringPtrLess(a.get(), b.get()), c.sign < 0);
  }
  // The wide side keeps units above 0xFF when compared with narrow text.
  CWideString high(u"a\u0161");
  // At index 1 this compares 0x0161 with 0x00FF. If the wide side were narrowed first, 0x61 would
  // be below 0xFF and the sign would flip.
  EXPECT_GT(high.CompareAnsi("a\xFF"), 0);
  EXPECT_LT(CAnsiString("a\xFF").Compare(high), 0);
  // Null texts are the empty text.
  for (Width width : kWidths) {
    auto empty = Make(width, "");
    auto full = Make(width, "x");
    EXPECT_EQ(empty->CompareAnsi(nullptr), 0);
    EXPECT_EQ(empty->CompareWide(nullptr), 0);
    EXPECT_GT(full->CompareAnsi(nullptr), 0);
    EXPECT_GT(full->CompareWide(nullptr), 0);
  }
  CAnsiString a("a");
  // A null pointer sorts before a string and is not less than itself, which keeps this a strict
  // order that sorted containers can use.
  EXPECT_TRUE(common::CStringPtrLess(nullptr, &a));
  EXPECT_FALSE(common::CStringPtrLess(&a, nullptr));
  EXPECT_FALSE(common::CStringPtrLess(nullptr, nullptr));
}

TEST(String, ViewIsCachedUntilTheTextChanges) {
  CAnsiString narrow("abc");
  const WideChar* first = narrow.GetWide();
  // The same address shows that the second call did not build the view again. After a change only
  // the content is checked, and the old pointer must no longer be used.
  EXPECT_EQ(narrow.GetWide(), first);
  EXPECT_EQ(std::u16string(first), u"abc");
  narrow.AppendAnsi("d");
  EXPECT_EQ(std::u16string(narrow.GetWide()), u"abcd");

  CWideString wide(u"xyz");
  const char* view = wide.GetAnsi();
  EXPECT_EQ(wide.GetAnsi(), view);
  // The view was built just before, so a stale one would still read "xyz".
  wide.Erase(0, 1);
  EXPECT_STREQ(wide.GetAnsi(), "yz");
  wide.MakeUpper();
  EXPECT_STREQ(wide.GetAnsi(), "YZ");
  wide.Trim();
  wide.InsertChar('-', 1);
  EXPECT_STREQ(wide.GetAnsi(), "Y-Z");
  wide.Clear();
  EXPECT_STREQ(wide.GetAnsi(), "");

  // Every kind of change refreshes the narrow string's wide view.
  CAnsiString s("ab");
  // Each check also builds the view again, so the next change always starts with a filled cache. A
  // change that forgot to drop it would show the previous text.
  auto check = [&s](const char16_t* expected) {
    EXPECT_EQ(std::u16string(s.GetWide()), std::u16string(expected));
  };
  check(u"ab");
  // A count of -1 takes the text up to its terminator.
  s.AssignAnsi("cd", -1); check(u"cd");
  s.AppendWide(u"e"); check(u"cde");
  s.Erase(0, 1); check(u"de");
  s.MakeUpper(); check(u"DE");
  s.InsertAnsi("x", 1); check(u"DxE");
  // The blanks give the Trim that follows something to remove; otherwise its check would prove
  // nothing.
  s.Assign(CWideString(u"  q ")); check(u"  q ");
  s.Trim(); check(u"q");
  s.AppendAnsiString(CAnsiString("r")); check(u"qr");
  s.AssignWide(u"w"); check(u"w");
  s.Clear(); check(u"");
}

TEST(String, AssignWithCount) {
  for (Width width : kWidths) {
    auto s = Make(width, "old");
    s->AssignAnsi("abcdef", 3);
    EXPECT_EQ(Units(*s), Units("abc"));
    s->AssignAnsi(nullptr, 5);
    EXPECT_TRUE(s->IsEmpty());
    // Puts text back first, since the null assignment has already emptied the string and the zero
    // count would have nothing to clear.
    s->AssignAnsi("abc", -1);
    s->AssignAnsi("abc", 0);
    EXPECT_TRUE(s->IsEmpty());
  }
  // A wide string keeps at most the whole converted text.
  CWideString wide;
  wide.AssignAnsi("ab", 10);
  EXPECT_EQ(std::u16string(wide.GetWide()), u"ab");
  // A narrow string takes exactly count bytes, zero bytes included.
  CAnsiString narrow;
  narrow.AssignAnsi("a\0b", 3);
  EXPECT_EQ(narrow.GetLength(), 3);
  EXPECT_EQ(narrow.GetAnsiCharAt(2), 'b');
  // The u16string is built from a bare pointer and stops at the first zero unit, so it shows just
  // "a" although the length is 3.
  EXPECT_EQ(std::u16string(narrow.GetWide()), u"a");
  // Copies take the text up to its first zero byte.
  CAnsiString copy(narrow);
  EXPECT_EQ(copy.GetLength(), 1);
  CAnsiString assigned;
  assigned = narrow;
  EXPECT_EQ(assigned.GetLength(), 1);
  // Appending a whole narrow string keeps its zero bytes.
  CAnsiString appended("x");
  appended.AppendAnsiString(narrow);
  EXPECT_EQ(appended.GetLength(), 4);
}

TEST(String, AppendAndAssignAcrossWidths) {
  CAnsiString narrow("ab");
  CWideString wide(u"cd");
  narrow.Append(wide);
  // The order matters: narrow already holds "abcd" here, so wide becomes "cd" + "abcd". Its six
  // units put the next character at index 6.
  wide.Append(narrow);
  EXPECT_STREQ(narrow.GetAnsi(), "abcd");
  EXPECT_EQ(std::u16string(wide.GetWide()), u"cdabcd");
  wide.AppendAnsi("\xE9");
  EXPECT_EQ(wide.GetWideCharAt(6), 0x00E9);
  wide.AppendAnsi("");
  wide.AppendAnsi(nullptr);
  wide.AppendWide(nullptr);
  narrow.AppendAnsi(nullptr);
  narrow.AppendWide(u"");
  EXPECT_EQ(wide.GetLength(), 7);
  EXPECT_EQ(narrow.GetLength(), 4);

  CWideString fromNarrow(narrow);
  EXPECT_EQ(fromNarrow.GetKind(), 2);
  EXPECT_EQ(std::u16string(fromNarrow.GetWide()), u"abcd");
  // The cast passes the wide string as a plain CString, so the conversion works from the base
  // class.
  CAnsiString fromWide(static_cast<const CString&>(wide));
  EXPECT_STREQ(fromWide.GetAnsi(), "cdabcd\xE9");
  wide.AssignAnsiString(CAnsiString("n"));
  EXPECT_EQ(std::u16string(wide.GetWide()), u"n");
  wide.AppendAnsiString(CAnsiString("m"));
  wide.AppendWideString(CWideString(u"\u0400"));
  EXPECT_EQ(std::u16string(wide.GetWide()), u"nm\u0400");
  wide.AssignWideString(CWideString(u"k"));
  EXPECT_EQ(std::u16string(wide.GetWide()), u"k");
  wide.AssignWide(nullptr);
  EXPECT_TRUE(wide.IsEmpty());
}

TEST(String, OwnTextAsSourceSurvivesGrowth) {
  for (Width width : kWidths) {
    auto s = Make(width, "0123456789");
    // The length doubles on each pass: 10, 20, 40, 80, 160. The source is the string being grown,
    // so its characters must survive a move to a larger buffer.
    for (int i = 0; i < 4; ++i) s->Append(*s);  // grows past the inline room
    EXPECT_EQ(s->GetLength(), 160);
    EXPECT_EQ(s->GetWideCharAt(159), u'9');
    // The argument points into the object itself: at its text when narrow, at its cached view when
    // wide. It must be read before the append moves or drops it.
    s->AppendAnsi(s->GetAnsi());
    EXPECT_EQ(s->GetLength(), 320);
    s->AppendWide(s->GetWide());
    EXPECT_EQ(s->GetLength(), 640);
    // 640 - 630 leaves the last ten characters, one whole run of digits. Source and target are the
    // same string, so the copy has to cope with overlap.
    s->AssignAnsi(s->GetAnsi() + 630, -1);
    EXPECT_EQ(Units(*s), Units("0123456789"));
    s->AssignWide(s->GetWide() + 5);
    EXPECT_EQ(Units(*s), Units("56789"));
    s->Assign(*s);
    EXPECT_EQ(Units(*s), Units("56789"));
  }
}

TEST(String, CopiesAndMovesAreIndependent) {
  const char* longText = "a text well beyond the room inside the object";
  // One text has five characters and the other more than forty, so copies and moves are tried for
  // small and large contents.
  for (const char* text : {"short", longText}) {
    CAnsiString a(text);
    // Fills the cached view before the copy and the move, so that a view wrongly shared between
    // two objects would show.
    a.GetWide();
    CAnsiString copy(a);
    copy.AppendAnsi("!");
    EXPECT_STREQ(a.GetAnsi(), text);
    CAnsiString moved(std::move(a));
    EXPECT_STREQ(moved.GetAnsi(), text);
    EXPECT_EQ(std::u16string(moved.GetWide()), Units(text));
    EXPECT_TRUE(a.IsEmpty());  // NOLINT: a moved-from string is empty
    a = std::move(copy);
    // The extra 1 is the "!" added to the copy, not a terminator. The assignment also shows that a
    // moved-from string can be used again.
    EXPECT_EQ(a.GetLength(), static_cast<int>(std::strlen(text)) + 1);
    a = "x";
    EXPECT_STREQ(a.GetAnsi(), "x");

    CWideString w(text);
    w.GetAnsi();
    CWideString wcopy(w);
    wcopy.AppendAnsi("!");
    EXPECT_STREQ(w.GetAnsi(), text);
    CWideString wmoved(std::move(w));
    EXPECT_STREQ(wmoved.GetAnsi(), text);
    EXPECT_TRUE(w.IsEmpty());  // NOLINT
    w = std::move(wcopy);
    EXPECT_EQ(w.GetLength(), static_cast<int>(std::strlen(text)) + 1);
    // The new text is one character shorter than the old, so a leftover "!" would show.
    w = wmoved;
    EXPECT_STREQ(w.GetAnsi(), text);
    w = u"y";
    EXPECT_EQ(w.GetLength(), 1);
  }
}
