#pragma once
// Lists of owned strings: doubly linked, with an index cursor so that walking
// the indices in order, or looking at the same or a neighbouring index again,
// costs one step per access.
#include <cstdint>

#include "common/string.h"

namespace common {

class CStream;

class CList {
 public:
  CList();
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  // The string (or name) at the index, null outside 0..count-1; moves the cursor.
  virtual CString* GetAt(int index) const;
  // Appends a copy of the string (same width); answers its index and drops the cursor.
  virtual int Add(const CString& string) = 0;
  virtual ~CList();
  virtual int GetCount() const;
  // Removes the entries of the range cut to the list; the cursor stays on
  // the entry after the range.
  virtual void RemoveRange(int start, int count);
  virtual void Clear();
  virtual void Sort() = 0;

  // Moves the cursor to the index; false (cursor unchanged) outside the list.
  bool Seek(int index) const;

 protected:
  struct CEntry {
    CEntry() = default;
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;
    virtual ~CEntry() { delete string; }
    CEntry* previous = nullptr;
    CEntry* next = nullptr;
    CString* string = nullptr;  // owned
  };

  // Links the entry at the end; answers its index and drops the cursor.
  int Link(CEntry* entry);
  // The entry at the index (moving the cursor), or null.
  CEntry* EntryAt(int index) const;
  CEntry* First() const { return end_.next; }
  const CEntry* End() const { return &end_; }
  void DropCursor() { cursorIndex_ = -1; }

 private:
  // Sentinel of the circular chain: end_.next is the first entry and
  // end_.previous the last. The cursor may stand on it with the index count.
  CEntry end_;
  mutable CEntry* cursor_;
  mutable int cursorIndex_ = -1;
  int count_ = 0;
};

class CStringList : public CList {
 public:
  CStringList() = default;
  ~CStringList() override;

  int Add(const CString& string) override;
  // Stable sort by CStringPtrLess; drops the cursor.
  void Sort() override;

  // Adds the remaining bytes of the stream as lines of itemsPerLine items,
  // each written as prefix, two hexadecimal digits, suffix and separator.
  // Answers the number of bytes, or -1 (only one byte per item is offered).
  int AddHexDump(CStream& stream, int bytesPerItem, int itemsPerLine, const char* separator,
                 const char* prefix, const char* suffix);
  // Writes every string's narrow text followed by CR LF; false at the first short write.
  bool WriteLines(CStream& stream) const;
};

// Entries of an owned name and a plain value.
template <typename T>
class CListT : public CList {
 public:
  CListT() = default;
  ~CListT() override = default;

  int Add(const CString& name) override { return Add(name, T()); }
  int Add(const CString& name, const T& value) {
    CEntryT* entry = new CEntryT(value);
    entry->string = name.Substring(0, name.GetLength());
    return Link(entry);
  }
  // The value at the index, changeable through the pointer; null outside
  // 0..count-1. Moves the cursor.
  T* GetValueAt(int index) const {
    CEntry* entry = EntryAt(index);
    return entry ? &static_cast<CEntryT*>(entry)->value : nullptr;
  }
  void Sort() override {}

 private:
  struct CEntryT : CEntry {
    explicit CEntryT(const T& v) : value(v) {}
    T value;
  };
};

}  // namespace common
