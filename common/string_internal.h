#pragma once
// Helpers shared by the string sources: the fixed conversion between the two
// widths, ASCII character classes and three-way comparison. Not for use
// outside the string family.
#include <cstring>

#include "common/string.h"

namespace common {
namespace detail {

extern const char kEmptyAnsi[1];
extern const WideChar kEmptyWide[1];

inline bool IsSpace(unsigned c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline bool IsLower(unsigned c) { return c >= 'a' && c <= 'z'; }

inline WideChar Widen(char c) { return static_cast<WideChar>(static_cast<unsigned char>(c)); }
inline char Narrow(WideChar c) { return static_cast<char>(c & 0xFF); }

inline int AnsiLength(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
int WideLength(const WideChar* text);
// Characters of a narrow text of length count before its first zero byte.
int AnsiLengthBefore(const char* text, int count);
// Characters of a wide text before its first unit whose low byte is zero
// (where the narrow form of the text ends).
int NarrowedLength(const WideChar* text);

// Lexicographic comparison by unsigned character value, the shorter text
// first when it is a prefix of the other; -1, 0 or 1.
int CompareChars(const char* a, int aLength, const char* b, int bLength);
int CompareChars(const WideChar* a, int aLength, const WideChar* b, int bLength);
int CompareChars(const char* a, int aLength, const WideChar* b, int bLength);

inline int Negate(int order) { return order < 0 ? 1 : (order > 0 ? -1 : 0); }

}  // namespace detail
}  // namespace common
