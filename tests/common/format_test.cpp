/*
 * Checks how the string classes turn printf-style formats into text: how wide an argument each
 * conversion consumes, what becomes of the target's old contents, and where the length limit lies.
 * The conversion table goes through one variadic helper that reaches FormatV, while the later
 * tests call Format and AppendFormat directly on narrow and wide targets. The long-text tests meet
 * at one boundary: 1048574 formatted characters succeed and 1048575 throw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/string.h"

using common::CAnsiString;
using common::CWideString;

namespace {

// Hands its variable arguments to FormatV and returns the result by length, not up to the first
// zero. The string held text before Clear, so leftovers would show.
std::string F(const char* format, ...) {
  CAnsiString s("previous");
  s.Clear();
  va_list arguments;
  va_start(arguments, format);
  s.FormatV(format, arguments);
  va_end(arguments);
  return std::string(s.GetAnsi(), s.GetLength());
}

// A text whose every position is visible: a cut or a shifted part shows.
std::string Pattern(size_t length) {
  std::string text(length, ' ');
  // Steps of 7 visit all 26 letters before one repeats, and i / 26 shifts each following block by
  // one letter: position 0 gives 'a', 1 gives 'h', 26 gives 'b'.
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

}  // namespace

TEST(Format, ConversionsAndArgumentWidths) {
  // An l before an integer conversion takes 32 bits, and ll or I64 takes 64, whatever the host's
  // size of long. An h keeps the low 16 bits: 0x12345 becomes 0x2345, printed as 9029.
  struct Case { std::string got; const char* expected; } cases[] = {
      {F("%.2lX", int32_t{10}), "0A"},
      {F("%.4lX", int32_t{0x1F}), "001F"},
      {F("%.1ld", int32_t{0}), "0"},
      {F("%ld", int32_t{-1}), "-1"},
      {F("%lu", uint32_t{0xFFFFFFFFu}), "4294967295"},
      {F("%lx", uint32_t{0xDEADBEEFu}), "deadbeef"},
      {F("%.2I32x", 0xAB), "ab"},
      {F("%I32d", int32_t{-5}), "-5"},
      {F("%llX", int64_t{0x123456789ABCDEF0}), "123456789ABCDEF0"},
      {F("%I64X", int64_t{0x123456789ABCDEF0}), "123456789ABCDEF0"},
      {F("%I64d", int64_t{-1}), "-1"},
      {F("%I64u", UINT64_MAX), "18446744073709551615"},
      {F("%lld", INT64_MIN), "-9223372036854775808"},
      {F("%hd", 0x12345), "9029"},
      {F("%hx", 0x7FFF1234), "1234"},
      {F("%X|%x", 0xABC, 0xABC), "ABC|abc"},
      {F("%c%c", 'Q', 0xE9), "Q\xE9"},
      {F("%-5s|%5s|%.3s", "ab", "cd", "abcdef"), "ab   |   cd|abc"},
      {F("100%%"), "100%"},
      // A percent sign written as %% is text: the letters after it stay.
      {F("%%ld %%I64d|%%5lx %%%ld", int32_t{9}), "%ld %I64d|%5lx %9"},
      {F("%.1lf %e", 2.5, 1.0), "2.5 1.000000e+00"},
      {F("%Iu", size_t{42}), "42"},
      // Mixed widths consume exactly their own arguments.
      {F("%lld %ld %I64d %d %I32u %llx", int64_t{1}, int32_t{-2}, int64_t{-3}, 4, 5u, int64_t{-1}),
       "1 -2 -3 4 5 ffffffffffffffff"},
      {F("%*d|%-*.*s|", 4, 7, 5, 2, "xyz"), "   7|xy   |"},
      // The program's own formats.
      {F("=>SCROLL=%Xh", 0xFF), "=>SCROLL=FFh"},
      {F(">RegA = %.2lXh (*)", int32_t{0x3}), ">RegA = 03h (*)"},
      {F("%s=%.2f MHz", "CPU", 3.0), "CPU=3.00 MHz"},
      {F("DVEVT%ld", int32_t{7}), "DVEVT7"},
      {F("L%.1ld", int32_t{3}), "L3"},
      {F(".%.1ld", int32_t{12}), ".12"},
      {F("%s%.2I32x%s%s", "<", 0x5, ">", ","), "<05>,"},
      {F("[INIT] Boot from file \"%s\" with start at %.4lXh (pos=%.4lXh,", "a.rom", int32_t{0x100},
         int32_t{0xABCD}),
       "[INIT] Boot from file \"a.rom\" with start at 0100h (pos=ABCDh,"},
      {F("%s[%ld]", "TraceWriteDATA", int32_t{2}), "TraceWriteDATA[2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, FormatBuiltAtRunTime) {
  CAnsiString format;
  // The first pass turns %% into % and fills both %d, giving a format that pads to six characters
  // and cuts the text at three.
  format.Format("[%%-%d.%ds..]", 6, 3);
  EXPECT_STREQ(format.GetAnsi(), "[%-6.3s..]");
  CAnsiString line;
  line.Format(format.GetAnsi(), "abcdef");
  EXPECT_STREQ(line.GetAnsi(), "[abc   ..]");
}

TEST(Format, FormatReplacesAndAppendFormatAppends) {
  CAnsiString s("old");
  s.Format("%d", 1);
  EXPECT_STREQ(s.GetAnsi(), "1");
  s.AppendFormat("-%s", "x");
  EXPECT_STREQ(s.GetAnsi(), "1-x");
  // A null format appends nothing, while a null passed to Format below still discards the old
  // text.
  s.AppendFormat(nullptr);
  EXPECT_STREQ(s.GetAnsi(), "1-x");
  s.Format(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  s.Format("");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(Format, WideTargetReceivesTheTextWidened) {
  CWideString w(u"\u0400:");
  // The byte 0xE9 must become 0x00E9; widened as a signed char it would come out as 0xFFE9.
  w.AppendFormat("%s", "\xE9");
  ASSERT_EQ(w.GetLength(), 3);
  EXPECT_EQ(w.GetWideCharAt(0), 0x0400);
  EXPECT_EQ(w.GetWideCharAt(2), 0x00E9);
  w.Format("%.2lX/%s", int32_t{0xB}, "ok");
  EXPECT_EQ(std::u16string(w.GetWide()), u"0B/ok");
}

TEST(Format, LongResultsComeOutWhole) {
  for (size_t length : {1022u, 1023u, 1024u, 2046u, 2047u, 2048u, 5000u, 1048574u}) {
    SCOPED_TRACE(length);
    std::string text = Pattern(length);
    CAnsiString narrow;
    narrow.Format("%s", text.c_str());
    ASSERT_EQ(narrow.GetLength(), static_cast<int>(length));
    EXPECT_EQ(std::string(narrow.GetAnsi()), text);
    // The same through a width, with a prefix already in the target.
    CWideString wide("<");
    // The width yields length - 1 spaces and then '#', which lands at index length behind the '<'.
    // At the largest length the target holds 1048575 characters, so the limit counts the formatted
    // part, not the whole target.
    wide.AppendFormat("%*s", static_cast<int>(length), "#");
    ASSERT_EQ(wide.GetLength(), static_cast<int>(length) + 1);
    EXPECT_EQ(wide.GetWideCharAt(0), u'<');
    EXPECT_EQ(wide.GetWideCharAt(static_cast<int>(length) - 1), u' ');
    EXPECT_EQ(wide.GetWideCharAt(static_cast<int>(length)), u'#');
  }
}

TEST(Format, TooLongResultThrowsTheEmptyText) {
  for (size_t length : {1048575u, 1048576u, 3000000u}) {
    SCOPED_TRACE(length);
    std::string text = Pattern(length);
    CAnsiString target("keep");
    // Null tells "nothing was thrown" apart from the empty text that is expected.
    const char* thrown = nullptr;
    try {
      target.Format("%s", text.c_str());
    } catch (const char* e) {
      thrown = e;
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_STREQ(thrown, "");
    EXPECT_TRUE(target.IsEmpty());

    CWideString appended(u"keep");
    // A failed append keeps the old text, whereas the failed Format above has emptied its target.
    EXPECT_THROW(appended.AppendFormat("%s", text.c_str()), const char*);
    EXPECT_EQ(std::u16string(appended.GetWide()), u"keep");
  }
  // Through a width the same limit holds.
  CAnsiString target;
  EXPECT_THROW(target.Format("%*d", 1048575, 1), const char*);
  EXPECT_NO_THROW(target.Format("%*d", 1048574, 1));
  EXPECT_EQ(target.GetLength(), 1048574);
}
