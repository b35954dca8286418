/*
 * Writes and reads values as tagged records on a CStream. The typed writers pass through
 * WriteRecord, which puts marker, tag and type byte ahead of the value; strings and blobs send a
 * 32-bit count as that value and append their bytes afterwards. The readers mirror this through
 * ReadRecordHeader, which relies on ReadHeader and MatchName. The only state is the stream and its
 * position, so calls must follow the order of writing, and after a failure the stream is left
 * wherever it stopped.
 */
#include "common/tagged_archive.h"

#include <memory>
#include <vector>

#include "common/string_record.h"

namespace common {

// Values are moved between the stream and the caller's variables as they lie
// in memory, which is the file's byte order on every machine we build for.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the archive assumes a little-endian host");

namespace {

constexpr uint8_t kTypeBlob = 0xC0;
// Exclusive limit: the length is stored in 32 bits, so 2^32 - 1 is the largest that fits.
constexpr int64_t kMaxBlob = int64_t(1) << 32;

// size is in bytes, from 1 to 8 here. A signed 4-byte integer gives 0x43, an unsigned 8-byte one
// 0x07.
constexpr uint8_t IntegerType(bool isSigned, int size) {
  return static_cast<uint8_t>((isSigned ? 0x40 : 0x00) | (size - 1));
}

bool ReadByte(CStream& stream, uint8_t* value) { return stream.Read(value, 1) == 1; }

bool ReadUInt32Raw(CStream& stream, uint32_t* value) {
  uint8_t bytes[4];
  if (stream.Read(bytes, 4) != 4) return false;
  *value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
  return true;
}

}  // namespace

CTaggedArchive::CTaggedArchive(CStream* stream, bool ownsStream)
    : stream_(stream), ownsStream_(ownsStream) {}

// Without ownership the stream must be released by someone else, and it has to stay valid for as
// long as the archive is used.
CTaggedArchive::~CTaggedArchive() {
  if (ownsStream_) delete stream_;
}

// ---- Writing -----------------------------------------------------------------

bool CTaggedArchive::WriteRecord(const CString& tag, uint8_t type, const void* value, int size) {
  if (!stream_) return false;
  const uint8_t marker = kRecord;
  if (stream_->Write(&marker, 1) != 1) return false;
  if (!WriteStringRecord(*stream_, tag)) return false;
  if (stream_->Write(&type, 1) != 1) return false;
  return size == 0 || stream_->Write(value, size) == size;
}

bool CTaggedArchive::WriteUInt8(uint8_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(false, 1), &value, 1);
}
bool CTaggedArchive::WriteUInt16(uint16_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(false, 2), &value, 2);
}
bool CTaggedArchive::WriteUInt32(uint32_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(false, 4), &value, 4);
}
bool CTaggedArchive::WriteUInt64(uint64_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(false, 8), &value, 8);
}
bool CTaggedArchive::WriteInt8(int8_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(true, 1), &value, 1);
}
bool CTaggedArchive::WriteInt16(int16_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(true, 2), &value, 2);
}
bool CTaggedArchive::WriteInt32(int32_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(true, 4), &value, 4);
}
bool CTaggedArchive::WriteInt64(int64_t value, const CString& tag) {
  return WriteRecord(tag, IntegerType(true, 8), &value, 8);
}
// Shares the signed byte's type, so the record cannot be told apart from one written by WriteInt8.
bool CTaggedArchive::WriteBool(bool value, const CString& tag) {
  return WriteInt8(static_cast<int8_t>(value ? 1 : 0), tag);
}

bool CTaggedArchive::WriteString(const CString& value, const CString& tag) {
  const int charSize = value.GetCharSize();
  // The size minus one has to fit in the 7 bits below 0x80, hence the limit of 128.
  if (charSize < 1 || charSize > 128) return false;
  // The terminator is counted and written too. Two characters of 2 bytes each give type 0x81,
  // count 3 and 6 bytes of text.
  const uint32_t count = static_cast<uint32_t>(value.GetLength()) + 1;
  if (!WriteRecord(tag, static_cast<uint8_t>(0x80 | (charSize - 1)), &count, 4)) return false;
  const int64_t bytes = int64_t(count) * charSize;
  // stream_ needs no test of its own here, as WriteRecord has already failed on a null stream.
  return stream_->Write(value.GetData(), bytes) == bytes;
}

bool CTaggedArchive::WriteBlob(const void* data, int64_t size, const CString& tag) {
  if (size < 0 || size >= kMaxBlob || (size > 0 && !data)) return false;
  const uint32_t length = static_cast<uint32_t>(size);
  if (!WriteRecord(tag, kTypeBlob, &length, 4)) return false;
  return size == 0 || stream_->Write(data, size) == size;
}

bool CTaggedArchive::WriteHeader(uint8_t marker, const CString& name) {
  if (!stream_) return false;
  if (stream_->Write(&marker, 1) != 1) return false;
  return WriteStringRecord(*stream_, name);
}

// Nothing records which groups are open; the caller has to pair each begin with an end of the same
// name.
bool CTaggedArchive::BeginGroup(const CString& name) { return WriteHeader(kGroupBegin, name); }
bool CTaggedArchive::EndGroup(const CString& name) { return WriteHeader(kGroupEnd, name); }

