// printf-style formatting into any string. The format language is C99 printf
// with the conventions of the program's own format strings: "l" before an
// integer conversion is 32 bits on every build, "I32" and "I64" give 32- and
// 64-bit integers and "ll" 64 bits. The format is rewritten to plain C99
// specifiers and handed to a C99 vsnprintf.
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/string.h"

namespace common {

namespace {

const char kEmptyText[] = "";
// Texts of this many characters or more are refused.
constexpr int64_t kTextLimit = 0xFFFFF;

int Print(char* buffer, size_t size, const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
#ifdef __MINGW32__
  int result = __mingw_vsnprintf(buffer, size, format, copy);
#else
  int result = std::vsnprintf(buffer, size, format, copy);
#endif
  va_end(copy);
  return result;
}

// Rewrites the length modifiers into C99 ones; the result is never longer
// than the format.
void RewriteFormat(const char* format, char* out) {
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      *out++ = *p++;
      continue;
    }
    *out++ = *p++;
    if (*p == '%') {
      // A literal percent sign: what follows it is plain text.
      *out++ = *p++;
      continue;
    }
    // Argument position, flags, width and precision pass unchanged.
    while (*p && std::strchr("0123456789$#-+ '*.", *p)) *out++ = *p++;
    if (p[0] == 'l' && p[1] == 'l') {
      *out++ = 'l';
      *out++ = 'l';
      p += 2;
    } else if (p[0] == 'l') {
      // 32-bit int on every build; without effect on other conversions.
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      *out++ = 'l';
      *out++ = 'l';
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      p += 3;
    } else if (p[0] == 'I') {
      *out++ = 'z';  // pointer-sized
      ++p;
    }
    // Any other modifier (h, hh, j, z, t, L) and the conversion itself are
    // copied as they come by the loop.
  }
  *out = 0;
}

}  // namespace

void CString::FormatV(const char* format, va_list arguments) {
  if (!format) return;
  char shortFormat[256];
  std::unique_ptr<char[]> longFormat;
  size_t formatLength = std::strlen(format);
  char* c99 = shortFormat;
  if (formatLength >= sizeof shortFormat) {
    longFormat.reset(new char[formatLength + 1]);
    c99 = longFormat.get();
  }
  RewriteFormat(format, c99);

  char buffer[1024];
  int n = Print(buffer, sizeof buffer - 1, c99, arguments);
  if (n >= 0 && n <= static_cast<int>(sizeof buffer) - 2) {
    AppendAnsi(buffer);
    return;
  }
  // A text that reaches the limit is refused at once instead of after a
  // useless attempt of its full size.
  if (n >= kTextLimit) throw static_cast<const char*>(kEmptyText);
  int64_t size = n >= 2048 ? static_cast<int64_t>(n) + 1 : 2048;
  for (;;) {
    std::unique_ptr<char[]> heap(new char[size]);
    int r = Print(heap.get(), static_cast<size_t>(size - 1), c99, arguments);
    if (r > 0 && r < size - 1) {
      heap[r] = 0;
      AppendAnsi(heap.get());
      return;
    }
    if (size > kTextLimit) throw static_cast<const char*>(kEmptyText);
    size *= 2;
  }
}

void CString::Format(const char* format, ...) {
  Clear();
  if (!format) return;
  va_list arguments;
  va_start(arguments, format);
  try {
    FormatV(format, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

void CString::AppendFormat(const char* format, ...) {
  if (!format) return;
  va_list arguments;
  va_start(arguments, format);
  try {
    FormatV(format, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

}  // namespace common
