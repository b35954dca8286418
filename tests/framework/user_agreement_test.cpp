/*
 * Pins down the wording, layout and colours of the user agreement. One test fetches the pieces
 * into variables that already hold text, to show which are replaced and which are extended. The
 * other prints the agreement to a console and expects a header, a paragraph in capitals, a second
 * paragraph and a prompt, with an empty line between neighbours: 1 + 1 + 4 + 1 + 5 + 1 + 1 = 14
 * lines.
 */
#include "emu/framework/user_agreement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/text_console.h"

namespace {

TEST(UserAgreement, Pieces) {
  common::CStringList body;
  // An entry put in beforehand must survive, since the body is appended to, while the old header
  // and prompt are overwritten.
  body.Add(common::CAnsiString("kept"));
  common::CAnsiString header("old");
  common::CWideString prompt(u"old");
  emu::GetUserAgreement(body, header, prompt);
  EXPECT_STREQ(header.GetAnsi(), "--- END USER LICENSE AGREEMENT ---");
  EXPECT_EQ(header.GetLength(), 34);
  EXPECT_STREQ(prompt.GetAnsi(),
               "If you accept the terms of the agreement, press  \"Y\"  button on the keyboard.");
  EXPECT_EQ(prompt.GetLength(), 77);
  // The kept entry plus ten new ones: four lines, an empty one and five more.
  ASSERT_EQ(body.GetCount(), 11);
  EXPECT_STREQ(body.GetAt(0)->GetAnsi(), "kept");
  for (int i = 1; i <= 4; ++i) {
    const std::string line = body.GetAt(i)->GetAnsi();
    SCOPED_TRACE(line);
    EXPECT_GE(line.size(), 46u);
    EXPECT_LE(line.size(), 69u);
    // The cast is needed because islower is undefined for negative values, which a plain char can
    // hold.
    for (char c : line) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c)));
  }
  EXPECT_EQ(body.GetAt(5)->GetLength(), 0);
  for (int i = 6; i <= 10; ++i) {
    const std::string line = body.GetAt(i)->GetAnsi();
    SCOPED_TRACE(line);
    EXPECT_GE(line.size(), 63u);
    EXPECT_LE(line.size(), 75u);
  }
}

TEST(UserAgreement, FourteenLinesInTheirColours) {
  common::CTextConsole console;
  // Even with duplicates ignored all lines must arrive. The three empty ones survive because no
  // two are neighbours, which the comparison with the previous line checks.
  console.SetIgnoreDuplicates(true);
  console.Clear();
  console.SetCentred(true);
  emu::PrintUserAgreement(console);
  console.FlushPending();
  ASSERT_EQ(console.GetLineCount(), 14);
  common::CAnsiString text;
  uint32_t colour = 0;
  // The header and the prompt have colours of their own; the twelve lines between them, empty ones
  // included, share one grey.
  const uint32_t expected[14] = {0xFF46C346u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u,
                                 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u,
                                 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFC8C8C8u, 0xFFFF6464u};
  const int empty[] = {1, 6, 12};
  std::string previous = "<none>";
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(console.GetLine(i, text, &colour));
    EXPECT_EQ(colour, expected[i]) << i;
    bool shouldBeEmpty = false;
    for (int e : empty) shouldBeEmpty |= e == i;
    EXPECT_EQ(text.GetLength() == 0, shouldBeEmpty) << i;
    EXPECT_NE(previous, text.GetAnsi()) << i;
    previous = text.GetAnsi();
  }
  console.GetLine(0, text, nullptr);
  EXPECT_EQ(text.GetLength(), 34);
  console.GetLine(13, text, nullptr);
  EXPECT_EQ(text.GetLength(), 77);
}

}  // namespace
