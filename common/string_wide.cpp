// The wide string: 16-bit characters with a lazily made narrow view.
#include "common/string_internal.h"

namespace common {

using namespace detail;

namespace {

// Appends the narrow text, widened, to the buffer; count < 0 takes all of it.
template <typename Buffer>
void AppendWidened(Buffer& buffer, const char* text, int count) {
  // The length up to the terminator is measured first and count can only shorten it: for "abcd",
  // count 2 takes 2 and count 9 takes 4. Null has length 0 and adds nothing.
  int length = AnsiLength(text);
  if (count >= 0 && count < length) length = count;
  if (length == 0) return;
  int start = buffer.Length();
  WideChar* target = buffer.Resize(start + length);
  for (int i = 0; i < length; ++i) target[start + i] = Widen(text[i]);
}

}  // namespace

CWideString::CWideString() = default;

CWideString::CWideString(const char* text) { AppendWidened(text_, text, -1); }

CWideString::CWideString(const WideChar* text) {
  if (text) text_.Assign(text, WideLength(text));
}

// The copy ends at the first zero unit, even if the other string holds more after it. Its narrow
// view is left behind and made anew when needed.
CWideString::CWideString(const CWideString& other) : CString() {
  text_.Assign(other.text_.Data(), WideLength(other.text_.Data()));
}

CWideString::CWideString(CWideString&& other) noexcept : CString() {
  text_.MoveFrom(other.text_);
  view_ = other.view_;
  other.view_ = nullptr;
}

CWideString::CWideString(const CString& other) { Assign(other); }

// Self-assignment needs no test here: the buffer sees that the source is its own text and moves it
// onto itself.
CWideString& CWideString::operator=(const CWideString& other) {
  AssignWideString(other);
  return *this;
}

CWideString& CWideString::operator=(CWideString&& other) noexcept {
  if (this != &other) {
    DropView();
    text_.MoveFrom(other.text_);
    view_ = other.view_;
    other.view_ = nullptr;
  }
  return *this;
}

CWideString& CWideString::operator=(const WideChar* text) {
  AssignWide(text);
  return *this;
}

CWideString::~CWideString() { DropView(); }

void CWideString::DropView() const {
  if (view_) {
    std::free(view_);
    view_ = nullptr;
  }
}

int CWideString::GetKind() const { return 2; }
const void* CWideString::GetData() const { return text_.Data(); }
// Counts bytes, not characters, and leaves out the terminator; WriteStringRecord puts this number
// into the header.
int CWideString::GetByteLength() const { return text_.Length() * 2; }
int CWideString::GetCharSize() const { return 2; }
int CWideString::GetLength() const { return text_.Length(); }

// The same clipping as in the narrow string: of 10 characters, start 8 with count 5 gives the last
// 2, and start 10 gives an empty string. The caller owns the result.
CString* CWideString::Substring(int start, int count) const {
  CWideString* result = new CWideString();
  if (count <= 0 || static_cast<int64_t>(start) + count - 1 < 0) return result;
  if (start < 0) {
    count += start;
    start = 0;
  }
  int length = text_.Length();
  if (start >= length) return result;
  if (count > length - start) count = length - start;
  result->text_.Assign(text_.Data() + start, count);
  return result;
}

void CWideString::Clear() {
  text_.Clear();
  DropView();
}

// Keeps the low byte only, so 0x0141 reads as 0x41. An index outside the text gives 0.
char CWideString::GetAnsiCharAt(int index) const { return Narrow(GetWideCharAt(index)); }

// The view ends at the first unit with a zero low byte and can be shorter than the text. It is
// cached until the next change; the empty case returns the shared constant, which must not reach
// DropView.
const char* CWideString::GetAnsi() const {
  if (view_) return view_;
  int length = NarrowedLength(text_.Data());
  if (length == 0) return kEmptyAnsi;
  char* view = static_cast<char*>(std::malloc(length + 1));
  if (!view) std::abort();
  const WideChar* text = text_.Data();
  for (int i = 0; i < length; ++i) view[i] = Narrow(text[i]);
  view[length] = 0;
  view_ = view;
  return view_;
}

// Clearing first is possible because the view is a separate block that the buffer does not touch.
// Null or count 0 leaves the string empty. Unlike in the narrow string, a zero byte ends the text
// even when count is larger.
void CWideString::AssignAnsi(const char* text, int count) {
  // The source may be this string's own view: it is dropped only after the copy.
  text_.Clear();
  if (count != 0) AppendWidened(text_, text, count);
  DropView();
}

void CWideString::AppendAnsi(const char* text) {
  if (!text || !*text) return;
  AppendWidened(text_, text, -1);
  DropView();
}

// The mixed comparison takes the narrow text on the left, so the sides are swapped and the sign is
// turned back.
int CWideString::CompareAnsi(const char* text) const {
  return Negate(CompareChars(text ? text : kEmptyAnsi, AnsiLength(text), text_.Data(), text_.Length()));
}

WideChar CWideString::GetWideCharAt(int index) const {
  return index >= 0 && index < text_.Length() ? text_.Data()[index] : 0;
}

const WideChar* CWideString::GetWide() const { return text_.Data(); }

// Null has length 0 and clears the string. A pointer into the own text works too, as the buffer
// moves the characters to the front.
void CWideString::AssignWide(const WideChar* text) {
  text_.Assign(text, WideLength(text));
  DropView();
}

void CWideString::AppendWide(const WideChar* text) {
  int count = WideLength(text);
  if (count == 0) return;
  text_.Append(text, count);
  DropView();
}

int CWideString::CompareWide(const WideChar* text) const {
  return CompareChars(text_.Data(), text_.Length(), text ? text : kEmptyWide, WideLength(text));
}

// A narrow source supplies its wide view, which it makes and keeps. Only the part before the first
// zero character arrives.
void CWideString::Assign(const CString& other) { AssignWide(other.GetWide()); }

void CWideString::Append(const CString& other) { AppendWide(other.GetWide()); }

// No sign change is needed here, since the other text is brought to this width. Units above 0xFF
// keep their value and sort after every narrow character.
int CWideString::Compare(const CString& other) const { return CompareWide(other.GetWide()); }

void CWideString::AssignAnsiString(const CAnsiString& other) { AssignAnsi(other.GetAnsi(), -1); }

void CWideString::AppendAnsiString(const CAnsiString& other) { AppendAnsi(other.GetAnsi()); }

int CWideString::CompareAnsiString(const CAnsiString& other) const {
  return CompareAnsi(other.GetAnsi());
}

void CWideString::AssignWideString(const CWideString& other) {
  text_.Assign(other.text_.Data(), WideLength(other.text_.Data()));
  DropView();
}

// Copies the full stored length, where AssignWideString stops at the first zero unit. The other
// string may be this one: the buffer finds its source again after growing.
void CWideString::AppendWideString(const CWideString& other) {
  text_.Append(other.text_.Data(), other.text_.Length());
  DropView();
}

int CWideString::CompareWideString(const CWideString& other) const {
  return CompareChars(text_.Data(), text_.Length(), other.text_.Data(), other.text_.Length());
}

// Start -1 with count 3 removes the first 2 characters. A window wholly outside the text returns
// early and keeps the view.
void CWideString::Erase(int start, int count) {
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

// Whole units are tested, so 0x0120 is not taken for a space although its low byte is 0x20, and
// neither is 0x00A0.
void CWideString::Trim() {
  const WideChar* text = text_.Data();
  int length = text_.Length();
  int end = length;
  while (end > 0 && IsSpace(text[end - 1])) --end;
  if (end == 0) {
    if (length != 0) Clear();
    return;
  }
  // Something other than a space is left at this point, which is what stops the unbounded loop
  // below.
  if (end < length) text_.Erase(end, length - end);
  int start = 0;
  while (IsSpace(text_.Data()[start])) ++start;
  if (start > 0) text_.Erase(0, start);
  DropView();
}

void CWideString::MakeUpper() {
  WideChar* text = text_.Data();
  int length = text_.Length();
  for (int i = 0; i < length; ++i) {
    // Only ASCII letters change; 0x0161 stays, though its low byte is that of 'a'. The length is
    // the same afterwards, but the narrow view would still show the old letters and has to go.
    if (IsLower(text[i])) text[i] = static_cast<WideChar>(text[i] - 'a' + 'A');
  }
  DropView();
}

}  // namespace common
