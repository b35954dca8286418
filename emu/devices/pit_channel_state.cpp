// A timer channel's saved state: the items after the device base chunks, in
// the order the header lists them. A load reads everything into a copy and
// takes it over only when every item was read and every value is in range.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/tagged_archive.h"
#include "emu/devices/pit_channel.h"

namespace emu {
namespace {

// Saves and restores the channel's counter state as a fixed sequence of tagged items.
// SaveStateData and LoadStateData must agree on order, types and tags. Doubles pass through
// WriteDouble and ReadDouble as eight bytes, lowest first, which keeps the exact bit pattern
// whatever the host's byte order: 1.0 ends in the bytes F0 3F. A load fills a local copy, has
// IsInRange check it and only then lets SetFields replace the live fields and choose the matching
// count handler.
bool WriteDouble(common::CTaggedArchive& archive, double value, const char* tag) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return archive.WriteBlob(bytes, sizeof bytes, tag);
}

// The value is left alone when the blob can't be read. Any bit pattern is accepted here, even one
// that is not a number; IsInRange turns those away later.
bool ReadDouble(common::CTaggedArchive& archive, double& value, const char* tag) {
  uint8_t bytes[8];
  if (!archive.ReadBlob(bytes, sizeof bytes, tag)) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

// The values a channel can reach by itself.
bool IsInRange(const CPitCounterFields& f) {
  // Only finiteness is tested, since -1.0 is a normal shape value for a phase that never ends.
  const double timing[] = {f.CEH, f.CEL, f.CEHX, f.CELX, f.STTM, f.CETM};
  for (double value : timing) {
    if (!std::isfinite(value)) return false;
  }
  // A CETM of exactly 0.0 is valid: the handlers use it for a count that has finished or was never
  // started.
  if (f.CETM < 0.0 || f.CEFF < 0) return false;
  // DWRS may be 4, the value at which CountMode0 freezes the count between two bytes.
  if (f.DWRS > 4 || f.DRDS > 7) return false;
  // Bit 0 of the control word selects BCD counting, which limits the counts; kBcdZeroCount itself
  // still passes. In binary every 16-bit value is possible.
  if (f.CWR & 1) {
    const uint16_t counts[] = {f.CR, f.CE, f.OL, f.CRU};
    for (uint16_t count : counts) {
      if (count > CPitChannel::kBcdZeroCount) return false;
    }
  }
  return true;
}

}  // namespace

bool CPitChannel::SaveStateData(common::CTaggedArchive& a) {
  if (!CDevice::SaveStateData(a)) return false;
  // The version comes first and a load accepts only 0, so a changed item list needs a new number
  // on both sides. SNDG is stored because it decides whether the four sound items follow.
  if (!a.WriteUInt8(0, "VER") || !a.WriteBool(SNDG, "SNDG")) return false;
  if (SNDG && !(a.WriteInt64(SNDH, "SNDH") && a.WriteInt64(SNDL, "SNDL") &&
                a.WriteInt64(SNDR, "SNDR") && a.WriteBool(SNDX, "SNDX"))) {
    return false;
  }
  // The && chain fixes the order of the items and stops at the first failed write.
  return a.WriteBool(ZCR, "ZCR") && a.WriteUInt16(CR, "CR") && a.WriteUInt8(CRT, "CRT") &&
         a.WriteUInt16(CE, "CE") && a.WriteUInt16(OL, "OL") && a.WriteUInt8(RSTA, "RSTA") &&
         a.WriteUInt8(LSTA, "LSTA") && a.WriteUInt8(CWR, "CWR") && a.WriteBool(LTCH, "LTCH") &&
         a.WriteBool(LLTCH, "LLTCH") && a.WriteBool(INPT, "INPT") && a.WriteBool(OUTP, "OUTP") &&
         a.WriteBool(SGNL, "SGNL") && a.WriteUInt8(DWRS, "DWRS") && a.WriteUInt8(DRDS, "DRDS") &&
         a.WriteUInt16(CRU, "CRU") && WriteDouble(a, CEH, "CEH") && WriteDouble(a, CEL, "CEL") &&
         WriteDouble(a, CEHX, "CEHX") && WriteDouble(a, CELX, "CELX") &&
         a.WriteBool(CER, "CER") && a.WriteBool(CES, "CES") && a.WriteBool(CECO, "CECO") &&
         a.WriteBool(LGAT, "LGAT") && a.WriteBool(MNOD, "MNOD") && a.WriteUInt32(INTC, "INTC") &&
         a.WriteInt64(CEFF, "CEFF") && WriteDouble(a, STTM, "STTM") &&
         WriteDouble(a, CETM, "CETM") && a.WriteUInt32(BFRQ, "BFRQ") &&
         a.WriteUInt32(static_cast<uint32_t>(BFRO), "BFRO") && a.WriteBool(SWCH, "SWCH") &&
         a.WriteInt32(UEFR, "UEFR");
}

// On failure the counter fields keep their old values, but the wave records are already gone, and
// the base class may already have taken its part.
bool CPitChannel::LoadStateData(common::CTaggedArchive& a, common::CAnsiString* context) {
  // The staging block of the stream may be gone with the bus's old events;
  // the next stream tick hands a new one.
  sampleBuffer_ = nullptr;
  // Zero makes the next stream tick see a new block size and allocate the records again. With the
  // old size kept, they would stay empty and RecordWave would return early every time.
  samplesPerBlock_ = 0;
  FreeRecords();
  if (!CDevice::LoadStateData(a, context)) return false;
  uint8_t version = 0xFF;
  bool sound = false;
  if (!a.ReadUInt8(version, "VER") || version != 0) return false;
  // A state saved without sound is refused by a channel with sound, and the reverse, before the
  // item sequences can drift apart.
  if (!a.ReadBool(sound, "SNDG") || sound != SNDG) return false;
  // Starting from the live fields lets a channel without sound keep its SNDH, SNDL, SNDR and SNDX,
  // which are not read.
  CPitCounterFields f = *this;
  if (SNDG && !(a.ReadInt64(f.SNDH, "SNDH") && a.ReadInt64(f.SNDL, "SNDL") &&
                a.ReadInt64(f.SNDR, "SNDR") && a.ReadBool(f.SNDX, "SNDX"))) {
    return false;
  }
  // BFRO is saved as 32 bits, so it is read into a variable of that width and assigned afterwards.
  uint32_t frequency = 0;
  const bool read =
      a.ReadBool(f.ZCR, "ZCR") && a.ReadUInt16(f.CR, "CR") && a.ReadUInt8(f.CRT, "CRT") &&
      a.ReadUInt16(f.CE, "CE") && a.ReadUInt16(f.OL, "OL") && a.ReadUInt8(f.RSTA, "RSTA") &&
      a.ReadUInt8(f.LSTA, "LSTA") && a.ReadUInt8(f.CWR, "CWR") && a.ReadBool(f.LTCH, "LTCH") &&
      a.ReadBool(f.LLTCH, "LLTCH") && a.ReadBool(f.INPT, "INPT") && a.ReadBool(f.OUTP, "OUTP") &&
      a.ReadBool(f.SGNL, "SGNL") && a.ReadUInt8(f.DWRS, "DWRS") && a.ReadUInt8(f.DRDS, "DRDS") &&
      a.ReadUInt16(f.CRU, "CRU") && ReadDouble(a, f.CEH, "CEH") && ReadDouble(a, f.CEL, "CEL") &&
      ReadDouble(a, f.CEHX, "CEHX") && ReadDouble(a, f.CELX, "CELX") &&
      a.ReadBool(f.CER, "CER") && a.ReadBool(f.CES, "CES") && a.ReadBool(f.CECO, "CECO") &&
      a.ReadBool(f.LGAT, "LGAT") && a.ReadBool(f.MNOD, "MNOD") && a.ReadUInt32(f.INTC, "INTC") &&
      a.ReadInt64(f.CEFF, "CEFF") && ReadDouble(a, f.STTM, "STTM") &&
      ReadDouble(a, f.CETM, "CETM") && a.ReadUInt32(f.BFRQ, "BFRQ") &&
      a.ReadUInt32(frequency, "BFRO") && a.ReadBool(f.SWCH, "SWCH") &&
      a.ReadInt32(f.UEFR, "UEFR");
  if (!read) return false;
  f.BFRO = frequency;
  if (!IsInRange(f)) {
    // Only a range failure is described here; a failed read returns false without a message from
    // this method.
    if (context) context->Format("values out of range in \"%s\"", GetName());
    return false;
  }
  SetFields(f);
  return true;
}

// The handler is derived from CWR rather than saved, so the fields must be assigned first. For CWR
// 0x36 the bits under 0x30 are set and (0x36 >> 1) & 7 is 3, which gives CountMode3.
void CPitChannel::SetFields(const CPitCounterFields& fields) {
  static_cast<CPitCounterFields&>(*this) = fields;
  // A channel that never had a mode written (read/write bits 0) stays idle.
  handler_ = (CWR & 0x30) ? HandlerOf(CWR) : &CPitChannel::CountIdle;
}

}  // namespace emu
