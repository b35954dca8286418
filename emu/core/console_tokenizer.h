#pragma once
// The debugger console's command-line tokens: the classifier and scanners
// that drive the shared tokenizer (common::CTokenList::Tokenize).
//
//   white space   blank, 09h-0Dh          no token (a line feed only inside a run)
//   number        decimal digits          common::CNumberToken
//   identifier    a letter, then letters, digits and "."   common::CIdentifierToken
//   separator     one of "," "." ":"      common::CSymbolToken
//   quoted string from a quotation mark to the next one (or to the end of
//                 the text), both marks included       common::CStringToken
//
// Any other character (a line feed that starts a token, bytes of 80h and
// above among them) is an illegal symbol. Classes are those of the C locale,
// decided on the byte value. No sign, no hexadecimal form: "0x1F" is the
// number 0 and the identifier "x1F". A text with tokens gives the line token
// first, then the tokens in text order.
//
// Free functions without state; the interpreter calls them on the GUI thread.
#include <cstdint>

#include "common/tokenizer.h"

namespace emu {

// The scanner for a token that starts at current; null when none can.
common::TokenHandler ClassifyConsoleChar(const char* current, uint32_t state);

// Each takes the current character (true) or ends the token before it
// (false); all answer false to the closing call (current null).
bool ScanWhiteSpace(const char* current, const char* tokenStart, int taken, uint32_t* kind);
bool ScanNumber(const char* current, const char* tokenStart, int taken, uint32_t* kind);
bool ScanIdentifier(const char* current, const char* tokenStart, int taken, uint32_t* kind);
bool ScanSeparator(const char* current, const char* tokenStart, int taken, uint32_t* kind);
bool ScanQuotedString(const char* current, const char* tokenStart, int taken, uint32_t* kind);
// Takes nothing: a line feed cannot start a token.
bool ScanLineBreak(const char* current, const char* tokenStart, int taken, uint32_t* kind);

}  // namespace emu
