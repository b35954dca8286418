// The shared part of the string family: operations written once on the
// abstract interface, searching, the helpers of both widths and the orderings.
#include <memory>

#include "common/string_internal.h"

namespace common {
namespace detail {

const char kEmptyAnsi[1] = {0};
const WideChar kEmptyWide[1] = {0};

int WideLength(const WideChar* text) {
  if (!text) return 0;
  const WideChar* end = text;
  while (*end) ++end;
  return static_cast<int>(end - text);
}

// The search is limited to count bytes, so the result is count itself when there is no zero byte
// among them.
int AnsiLengthBefore(const char* text, int count) {
  const void* zero = std::memchr(text, 0, count);
  return zero ? static_cast<int>(static_cast<const char*>(zero) - text) : count;
}

// The wide terminator has a zero low byte as well, so the loop always ends there at the latest.
int NarrowedLength(const WideChar* text) {
  if (!text) return 0;
  const WideChar* end = text;
  while (*end & 0xFF) ++end;
  return static_cast<int>(end - text);
}

namespace {

// Both sides are widened to unsigned before comparing. Narrow callers pass unsigned char, so byte
// 0xE9 counts as 233 and equals the unit 0x00E9; a signed char would turn into a huge value.
template <typename A, typename B>
int CompareUnits(const A* a, int aLength, const B* b, int bLength) {
  int common = aLength < bLength ? aLength : bLength;
  for (int i = 0; i < common; ++i) {
    unsigned x = static_cast<unsigned>(a[i]);
    unsigned y = static_cast<unsigned>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

}  // namespace

int CompareChars(const char* a, int aLength, const char* b, int bLength) {
  return CompareUnits(reinterpret_cast<const unsigned char*>(a), aLength,
                      reinterpret_cast<const unsigned char*>(b), bLength);
}

int CompareChars(const WideChar* a, int aLength, const WideChar* b, int bLength) {
  return CompareUnits(a, aLength, b, bLength);
}

// The narrow text is always on the left; CWideString::CompareAnsi swaps the sides and negates the
// result.
int CompareChars(const char* a, int aLength, const WideChar* b, int bLength) {
  return CompareUnits(reinterpret_cast<const unsigned char*>(a), aLength, b, bLength);
}

}  // namespace detail

using namespace detail;

int CString::GetKind() const { return 0; }

CString::~CString() = default;

bool CString::IsEmpty() const { return GetLength() == 0; }

// Splits off the tail, then appends the text and the tail. Substring returns a string of the same
// width, so a wide tail is not narrowed on the way. Position -1 in "abc" asks for 4 characters
// from -1, which clips to the whole text and so inserts at the front.
void CString::InsertAnsi(const char* text, int position) {
  if (!text) return;
  int length = GetLength();
  if (length == 0) {
    AssignAnsi(text, -1);
    return;
  }
  if (position >= length) {
    AppendAnsi(text);
    return;
  }
  std::unique_ptr<CString> tail(Substring(position, length - position));
  Erase(position, length - position);
  AppendAnsi(text);
  Append(*tail);
}

// A zero character makes an empty text, so nothing is inserted.
void CString::InsertChar(char character, int position) {
  char text[2] = {character, 0};
  InsertAnsi(text, position);
}

bool CString::TailEquals(const CString& other, int count) const {
  if (count < 1) return true;
  int length = GetLength();
  int otherLength = other.GetLength();
  if (count > length || count > otherLength) return length == otherLength;
  // With equal widths the tails are compared in place, without a copy; zero characters inside them
  // count like others.
  if (GetCharSize() == other.GetCharSize()) {
    if (GetCharSize() == 1) {
      const char* a = GetAnsi() + length - count;
      const char* b = other.GetAnsi() + otherLength - count;
      return std::memcmp(a, b, count) == 0;
    }
    const WideChar* a = GetWide() + length - count;
    const WideChar* b = other.GetWide() + otherLength - count;
    return std::memcmp(a, b, count * sizeof(WideChar)) == 0;
  }
  // With mixed widths each side is reduced to its tail, and Compare bridges the widths. A side
  // that is already count long is used directly: for lengths 5 and 3 with count 3, only the first
  // is copied. The pointers free the temporary strings on return.
  std::unique_ptr<CString> ownTail;
  std::unique_ptr<CString> otherTail;
  const CString* a = this;
  const CString* b = &other;
  if (count != length) {
    ownTail.reset(Substring(length - count, count));
    a = ownTail.get();
  }
  if (count != otherLength) {
    otherTail.reset(other.Substring(otherLength - count, count));
    b = otherTail.get();
  }
  return a->Compare(*b) == 0;
}

namespace {

// The text that a search scans: the string's own characters when they have
// the searched width, else its view of that width.
template <typename Char>
int ScanLength(const CString& string, const Char* text) {
  // In the string's own width a stored zero does not end the scan. A view has no stored length, so
  // its terminator is looked for.
  if (static_cast<int>(sizeof(Char)) == string.GetCharSize()) return string.GetLength();
  int length = 0;
  while (text[length]) ++length;
  return length;
}

template <typename Char>
int FindIn(const Char* text, int length, Char character, int start) {
  if (start < 0) start = 0;
  for (int i = start; i < length; ++i) {
    if (text[i] == character) return i;
  }
  return -1;
}

// The position is exclusive: in "a.b.c" a search for '.' from 3 finds index 1, not 3. A negative
// position or one past the end searches the whole text and finds 3, while 0 finds nothing.
template <typename Char>
int ReverseFindIn(const Char* text, int length, Char character, int position) {
  if (position < 0 || position > length) position = length;
  for (int i = position - 1; i >= 0; --i) {
    if (text[i] == character) return i;
  }
  return -1;
}

}  // namespace

// A wide string is searched in its own width with the character widened. In its narrow view, units
// that merely share a low byte would match.
int CString::Find(char character, int start) const {
  if (GetCharSize() != 1) return FindWide(Widen(character), start);
  const char* text = GetAnsi();
  return FindIn(text, ScanLength(*this, text), character, start);
}

// A narrow string is searched through its wide view, which has one unit for each byte, so the
// index fits both. A unit above 0xFF cannot match there.
int CString::FindWide(WideChar character, int start) const {
  const WideChar* text = GetWide();
  return FindIn(text, ScanLength(*this, text), character, start);
}

int CString::ReverseFind(char character, int position) const {
  if (GetCharSize() != 1) return ReverseFindWide(Widen(character), position);
  const char* text = GetAnsi();
  return ReverseFindIn(text, ScanLength(*this, text), character, position);
}

int CString::ReverseFindWide(WideChar character, int position) const {
  const WideChar* text = GetWide();
  return ReverseFindIn(text, ScanLength(*this, text), character, position);
}

bool CAnsiStringLess(const CAnsiString& a, const CAnsiString& b) {
  return CompareChars(a.GetAnsi(), a.GetLength(), b.GetAnsi(), b.GetLength()) < 0;
}

bool CWideStringLess(const CWideString& a, const CWideString& b) {
  return CompareChars(a.GetWide(), a.GetLength(), b.GetWide(), b.GetLength()) < 0;
}

// Null sorts before any string, and two nulls are equal, so the order stays strict as sorted
// containers require.
bool CStringPtrLess(const CString* a, const CString* b) {
  if (!a || !b) return !a && b;
  return a->Compare(*b) < 0;
}

}  // namespace common
