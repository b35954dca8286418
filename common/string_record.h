#pragma once
// String records: how a string travels on a stream. A record is a 4-byte
// header followed by the characters without a terminator:
//
//   byte 0  kind byte: bits 0-3 the string's kind (1 narrow, 2 wide); bit 7 set
//           when the character size is known, bits 4-6 the character size - 1
//   byte 1  check byte = byte 0 ^ byte 2 ^ byte 3
//   2..3    byte length of the characters (little-endian, 0-65535)
//
// So narrow "VER" is 81 82 03 00 56 45 52 and wide "AB" is 92 96 04 00 41 00 42 00.
#include "common/stream.h"
#include "common/string.h"

namespace common {

// Longest text a record can carry, in bytes.
constexpr int kStringRecordMaxBytes = 65535;

// Writes the record of any string. A text longer than 65535 bytes is refused
// and nothing is written.
bool WriteStringRecord(CStream& stream, const CString& string);

// Reads one record. With a target the text is assigned to it and the target is
// returned (a wide record read into a narrow string keeps the low bytes, a
// narrow record read into a wide string widens them); without one a new
// CAnsiString or CWideString of the record's kind is returned and belongs to
// the caller. Null on failure; a failed read leaves the target unchanged.
//
// Nothing is sought back on failure: a bad header has consumed its 4 bytes,
// and a record cut short has consumed what was left of the stream.
CString* ReadStringRecord(CStream& stream, CString* target);

namespace detail {
// Bytes left between the position and the end of the stream; -1 when the
// stream cannot tell.
int64_t BytesLeft(const CStream& stream);
// Consumes what is left of the stream without keeping it (the reader of a
// length that runs past the end behaves as if it had read the short rest).
void ConsumeRest(CStream& stream);
}  // namespace detail

}  // namespace common
