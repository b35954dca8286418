/*
 * Writes strings to a stream as checked records and reads them back. The writer validates the
 * sizes before the first byte goes out, then sends the header and the characters. The reader goes
 * the other way: header, check byte, kind, length against the bytes left, and only then the
 * characters. A target is assigned after the last read has succeeded, so a failure on the way
 * cannot leave it half changed.
 */
#include "common/string_record.h"

#include <cstring>
#include <vector>

namespace common {

namespace detail {

int64_t BytesLeft(const CStream& stream) {
  const int64_t size = stream.GetSize();
  const int64_t position = stream.GetPosition();
  if (size < 0 || position < 0 || position > size) return -1;
  return size - position;
}

// Seeking to the end is tried first. In the loop, a short or failed read ends the draining.
void ConsumeRest(CStream& stream) {
  const int64_t size = stream.GetSize();
  if (size < 0 || !stream.Seek(size)) {
    // A stream that cannot seek is drained in small pieces.
    uint8_t scratch[256];
    while (stream.Read(scratch, sizeof(scratch)) == static_cast<int64_t>(sizeof(scratch))) {
    }
  }
}

}  // namespace detail

bool WriteStringRecord(CStream& stream, const CString& string) {
  const int byteLength = string.GetByteLength();
  const int charSize = string.GetCharSize();
  if (byteLength < 0 || byteLength > kStringRecordMaxBytes || charSize < 0 || charSize > 8)
    return false;

  uint8_t header[4];
  header[0] = static_cast<uint8_t>(string.GetKind() & 0x0F);
  if (charSize != 0) header[0] |= static_cast<uint8_t>(0x80 | ((charSize - 1) << 4));
  header[2] = static_cast<uint8_t>(byteLength & 0xFF);
  header[3] = static_cast<uint8_t>(byteLength >> 8);
  // Computed last, as it covers the other three bytes: for 300 narrow characters they are 81, 2C
  // and 01, which gives AC.
  header[1] = static_cast<uint8_t>(header[0] ^ header[2] ^ header[3]);
  if (stream.Write(header, 4) != 4) return false;
  if (byteLength == 0) return true;
  return stream.Write(string.GetData(), byteLength) == byteLength;
}

CString* ReadStringRecord(CStream& stream, CString* target) {
  uint8_t header[4];
  if (stream.Read(header, 4) != 4) return nullptr;
  const int charSize = (header[0] & 0x80) ? ((header[0] >> 4) & 0x07) + 1 : 0;
  if (header[1] != (header[0] ^ header[2] ^ header[3])) return nullptr;
  const int kind = header[0] & 0x0F;
  if (!((kind == 1 && charSize == 1) || (kind == 2 && charSize == 2))) return nullptr;

  const int byteLength = header[2] | (header[3] << 8);
  // The length comes from the stream: it must lie within what is left before
  // anything is reserved for it.
  const int64_t left = detail::BytesLeft(stream);
  // A negative value means the stream cannot tell; the read of the characters then has to detect a
  // short record.
  if (left >= 0 && byteLength > left) {
    detail::ConsumeRest(stream);
    return nullptr;
  }

  if (kind == 1) {
    // The extra zero terminates the text, which is then taken up to its first zero byte, so a
    // stored zero shortens it.
    std::vector<char> text(static_cast<size_t>(byteLength) + 1, '\0');
    if (byteLength != 0 && stream.Read(text.data(), byteLength) != byteLength) return nullptr;
    if (target) {
      target->AssignAnsi(text.data(), -1);
      return target;
    }
    return new CAnsiString(text.data());
  }

  // Wide: an odd byte length loses its last byte.
  const int count = byteLength / 2;
  std::vector<uint8_t> bytes(static_cast<size_t>(byteLength));
  if (byteLength != 0 && stream.Read(bytes.data(), byteLength) != byteLength) return nullptr;
  std::vector<WideChar> text(static_cast<size_t>(count) + 1, 0);
  for (int i = 0; i < count; ++i)
    text[i] = static_cast<WideChar>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  if (target) {
    target->AssignWide(text.data());
    return target;
  }
  return new CWideString(text.data());
}

}  // namespace common
