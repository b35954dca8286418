/*
 * Runs the tokenizer over a toy language and checks the tokens, positions, states and failure
 * records that come out. Classify looks at the first character of a token and picks a handler; the
 * handler then accepts characters one by one and gets a closing call with a null pointer. Plain
 * tokens are read back by handing the source in again, mostly through TextOf. The classifier's log
 * of states is shared by the tests, so a test that reads it must reset the counter first.
 */
#include "common/tokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using common::CAnsiString;
using common::CToken;
using common::CTokenIterator;
using common::CTokenList;
using common::TokenHandler;

// A small language: identifiers of letters, numbers of digits, spaces that
// make space tokens, newlines, quoted strings (marked while open) and
// nothing else.
bool Identifier(const char* c, const char*, int, uint32_t* kind) {
  // The null pointer is the closing call. Returning true accepts the token, and the kind set by
  // the earlier calls stays.
  if (c == nullptr) return true;
  // The cast keeps bytes above 0x7F from becoming negative where char is signed; the <cctype>
  // functions are undefined for such values.
  if (!std::isalpha(static_cast<unsigned char>(*c))) return false;
  *kind = common::TokenIdentifier;
  return true;
}

bool Number(const char* c, const char*, int, uint32_t* kind) {
  if (c == nullptr) return true;
  if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  *kind = common::TokenNumber;
  return true;
}

bool Space(const char* c, const char*, int, uint32_t* kind) {
  if (c == nullptr) return true;
  if (*c != ' ') return false;
  *kind = common::TokenSpace;
  return true;
}

bool Newline(const char* c, const char*, int taken, uint32_t* kind) {
  // Takes at most one character: with taken at 1 it refuses even another newline, so a run of
  // newlines is never joined into one token.
  if (c == nullptr || taken > 0 || *c != '\n') return false;
  *kind = common::TokenEndOfLine;
  return true;
}

// "..." : the kind carries the marker while the string is open; an
// unterminated string is refused by the closing call.
bool String(const char* c, const char* start, int taken, uint32_t* kind) {
  // At least two characters are needed, or the opening quote would count as the closing one. For
  // "q" in quotes, taken runs 0, 1, 2 while characters are accepted; at 3, start[2] is the quote
  // and the string is closed.
  const bool closed = taken >= 2 && start[taken - 1] == '"';
  if (c == nullptr) {
    // Clearing the kind is what refuses the token here, since the call returns true either way.
    if (!closed) *kind = common::TokenNone;
    return true;
  }
  if (taken == 0) {
    *kind = common::TokenString | common::TokenMarker;
    return *c == '"';
  }
  // The closing quote itself is still accepted, because closed turns true only on the call after
  // it.
  return !closed;
}

// Takes no character at all.
bool Nothing(const char*, const char*, int, uint32_t*) { return false; }

// States seen by Classify, in call order. Recording stops at 16 entries, and the counter runs on
// from one test to the next in the same process.
uint32_t g_lastStates[16];
int g_stateCount = 0;

// The state is logged before the character is judged, so a character without a handler is logged
// too. A null result means that no token can start here, as with '$'; '!' instead gets a handler
// that accepts nothing, which is a different failure.
TokenHandler Classify(const char* c, uint32_t state) {
  if (g_stateCount < 16) g_lastStates[g_stateCount++] = state;
  const unsigned char ch = static_cast<unsigned char>(*c);
  if (std::isalpha(ch)) return Identifier;
  if (std::isdigit(ch)) return Number;
  if (ch == ' ') return Space;
  if (ch == '\n') return Newline;
  if (ch == '"') return String;
  if (ch == '!') return Nothing;
  return nullptr;
}

// A token factory that refuses one kind, so that a number is scanned well but cannot be made into
// a token.
CToken* NoNumbers(uint32_t kind) {
  return kind == common::TokenNumber ? nullptr : common::CreateToken(kind);
}

// Folds the result and the text into one string for a single comparison. The preset "unchanged"
// would show up if GetText reported success without writing its output.
std::string TextOf(CToken* token, const CAnsiString& source, int trimStart = 0, int trimEnd = 0) {
  CAnsiString out("unchanged");
  if (!token->GetText(source, out, trimStart, trimEnd)) return "<false>";
  return out.GetAnsi();
}

TEST(Tokenizer, EmptyTextSucceedsWithoutTokens) {
  CTokenList list;
  const CAnsiString text("");
  const auto* result = list.Tokenize(text, Classify);
  EXPECT_TRUE(result->ok);
  EXPECT_EQ(list.GetCount(), 0);
}

