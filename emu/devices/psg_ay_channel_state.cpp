// The AY channel's items after the channel base's "_SNDCH".
#include <climits>

#include "common/tagged_archive.h"
#include "emu/devices/psg_ay_channel.h"
#include "emu/devices/sound_bytes.h"

namespace emu {
namespace {

// Number of Int32 items. kRules, the array in SaveItems and the one in TakeItems are matched by
// position alone, so an item added or moved in one must be added or moved in all three. An entry
// too few still compiles: in TakeItems it would leave a null pointer that the copy loop writes
// through.
constexpr int kValueCount = 32;
// 16 fixed levels at indexes 0..15, then 32 envelope levels at 16..47. At 4 bytes each they make
// the 192 bytes of "LVLD".
constexpr int kLevelCount = 48;

// Both limits are inclusive. A negative minimum on an applied period leaves room for the
// complement: ~4095 is -4096 for "TDVA" and ~65535 is -65536 for "ENVP". A held period of 0
// becomes -1, so the sign alone tells held from applied.
struct ItemRule {
  const char* tag;
  int32_t minimum;
  int32_t maximum;
};

// In the order of the chunk; a value outside its range refuses the chunk.
// Applied periods are complemented while a change is held back.
constexpr ItemRule kRules[kValueCount] = {
    {"CDPR", 0, 4095},      {"CDVL", 0, 31},          {"CDNP", 0, 31},
    {"CDEP", 0, 65535},     {"CDEM", 0, 15},          {"CDDS", 0, 1},
    {"CDND", 0, 1},         {"CDTT", -1, 1},          {"CDET", -1, 1},
    {"TDVA", -4096, 4095},  {"TDCN", 0, INT32_MAX},   {"TDTO", 0, INT32_MAX},
    {"TDVL", 0, 1},         {"TDDI", 0, 1},           {"NDVA", 0, 31},
    {"NDCN", 0, INT32_MAX}, {"NDTO", 0, INT32_MAX},   {"NDVL", 0, 1},
    {"NDDI", 0, 1},         {"NDML", 0, 0x1FFFF},     {"ENVP", -65536, 65535},
    {"ENVS", 0, 15},        {"ENCN", 0, INT32_MAX},   {"ENTO", 0, INT32_MAX},
    {"ENFL", 0, 31},        {"ENTL", 0, 31},          {"ENSP", 0, 3},
    {"ENAC", 0, 1},         {"ENSH", 0, CPsgAyChannel::kNoPattern},
    {"VDVA", 0, 31},        {"VDL0", INT32_MIN, INT32_MAX},
    {"VDL1", INT32_MIN, INT32_MAX},
};

}  // namespace

// Staging copy between the channel's fields and the archive. Loading fills it completely and
// checks it before a field is touched.
struct CPsgAyChannel::CChannelItems {
  bool toneHeld = false;
  bool envelopeHeld = false;
  int32_t values[kValueCount] = {};
  int32_t levels[kLevelCount] = {};
};

// Flattens the fields into the order of kRules. The order is also the order in the saved state, so
// changing it changes the format.
void CPsgAyChannel::SaveItems(CChannelItems* items) const {
  items->toneHeld = toneHeld_;
  items->envelopeHeld = envelopeHeld_;
  const int32_t values[kValueCount] = {
      record_.tonePeriod,  record_.volume,     record_.noisePeriod, record_.envelopePeriod,
      record_.envelopeShape, record_.toneOff,  record_.noiseOff,    record_.toneMarker,
      record_.envelopeMarker, tone_.applied,   tone_.reload,        tone_.countdown,
      tone_.bit,           tone_.off,          noise_.applied,      noise_.reload,
      noise_.countdown,    noise_.bit,         noise_.off,          noise_.shift,
      envelope_.applied,   envelope_.shape,    envelope_.reload,    envelope_.countdown,
      envelope_.start,     envelope_.end,      envelope_.position,  envelope_.mode,
      envelope_.pattern,   appliedVolume_,     offLevel_,           onLevel_};
  for (int i = 0; i < kValueCount; ++i) items->values[i] = values[i];
  for (int i = 0; i < 16; ++i) items->levels[i] = fixedLevels_[i];
  for (int i = 0; i < 32; ++i) items->levels[16 + i] = envelopeLevels_[i];
}

// The reverse of SaveItems, through a table of field addresses in the same order. It checks
// nothing itself: LoadStateData must have tested the ranges before.
void CPsgAyChannel::TakeItems(const CChannelItems& items) {
  toneHeld_ = items.toneHeld;
  envelopeHeld_ = items.envelopeHeld;
  int32_t* fields[kValueCount] = {
      &record_.tonePeriod,  &record_.volume,     &record_.noisePeriod, &record_.envelopePeriod,
      &record_.envelopeShape, &record_.toneOff,  &record_.noiseOff,    &record_.toneMarker,
      &record_.envelopeMarker, &tone_.applied,   &tone_.reload,        &tone_.countdown,
      &tone_.bit,           &tone_.off,          &noise_.applied,      &noise_.reload,
      &noise_.countdown,    &noise_.bit,         &noise_.off,          &noise_.shift,
      &envelope_.applied,   &envelope_.shape,    &envelope_.reload,    &envelope_.countdown,
      &envelope_.start,     &envelope_.end,      &envelope_.position,  &envelope_.mode,
      &envelope_.pattern,   &appliedVolume_,     &offLevel_,           &onLevel_};
  for (int i = 0; i < kValueCount; ++i) *fields[i] = items.values[i];
  // Shapes that share a pattern are saved as the first of them; any of them
  // names the same pattern.
  envelope_.pattern = PatternOf(envelope_.pattern);
  // Same split as in SaveItems: indexes 0..15 are the fixed levels, 16..47 the envelope levels.
  for (int i = 0; i < 16; ++i) fixedLevels_[i] = items.levels[i];
  for (int i = 0; i < 32; ++i) envelopeLevels_[i] = items.levels[16 + i];
}

// Writes the base part, the version, the two hold flags, the 32 values and the level blob.
// LoadStateData reads them back in this same order, and the first failed write ends the save.
bool CPsgAyChannel::SaveStateData(common::CTaggedArchive& archive) {
  if (!CSoundChannel::SaveStateData(archive)) return false;
  CChannelItems items;
  SaveItems(&items);
  if (!archive.WriteUInt8(0, "VER") || !archive.WriteBool(items.toneHeld, "TNSK") ||
      !archive.WriteBool(items.envelopeHeld, "ENSK")) {
    return false;
  }
  for (int i = 0; i < kValueCount; ++i) {
    if (!archive.WriteInt32(items.values[i], kRules[i].tag)) return false;
  }
  uint8_t levels[4 * kLevelCount];
  // Bytes are placed one by one in little-endian order, so a state saved on one host loads on
  // another.
  for (int i = 0; i < kLevelCount; ++i) soundbytes::PutI32(levels + 4 * i, items.levels[i]);
  return archive.WriteBlob(levels, sizeof(levels), "LVLD");
}

// Reads the whole chunk into locals first, so a missing item, another version or a value out of
// range returns before TakeItems has changed a generator.
bool CPsgAyChannel::LoadStateData(common::CTaggedArchive& archive,
                                  common::CAnsiString* context) {
  CChannelChunk chunk;
  if (!ReadChannelChunk(archive, context, &chunk)) return false;
  CChannelItems items;
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0 ||
      !archive.ReadBool(items.toneHeld, "TNSK") || !archive.ReadBool(items.envelopeHeld, "ENSK")) {
    return false;
  }
  for (int i = 0; i < kValueCount; ++i) {
    int32_t& value = items.values[i];
    // The value is read straight into the staging copy and then tested. "TDCN" of -1, for example,
    // refuses the load, while "TDVA" of -1 passes as a held period of 0.
    if (!archive.ReadInt32(value, kRules[i].tag) || value < kRules[i].minimum ||
        value > kRules[i].maximum) {
      return false;
    }
  }
  uint8_t levels[4 * kLevelCount];
  if (!archive.ReadBlob(levels, sizeof(levels), "LVLD")) return false;
  for (int i = 0; i < kLevelCount; ++i) items.levels[i] = soundbytes::GetI32(levels + 4 * i);
  // The base part can still refuse here, so it goes first. TakeItems cannot fail and comes last,
  // which keeps the generators as they were on every false return.
  if (!TakeChannelChunk(chunk)) return false;
  TakeItems(items);
  return true;
}

}  // namespace emu
