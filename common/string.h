#pragma once
// The string family: an abstract string with a narrow (8-bit) and a wide
// (16-bit) implementation. Each string can hand out a view of its text in the
// other width; the view is made on first demand, cached, owned by the string
// and dropped by every change of the text.
//
// Conversion between the widths is fixed and locale-free: a narrow byte b
// becomes the wide unit b (0x00-0xFF -> U+0000-U+00FF); a wide unit becomes its
// low byte. White space and upper-casing are those of ASCII.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "common/types.h"

namespace common {

class CAnsiString;
class CWideString;

namespace detail {

// Zero-terminated, growable character storage with room for kInline
// characters inside the object; longer texts move to the heap.
template <typename Char, int kInline>
class CTextBuffer {
 public:
  CTextBuffer() noexcept : text_(inline_) { inline_[0] = 0; }
  ~CTextBuffer() {
    if (text_ != inline_) std::free(text_);
  }
  CTextBuffer(const CTextBuffer&) = delete;
  CTextBuffer& operator=(const CTextBuffer&) = delete;

  // Takes over the other's text; the other is left empty.
  void MoveFrom(CTextBuffer& other) noexcept;

  const Char* Data() const { return text_; }
  Char* Data() { return text_; }
  int Length() const { return length_; }

  // Copies count characters; the source may lie inside this buffer.
  void Assign(const Char* text, int count);
  void Append(const Char* text, int count);
  // Removes an already clamped range.
  void Erase(int start, int count);
  // Sets the length (keeping the first characters), terminates, and returns
  // the storage so that the caller fills the rest.
  Char* Resize(int length);
  void Clear() {
    length_ = 0;
    text_[0] = 0;
  }

 private:
  void Reserve(int capacity);

  Char* text_;
  int length_ = 0;
  int capacity_ = kInline;  // characters, without the terminator
  Char inline_[kInline + 1];
};

}  // namespace detail

class CString {
 public:
  // 1 = narrow, 2 = wide (also paths), 0 = the abstract base.
  virtual int GetKind() const;
  virtual ~CString();
  // The raw characters (char* or WideChar*), zero-terminated.
  virtual const void* GetData() const = 0;
  virtual int GetByteLength() const = 0;
  virtual int GetCharSize() const = 0;
  virtual int GetLength() const = 0;
  // A new string of the receiver's width (a wide string for a path), owned by the caller.
  virtual CString* Substring(int start, int count) const = 0;
  virtual bool IsEmpty() const;
  virtual void Clear() = 0;

  virtual char GetAnsiCharAt(int index) const = 0;
  // Narrow zero-terminated view; never null.
  virtual const char* GetAnsi() const = 0;
  virtual void AssignAnsi(const char* text, int count = -1) = 0;
  virtual void AppendAnsi(const char* text) = 0;
  virtual void InsertAnsi(const char* text, int position);
  virtual void InsertChar(char character, int position);
  virtual int CompareAnsi(const char* text) const = 0;

  virtual WideChar GetWideCharAt(int index) const = 0;
  // Wide zero-terminated view; never null.
  virtual const WideChar* GetWide() const = 0;
  virtual void AssignWide(const WideChar* text) = 0;
  virtual void AppendWide(const WideChar* text) = 0;
  virtual int CompareWide(const WideChar* text) const = 0;

  virtual void Assign(const CString& other) = 0;
  virtual void Append(const CString& other) = 0;
  virtual int Compare(const CString& other) const = 0;
  virtual bool TailEquals(const CString& other, int count) const;

  virtual void AssignAnsiString(const CAnsiString& other) = 0;
  virtual void AppendAnsiString(const CAnsiString& other) = 0;
  virtual int CompareAnsiString(const CAnsiString& other) const = 0;
  virtual void AssignWideString(const CWideString& other) = 0;
  virtual void AppendWideString(const CWideString& other) = 0;
  virtual int CompareWideString(const CWideString& other) const = 0;

  virtual void Erase(int start, int count) = 0;
  virtual void Trim() = 0;
  virtual void MakeUpper() = 0;

  // Index of the first occurrence at or after max(start, 0), or -1.
  int Find(char character, int start = 0) const;
  int FindWide(WideChar character, int start = 0) const;
  // Index of the last occurrence before position (position < 0 or > length:
  // from the end), or -1.
  int ReverseFind(char character, int position = -1) const;
  int ReverseFindWide(WideChar character, int position = -1) const;

