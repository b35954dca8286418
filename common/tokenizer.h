#pragma once
// A generic tokenizer: splits a narrow text into typed tokens that remember
// where they stand (line token + position), so that callers can ask for each
// token's kind and text afterwards. Which characters make which kind of token
// is decided by the caller's classifier, which picks a handler for the first
// character of every token; the handler then accepts the following
// characters one by one.
//
// Tokens hold positions, not text: the source text must stay unchanged while
// tokens are read.
#include <cstdint>
#include <list>

#include "common/string.h"

namespace common {

// Token kinds are single bits.
enum TokenKind : uint32_t {
  TokenNone = 0,
  TokenSkip = 2,  // the characters are taken, no token is made
  TokenSpace = 4,
  TokenEndOfLine = 8,
  TokenSymbol = 16,
  TokenChar = 32,
  TokenNumber = 64,
  TokenString = 256,
  TokenIdentifier = 512,
  TokenSpecial = 2048,
  // A marker a handler may add to a kind; it reaches the next classifier call
  // through the state but never a token.
  TokenMarker = 0x1000,
};

class CEndOfLineToken;

class CToken {
 public:
  CToken() = default;
  CToken(const CToken&) = delete;
  CToken& operator=(const CToken&) = delete;
  virtual ~CToken();

  // The token's characters from the tokenized text, less trimStart characters
  // at the front and trimEnd at the end. Trims that add up to exactly the
  // length give the empty text; larger (or negative) trims give false.
  virtual bool GetText(const CString& source, CString& out, int trimStart,
                       int trimEnd) const;
  // The first character; false when the token is empty, has no line token or
  // lies outside the text.
  virtual bool GetFirstChar(const CString& source, char* out) const;
  virtual uint32_t GetKind() const;
  // The line token (a line token answers itself).
  virtual const CEndOfLineToken* GetLine() const;
  virtual int GetLength() const;
  virtual void SetLength(int length);
  virtual void SetLine(CEndOfLineToken* line);

  // Position of the first character relative to the start of the line token
  // (absolute for a line token); -1 in a new token.
  int GetStart() const { return start_; }
  void SetStart(int start) { start_ = start; }
  // Absolute position in the text; -1 without a line token.
  int64_t GetAbsoluteStart() const;
  // The tokenizer state under which the token was started.
  uint32_t GetState() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }

 protected:
  int32_t start_ = -1;
  uint32_t state_ = 0;
  // Every kind keeps its whole length (tokens longer than 255 characters too).
  int32_t length_ = 0;
  CEndOfLineToken* line_ = nullptr;
};

class CSpaceToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

// Stands for one line of the text: its start is absolute (0 for the first
// line, else the position of the newline that opens the line) and its length
// runs to the line's own newline or to the end of the text.
class CEndOfLineToken : public CToken {
 public:
  uint32_t GetKind() const override;
  const CEndOfLineToken* GetLine() const override;
  void SetLine(CEndOfLineToken* line) override;  // no effect
  int GetLineNumber() const { return lineNumber_; }
  void SetLineNumber(int number) { lineNumber_ = number; }

 private:
  int32_t lineNumber_ = -1;
};

class CSymbolToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

class CCharToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

class CNumberToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

class CStringToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

class CIdentifierToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

class CSpecialToken : public CToken {
 public:
  uint32_t GetKind() const override;
};

// A new token of the class that belongs to the kind (start -1, length 0, no
// line; line number -1 for a line token); null for any other kind.
CToken* CreateToken(uint32_t kind);

// (current character or null for the closing call, the token's first
// character, characters already taken, kind read and written) -> true takes
// the current character into the token.
using TokenHandler = bool (*)(const char* current, const char* tokenStart,
                              int taken, uint32_t* kind);
// (current character, state) -> the handler for a token starting here, or null.
using TokenClassifier = TokenHandler (*)(const char* current, uint32_t state);
using TokenFactory = CToken* (*)(uint32_t kind);

