// The narrow string: 8-bit characters with a lazily made wide view.
#include "common/string_internal.h"

namespace common {

using namespace detail;

CAnsiString::CAnsiString() = default;

CAnsiString::CAnsiString(const char* text) {
  if (text) text_.Assign(text, AnsiLength(text));
}

// The copy ends at the first zero byte: AssignAnsi with a count can store "ab", a zero and "cd" as
// 5 characters, and a copy of that holds 2. The view is not copied, since GetWide makes one on
// demand.
CAnsiString::CAnsiString(const CAnsiString& other) : CString() {
  text_.Assign(other.text_.Data(), AnsiLengthBefore(other.text_.Data(), other.text_.Length()));
}

// Text and view move as a pair, so the view still matches its text. Nulling the pointer in other
// leaves the block with one owner; otherwise both destructors would free it.
CAnsiString::CAnsiString(CAnsiString&& other) noexcept : CString() {
  text_.MoveFrom(other.text_);
  view_ = other.view_;
  other.view_ = nullptr;
}

CAnsiString::CAnsiString(const CString& other) { Assign(other); }

CAnsiString& CAnsiString::operator=(const CAnsiString& other) {
  if (this != &other) AssignAnsiString(other);
  return *this;
}

CAnsiString& CAnsiString::operator=(CAnsiString&& other) noexcept {
  if (this != &other) {
    DropView();
    text_.MoveFrom(other.text_);
    view_ = other.view_;
    other.view_ = nullptr;
  }
  return *this;
}

CAnsiString& CAnsiString::operator=(const char* text) {
  AssignAnsi(text, -1);
  return *this;
}

CAnsiString::~CAnsiString() { DropView(); }

// Methods that change the text call this, because a view kept past the change would still show the
// old characters. Pointers handed out by GetWide end here too.
void CAnsiString::DropView() const {
  if (view_) {
    std::free(view_);
    view_ = nullptr;
  }
}

int CAnsiString::GetKind() const { return 1; }
const void* CAnsiString::GetData() const { return text_.Data(); }
int CAnsiString::GetByteLength() const { return text_.Length(); }
int CAnsiString::GetCharSize() const { return 1; }
int CAnsiString::GetLength() const { return text_.Length(); }

// The caller owns the result, which is empty when the window misses the text. A window that starts
// before the text loses that part: start -2 with count 5 becomes start 0 with count 3. The 64-bit
// sum keeps start + count from overflowing.
CString* CAnsiString::Substring(int start, int count) const {
  CAnsiString* result = new CAnsiString();
  if (count <= 0 || static_cast<int64_t>(start) + count - 1 < 0) return result;
  if (start < 0) {
    count += start;
    start = 0;
  }
  int length = text_.Length();
  if (start >= length) return result;
  // Comparing with length - start avoids a sum that could overflow: of 4 characters, start 1 and
  // count 10 leave 3.
  if (count > length - start) count = length - start;
  result->text_.Assign(text_.Data() + start, count);
  return result;
}

void CAnsiString::Clear() {
  text_.Clear();
  DropView();
}

char CAnsiString::GetAnsiCharAt(int index) const {
  return index >= 0 && index < text_.Length() ? text_.Data()[index] : 0;
}

const char* CAnsiString::GetAnsi() const { return text_.Data(); }

// A negative count takes the text up to its terminator; a positive one takes exactly that many
// bytes, zero bytes included. The text may lie inside this string, as the buffer handles the
// overlap.
void CAnsiString::AssignAnsi(const char* text, int count) {
  if (!text || count == 0) {
    Clear();
    return;
  }
  text_.Assign(text, count < 0 ? AnsiLength(text) : count);
  DropView();
}

void CAnsiString::AppendAnsi(const char* text) {
  if (!text) return;
  text_.Append(text, AnsiLength(text));
  DropView();
}

int CAnsiString::CompareAnsi(const char* text) const {
  return CompareChars(text_.Data(), text_.Length(), text ? text : kEmptyAnsi, AnsiLength(text));
}

WideChar CAnsiString::GetWideCharAt(int index) const { return Widen(GetAnsiCharAt(index)); }

// The view covers the text before its first zero byte and is kept until the text changes. An empty
// result is the shared constant, which is never stored in view_ because DropView would free it.
const WideChar* CAnsiString::GetWide() const {
  if (view_) return view_;
  int length = AnsiLengthBefore(text_.Data(), text_.Length());
  if (length == 0) return kEmptyWide;
  WideChar* view = static_cast<WideChar*>(std::malloc((length + 1) * sizeof(WideChar)));
  if (!view) std::abort();
  const char* text = text_.Data();
  for (int i = 0; i < length; ++i) view[i] = Widen(text[i]);
  view[length] = 0;
  view_ = view;
  return view_;
}

// Null gives an empty string. The text ends at the first unit whose low byte is zero, so 0x0041
// 0x0100 0x0042 is stored as "A".
void CAnsiString::AssignWide(const WideChar* text) {
  // The source may be this string's own view: it is dropped only after the copy.
  int length = NarrowedLength(text);
  char* target = text_.Resize(length);
  for (int i = 0; i < length; ++i) target[i] = Narrow(text[i]);
  DropView();
}

void CAnsiString::AppendWide(const WideChar* text) {
  int count = NarrowedLength(text);
  if (count == 0) return;
  int start = text_.Length();
  // Resize keeps the old characters and leaves the new ones unset, so the loop fills exactly the
  // range from start on.
  char* target = text_.Resize(start + count);
  for (int i = 0; i < count; ++i) target[start + i] = Narrow(text[i]);
  DropView();
}

// Only the bytes before the first zero take part, and the wide units are not narrowed: "A" is 0x41
// and sorts before the unit 0x0141, though both have the same low byte.
int CAnsiString::CompareWide(const WideChar* text) const {
  int length = AnsiLengthBefore(text_.Data(), text_.Length());
  return CompareChars(text_.Data(), length, text ? text : kEmptyWide, WideLength(text));
}

void CAnsiString::Assign(const CString& other) { AssignAnsi(other.GetAnsi(), -1); }

void CAnsiString::Append(const CString& other) { AppendAnsi(other.GetAnsi()); }

// The other string picks the comparison that suits its own width. Its answer is the order of other
// against this one, hence the sign change.
int CAnsiString::Compare(const CString& other) const {
  return Negate(other.CompareAnsiString(*this));
}

void CAnsiString::AssignAnsiString(const CAnsiString& other) {
  text_.Assign(other.text_.Data(), AnsiLengthBefore(other.text_.Data(), other.text_.Length()));
  DropView();
}

// Takes the whole stored length, zero bytes included, where AssignAnsiString stops at the first
// one. Appending a string to itself doubles it.
void CAnsiString::AppendAnsiString(const CAnsiString& other) {
  text_.Append(other.text_.Data(), other.text_.Length());
  DropView();
}

int CAnsiString::CompareAnsiString(const CAnsiString& other) const {
  return CompareChars(text_.Data(), text_.Length(), other.text_.Data(), other.text_.Length());
}

void CAnsiString::AssignWideString(const CWideString& other) { AssignWide(other.GetWide()); }

void CAnsiString::AppendWideString(const CWideString& other) { AppendWide(other.GetWide()); }

int CAnsiString::CompareWideString(const CWideString& other) const {
  return CompareWide(other.GetWide());
}

// The window is clipped as in Substring, because the buffer's Erase checks nothing. When nothing
// is removed, the view stays valid.
void CAnsiString::Erase(int start, int count) {
  if (count <= 0 || static_cast<int64_t>(start) + count - 1 < 0) return;
  if (start < 0) {
    count += start;
    start = 0;
  }
  int length = text_.Length();
  if (start >= length) return;
  if (count > length - start) count = length - start;
  text_.Erase(start, count);
  DropView();
}

void CAnsiString::Trim() {
  const char* text = text_.Data();
  int length = text_.Length();
  int end = length;
  while (end > 0 && IsSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) {
    if (length != 0) Clear();
    return;
  }
  // The tail goes first, so that fewer characters move when the front is cut. In "  ab " the end
  // is 4 and the start 2. The forward loop needs no bound, since a character that is not a space
  // is known to remain.
  if (end < length) text_.Erase(end, length - end);
  int start = 0;
  while (IsSpace(static_cast<unsigned char>(text_.Data()[start]))) ++start;
  if (start > 0) text_.Erase(0, start);
  DropView();
}

void CAnsiString::MakeUpper() {
  char* text = text_.Data();
  int length = text_.Length();
  for (int i = 0; i < length; ++i) {
    // Only ASCII a to z change; bytes from 0x80 up stay as they are in any locale.
    if (IsLower(static_cast<unsigned char>(text[i]))) text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  DropView();
}

}  // namespace common