// A null classifier is reported through the result, even though the text itself is valid, and
// leaves no tokens behind.
TEST(Tokenizer, NoClassifierFails) {
  CTokenList list;
  const CAnsiString text("ab");
  EXPECT_FALSE(list.Tokenize(text, nullptr)->ok);
  EXPECT_EQ(list.GetCount(), 0);
}

// A line token comes before the tokens of its line and spans them. Starts of ordinary tokens are
// relative to their line token: "cd" has start 1 in a line that starts at 2, which gives the
// absolute start 3.
TEST(Tokenizer, LinesAndColumns) {
  CTokenList list;
  const CAnsiString text("ab\ncd");
  const auto* result = list.Tokenize(text, Classify);
  ASSERT_TRUE(result->ok);
  ASSERT_EQ(list.GetCount(), 4);

  CToken* line0 = list.GetAt(0);
  EXPECT_EQ(line0->GetKind(), common::TokenEndOfLine);
  EXPECT_EQ(static_cast<const common::CEndOfLineToken*>(line0)->GetLineNumber(), 0);
  EXPECT_EQ(line0->GetStart(), 0);
  EXPECT_EQ(line0->GetLength(), 2);
  // A line token is its own line, so GetLine needs no special case for it.
  EXPECT_EQ(line0->GetLine(), line0);
  EXPECT_EQ(TextOf(line0, text), "ab");

  CToken* ab = list.GetAt(1);
  EXPECT_EQ(ab->GetKind(), common::TokenIdentifier);
  EXPECT_EQ(ab->GetStart(), 0);
  EXPECT_EQ(ab->GetLength(), 2);
  EXPECT_EQ(ab->GetLine(), line0);
  EXPECT_EQ(TextOf(ab, text), "ab");

  CToken* line1 = list.GetAt(2);
  EXPECT_EQ(line1->GetKind(), common::TokenEndOfLine);
  EXPECT_EQ(static_cast<const common::CEndOfLineToken*>(line1)->GetLineNumber(), 1);
  EXPECT_EQ(line1->GetStart(), 2);   // the newline that opens the line
  EXPECT_EQ(line1->GetLength(), 3);  // "\ncd"
  // The text leaves out the opening newline although the length counts it: length 3, text "cd".
  EXPECT_EQ(TextOf(line1, text), "cd");

  CToken* cd = list.GetAt(3);
  EXPECT_EQ(cd->GetStart(), 1);
  EXPECT_EQ(cd->GetAbsoluteStart(), 3);
  EXPECT_EQ(cd->GetLine(), line1);
  EXPECT_EQ(TextOf(cd, text), "cd");
  char first = 0;
  EXPECT_TRUE(cd->GetFirstChar(text, &first));
  EXPECT_EQ(first, 'c');
  // Indexes outside the list give null on both sides instead of clamping to the nearest token.
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  // Walking backwards through the cursor gives the same tokens.
  EXPECT_EQ(list.GetAt(1), ab);
  EXPECT_EQ(list.GetAt(3), cd);
}

TEST(Tokenizer, EmptyLinesHaveNoLineToken) {
  CTokenList list;
  const CAnsiString text("a\n\n\nb");
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  ASSERT_EQ(list.GetCount(), 4);
  const auto* last = static_cast<const common::CEndOfLineToken*>(list.GetAt(2));
  EXPECT_EQ(last->GetLineNumber(), 3);
  EXPECT_EQ(last->GetStart(), 3);
  EXPECT_EQ(TextOf(list.GetAt(3), text), "b");
}

// A failed run keeps the tokens made before the failure. The length tells the cases apart: 1 for a
// character without a handler, 0 for a handler that took nothing, and the whole scanned stretch
// when the closing call refuses. In "ab\nc$d" the '$' is at 4 and its line starts at 2, hence
// column 2.
TEST(Tokenizer, FailureRecord) {
  struct Case {
    const char* text;
    int line, column, position, length, tokensLeft;
  };
  const Case cases[] = {
      {"$ab", 0, 0, 0, 1, 0},          // no handler for the first character
      {"ab $", 0, 3, 3, 1, 3},         // line, ab, space stay
      {"ab\nc$d", 1, 2, 4, 1, 4},      // column counts from the opening newline
      {"ab!", 0, 2, 2, 0, 2},          // a handler that takes nothing
      {"ab \"open", 0, 3, 3, 5, 3},    // the closing call refuses the string
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTokenList list;
    const CAnsiString text(c.text);
    const auto* result = list.Tokenize(text, Classify);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->line, c.line);
    EXPECT_EQ(result->column, c.column);
    EXPECT_EQ(result->position, c.position);
    EXPECT_EQ(result->length, c.length);
    EXPECT_EQ(list.GetCount(), c.tokensLeft);
  }
}

