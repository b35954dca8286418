/*
 * Sorts the characters of a console command line into tokens. The classifier picks a scanner from
 * a token's first character alone; that scanner then accepts or refuses characters one at a time
 * and writes the token kind with each one it takes. No state is kept between calls.
 */
#include "emu/core/console_tokenizer.h"

namespace emu {

namespace {

// C-locale classes on the byte value; bytes of 80h and above are in none.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(unsigned char c) { return c == ',' || c == '.' || c == ':'; }

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kQuote = '"';

unsigned char At(const char* p) { return static_cast<unsigned char>(*p); }

}  // namespace

common::TokenHandler ClassifyConsoleChar(const char* current, uint32_t) {
  if (!current) return nullptr;
  const unsigned char c = At(current);
  // Tested before white space, because IsSpace accepts 0Ah too and would let a line feed start a
  // skipped run.
  if (c == kLineFeed) return &ScanLineBreak;
  if (IsSpace(c)) return &ScanWhiteSpace;
  if (IsDigit(c)) return &ScanNumber;
  if (IsLetter(c)) return &ScanIdentifier;
  if (IsSeparator(c)) return &ScanSeparator;
  if (c == kQuote) return &ScanQuotedString;
  return nullptr;
}

bool ScanWhiteSpace(const char* current, const char*, int, uint32_t* kind) {
  if (!current || !IsSpace(At(current))) return false;
  *kind = common::TokenSkip;
  return true;
}

bool ScanNumber(const char* current, const char*, int, uint32_t* kind) {
  if (!current || !IsDigit(At(current))) return false;
  *kind = common::TokenNumber;
  return true;
}

bool ScanIdentifier(const char* current, const char*, int, uint32_t* kind) {
  if (!current) return false;
  const unsigned char c = At(current);
  // Digits and "." can only continue a token here, since the classifier needs a letter to choose
  // this scanner: "a.b1" is one identifier, ".b1" a separator and an identifier.
  if (!IsLetter(c) && !IsDigit(c) && c != '.') return false;
  *kind = common::TokenIdentifier;
  return true;
}

bool ScanSeparator(const char* current, const char*, int taken, uint32_t* kind) {
  if (!current || taken > 0) return false;
  *kind = common::TokenSymbol;
  return true;
}

// Looks back at the last character taken, so the closing mark is included: a pair of marks around
// ab ends with four characters taken.
bool ScanQuotedString(const char* current, const char* tokenStart, int taken, uint32_t* kind) {
  if (!current) return false;
  // The opening mark and the character after it always belong to the
  // string; after that it ends behind the next mark.
  if (taken >= 2 && At(tokenStart + taken - 1) == kQuote) return false;
  *kind = common::TokenString;
  return true;
}

bool ScanLineBreak(const char*, const char*, int, uint32_t*) { return false; }

}  // namespace emu