struct CTokenizeResult {
  bool ok = false;
  int32_t line = 0;      // line number of the failure
  int32_t column = 0;    // relative to the line token's start
  int32_t position = 0;  // absolute
  int32_t length = 0;
};

class CTokenList {
 public:
  CTokenList();
  ~CTokenList();
  CTokenList(const CTokenList&) = delete;
  CTokenList& operator=(const CTokenList&) = delete;

  // Appends the tokens of the text to the list (callers clear it between
  // runs). A null factory means CreateToken. The result record belongs to the
  // list and is valid until the next run.
  const CTokenizeResult* Tokenize(const CString& text, TokenClassifier classifier,
                                  TokenFactory factory = nullptr);
  // The token at the index (through the cursor); null outside 0..count-1.
  CToken* GetAt(int index);
  bool GetText(int index, const CString& source, CString& out);
  int GetCount() const { return static_cast<int>(entries_.size()); }
  void Clear();

  const std::list<CToken*>& GetEntries() const { return entries_; }

 private:
  void Append(CToken* token) { entries_.push_back(token); }

  std::list<CToken*> entries_;
  std::list<CToken*>::iterator cursor_;
  int cursorIndex_ = -1;
  CTokenizeResult result_;
};

// Walks the tokens of a list. Valid while the list is not changed.
class CTokenIterator {
 public:
  explicit CTokenIterator(const CTokenList& list, const CString* source = nullptr);

  // Before the first token it moves to the first token, otherwise one token
  // on; at the end it stays at the end.
  void Next();
  // The current token's text; a null source means the iterator's own.
  bool GetText(CString& out, const CString* source = nullptr) const;
  // The current token; null before the first token and at the end.
  const CToken* GetToken() const;
  int GetIndex() const { return index_; }
  bool AtEnd() const { return index_ >= 0 && current_ == entries_->end(); }

 private:
  const std::list<CToken*>* entries_;
  std::list<CToken*>::const_iterator current_;
  int index_ = -1;
  const CString* source_;
};

// Cuts the characters absoluteStart .. absoluteStart + length - 1 of the
// source, less the trims, into out (the rules of CToken::GetText). A line
// token's opening newline is skipped.
bool ExtractTokenText(const CString& source, int64_t absoluteStart, int length,
                      bool lineToken, CString& out, int trimStart, int trimEnd);

// Tokens that own a copy of their text (made from another token by CopyFrom)
// and answer GetText and GetFirstChar from it, whatever source is passed.
template <class TBase>
class CWithText : public TBase {
 public:
  bool CopyFrom(const CToken& token, const CString& source) {
    if (!token.GetText(source, text_, 0, 0)) return false;
    this->start_ = token.GetStart();
    this->state_ = token.GetState();
    this->length_ = text_.GetLength();
    return true;
  }
  bool GetText(const CString&, CString& out, int trimStart, int trimEnd) const override {
    return ExtractTokenText(text_, 0, text_.GetLength(), false, out, trimStart, trimEnd);
  }
  bool GetFirstChar(const CString&, char* out) const override {
    if (text_.GetLength() < 1) return false;
    if (out != nullptr) *out = text_.GetAnsiCharAt(0);
    return true;
  }
  const CAnsiString& GetOwnText() const { return text_; }

 protected:
  CAnsiString text_;
};

class CTokenWithText : public CWithText<CToken> {
 public:
  explicit CTokenWithText(uint32_t kind = TokenNone) : kind_(kind) {}
  uint32_t GetKind() const override { return kind_; }

 private:
  uint32_t kind_;
};

class CCharTokenWithText : public CWithText<CCharToken> {};
class CNumberTokenWithText : public CWithText<CNumberToken> {};
class CStringTokenWithText : public CWithText<CStringToken> {};
class CSymbolTokenWithText : public CWithText<CSymbolToken> {};
class CSpecialTokenWithText : public CWithText<CSpecialToken> {};
class CIdentifierTokenWithText : public CWithText<CIdentifierToken> {};

// A new token with text of the class that belongs to the kind; null for
// kinds without such a class.
CToken* CreateTokenWithText(uint32_t kind);

}  // namespace common