// The record covers the whole number, position 3 and length 3, although the refusal comes from the
// factory and not from a handler.
TEST(Tokenizer, UnknownKindOfTheFactoryFails) {
  CTokenList list;
  const CAnsiString text("ab 123");
  const auto* result = list.Tokenize(text, Classify, NoNumbers);
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->position, 3);
  EXPECT_EQ(result->length, 3);
}

// 300 does not fit in a byte; a length cut to eight bits would come out as 44.
TEST(Tokenizer, LongTokenKeepsItsWholeLength) {
  CTokenList list;
  const std::string spaces(300, ' ');
  const CAnsiString text((spaces + "x").c_str());
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  ASSERT_EQ(list.GetCount(), 3);
  CToken* space = list.GetAt(1);
  EXPECT_EQ(space->GetKind(), common::TokenSpace);
  EXPECT_EQ(space->GetLength(), 300);
  EXPECT_EQ(TextOf(space, text), spaces);
  EXPECT_EQ(list.GetAt(2)->GetStart(), 300);
}

TEST(Tokenizer, TextWithTrims) {
  CTokenList list;
  const CAnsiString text("say \"abc\"");
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  CToken* string = list.GetAt(3);
  ASSERT_EQ(string->GetKind(), common::TokenString);
  EXPECT_EQ(TextOf(string, text), "\"abc\"");
  EXPECT_EQ(TextOf(string, text, 1, 1), "abc");
  // Trims of 2 and 3 use up exactly the five characters and still succeed. One more, 3 and 3,
  // fails, as does a negative trim.
  EXPECT_EQ(TextOf(string, text, 2, 3), "");  // trims add up to the length
  EXPECT_EQ(TextOf(string, text, 3, 3), "<false>");
  EXPECT_EQ(TextOf(string, text, -1, 0), "<false>");
  // A source shorter than the token's place gives false.
  EXPECT_EQ(TextOf(string, CAnsiString("say"), 0, 0), "<false>");
  CAnsiString out;
  EXPECT_TRUE(list.GetText(0, text, out));
  EXPECT_STREQ(out.GetAnsi(), "say \"abc\"");
  // An index past the last token is reported as false, not as an empty text.
  EXPECT_FALSE(list.GetText(9, text, out));
}

// A wide text is tokenized as its narrow view, which ends at the first
// character whose low byte is zero; nothing past the view is read.
TEST(Tokenizer, WideTextEndsWhereItsNarrowViewEnds) {
  CTokenList list;
  const common::CWideString text(u"ab\u0100cd");
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  ASSERT_EQ(list.GetCount(), 2);  // the line token and "ab"
  CAnsiString out;
  EXPECT_TRUE(list.GetText(1, text, out));
  EXPECT_STREQ(out.GetAnsi(), "ab");

  // Tokens of another text read against it: "cd" lies past the view "ab".
  CTokenList other;
  // The source is a temporary that is gone after this statement. The tokens stay usable because
  // GetText takes its characters from the text passed to it.
  ASSERT_TRUE(other.Tokenize(CAnsiString("ab cd"), Classify)->ok);
  EXPECT_TRUE(other.GetText(1, text, out));
  EXPECT_STREQ(out.GetAnsi(), "ab");
  EXPECT_FALSE(other.GetText(3, text, out));
  char first = 0;
  EXPECT_FALSE(other.GetAt(3)->GetFirstChar(text, &first));
}

TEST(Tokenizer, StatesAndTheMarker) {
  CTokenList list;
  const CAnsiString text("\"q\" x");
  // Earlier tests may have filled the log, so it has to restart here for the entries to belong to
  // this text.
  g_stateCount = 0;
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  // The classifier sees the kind of the token before, with the marker.
  ASSERT_EQ(g_stateCount, 3);
  EXPECT_EQ(g_lastStates[0], 0u);
  EXPECT_EQ(g_lastStates[1], common::TokenString | common::TokenMarker);
  EXPECT_EQ(g_lastStates[2], common::TokenSpace);
  // Tokens keep the state they started under, without the marker.
  EXPECT_EQ(list.GetAt(1)->GetState(), 0u);
  EXPECT_EQ(list.GetAt(2)->GetState(), common::TokenString);
  EXPECT_EQ(list.GetAt(3)->GetState(), common::TokenSpace);
  EXPECT_EQ(list.GetAt(1)->GetKind(), common::TokenString);
}

