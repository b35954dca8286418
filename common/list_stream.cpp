// The string list's exchange with streams: hex dumps and line writing.
#include <cstring>

#include "common/list.h"
#include "common/stream.h"

namespace common {

// Reads byte by byte to the end of the stream. If a read fails, lines already added stay in the
// list.
int CStringList::AddHexDump(CStream& stream, int bytesPerItem, int itemsPerLine,
                            const char* separator, const char* prefix, const char* suffix) {
  if (bytesPerItem != 1 || itemsPerLine < 1) return -1;
  int64_t remaining = stream.GetSize() - stream.GetPosition();
  // The byte count is returned as an int.
  if (remaining > INT32_MAX) return -1;
  if (!separator) separator = "";
  if (!prefix) prefix = "";
  if (!suffix) suffix = "";
  CAnsiString line;
  int items = 0;
  int bytes = 0;
  for (; remaining > 0; --remaining) {
    uint8_t byte = 0;
    if (stream.Read(&byte, 1) != 1) return -1;
    // With prefix "0x" and separator ", " the byte 10 gives "0x0a, ". The separator also follows
    // the last item of a line.
    line.AppendFormat("%s%.2I32x%s%s", prefix, static_cast<int32_t>(byte), suffix, separator);
    ++bytes;
    if (++items == itemsPerLine) {
      Add(line);
      line.Clear();
      items = 0;
    }
  }
  // Adds the last, shorter line: 5 bytes at 2 per line make 3 lines.
  if (items > 0) Add(line);
  return bytes;
}

bool CStringList::WriteLines(CStream& stream) const {
  // Walking the links directly leaves the cursor alone.
  for (const CEntry* entry = First(); entry != End(); entry = entry->next) {
    const char* text = entry->string->GetAnsi();
    // Text is written up to its first zero byte.
    int64_t length = static_cast<int64_t>(std::strlen(text));
    if (stream.Write(text, length) != length) return false;
    if (stream.Write("\r\n", 2) != 2) return false;
  }
  return true;
}

}  // namespace common
