/*
 * Splits text into tokens under the control of caller-supplied functions and cuts token text back
 * out by position. Tokenize asks the classifier for a handler at each token start, feeds it
 * characters until it refuses one, and uses the kind it reports to decide whether a token is made.
 * A line token enters the list just ahead of the first token tied to it, and such tokens point to
 * it and store their start relative to it. The list owns them all, so token pointers are dead
 * after Clear.
 */
#include "common/tokenizer.h"

#include <cstring>

namespace common {

namespace {

// Characters of the text's narrow view, which is what is tokenized and read
// back: a narrow string's own text, or a wide text up to its first character
// whose low byte is zero.
int NarrowLength(const CString& text) {
  if (text.GetCharSize() == 1) return text.GetLength();
  return static_cast<int>(std::strlen(text.GetAnsi()));
}

}  // namespace

// ---- Tokens -----------------------------------------------------------------

CToken::~CToken() = default;

int64_t CToken::GetAbsoluteStart() const {
  if (line_ == nullptr) return -1;
  return static_cast<int64_t>(start_) + line_->GetStart();
}

// Works on inclusive bounds. The untrimmed range must lie inside the text, and out keeps its old
// content whenever the result is false.
bool ExtractTokenText(const CString& source, int64_t absoluteStart, int length,
                      bool lineToken, CString& out, int trimStart, int trimEnd) {
  if (length <= 0 || absoluteStart < 0) return false;
  if (trimStart < 0 || trimEnd < 0) return false;
  if (absoluteStart + length > NarrowLength(source)) return false;
  int64_t first = absoluteStart + trimStart;
  const int64_t last = absoluteStart + length - 1 - static_cast<int64_t>(trimEnd);
  if (first > last) {
    // Trims equal to the length put first exactly one past last: start 10, length 5, trims 2 and 3
    // give 12 and 11, the empty text. Trims 3 and 3 give 13 and 11, which is refused.
    if (first - last != 1) return false;
    out.Clear();
    return true;
  }
  const char* text = source.GetAnsi();
  // Skipped only without a front trim, since a trimStart of 1 has already removed the newline. A
  // line holding nothing else ends up with first past last.
  if (lineToken && first == absoluteStart && text[first] == '\n') ++first;
  if (first > last) {
    out.Clear();
    return true;
  }
  out.AssignAnsi(text + first, static_cast<int>(last - first + 1));
  return true;
}

bool CToken::GetText(const CString& source, CString& out, int trimStart,
                     int trimEnd) const {
  const bool lineToken = GetKind() == TokenEndOfLine;
  // A line token's start is already absolute and its line_ stays null, so GetAbsoluteStart would
  // answer -1 for it.
  const int64_t absolute = lineToken ? start_ : GetAbsoluteStart();
  if (!lineToken && line_ == nullptr) return false;
  return ExtractTokenText(source, absolute, length_, lineToken, out, trimStart, trimEnd);
}

// Unlike GetText, this does not skip a line token's opening newline but returns it. A null out
// just tests whether there is such a character.
bool CToken::GetFirstChar(const CString& source, char* out) const {
  if (length_ <= 0) return false;
  const bool lineToken = GetKind() == TokenEndOfLine;
  if (!lineToken && line_ == nullptr) return false;
  const int64_t absolute = lineToken ? start_ : GetAbsoluteStart();
  if (absolute < 0 || absolute >= NarrowLength(source)) return false;
  if (out != nullptr) *out = source.GetAnsi()[absolute];
  return true;
}

uint32_t CToken::GetKind() const { return TokenNone; }
const CEndOfLineToken* CToken::GetLine() const { return line_; }
int CToken::GetLength() const { return length_; }
void CToken::SetLength(int length) { length_ = length; }
void CToken::SetLine(CEndOfLineToken* line) { line_ = line; }

uint32_t CSpaceToken::GetKind() const { return TokenSpace; }
uint32_t CEndOfLineToken::GetKind() const { return TokenEndOfLine; }
const CEndOfLineToken* CEndOfLineToken::GetLine() const { return this; }
void CEndOfLineToken::SetLine(CEndOfLineToken*) {}
uint32_t CSymbolToken::GetKind() const { return TokenSymbol; }
uint32_t CCharToken::GetKind() const { return TokenChar; }
uint32_t CNumberToken::GetKind() const { return TokenNumber; }
uint32_t CStringToken::GetKind() const { return TokenString; }
uint32_t CIdentifierToken::GetKind() const { return TokenIdentifier; }
uint32_t CSpecialToken::GetKind() const { return TokenSpecial; }

CToken* CreateToken(uint32_t kind) {
  switch (kind) {
    case TokenSpace: return new CSpaceToken;
    case TokenEndOfLine: return new CEndOfLineToken;
    case TokenSymbol: return new CSymbolToken;
    case TokenChar: return new CCharToken;
    case TokenNumber: return new CNumberToken;
    case TokenString: return new CStringToken;
    case TokenIdentifier: return new CIdentifierToken;
    case TokenSpecial: return new CSpecialToken;
    default: return nullptr;
  }
}

// The caller fills the new token through CopyFrom, which is not part of CToken. CopyFrom sets no
// line, so GetAbsoluteStart stays -1 in the copy.
CToken* CreateTokenWithText(uint32_t kind) {
  switch (kind) {
    case TokenChar: return new CCharTokenWithText;
    case TokenNumber: return new CNumberTokenWithText;
    case TokenString: return new CStringTokenWithText;
    case TokenSymbol: return new CSymbolTokenWithText;
    case TokenSpecial: return new CSpecialTokenWithText;
    case TokenIdentifier: return new CIdentifierTokenWithText;
    default: return nullptr;
  }
}

// ---- Token list -------------------------------------------------------------

CTokenList::CTokenList() : cursor_(entries_.end()) {}

CTokenList::~CTokenList() { Clear(); }

void CTokenList::Clear() {
  for (CToken* token : entries_) delete token;
  entries_.clear();
  cursor_ = entries_.end();
  cursorIndex_ = -1;
}

// Line tokens take up indices too. Jumping back and forth between distant indices walks the whole
// distance each time.
CToken* CTokenList::GetAt(int index) {
  const int count = GetCount();
  if (index < 0 || index >= count) return nullptr;
  if (cursorIndex_ < 0) {
    cursor_ = entries_.begin();
    cursorIndex_ = 0;
  }
  // The walk always starts at the cursor, so walking the indices in order
  // costs one step per access.
  while (cursorIndex_ < index) {
    ++cursor_;
    ++cursorIndex_;
  }
  while (cursorIndex_ > index) {
    --cursor_;
    --cursorIndex_;
  }
  return *cursor_;
}

bool CTokenList::GetText(int index, const CString& source, CString& out) {
  CToken* token = GetAt(index);
  return token != nullptr && token->GetText(source, out, 0, 0);
}

const CTokenizeResult* CTokenList::Tokenize(const CString& text,
                                            TokenClassifier classifier,
                                            TokenFactory factory) {
  result_ = CTokenizeResult();
  const int length = NarrowLength(text);
  // Empty text succeeds without tokens, even when the classifier is null.
  if (length == 0) {
    result_.ok = true;
    return &result_;
  }
  const char* chars = text.GetAnsi();
  if (chars == nullptr || classifier == nullptr) return &result_;
  if (factory == nullptr) factory = CreateToken;

  CEndOfLineToken* line = new CEndOfLineToken;
  line->SetLineNumber(0);
  line->SetStart(0);
  bool pending = true;  // not yet in the list

  // Closes the current line at the position and opens the next one.
  auto newLine = [&](int position) {
    line->SetLength(position - line->GetStart());
    const int number = line->GetLineNumber() + 1;
    if (pending) delete line;  // a line that produced no token is not kept
    line = new CEndOfLineToken;
    line->SetLineNumber(number);
    line->SetStart(position);
    pending = true;
  };
  auto fail = [&](int position, int failLength) {
    // Tokens appended before the failure stay in the list. The line is deleted only while pending,
    // because after Append the list owns it.
    result_.line = line->GetLineNumber();
    result_.position = position;
    result_.length = failLength;
    result_.column = position - line->GetStart();
    line->SetLength(position - line->GetStart());
    if (pending) delete line;
    return &result_;
  };

  int position = 0;
  uint32_t state = 0;
  // Declared outside the loop, so a handler first sees the kind left by the previous token and has
  // to set its own.
  uint32_t kind = 0;
  while (position < length) {
    TokenHandler handler = classifier(chars + position, state);
    if (handler == nullptr) return fail(position, 1);

    const int tokenStart = position;
    int taken = 0;
    while (position < length) {
      if (!handler(chars + position, chars + tokenStart, taken, &kind)) break;
      // Checked for each character, so a handler that takes several newlines opens a line at each.
      // position has not moved yet, which makes the newline the first character of its line.
      if (kind == TokenEndOfLine) newLine(position);
      ++position;
      ++taken;
    }
    // Taken before the marker is stripped, so the next classifier call sees it. Kinds 0 and 1
    // leave the state as it was.
    const uint32_t newState = kind > 1 ? kind : state;
    kind &= ~static_cast<uint32_t>(TokenMarker);
    // newLine has already run for these characters. The TokenEndOfLine branch further down is
    // therefore reached only through the closing call.
    if (kind == TokenEndOfLine) kind = TokenSkip;
    if (position >= length) {
      // The text ended before the handler refused a character; this call lets it settle the kind,
      // for example TokenNone to reject an unfinished token.
      handler(nullptr, chars + tokenStart, taken, &kind);
      kind &= ~static_cast<uint32_t>(TokenMarker);
    }

    // A handler that refuses its first character leaves position unchanged, and going on could
    // loop forever, so this is a failure of length 0.
    if (taken == 0 || kind == TokenNone) return fail(position - taken, taken);
    if (kind == TokenEndOfLine) {
      newLine(position);
    } else if (kind != TokenSkip) {
      const uint32_t tokenState = state & ~static_cast<uint32_t>(TokenMarker);
      if (pending) {
        cursorIndex_ = -1;
        line->SetState(tokenState);
        Append(line);
        pending = false;
      }
      // The token must come from new, as Clear deletes it.
      CToken* token = factory(kind);
      if (token == nullptr) return fail(position - taken, taken);
      // Negative when a newline was reported inside the token: taken from 5 to 11 with a line
      // opened at 8, it gets 5 - 8 = -3, and GetAbsoluteStart adds 8 again.
      token->SetStart(position - taken - line->GetStart());
      token->SetLength(taken);
      token->SetLine(line);
      token->SetState(tokenState);
      Append(token);
    }
    state = newState;
  }
  line->SetLength(position - line->GetStart());
  if (pending) delete line;
  result_.ok = true;
  return &result_;
}

// ---- Iterator ---------------------------------------------------------------

CTokenIterator::CTokenIterator(const CTokenList& list, const CString* source)
    : entries_(&list.GetEntries()), current_(entries_->begin()), source_(source) {}

void CTokenIterator::Next() {
  if (index_ < 0) {
    // begin() is read again here, so an iterator made before the list was filled still starts at
    // the first token. On an empty list this is already the end, with index 0.
    current_ = entries_->begin();
    index_ = 0;
    return;
  }
  if (current_ == entries_->end()) return;
  ++current_;
  ++index_;
}

const CToken* CTokenIterator::GetToken() const {
  // current_ points at the first token even before the first Next, so the index has to be tested
  // as well.
  if (index_ < 0 || current_ == entries_->end()) return nullptr;
  return *current_;
}

bool CTokenIterator::GetText(CString& out, const CString* source) const {
  if (source == nullptr) source = source_;
  if (source == nullptr) {
    out.Clear();
    return false;
  }
  const CToken* token = GetToken();
  return token != nullptr && token->GetText(*source, out, 0, 0);
}

}  // namespace common
