/*
 * Checks the string lists: indexed reading through a cursor, adding, cutting ranges, sorting, and
 * the template variant that stores a value beside each text. Reading moves the cursor and removal
 * repositions it, so many tests read in awkward orders to show that the answer depends on the
 * index alone. The helpers flatten a list into one string, with single letters as entries, so an
 * expected list can be written as a literal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/list.h"

using common::CAnsiString;
using common::CList;
using common::CListT;
using common::CString;
using common::CStringList;
using common::CWideString;

namespace {

// A missing entry becomes a visible marker instead of a null pointer reaching std::string.
std::string Text(const CString* s) { return s ? std::string(s->GetAnsi()) : std::string("<null>"); }

// Every entry, read by increasing index.
std::string Join(const CList& list) {
  std::string all;
  for (int i = 0; i < list.GetCount(); ++i) all += Text(list.GetAt(i));
  return all;
}

// Appends one entry per letter and does not clear the list first, which later tests use to extend
// a shortened list.
void Fill(CList& list, const char* letters) {
  for (const char* p = letters; *p; ++p) {
    char text[2] = {*p, 0};
    list.Add(CAnsiString(text));
  }
}

// Reads in the order given; each index answers its letter (or "<null>").
std::string ReadInOrder(const CList& list, std::vector<int> order) {
  std::string result;
  for (int index : order) result += Text(list.GetAt(index));
  return result;
}

}  // namespace

TEST(List, CursorAccessInAnyOrder) {
  CStringList list;
  EXPECT_EQ(list.GetAt(0), nullptr);
  EXPECT_FALSE(list.Seek(0));
  Fill(list, "abcde");
  EXPECT_EQ(list.GetCount(), 5);
  // The cases run on one list, so each starts from the cursor that the previous one left behind.
  struct Case { std::vector<int> order; const char* expected; } cases[] = {
      {{2, 1, 0}, "cba"},
      {{0, 2}, "ac"},
      {{0, 1, 2, 3, 4}, "abcde"},
      {{4, 3, 2, 1, 0}, "edcba"},
      {{3, 3, 4, 0, 4, 1}, "ddeaeb"},
      {{1, -1, 1, 5, 2}, "b<null>b<null>c"},  // outside: null, cursor kept
  };
  for (const Case& c : cases) EXPECT_EQ(ReadInOrder(list, c.order), c.expected);
  EXPECT_FALSE(list.Seek(-1));
  EXPECT_FALSE(list.Seek(5));
  EXPECT_TRUE(list.Seek(4));
  EXPECT_EQ(Text(list.GetAt(3)), "d");
}

TEST(List, AddAnswersTheIndexAndKeepsACopy) {
  CStringList list;
  CWideString wide(u"w\u0400");
  CAnsiString narrow("n");
  EXPECT_EQ(list.Add(wide), 0);
  EXPECT_EQ(list.Add(narrow), 1);
  EXPECT_EQ(list.Add(CAnsiString()), 2);
  // Changing the originals after adding shows that the list holds copies. Kind 2 is a wide entry
  // and kind 1 a narrow one, so the copy keeps its width.
  wide.AppendAnsi("changed");
  narrow.Clear();
  ASSERT_EQ(list.GetAt(0)->GetKind(), 2);
  EXPECT_EQ(std::u16string(list.GetAt(0)->GetWide()), u"w\u0400");
  EXPECT_EQ(list.GetAt(1)->GetKind(), 1);
  EXPECT_EQ(Text(list.GetAt(1)), "n");
  EXPECT_NE(list.GetAt(1), &narrow);
  ASSERT_NE(list.GetAt(2), nullptr);
  EXPECT_TRUE(list.GetAt(2)->IsEmpty());
}

TEST(List, RemoveRangeCutsToTheList) {
  // The range is intersected with the list, not shifted into it: start -1 with count 2 covers
  // indices -1 and 0 and removes just "a". Start 3 with count 2147483647 would overflow a 32-bit
  // sum, yet must still cut to the end.
  struct Case { int start, count; const char* expected; } cases[] = {
      {1, 2, "ade"}, {-1, 2, "bcde"}, {3, 10, "abc"}, {5, 1, "abcde"}, {0, 0, "abcde"},
      {-5, 5, "abcde"}, {-5, 6, "bcde"}, {0, 5, ""}, {4, 1, "abcd"}, {2, -1, "abcde"},
      {-100, 1000, ""}, {0, 2147483647, ""}, {3, 2147483647, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
    CStringList list;
    Fill(list, "abcde");
    list.RemoveRange(c.start, c.count);
    // Read forward, then backward from the cursor left by the removal.
    EXPECT_EQ(Join(list), c.expected);
    // A second cut leaves a fresh cursor for the backward reading. Its result is not in the table,
    // so a new list built from the expected text gets the same cut: "ade" with {1, 2} becomes "a"
    // in both.
    list.RemoveRange(c.start, c.count);
    CStringList reference;
    Fill(reference, c.expected);
    reference.RemoveRange(c.start, c.count);
    std::string backward;
    for (int i = list.GetCount() - 1; i >= 0; --i) backward = Text(list.GetAt(i)) + backward;
    EXPECT_EQ(backward, Join(reference));
  }
}

TEST(List, CursorAfterRemovalStandsOnTheFollowingEntry) {
  CStringList list;
  Fill(list, "abcde");
  list.RemoveRange(1, 2);
  EXPECT_EQ(ReadInOrder(list, {0, 1, 2}), "ade");
  list.RemoveRange(1, 2);  // nothing follows: the cursor is on the end
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(ReadInOrder(list, {0, 1}), "a<null>");
  Fill(list, "xy");
  // Entries added after a removal at the end must link up with the rest: the list is now "axy".
  EXPECT_EQ(ReadInOrder(list, {2, 1, 0}), "yxa");
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetAt(0), nullptr);
  Fill(list, "q");
  EXPECT_EQ(Join(list), "q");
}

TEST(List, BoundedScrollBackKeepsTheNewest) {
  CListT<int64_t> lines;
  const int kLimit = 4;
  for (int i = 0; i < 50; ++i) {
    CAnsiString line;
    line.Format("line %d", i);
    lines.Add(line, i * 10);
    // The count reaches five for a moment before the oldest entry goes. The newest is read
    // straight afterwards, so cutting the front must leave the tail reachable.
    if (lines.GetCount() > kLimit) lines.RemoveRange(0, 1);
    ASSERT_EQ(Text(lines.GetAt(lines.GetCount() - 1)), std::string(line.GetAnsi()));
    ASSERT_EQ(*lines.GetValueAt(lines.GetCount() - 1), i * 10);
  }
  EXPECT_EQ(lines.GetCount(), kLimit);
  // Of the entries 0 to 49 the last four remain, so index 0 is entry 46 with value 460.
  EXPECT_EQ(Text(lines.GetAt(0)), "line 46");
  EXPECT_EQ(*lines.GetValueAt(0), 460);
}

TEST(List, SortIsStableAndComparesAcrossWidths) {
  CStringList list;
  list.Add(CAnsiString("b"));
  list.Add(CWideString("a"));
  list.Add(CAnsiString("a"));
  list.Add(CAnsiString("\x80"));
  list.Add(CAnsiString(""));
  list.Add(CWideString(u"\u0100"));
  list.Add(CAnsiString("B"));
  // Reading the last entry puts the cursor at the far end before the sort rearranges the list.
  EXPECT_EQ(Text(list.GetAt(6)), "B");
  list.Sort();
  ASSERT_EQ(list.GetCount(), 7);
  // The wide "a" was added before the narrow one, and stability keeps it first. 0x80 sorts after
  // "b", so characters compare as unsigned values.
  const int kinds[] = {1, 1, 2, 1, 1, 1, 2};
  const char16_t* texts[] = {u"", u"B", u"a", u"a", u"b", u"\u0080", u"\u0100"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.GetAt(i)->GetKind(), kinds[i]);
    EXPECT_EQ(std::u16string(list.GetAt(i)->GetWide()), std::u16string(texts[i]));
  }
}

TEST(List, TemplateEntriesHoldNameAndValue) {
  CListT<int64_t> list;
  EXPECT_EQ(list.GetValueAt(0), nullptr);
  EXPECT_EQ(list.Add(CAnsiString("b")), 0);
  EXPECT_EQ(list.Add(CWideString("a"), -7), 1);
  EXPECT_EQ(list.Add(CAnsiString("c"), int64_t{1} << 40), 2);
  // An entry added without a value holds 0. The third value, 1 << 40, would not survive storage in
  // 32 bits.
  EXPECT_EQ(*list.GetValueAt(0), 0);
  EXPECT_EQ(*list.GetValueAt(1), -7);
  EXPECT_EQ(*list.GetValueAt(2), int64_t{1} << 40);
  EXPECT_EQ(list.GetValueAt(3), nullptr);
  EXPECT_EQ(list.GetValueAt(-1), nullptr);
  *list.GetValueAt(1) = 99;
  EXPECT_EQ(*list.GetValueAt(1), 99);
  EXPECT_EQ(list.GetAt(1)->GetKind(), 2);
  list.Sort();
  // Sort leaves this list in the order of adding, unlike the plain string list above.
  EXPECT_EQ(Join(list), "bac");
  list.RemoveRange(0, 1);
  EXPECT_EQ(Join(list), "ac");
  EXPECT_EQ(*list.GetValueAt(0), 99);
  CList& base = list;
  base.Clear();
  EXPECT_EQ(base.GetCount(), 0);
}

TEST(List, LongListsWalkFromTheCursor) {
  CStringList list;
  for (int i = 0; i < 1000; ++i) {
    CAnsiString s;
    s.Format("%d", i);
    list.Add(s);
  }
  // The indices alternate between both ends, the middle and direct neighbours, so short and long
  // walks occur in both directions.
  for (int i : {999, 0, 500, 501, 499, 998, 1}) {
    CAnsiString expected;
    expected.Format("%d", i);
    EXPECT_EQ(list.GetAt(i)->Compare(expected), 0) << i;
  }
  // Entries 10 to 989 go, so index 10 is followed on from 9 by the text "990".
  list.RemoveRange(10, 980);
  EXPECT_EQ(list.GetCount(), 20);
  EXPECT_EQ(Text(list.GetAt(9)), "9");
  EXPECT_EQ(Text(list.GetAt(10)), "990");
  EXPECT_EQ(Text(list.GetAt(19)), "999");
}
