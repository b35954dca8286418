// The timer device: its channels, the MODE port, the start and the menu.
#include "emu/devices/pit_i8253.h"

#include "common/menu.h"
#include "common/string.h"
#include "emu/framework/resource_bindings.h"

namespace emu {
namespace {

constexpr int32_t kTextSelectAll = 86;
constexpr int32_t kTextClearAll = 87;

}  // namespace

// Every other method uses channels_ without a null check, so this loop has to fill all the slots.
// The channels share one counter for unknown reads, passed by address.
CPitI8253::CPitI8253() {
  SetName("PIT I8253");
  SetShortId("PIT");
  for (int i = 0; i < kChannelCount; ++i) {
    CPitChannel* channel = new CPitChannel();
    common::CAnsiString name;
    name.Format("PIT Channel %ld", static_cast<long>(i));
    AddChild(channel, name.GetAnsi(), "PIT");
    channel->index = i;
    channel->SetUnknownReadCounter(&unknownReads_);
    channel->SetGate(true);
    channel->SetSoundOutput(true, false, true);
    channels_[i] = channel;
  }
}

CPitI8253::~CPitI8253() = default;

CPitChannel* CPitI8253::GetChannel(int index) const {
  return index >= 0 && index < kChannelCount ? channels_[index] : nullptr;
}

bool CPitI8253::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // A floor, applied once the base start has had its say: 500 becomes 2000, while 5000 stays.
  if (busRate && *busRate < 2000) *busRate = 2000;
  return true;
}

bool CPitI8253::Refresh(common::CAnsiString*) { return true; }

// The base load may already have changed channel 0 when channel 1 fails, so the counter fields of
// all channels are copied first and put back on failure. What the device base itself loaded is not
// rolled back.
bool CPitI8253::LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) {
  CPitCounterFields saved[kChannelCount];
  for (int i = 0; i < kChannelCount; ++i) saved[i] = *channels_[i];
  if (CDevice::LoadState(archive, context)) return true;
  for (int i = 0; i < kChannelCount; ++i) channels_[i]->SetFields(saved[i]);
  return false;
}

void CPitI8253::WriteMode(uint8_t control) {
  // Select values 0 to 2 name a channel: 0xB6 >> 6 is 2. The value 3 falls through to the loop,
  // where bit 1 stands for channel 0, so 0xC6 (bits 1 and 2 set) reaches channels 0 and 1. Each
  // gets the whole byte.
  const int select = control >> 6;
  if (select < kChannelCount) {
    channels_[select]->WriteMode(control);
    return;
  }
  for (int i = 0; i < kChannelCount; ++i) {
    if (control & (2 << i)) channels_[i]->WriteMode(control);
  }
}

bool CPitI8253::AddModePort(int32_t port) {
  // Removing the old binding first lets a second call move the port instead of adding another.
  if (!bindings_->Remove("MODE")) return false;
  if (port < 0) return true;
  return bindings_->AddPorts("MODE", 1, 1, port, 1, &CPitI8253::OnModeRead,
                             &CPitI8253::OnModeWrite);
}

bool CPitI8253::OnModeRead(void*, uint32_t, uint32_t size, void* destination, bool) {
  if (size != 1 || !destination) return false;
  *static_cast<uint8_t*>(destination) = 0;
  return true;
}

bool CPitI8253::OnModeWrite(void* context, uint32_t, uint32_t size, const void* source) {
  if (size != 1 || !context || !source) return false;
  // The context is a CDevice pointer held as void, so it must go back through CDevice before the
  // downcast.
  CPitI8253* self = static_cast<CPitI8253*>(static_cast<CDevice*>(context));
  self->WriteMode(*static_cast<const uint8_t*>(source));
  return true;
}

void CPitI8253::BuildMenu(common::CMenu* menu, int32_t kind) {
  // One submenu per channel, each lighting the timer's entry.
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuDebug) return;
  menu->AddSeparator();
  common::CMenu* traceAll = menu->AddItem("Trace All");
  common::CMenu* breakAll = menu->AddItem("Break On All");
  for (CPitChannel* channel : channels_) {
    channel->AddSwitchActions(traceAll, true, false, true);
    channel->AddSwitchActions(breakAll, false, true, true);
  }
  menu->AddSeparator();
  common::CMenu* selectAll = menu->AddItemById(kTextSelectAll);
  // Select All runs the two items built above; Clear All has no such items to chain and takes each
  // channel's switches directly.
  if (selectAll) {
    if (traceAll) selectAll->AddActionItem(traceAll);
    if (breakAll) selectAll->AddActionItem(breakAll);
  }
  common::CMenu* clearAll = menu->AddItemById(kTextClearAll);
  for (CPitChannel* channel : channels_) channel->AddSwitchActions(clearAll, true, true, false);
}

}  // namespace emu
