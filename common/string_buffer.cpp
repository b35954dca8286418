// The character storage of the narrow and the wide string.
#include <cstdlib>
#include <cstring>

#include "common/string.h"

namespace common {
namespace detail {

// A heap block changes hands by pointer, but inline characters must be copied, since they live
// inside the other object. The other buffer ends empty on its inline storage and no longer refers
// to the block.
template <typename Char, int kInline>
void CTextBuffer<Char, kInline>::MoveFrom(CTextBuffer& other) noexcept {
  if (this == &other) return;
  if (text_ != inline_) std::free(text_);
  if (other.text_ == other.inline_) {
    text_ = inline_;
    capacity_ = kInline;
    std::memcpy(inline_, other.inline_, (other.length_ + 1) * sizeof(Char));
  } else {
    text_ = other.text_;
    capacity_ = other.capacity_;
  }
  length_ = other.length_;
  other.text_ = other.inline_;
  other.capacity_ = kInline;
  other.length_ = 0;
  other.inline_[0] = 0;
}

// Capacity does not count the terminator, hence the extra character in bytes. It grows by half at
// least: from 23, a request for 24 gives 34 and one for 100 gives 100.
template <typename Char, int kInline>
void CTextBuffer<Char, kInline>::Reserve(int capacity) {
  if (capacity <= capacity_) return;
  int grown = capacity_ + capacity_ / 2;
  if (grown < capacity) grown = capacity;
  size_t bytes = (static_cast<size_t>(grown) + 1) * sizeof(Char);
  Char* text;
  // Inline storage did not come from malloc, so realloc can only be used once the text is on the
  // heap.
  if (text_ == inline_) {
    text = static_cast<Char*>(std::malloc(bytes));
    if (text) std::memcpy(text, inline_, (length_ + 1) * sizeof(Char));
  } else {
    text = static_cast<Char*>(std::realloc(text_, bytes));
  }
  if (!text) std::abort();
  text_ = text;
  capacity_ = grown;
}

template <typename Char, int kInline>
void CTextBuffer<Char, kInline>::Assign(const Char* text, int count) {
  // A null text comes with count 0 and is handled here, before any pointer comparison.
  if (count <= 0) {
    Clear();
    return;
  }
  if (text >= text_ && text <= text_ + length_) {
    // A part of the own text: it only moves towards the front.
    int available = static_cast<int>(text_ + length_ - text);
    if (count > available) count = available;
    std::memmove(text_, text, count * sizeof(Char));
  } else {
    Reserve(count);
    std::memcpy(text_, text, count * sizeof(Char));
  }
  length_ = count;
  text_[count] = 0;
}

template <typename Char, int kInline>
void CTextBuffer<Char, kInline>::Append(const Char* text, int count) {
  if (count <= 0) return;
  if (text >= text_ && text <= text_ + length_) {
    // Reserve may move the block and leave text dangling, so the source is remembered as an
    // offset.
    ptrdiff_t offset = text - text_;
    int available = static_cast<int>(length_ - offset);
    if (count > available) count = available;
    Reserve(length_ + count);
    std::memmove(text_ + length_, text_ + offset, count * sizeof(Char));
  } else {
    Reserve(length_ + count);
    std::memcpy(text_ + length_, text, count * sizeof(Char));
  }
  length_ += count;
  text_[length_] = 0;
}

// The caller must clip the range first. The extra character moves the terminator: erasing 2 at 1
// in "abcdef" moves 4 characters and gives "adef".
template <typename Char, int kInline>
void CTextBuffer<Char, kInline>::Erase(int start, int count) {
  std::memmove(text_ + start, text_ + start + count, (length_ - start - count + 1) * sizeof(Char));
  length_ -= count;
}

template <typename Char, int kInline>
Char* CTextBuffer<Char, kInline>::Resize(int length) {
  if (length < 0) length = 0;
  Reserve(length);
  length_ = length;
  text_[length] = 0;
  return text_;
}

// The members are defined in this source, so another character type or inline size needs its own
// line here.
template class CTextBuffer<char, 23>;
template class CTextBuffer<WideChar, 11>;

}  // namespace detail
}  // namespace common
