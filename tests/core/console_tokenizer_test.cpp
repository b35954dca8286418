// The console's command-line tokens: one table of texts and the token lists
// (or the failure positions) they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tokenizer.h"
#include "emu/core/console_tokenizer.h"

namespace {

// "L" the line token, then "I:" identifier, "N:" number, "S:" separator and
// "Q:" quoted string with the token's text; "fail@N" for an illegal symbol
// at position N.
std::vector<std::string> Tokens(const std::string& text) {
  const common::CAnsiString source(text.c_str());
  common::CTokenList list;
  const common::CTokenizeResult* result = list.Tokenize(source, &emu::ClassifyConsoleChar);
  if (!result->ok) return {"fail@" + std::to_string(result->position)};
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    common::CAnsiString token;
    list.GetText(i, source, token);
    switch (list.GetAt(i)->GetKind()) {
      case common::TokenEndOfLine: out.push_back("L"); break;
      case common::TokenIdentifier: out.push_back(std::string("I:") + token.GetAnsi()); break;
      case common::TokenNumber: out.push_back(std::string("N:") + token.GetAnsi()); break;
      case common::TokenSymbol: out.push_back(std::string("S:") + token.GetAnsi()); break;
      case common::TokenString: out.push_back(std::string("Q:") + token.GetAnsi()); break;
      default: out.push_back("?"); break;
    }
  }
  return out;
}

TEST(ConsoleTokenizer, TheTokensOfACommandLine) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"HELP", {"L", "I:HELP"}},
      {"  cls  1 ", {"L", "I:cls", "N:1"}},
      // Only letters, digits and dots make words.
      {"a_b", {"fail@1"}},
      {"FDD_0", {"fail@3"}},
      {"-5", {"fail@0"}},
      {"a;b", {"fail@1"}},
      {"ab\x80", {"fail@2"}},
      {"\xFF", {"fail@0"}},
      // A line feed inside white space is white space; it starts no token.
      {" \nword", {"L", "I:word"}},
      {"x \n", {"L", "I:x"}},
      {"\nword", {"fail@0"}},
      {"tab\tsep\x0Bvt\x0C\rcr", {"L", "I:tab", "I:sep", "I:vt", "I:cr"}},
      // Quoted strings keep both marks and know no escape.
      {"MOUNT fdd \"c:\\x.fdd\"", {"L", "I:MOUNT", "I:fdd", "Q:\"c:\\x.fdd\""}},
      {"M \"abc", {"L", "I:M", "Q:\"abc"}},
      {"\"", {"L", "Q:\""}},
      {"\"\"x", {"L", "Q:\"\"", "I:x"}},
      {"\"a\"\"b\"", {"L", "Q:\"a\"", "Q:\"b\""}},
      {"x\"a b\"", {"L", "I:x", "Q:\"a b\""}},
      {"\"a_b; -\"", {"L", "Q:\"a_b; -\""}},
      // Tokens need no white space between them.
      {",,,", {"L", "S:,", "S:,", "S:,"}},
      {"A:", {"L", "I:A", "S::"}},
      {"1A", {"L", "N:1", "I:A"}},
      {"1.5", {"L", "N:1", "S:.", "N:5"}},
      {"a.5", {"L", "I:a.5"}},
      {"game.fdd", {"L", "I:game.fdd"}},
      {".fdd", {"L", "S:.", "I:fdd"}},
      {"0x1F", {"L", "N:0", "I:x1F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text), c.tokens);
  }
}

TEST(ConsoleTokenizer, AQuotedPathIsOneTokenOfItsWholeLength) {
  const common::CAnsiString source("MOUNT fdd \"c:\\x.fdd\"");
  common::CTokenList list;
  ASSERT_TRUE(list.Tokenize(source, &emu::ClassifyConsoleChar)->ok);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetAt(3)->GetLength(), 10);
  EXPECT_EQ(list.GetAt(3)->GetAbsoluteStart(), 10);
}

TEST(ConsoleTokenizer, NoByteAboveTheAsciiRangeStartsAToken) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    const char text[2] = {static_cast<char>(c), 0};
    EXPECT_EQ(emu::ClassifyConsoleChar(text, 0), nullptr) << c;
  }
}

}  // namespace