  // printf-style formatting (narrow format; "l" is 32-bit; I32 and I64 accepted).
  // Throws a pointer to an empty narrow text when the result would reach
  // 1,048,575 characters.
  void Format(const char* format, ...);
  void AppendFormat(const char* format, ...);
  void FormatV(const char* format, va_list arguments);

 protected:
  CString() = default;
  CString(const CString&) = default;
  CString& operator=(const CString&) = default;
};

class CAnsiString : public CString {
 public:
  CAnsiString();
  CAnsiString(const char* text);  // null is the empty text
  CAnsiString(const CAnsiString& other);
  CAnsiString(CAnsiString&& other) noexcept;
  explicit CAnsiString(const CString& other);
  CAnsiString& operator=(const CAnsiString& other);
  CAnsiString& operator=(CAnsiString&& other) noexcept;
  CAnsiString& operator=(const char* text);
  ~CAnsiString() override;

  int GetKind() const override;
  const void* GetData() const override;
  int GetByteLength() const override;
  int GetCharSize() const override;
  int GetLength() const override;
  CString* Substring(int start, int count) const override;
  void Clear() override;
  char GetAnsiCharAt(int index) const override;
  const char* GetAnsi() const override;
  void AssignAnsi(const char* text, int count = -1) override;
  void AppendAnsi(const char* text) override;
  int CompareAnsi(const char* text) const override;
  WideChar GetWideCharAt(int index) const override;
  const WideChar* GetWide() const override;
  void AssignWide(const WideChar* text) override;
  void AppendWide(const WideChar* text) override;
  int CompareWide(const WideChar* text) const override;
  void Assign(const CString& other) override;
  void Append(const CString& other) override;
  int Compare(const CString& other) const override;
  void AssignAnsiString(const CAnsiString& other) override;
  void AppendAnsiString(const CAnsiString& other) override;
  int CompareAnsiString(const CAnsiString& other) const override;
  void AssignWideString(const CWideString& other) override;
  void AppendWideString(const CWideString& other) override;
  int CompareWideString(const CWideString& other) const override;
  void Erase(int start, int count) override;
  void Trim() override;
  void MakeUpper() override;

  const char* c_str() const { return GetAnsi(); }

 private:
  void DropView() const;

  // Short texts live in the object itself, so that strings made from
  // literals and temporaries allocate nothing.
  detail::CTextBuffer<char, 23> text_;
  mutable WideChar* view_ = nullptr;
};

class CWideString : public CString {
 public:
  CWideString();
  CWideString(const char* text);  // converted byte by byte
  CWideString(const WideChar* text);
  CWideString(const CWideString& other);
  CWideString(CWideString&& other) noexcept;
  explicit CWideString(const CString& other);
  CWideString& operator=(const CWideString& other);
  CWideString& operator=(CWideString&& other) noexcept;
  CWideString& operator=(const WideChar* text);
  ~CWideString() override;

  int GetKind() const override;
  const void* GetData() const override;
  int GetByteLength() const override;
  int GetCharSize() const override;
  int GetLength() const override;
  CString* Substring(int start, int count) const override;
  void Clear() override;
  char GetAnsiCharAt(int index) const override;
  const char* GetAnsi() const override;
  void AssignAnsi(const char* text, int count = -1) override;
  void AppendAnsi(const char* text) override;
  int CompareAnsi(const char* text) const override;
  WideChar GetWideCharAt(int index) const override;
  const WideChar* GetWide() const override;
  void AssignWide(const WideChar* text) override;
  void AppendWide(const WideChar* text) override;
  int CompareWide(const WideChar* text) const override;
  void Assign(const CString& other) override;
  void Append(const CString& other) override;
  int Compare(const CString& other) const override;
  void AssignAnsiString(const CAnsiString& other) override;
  void AppendAnsiString(const CAnsiString& other) override;
  int CompareAnsiString(const CAnsiString& other) const override;
  void AssignWideString(const CWideString& other) override;
  void AppendWideString(const CWideString& other) override;
  int CompareWideString(const CWideString& other) const override;
  void Erase(int start, int count) override;
  void Trim() override;
  void MakeUpper() override;

 private:
  void DropView() const;

  detail::CTextBuffer<WideChar, 11> text_;
  mutable char* view_ = nullptr;
};

// Key order of maps keyed by narrow strings: bytes unsigned, shorter prefix first.
bool CAnsiStringLess(const CAnsiString& a, const CAnsiString& b);
bool CWideStringLess(const CWideString& a, const CWideString& b);
// Order of string pointers: null first, then by Compare.
bool CStringPtrLess(const CString* a, const CString* b);

}  // namespace common
