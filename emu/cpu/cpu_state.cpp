// The "_CPU" state chunk: clocks, cycle counters, run state and the CPU-timed
// events. Events are saved by their owner's component path and their name and
// attached again on loading through the event bus's name bindings.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/tagged_archive.h"
#include "emu/cpu/cpu.h"
#include "emu/cpu/cpu_event.h"

namespace emu {
namespace {

// The last field, 8 bytes at offset 28, ends at 36. Bytes 0-7 and 16-23 are saved as zero and
// skipped on loading.
constexpr int32_t kEventBlobSize = 36;
// A loaded event may lie at most this many cycles ahead.
constexpr double kMaxEventDistance = 2147483648.0;

// Writes the low size bytes, lowest first, so the chunk does not depend on the host's byte order:
// 1234h with size 2 gives 34h, 12h.
void PutLittleEndian(uint8_t* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The reverse of PutLittleEndian. Each byte is widened before the shift, as an int could not be
// shifted by up to 56. With size 4 the upper half stays zero, so a signed value needs a cast to
// int32_t to get its sign back.
uint64_t GetLittleEndian(const uint8_t* in, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= uint64_t{in[i]} << (8 * i);
  return value;
}

// Copies the bit pattern through memcpy, since reading a double through an integer pointer is
// undefined. 1.0 becomes 3FF0000000000000h.
uint64_t DoubleBits(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// Takes any pattern, NaN and infinity included, so the caller has to check the result.
double BitsDouble(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// The tags of event n ("DVEVT0", "NMEVT0", "DTEVT0", ...).
struct EventTags {
  char owner[24];
  char name[24];
  char timing[24];
  explicit EventTags(uint32_t n) {
    std::snprintf(owner, sizeof(owner), "DVEVT%u", n);
    std::snprintf(name, sizeof(name), "NMEVT%u", n);
    std::snprintf(timing, sizeof(timing), "DTEVT%u", n);
  }
};

// A clock read from a 64-bit record: its low 32 bits.
int32_t Low32(int64_t value) {
  // Drops the high half: 100000001h reads as 1, and FFFFFFFFh as -1, which the tests for a
  // positive clock refuse.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

}  // namespace

bool CCpu::SaveStateData(common::CTaggedArchive& archive) {
  if (!CDevice::SaveStateData(archive)) return false;
  uint8_t factor[8];
  PutLittleEndian(factor, DoubleBits(timeFactor_), 8);
  uint64_t flagMask = 0;
  // Running down from 7 puts flagMask_[0] into the lowest byte: 12h in [0] and 34h in [1], the
  // rest zero, give 3412h.
  for (int i = 7; i >= 0; --i) flagMask = flagMask << 8 | flagMask_[i];
  // Counted in a pass of its own because the count is written ahead of the events and tells the
  // loader how many to read.
  uint32_t eventCount = 0;
  for (const Event* event = eventHead_; event; event = event->next) ++eventCount;
  if (!archive.BeginGroup("_CPU") || !archive.WriteUInt8(0, "VER") ||
      !archive.WriteInt64(nominalClock_, "FREQ") ||
      !archive.WriteUInt64(static_cast<uint64_t>(baseCycles_), "CYCL") ||
      !archive.WriteInt64(currentClock_, "FFREQ") ||
      !archive.WriteUInt64(static_cast<uint64_t>(cyclesAtClockChange_), "LCYCL") ||
      !archive.WriteUInt64(masterTimeAtClockChange_, "LSCYCL") ||
      !archive.WriteBlob(factor, sizeof(factor), "CFREQ") ||
      !archive.WriteBool(clockChanged_, "IFFREQ") ||
      !archive.WriteInt32(budgetAtStart_, "MCYCL") ||
      !archive.WriteInt32(remainingBudget_, "ECYCL") ||
      !archive.WriteInt32(addedCycles_, "SCYCL") ||
      !archive.WriteInt32(suspendedCycles_, "PCYCL") ||
      !archive.WriteUInt64(addressMask_, "AMSK") || !archive.WriteBool(nmiRequest_, "NMI") ||
      !archive.WriteUInt32(static_cast<uint32_t>(crid_), "CRID") ||
      !archive.WriteBool(recheckInterrupts_, "CHWI") ||
      !archive.WriteBool(interruptsAllowed_, "AHWI") ||
      !archive.WriteInt32(interruptDelay_, "HWID") || !archive.WriteUInt64(flagMask, "FMSK") ||
      !archive.WriteBool(breakMark_, "WFLT") || !archive.WriteBool(eventsStarted_, "STEVT") ||
      !archive.WriteUInt32(eventCount, "CNEVT")) {
    return false;
  }
  // One reading serves the whole list, so the distances between events survive the save.
  const int64_t now = GetCycles();
  uint32_t n = 0;
  for (const Event* event = eventHead_; event; event = event->next, ++n) {
    const EventTags tags(n);
    common::CAnsiString path;
    if (event->owner) event->owner->GetPathName(path);
    common::CAnsiString name(event->name);
    // The time until the event fires, in tenths of master ticks.
    uint64_t remaining = 0;
    // An event already due is stored as 0, which also keeps a negative difference out of the
    // unsigned cast. 100 cycles ahead at a factor of 2.0 give 100 * 2.0 * 10 = 2000.
    if (event->fireTime > now) {
      remaining = static_cast<uint64_t>(static_cast<double>(event->fireTime - now) *
                                        timeFactor_ * 10.0);
    }
    uint8_t timing[kEventBlobSize] = {};
    PutLittleEndian(timing + 8, remaining, 8);
    PutLittleEndian(timing + 24, static_cast<uint32_t>(event->requestedPeriod), 4);
    PutLittleEndian(timing + 28, static_cast<uint64_t>(event->value), 8);
    if (!archive.WriteString(path, tags.owner) || !archive.WriteString(name, tags.name) ||
        !archive.WriteBlob(timing, sizeof(timing), tags.timing)) {
      return false;
    }
  }
  return archive.WriteInt32(cyclesToNextEvent, "CBEVT") && archive.EndGroup("_CPU");
}

// Reads the tags in the order SaveStateData writes them and stores values as it goes, so members
// read before a failure keep their new values.
bool CCpu::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CDevice::LoadStateData(archive, context)) return false;
  if (!archive.ReadHeader("_CPU", common::CTaggedArchive::kGroupBegin, nullptr)) return false;
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0) return false;

  int64_t clock = 0;
  if (!archive.ReadInt64(clock, "FREQ")) return false;
  // A clock of 0 or less would divide the time base by nothing.
  if (Low32(clock) <= 0) return false;
  nominalClock_ = Low32(clock);
  uint64_t unsignedValue = 0;
  if (!archive.ReadUInt64(unsignedValue, "CYCL")) return false;
  baseCycles_ = static_cast<int64_t>(unsignedValue);
  if (!archive.ReadInt64(clock, "FFREQ") || Low32(clock) <= 0) return false;
  currentClock_ = Low32(clock);
  if (!archive.ReadUInt64(unsignedValue, "LCYCL")) return false;
  cyclesAtClockChange_ = static_cast<int64_t>(unsignedValue);
  if (!archive.ReadUInt64(masterTimeAtClockChange_, "LSCYCL")) return false;
  uint8_t factor[8];
  if (!archive.ReadBlob(factor, sizeof(factor), "CFREQ")) return false;
  const double timeFactor = BitsDouble(GetLittleEndian(factor, 8));
  // The factor divides event times below, so zero, negative, infinite and NaN values end the load
  // before timeFactor_ is set.
  if (!std::isfinite(timeFactor) || !(timeFactor > 0.0)) return false;
  timeFactor_ = timeFactor;
  int32_t crid = 0;
  uint32_t cridValue = 0;
  uint64_t flagMask = 0;
  if (!archive.ReadBool(clockChanged_, "IFFREQ") ||
      !archive.ReadInt32(budgetAtStart_, "MCYCL") ||
      !archive.ReadInt32(remainingBudget_, "ECYCL") ||
      !archive.ReadInt32(addedCycles_, "SCYCL") ||
      !archive.ReadInt32(suspendedCycles_, "PCYCL") || suspendedCycles_ < 0 ||
      !archive.ReadUInt64(unsignedValue, "AMSK")) {
    return false;
  }
  // The mask can only narrow what the core addresses.
  addressMask_ = unsignedValue & coreAddressMask_;
  if (!archive.ReadBool(nmiRequest_, "NMI") || !archive.ReadUInt32(cridValue, "CRID")) {
    return false;
  }
  crid = static_cast<int32_t>(cridValue);
  if (!SetCrid(crid)) return false;
  if (!archive.ReadBool(recheckInterrupts_, "CHWI") ||
      !archive.ReadBool(interruptsAllowed_, "AHWI") ||
      !archive.ReadInt32(interruptDelay_, "HWID") || !archive.ReadUInt64(flagMask, "FMSK")) {
    return false;
  }
  for (int i = 0; i < 8; ++i) flagMask_[i] = static_cast<uint8_t>(flagMask >> (8 * i));
  if (!archive.ReadBool(breakMark_, "WFLT")) return false;

  // The loaded list replaces the current one.
  while (eventHead_) {
    Event* next = eventHead_->next;
    delete eventHead_;
    eventHead_ = next;
  }
  // Head and tail are both null now, the empty list that AddEvent starts from.
  eventTail_ = nullptr;
  uint32_t count = 0;
  if (!archive.ReadBool(eventsStarted_, "STEVT") || !archive.ReadUInt32(count, "CNEVT")) {
    return false;
  }
  // Taken after the clocks and counters above were restored, so the events are placed relative to
  // the loaded time.
  const int64_t now = GetCycles();
  for (uint32_t n = 0; n < count; ++n) {
    const EventTags tags(n);
    common::CAnsiString path;
    common::CAnsiString name;
    if (!archive.ReadString(path, tags.owner) || path.IsEmpty() ||
        !archive.ReadString(name, tags.name)) {
      return false;
    }
    CComponent* owner = nullptr;
    CpuEventCallback callback = nullptr;
    const char* storedName = nullptr;
    // The callback is not saved, so it is looked up again by path and name, and an unknown pair
    // fails the load. AddEvent gets storedName from the binding and not name, whose text ends with
    // this pass of the loop.
    if (!FindEventBinding(path, name, &owner, &callback, &storedName)) return false;
    uint8_t timing[kEventBlobSize];
    if (!archive.ReadBlob(timing, sizeof(timing), tags.timing)) return false;
    const uint64_t stored = GetLittleEndian(timing + 8, 8);
    const int32_t requested = static_cast<int32_t>(GetLittleEndian(timing + 24, 4));
    const int64_t value = static_cast<int64_t>(GetLittleEndian(timing + 28, 8));
    double remaining = 0;
    if (scaledTimeBase_) {
      // Undoes the scaling of the save: 2000 at a factor of 2.0 gives 2000 / 20 = 100 cycles.
      // Adding 0.5 before floor rounds to the nearest cycle, which makes up for the fraction cut
      // off when saving.
      remaining = std::floor(static_cast<double>(stored) / (10.0 * timeFactor_) + 0.5);
    } else {
      // Integer division, so the tenths are dropped: 1009 gives 100.
      remaining = static_cast<double>(stored / 10);
    }
    // Tested before the cast below, since a double beyond the range of int64_t must not be
    // converted.
    if (remaining > kMaxEventDistance) return false;
    if (!AddEvent(requested, callback, owner, storedName, value)) return false;
    // Relies on AddEvent putting the new event at the tail. AddEvent was given the period and not
    // the saved moment, so fireTime is set here.
    eventTail_->fireTime = now + static_cast<int64_t>(remaining);
    eventTail_->requestedPeriod = requested;
  }
  // Read after the events were added, so the saved distance is what stays in cyclesToNextEvent.
  return archive.ReadInt32(cyclesToNextEvent, "CBEVT") &&
         archive.ReadHeader("_CPU", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
