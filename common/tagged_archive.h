#pragma once
// The tagged record stream in which every saved state is written:
//
//   group begin  F0, name as a string record
//   group end    FF, the same name as a string record
//   record       F8, tag as a string record, type byte, value
//
// Type bytes: integers (signed ? 0x40 : 0x00) | (size - 1), bools as a signed
// byte (0x40); strings 0x80 | (character size - 1) with a 32-bit count of
// characters including the terminator; blobs 0xC0 with a 32-bit length. All
// numbers little-endian.
//
// A reader must ask for exactly the items, order and types the writer
// produced. Nothing is sought back on a mismatch: what was read (marker, tag,
// type, count) stays consumed and the caller gives up.
#include <cstdint>

#include "common/stream.h"
#include "common/string.h"

namespace common {

class CTaggedArchive {
 public:
  static constexpr uint8_t kGroupBegin = 0xF0;
  static constexpr uint8_t kRecord = 0xF8;
  static constexpr uint8_t kGroupEnd = 0xFF;

  CTaggedArchive(CStream* stream, bool ownsStream);
  virtual ~CTaggedArchive();
  CTaggedArchive(const CTaggedArchive&) = delete;
  CTaggedArchive& operator=(const CTaggedArchive&) = delete;

  CStream* GetStream() const { return stream_; }

  // ---- Writers: value first, tag last ------------------------------------
  bool WriteUInt8(uint8_t value, const CString& tag);
  bool WriteUInt16(uint16_t value, const CString& tag);
  bool WriteUInt32(uint32_t value, const CString& tag);
  bool WriteUInt64(uint64_t value, const CString& tag);
  bool WriteInt8(int8_t value, const CString& tag);
  bool WriteInt16(int16_t value, const CString& tag);
  bool WriteInt32(int32_t value, const CString& tag);
  bool WriteInt64(int64_t value, const CString& tag);
  bool WriteBool(bool value, const CString& tag);
  bool WriteString(const CString& value, const CString& tag);
  // size must lie below 2^32.
  bool WriteBlob(const void* data, int64_t size, const CString& tag);
  bool BeginGroup(const CString& name);
  bool EndGroup(const CString& name);
  bool WriteHeader(uint8_t marker, const CString& name);

  // ---- Readers: output first, expected tag last ---------------------------
  // Integer readers read straight into the caller's variable: a value cut
  // short leaves the bytes that did arrive in it.
  bool ReadUInt8(uint8_t& out, const CString& tag);
  bool ReadUInt16(uint16_t& out, const CString& tag);
  bool ReadUInt32(uint32_t& out, const CString& tag);
  bool ReadUInt64(uint64_t& out, const CString& tag);
  bool ReadInt8(int8_t& out, const CString& tag);
  bool ReadInt16(int16_t& out, const CString& tag);
  bool ReadInt32(int32_t& out, const CString& tag);
  bool ReadInt64(int64_t& out, const CString& tag);
  // Accepts a signed byte record; true when the byte is not 0. out changes
  // only on success.
  bool ReadBool(bool& out, const CString& tag);
  // Narrow or wide, whatever the width of out; false when the text holds a
  // zero character (the text up to it is then already assigned).
  bool ReadString(CString& out, const CString& tag);
  // The stored length must equal size.
  bool ReadBlob(void* out, int64_t size, const CString& tag);
  // Reads a marker (F0, FF or F8) and a name. With out the name is read into
  // it (expected is not used), so that a loader can learn the next group's
  // name; without it the name must equal expected.
  bool ReadHeader(const CString& expected, uint8_t marker, CString* out);
  // Reads a string record; true when it equals expected.
  bool MatchName(const CString& expected);

  // ---- The same with literal tags ----------------------------------------
  bool WriteUInt8(uint8_t value, const char* tag) { return WriteUInt8(value, CAnsiString(tag)); }
  bool WriteUInt16(uint16_t value, const char* tag) { return WriteUInt16(value, CAnsiString(tag)); }
  bool WriteUInt32(uint32_t value, const char* tag) { return WriteUInt32(value, CAnsiString(tag)); }
  bool WriteUInt64(uint64_t value, const char* tag) { return WriteUInt64(value, CAnsiString(tag)); }
  bool WriteInt8(int8_t value, const char* tag) { return WriteInt8(value, CAnsiString(tag)); }
  bool WriteInt16(int16_t value, const char* tag) { return WriteInt16(value, CAnsiString(tag)); }
  bool WriteInt32(int32_t value, const char* tag) { return WriteInt32(value, CAnsiString(tag)); }
  bool WriteInt64(int64_t value, const char* tag) { return WriteInt64(value, CAnsiString(tag)); }
  bool WriteBool(bool value, const char* tag) { return WriteBool(value, CAnsiString(tag)); }
  bool WriteString(const CString& value, const char* tag) { return WriteString(value, CAnsiString(tag)); }
  bool WriteBlob(const void* data, int64_t size, const char* tag) {
    return WriteBlob(data, size, CAnsiString(tag));
  }
  bool BeginGroup(const char* name) { return BeginGroup(CAnsiString(name)); }
  bool EndGroup(const char* name) { return EndGroup(CAnsiString(name)); }
  bool WriteHeader(uint8_t marker, const char* name) { return WriteHeader(marker, CAnsiString(name)); }

  bool ReadUInt8(uint8_t& out, const char* tag) { return ReadUInt8(out, CAnsiString(tag)); }
  bool ReadUInt16(uint16_t& out, const char* tag) { return ReadUInt16(out, CAnsiString(tag)); }
  bool ReadUInt32(uint32_t& out, const char* tag) { return ReadUInt32(out, CAnsiString(tag)); }
  bool ReadUInt64(uint64_t& out, const char* tag) { return ReadUInt64(out, CAnsiString(tag)); }
  bool ReadInt8(int8_t& out, const char* tag) { return ReadInt8(out, CAnsiString(tag)); }
  bool ReadInt16(int16_t& out, const char* tag) { return ReadInt16(out, CAnsiString(tag)); }
  bool ReadInt32(int32_t& out, const char* tag) { return ReadInt32(out, CAnsiString(tag)); }
  bool ReadInt64(int64_t& out, const char* tag) { return ReadInt64(out, CAnsiString(tag)); }
  bool ReadBool(bool& out, const char* tag) { return ReadBool(out, CAnsiString(tag)); }
  bool ReadString(CString& out, const char* tag) { return ReadString(out, CAnsiString(tag)); }
  bool ReadBlob(void* out, int64_t size, const char* tag) { return ReadBlob(out, size, CAnsiString(tag)); }
  bool ReadHeader(const char* expected, uint8_t marker, CString* out) {
    return ReadHeader(CAnsiString(expected), marker, out);
  }
  bool MatchName(const char* expected) { return MatchName(CAnsiString(expected)); }

 private:
  bool WriteRecord(const CString& tag, uint8_t type, const void* value, int size);
  // Marker, tag and type of a record; true when all three are as expected.
  bool ReadRecordHeader(const CString& tag, uint8_t* type);
  bool ReadRecordHeader(const CString& tag, uint8_t expectedType);
  template <typename T>
  bool ReadInteger(T& out, const CString& tag, uint8_t type);

  CStream* stream_;
  bool ownsStream_;
};

}  // namespace common