// ---- Reading -----------------------------------------------------------------

bool CTaggedArchive::MatchName(const CString& expected) {
  if (!stream_) return false;
  // Called without a target, ReadStringRecord hands back a string that is owned here and freed on
  // return; null means the record could not be read.
  std::unique_ptr<CString> name(ReadStringRecord(*stream_, nullptr));
  return name && expected.Compare(*name) == 0;
}

bool CTaggedArchive::ReadHeader(const CString& expected, uint8_t marker, CString* out) {
  if (!stream_) return false;
  uint8_t byte = 0;
  // A wrong marker costs one byte of the stream, and the name after it is not read.
  if (!ReadByte(*stream_, &byte) || byte != marker) return false;
  if (out) return ReadStringRecord(*stream_, out) != nullptr;
  return MatchName(expected);
}

// Leaves the judgement of the type byte to the caller; ReadString needs this because the character
// size is part of the type.
bool CTaggedArchive::ReadRecordHeader(const CString& tag, uint8_t* type) {
  if (!ReadHeader(tag, kRecord, nullptr)) return false;
  return ReadByte(*stream_, type);
}

bool CTaggedArchive::ReadRecordHeader(const CString& tag, uint8_t expectedType) {
  uint8_t type = 0;
  return ReadRecordHeader(tag, &type) && type == expectedType;
}

// The type byte and sizeof(T) must describe the same width, which each caller ensures by its
// choice of IntegerType arguments. A mismatch would take the wrong number of bytes and misplace
// every later read.
template <typename T>
bool CTaggedArchive::ReadInteger(T& out, const CString& tag, uint8_t type) {
  if (!ReadRecordHeader(tag, type)) return false;
  return stream_->Read(&out, sizeof(T)) == static_cast<int64_t>(sizeof(T));
}

bool CTaggedArchive::ReadUInt8(uint8_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(false, 1));
}
bool CTaggedArchive::ReadUInt16(uint16_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(false, 2));
}
bool CTaggedArchive::ReadUInt32(uint32_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(false, 4));
}
bool CTaggedArchive::ReadUInt64(uint64_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(false, 8));
}
bool CTaggedArchive::ReadInt8(int8_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(true, 1));
}
bool CTaggedArchive::ReadInt16(int16_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(true, 2));
}
bool CTaggedArchive::ReadInt32(int32_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(true, 4));
}
bool CTaggedArchive::ReadInt64(int64_t& out, const CString& tag) {
  return ReadInteger(out, tag, IntegerType(true, 8));
}

bool CTaggedArchive::ReadBool(bool& out, const CString& tag) {
  // Reading into a local first is what keeps out unchanged when the byte is missing.
  uint8_t byte = 0;
  if (!ReadRecordHeader(tag, IntegerType(true, 1))) return false;
  if (!ReadByte(*stream_, &byte)) return false;
  out = byte != 0;
  return true;
}

bool CTaggedArchive::ReadString(CString& out, const CString& tag) {
  uint8_t type = 0;
  // A blob's 0xC0 has this bit set as well. It gets past this test but would mean 65-byte
  // characters, a width that is refused below.
  if (!ReadRecordHeader(tag, &type) || !(type & 0x80)) return false;
  uint32_t count = 0;
  if (!ReadUInt32Raw(*stream_, &count)) return false;
  const int64_t left = detail::BytesLeft(*stream_);
  // A character takes at least one byte, so a count above the bytes left cannot be genuine. A
  // count of 0 is refused because the terminator is always included, and the checks on the last
  // character rely on there being one.
  if (count == 0 || left < 0 || count > left) return false;
  const int charSize = (type & 0x7F) + 1;
  // The count was checked against the stream in characters; the bytes it
  // stands for must be there too before anything is reserved for them.
  const int64_t bytes = int64_t(count) * charSize;
  if (bytes > left) {
    detail::ConsumeRest(*stream_);
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  if (stream_->Read(data.data(), bytes) != bytes) return false;
  if (charSize == 1) {
    if (data[bytes - 1] != 0) return false;
    out.AssignAnsi(reinterpret_cast<const char*>(data.data()), -1);
  } else if (charSize == 2) {
    std::vector<WideChar> text(count);
    // Each pair is joined low byte first, as stored: 0x41 0x00 becomes 0x0041.
    for (uint32_t i = 0; i < count; ++i)
      text[i] = static_cast<WideChar>(data[2 * i] | (data[2 * i + 1] << 8));
    if (text[count - 1] != 0) return false;
    out.AssignWide(text.data());
  } else {
    return false;
  }
  // Catches a zero inside the text: with a count of 4 and a zero as the second character, the
  // assigned length is 1, not 3.
  return static_cast<uint32_t>(out.GetLength()) == count - 1;
}

bool CTaggedArchive::ReadBlob(void* out, int64_t size, const CString& tag) {
  if (size < 0 || size >= kMaxBlob || (size > 0 && !out)) return false;
  if (!ReadRecordHeader(tag, kTypeBlob)) return false;
  uint32_t length = 0;
  // On a different length the blob's bytes stay unread, so nothing is written to out.
  if (!ReadUInt32Raw(*stream_, &length) || length != size) return false;
  return size == 0 || stream_->Read(out, size) == size;
}

}  // namespace common