// Only certain single-bit kinds can be created; 0, 2 and 128 give null. A new token has no place
// yet, shown by start -1 and length 0, and the caller must delete it.
TEST(Tokenizer, CreateTokenKnowsTheKinds) {
  const uint32_t kinds[] = {4, 8, 16, 32, 64, 256, 512, 2048};
  for (uint32_t kind : kinds) {
    CToken* token = common::CreateToken(kind);
    ASSERT_NE(token, nullptr) << kind;
    EXPECT_EQ(token->GetKind(), kind);
    EXPECT_EQ(token->GetStart(), -1);
    EXPECT_EQ(token->GetLength(), 0);
    CAnsiString out;
    EXPECT_FALSE(token->GetText(CAnsiString("abc"), out, 0, 0));  // empty, no line
    delete token;
  }
  EXPECT_EQ(common::CreateToken(0), nullptr);
  EXPECT_EQ(common::CreateToken(2), nullptr);
  EXPECT_EQ(common::CreateToken(128), nullptr);
}

// The iterator starts before the first token, so Next must run once before anything can be read.
// It stops at index 4, the token count, and further calls to Next leave it there.
TEST(Tokenizer, IteratorWalksAndStaysAtTheEnd) {
  CTokenList list;
  const CAnsiString text("go 12");
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  CTokenIterator it(list, &text);
  CAnsiString out("x");
  EXPECT_FALSE(it.GetText(out));  // before the first token
  const char* expected[] = {"go 12", "go", " ", "12"};
  for (const char* e : expected) {
    it.Next();
    ASSERT_TRUE(it.GetText(out));
    EXPECT_STREQ(out.GetAnsi(), e);
  }
  it.Next();
  EXPECT_TRUE(it.AtEnd());
  EXPECT_EQ(it.GetIndex(), 4);
  it.Next();
  EXPECT_EQ(it.GetIndex(), 4);
  EXPECT_FALSE(it.GetText(out));

  // Without a source of its own the iterator can walk but not read, unless the call supplies a
  // text.
  CTokenIterator noSource(list);
  noSource.Next();
  EXPECT_FALSE(noSource.GetText(out));
  EXPECT_TRUE(out.IsEmpty());
  EXPECT_TRUE(noSource.GetText(out, &text));
}

TEST(Tokenizer, TokenWithTextOwnsItsCopy) {
  CTokenList list;
  CAnsiString text("abc 42");
  ASSERT_TRUE(list.Tokenize(text, Classify)->ok);
  CToken* made = common::CreateTokenWithText(common::TokenNumber);
  auto* number = dynamic_cast<common::CNumberTokenWithText*>(made);
  ASSERT_NE(number, nullptr);
  ASSERT_TRUE(number->CopyFrom(*list.GetAt(3), text));
  // Overwriting the source after the copy proves that the number reads its own characters: "42"
  // comes back although "zzzzzz" is passed in.
  text.AssignAnsi("zzzzzz");
  CAnsiString out;
  EXPECT_TRUE(number->GetText(text, out, 0, 0));
  EXPECT_STREQ(out.GetAnsi(), "42");
  EXPECT_EQ(number->GetKind(), common::TokenNumber);
  char first = 0;
  EXPECT_TRUE(number->GetFirstChar(text, &first));
  EXPECT_EQ(first, '4');
  EXPECT_NE(dynamic_cast<common::CNumberToken*>(made), nullptr);
  delete made;
  // Not every kind has a variant that owns its text; for spaces the result is null.
  EXPECT_EQ(common::CreateTokenWithText(common::TokenSpace), nullptr);
}

// Each text adds a line token and an identifier, so two runs give four tokens. A caller that wants
// a fresh list must call Clear first.
TEST(Tokenizer, TokenizeAppendsAndClearEmpties) {
  CTokenList list;
  const CAnsiString a("one");
  const CAnsiString b("two");
  ASSERT_TRUE(list.Tokenize(a, Classify)->ok);
  ASSERT_TRUE(list.Tokenize(b, Classify)->ok);
  EXPECT_EQ(list.GetCount(), 4);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetAt(0), nullptr);
}

}  // namespace
