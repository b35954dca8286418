// The bus's name bindings and its "_EVT" chunk.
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

bool CEventBus::LoadEvent(common::CTaggedArchive& archive, uint32_t index,
                          common::CAnsiString* context) {
  const EventTags tags(index);
  common::CAnsiString path;
  common::CAnsiString name;
  if (!archive.ReadString(path, tags.owner) || path.IsEmpty() ||
      !archive.ReadString(name, tags.name)) {
    return false;
  }
  CEventBinding binding;
  const char* storedName = nullptr;
  if (!FindEventName(path, name, &binding, &storedName)) {
    if (context) context->Format("no event \"%s\" of \"%s\"", name.GetAnsi(), path.GetAnsi());
    return false;
  }
  uint8_t record[kRecordSize];
  if (!archive.ReadBlob(record, kRecordSize, tags.data)) return false;
  const int32_t flags = GetInt32(record);
  const int32_t kind = flags & 0xFF;
  const bool notArmed = (flags & kNotArmed) != 0;
  const int32_t servedRate = GetInt32(record + 4);
  const int32_t divider = GetInt32(record + 8);
  const int32_t countdown = GetInt32(record + 12);
  const int32_t requestedRate = GetInt32(record + 16);
  const uint32_t format = static_cast<uint32_t>(GetInt32(record + 20));
  // A divider and a requested rate become divisors.
  if (divider < 1 || requestedRate < 1) return false;
  if (kind == CBusEvent::kPeriodic) {
    // The callback is called through the shape of the binding's kind: a
    // record of another kind must not reach it.
    if (binding.kind != kBindEvent) return false;
    if (notArmed && tickCount_ != 0) return false;
    if (AddEvent(requestedRate, binding.event, binding.owner, storedName,
                 static_cast<int64_t>(GetInt64(record + 32)), notArmed) == 0) {
      return false;
    }
  } else if (kind == CBusEvent::kStream) {
    if (binding.kind != kBindStream) return false;
    if (!AddSoundStream(static_cast<int32_t>(format & 0xFFFFFFu),
                        static_cast<int32_t>(format >> 24), binding.stream, binding.owner,
                        storedName, static_cast<int64_t>(GetInt64(record + 32)))) {
      return false;
    }
    // The saved mark, not the tick count, says whether the stream is armed:
    // a stream armed before SetFrequency set the count back to 0 would else
    // come back unarmed and fire one tick early.
    tail_->armed = notArmed ? nullptr : this;
  } else {
    return false;
  }
  CBusEvent* event = tail_;
  event->kind = kind;
  event->servedRate = servedRate;
  event->divider = divider;
  event->countdown = countdown;
  event->requestedRate = requestedRate;
  event->fireCount = GetInt64(record + 24);
  event->value = static_cast<int64_t>(GetInt64(record + 32));
  return true;
}

bool CEventBus::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  DeleteActive();
  uint8_t version = 0xFF;
  int32_t frequency = 0;
  int32_t ticks = 0;
  uint32_t count = 0;
  if (!archive.ReadHeader("_EVT", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0 ||
      !archive.ReadInt32(frequency, "CRFRQ") || frequency <= 0 ||
      !archive.ReadInt32(ticks, "CNFRQ")) {
    return false;
  }
  // As saved: no snapping and no new dividers.
  frequency_ = frequency;
  tickCount_ = ticks;
  if (!archive.ReadUInt32(count, "CNEVT")) return false;
  // Nothing is allocated ahead: a damaged count fails at the first missing
  // event.
  for (uint32_t index = 0; index < count; ++index) {
    if (!LoadEvent(archive, index, context)) return false;
  }
  return archive.ReadHeader("_EVT", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
