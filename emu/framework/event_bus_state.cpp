// The bus's name bindings and its "_EVT" chunk.
#include <vector>

#include "common/tagged_archive.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/sound_output.h"

namespace emu {
namespace {

constexpr int32_t kRecordSize = 40;
constexpr int32_t kNotArmed = 0x100;

void PutInt32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutInt64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

int32_t GetInt32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{at[i]} << (8 * i);
  return static_cast<int32_t>(value);
}

uint64_t GetInt64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t{at[i]} << (8 * i);
  return value;
}

// The tags of event index: "DVEVT%ld", "NMEVT%ld", "DTEVT%ld".
struct EventTags {
  explicit EventTags(uint32_t index) {
    owner.Format("DVEVT%ld", static_cast<int32_t>(index));
    name.Format("NMEVT%ld", static_cast<int32_t>(index));
    data.Format("DTEVT%ld", static_cast<int32_t>(index));
  }
  common::CAnsiString owner;
  common::CAnsiString name;
  common::CAnsiString data;
};

bool SameCallback(const CEventBus::CEventBinding& a, const CEventBus::CEventBinding& b) {
  switch (a.kind) {
    case CEventBus::kBindEvent: return a.event == b.event;
    case CEventBus::kBindStream: return a.stream == b.stream;
    case CEventBus::kBindCpuEvent: return a.cpuEvent == b.cpuEvent;
    default: return false;
  }
}

bool IsMissing(const char* name) { return !name || !*name; }

// An event record of a loaded "_EVT" chunk, read and checked.
struct LoadedEvent {
  CEventBus::CEventBinding binding;
  const char* storedName = nullptr;
  int32_t kind = 0;
  bool notArmed = false;
  int32_t servedRate = 0;
  int32_t divider = 0;
  int32_t countdown = 0;
  int32_t requestedRate = 0;
  int32_t sampleRate = 0;
  int32_t bits = 0;
  uint64_t fireCount = 0;
  int64_t value = 0;
};

// The sample rates a stream's output is opened with: 50 blocks a second of
// at least one sample, and no more than a host output plays.
constexpr int32_t kMinStreamRate = 50;
constexpr int32_t kMaxStreamRate = 192000;

// Reads the three items of event index and checks them against the bus's
// bindings; the bus itself is not changed.
bool ReadEvent(common::CTaggedArchive& archive, CEventBus& bus, uint32_t index, int32_t ticks,
               common::CAnsiString* context, LoadedEvent* out) {
  const EventTags tags(index);
  common::CAnsiString path;
  common::CAnsiString name;
  if (!archive.ReadString(path, tags.owner) || path.IsEmpty() ||
      !archive.ReadString(name, tags.name)) {
    return false;
  }
  if (!bus.FindEventName(path, name, &out->binding, &out->storedName)) {
    if (context) context->Format("no event \"%s\" of \"%s\"", name.GetAnsi(), path.GetAnsi());
    return false;
  }
  uint8_t record[kRecordSize];
  if (!archive.ReadBlob(record, kRecordSize, tags.data)) return false;
  const int32_t flags = GetInt32(record);
  out->kind = flags & 0xFF;
  out->notArmed = (flags & kNotArmed) != 0;
  out->servedRate = GetInt32(record + 4);
  out->divider = GetInt32(record + 8);
  out->countdown = GetInt32(record + 12);
  out->requestedRate = GetInt32(record + 16);
  const uint32_t format = static_cast<uint32_t>(GetInt32(record + 20));
  out->sampleRate = static_cast<int32_t>(format & 0xFFFFFFu);
  out->bits = static_cast<int32_t>(format >> 24);
  out->fireCount = GetInt64(record + 24);
  out->value = static_cast<int64_t>(GetInt64(record + 32));
  // A divider and a requested rate become divisors.
  if (out->divider < 1 || out->requestedRate < 1) return false;
  // The callback is called through the shape of the binding's kind: a record
  // of another kind must not reach it.
  if (out->kind == CBusEvent::kPeriodic) {
    return out->binding.kind == CEventBus::kBindEvent && !(out->notArmed && ticks != 0);
  }
  if (out->kind == CBusEvent::kStream) {
    // The output's buffers follow the rate and width: a state cannot ask for
    // more than an output plays.
    return out->binding.kind == CEventBus::kBindStream && out->sampleRate >= kMinStreamRate &&
           out->sampleRate <= kMaxStreamRate && (out->bits == 8 || out->bits == 16);
  }
  return false;
}

}  // namespace

