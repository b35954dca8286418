// The list base and the string list.
#include "common/list.h"

#include <algorithm>
#include <vector>

namespace common {

// The empty chain is the sentinel linked to itself, which spares Link and RemoveRange any null
// checks at the ends.
CList::CList() : cursor_(&end_) {
  end_.previous = &end_;
  end_.next = &end_;
}

CList::~CList() {
  CEntry* entry = end_.next;
  while (entry != &end_) {
    CEntry* next = entry->next;
    delete entry;
    entry = next;
  }
}

// The list still owns the string; the pointer dies with its entry.
CString* CList::GetAt(int index) const {
  CEntry* entry = EntryAt(index);
  return entry ? entry->string : nullptr;
}

int CList::GetCount() const { return count_; }

// An index of -1 means no position. With 10 entries and index 7 the walk then starts at 9 and goes
// back two; otherwise it starts from the current position.
bool CList::Seek(int index) const {
  if (index < 0 || index >= count_) return false;
  if (cursorIndex_ < 0) {
    // No position yet: start at the nearer end.
    if (index <= count_ - 1 - index) {
      cursor_ = end_.next;
      cursorIndex_ = 0;
    } else {
      cursor_ = end_.previous;
      cursorIndex_ = count_ - 1;
    }
  }
  while (cursorIndex_ < index) {
    cursor_ = cursor_->next;
    ++cursorIndex_;
  }
  while (cursorIndex_ > index) {
    cursor_ = cursor_->previous;
    --cursorIndex_;
  }
  return true;
}

CList::CEntry* CList::EntryAt(int index) const { return Seek(index) ? cursor_ : nullptr; }

int CList::Link(CEntry* entry) {
  entry->previous = end_.previous;
  entry->next = &end_;
  end_.previous->next = entry;
  end_.previous = entry;
  ++count_;
  // After a removal the cursor may stand on the sentinel with index count_. That index now belongs
  // to the new entry, so the position is dropped.
  cursorIndex_ = -1;
  return count_ - 1;
}

void CList::RemoveRange(int start, int count) {
  // The sum is made in 64 bits because start + count can overflow an int. With 5 entries, start -1
  // and count 3 give end 1, so entries 0 and 1 go.
  int64_t end = static_cast<int64_t>(start) + count - 1;
  if (count <= 0 || start >= count_ || end < 0) return;
  int first = start < 0 ? 0 : start;
  int last = end < count_ - 1 ? static_cast<int>(end) : count_ - 1;
  if (!Seek(first)) return;
  CEntry* entry = cursor_;
  CEntry* before = entry->previous;
  for (int i = first; i <= last; ++i) {
    CEntry* next = entry->next;
    delete entry;
    entry = next;
  }
  before->next = entry;
  entry->previous = before;
  count_ -= last - first + 1;
  // On the entry that followed the range, or on the end with index count.
  cursor_ = entry;
  cursorIndex_ = first;
}

void CList::Clear() {
  RemoveRange(0, GetCount());
  // RemoveRange leaves the cursor at index 0 on the sentinel, or returns early for an empty list;
  // both end here without a position.
  cursor_ = &end_;
  cursorIndex_ = -1;
}

CStringList::~CStringList() = default;

int CStringList::Add(const CString& string) {
  CEntry* entry = new CEntry();
  // The entry's destructor deletes its string, so it needs a copy of its own.
  entry->string = string.Substring(0, string.GetLength());
  return Link(entry);
}

// Only the string pointers change places; entries and links stay where they are.
void CStringList::Sort() {
  DropCursor();
  std::vector<CString*> strings;
  strings.reserve(GetCount());
  for (CEntry* entry = First(); entry != End(); entry = entry->next) strings.push_back(entry->string);
  std::stable_sort(strings.begin(), strings.end(), CStringPtrLess);
  size_t i = 0;
  for (CEntry* entry = First(); entry != End(); entry = entry->next) entry->string = strings[i++];
}

}  // namespace common