// ---- Name bindings ----------------------------------------------------------

bool CEventBus::AddEventName(const char* name, const CEventBinding& binding) {
  if (IsMissing(name) || !binding.owner) return false;
  const common::CAnsiString text(name);
  for (int i = 0; i < bindings_.GetCount(); ++i) {
    const CEventBinding* entry = bindings_.GetValueAt(i);
    if (entry->owner->GetNameString().CompareAnsiString(binding.owner->GetNameString()) != 0) {
      continue;
    }
    // Two owners of one component name cannot both bind events.
    if (entry->owner != binding.owner) return false;
    if (bindings_.GetAt(i)->CompareAnsiString(text) != 0) continue;
    if (entry->kind != binding.kind) return false;
    return SameCallback(*entry, binding);
  }
  bindings_.Add(text, binding);
  return true;
}

bool CEventBus::RegisterEventName(const char* name, BusEventCallback callback,
                                  CComponent* owner) {
  if (IsMissing(name) || !callback || !owner) return false;
  CEventBinding binding;
  binding.owner = owner;
  binding.kind = kBindEvent;
  binding.event = callback;
  return AddEventName(name, binding);
}

bool CEventBus::RegisterStreamName(const char* name, SoundStreamCallback callback,
                                   CComponent* owner) {
  if (IsMissing(name) || !callback || !owner) return false;
  CEventBinding binding;
  binding.owner = owner;
  binding.kind = kBindStream;
  binding.stream = callback;
  return AddEventName(name, binding);
}

bool CEventBus::RegisterCpuEventName(const char* name, CpuEventCallback callback,
                                     CComponent* owner) {
  if (IsMissing(name) || !callback || !owner) return false;
  CEventBinding binding;
  binding.owner = owner;
  binding.kind = kBindCpuEvent;
  binding.cpuEvent = callback;
  return AddEventName(name, binding);
}

bool CEventBus::FindEventName(const common::CAnsiString& ownerPath,
                              const common::CAnsiString& name, CEventBinding* binding,
                              const char** storedName) {
  for (int i = 0; i < bindings_.GetCount(); ++i) {
    const CEventBinding* entry = bindings_.GetValueAt(i);
    const common::CString* entryName = bindings_.GetAt(i);
    if (entryName->CompareAnsiString(name) != 0) continue;
    common::CAnsiString path;
    entry->owner->GetPathName(path);
    if (path.CompareAnsiString(ownerPath) != 0) continue;
    if (binding) *binding = *entry;
    if (storedName) *storedName = entryName->GetAnsi();
    return true;
  }
  return false;
}

bool CEventBus::IsCpuEventName(const common::CAnsiString& ownerPath,
                               const common::CAnsiString& name, CEventBinding* binding,
                               const char** storedName) {
  CEventBinding found;
  const char* stored = nullptr;
  if (!FindEventName(ownerPath, name, &found, &stored) || found.kind != kBindCpuEvent) {
    return false;
  }
  if (binding) *binding = found;
  if (storedName) *storedName = stored;
  return true;
}

// ---- "_EVT" -------------------------------------------------------------------

bool CEventBus::SaveStateData(common::CTaggedArchive& archive) {
  Settle();
  if (!archive.BeginGroup("_EVT") || !archive.WriteUInt8(0, "VER") ||
      !archive.WriteInt32(frequency_, "CRFRQ") || !archive.WriteInt32(tickCount_, "CNFRQ") ||
      !archive.WriteUInt32(static_cast<uint32_t>(GetEventCount()), "CNEVT")) {
    return false;
  }
  uint32_t index = 0;
  for (const CBusEvent* event = head_; event; event = event->next, ++index) {
    if (event->kind != CBusEvent::kPeriodic && event->kind != CBusEvent::kStream) return false;
    const bool stream = event->kind == CBusEvent::kStream;
    common::CAnsiString path;
    const CComponent* owner = stream ? event->deviceOwner : event->owner;
    if (owner) owner->GetPathName(path);
    const common::CAnsiString name(event->name ? event->name : "");
    uint8_t record[kRecordSize];
    PutInt32(record, static_cast<uint32_t>(event->kind | (event->armed ? 0 : kNotArmed)));
    PutInt32(record + 4, static_cast<uint32_t>(event->servedRate));
    PutInt32(record + 8, static_cast<uint32_t>(event->divider));
    PutInt32(record + 12, static_cast<uint32_t>(event->countdown));
    PutInt32(record + 16, static_cast<uint32_t>(event->requestedRate));
    const uint32_t format = stream ? (static_cast<uint32_t>(event->bits) << 24) |
                                         (static_cast<uint32_t>(event->sampleRate) & 0xFFFFFFu)
                                   : 0;
    PutInt32(record + 20, format);
    PutInt64(record + 24, event->fireCount);
    PutInt64(record + 32, static_cast<uint64_t>(event->value));
    const EventTags tags(index);
    if (!archive.WriteString(path, tags.owner) || !archive.WriteString(name, tags.name) ||
        !archive.WriteBlob(record, kRecordSize, tags.data)) {
      return false;
    }
  }
  return archive.EndGroup("_EVT");
}

bool CEventBus::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  Settle();
  uint8_t version = 0xFF;
  int32_t frequency = 0;
  int32_t ticks = 0;
  uint32_t count = 0;
  if (!archive.ReadHeader("_EVT", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0 ||
      !archive.ReadInt32(frequency, "CRFRQ") || frequency <= 0 ||
      !archive.ReadInt32(ticks, "CNFRQ") || !archive.ReadUInt32(count, "CNEVT")) {
    return false;
  }
  // Every record is read and checked before the bus changes, so that a
  // refused chunk leaves the events as they were and no sound output is
  // opened for a state that is refused. The list grows only with records
  // actually read: a damaged count fails at the first missing one.
  int32_t streamLimit = 0;
  for (int i = 0; i < bindings_.GetCount(); ++i) {
    if (bindings_.GetValueAt(i)->kind == kBindStream) ++streamLimit;
  }
  std::vector<LoadedEvent> events;
  int32_t streams = 0;
  for (uint32_t index = 0; index < count; ++index) {
    LoadedEvent event;
    if (!ReadEvent(archive, *this, index, ticks, context, &event)) return false;
    // No more streams than the machine's devices registered: each opens a
    // sound output of its own.
    if (event.kind == CBusEvent::kStream && ++streams > streamLimit) {
      if (context) context->Format("more sound streams than the machine has");
      return false;
    }
    events.push_back(event);
  }
  if (!archive.ReadHeader("_EVT", common::CTaggedArchive::kGroupEnd, nullptr)) return false;

  DeleteActive();
  // As saved: no snapping and no new dividers.
  frequency_ = frequency;
  tickCount_ = ticks;
  for (const LoadedEvent& loaded : events) {
    if (loaded.kind == CBusEvent::kPeriodic) {
      if (AddEvent(loaded.requestedRate, loaded.binding.event, loaded.binding.owner,
                   loaded.storedName, loaded.value, loaded.notArmed) == 0) {
        return false;
      }
    } else {
      if (!AddSoundStream(loaded.sampleRate, loaded.bits, loaded.binding.stream,
                          loaded.binding.owner, loaded.storedName, loaded.value)) {
        return false;
      }
      // The saved mark, not the tick count, says whether the stream is armed:
      // a stream armed before SetFrequency set the count back to 0 would else
      // come back unarmed and fire one tick early.
      tail_->armed = loaded.notArmed ? nullptr : this;
    }
    CBusEvent* event = tail_;
    event->kind = loaded.kind;
    event->servedRate = loaded.servedRate;
    event->divider = loaded.divider;
    event->countdown = loaded.countdown;
    event->requestedRate = loaded.requestedRate;
    event->fireCount = loaded.fireCount;
    event->value = loaded.value;
  }
  return true;
}

}  // namespace emu
