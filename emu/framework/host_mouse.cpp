/*
 * Relays each posted mouse event synchronously to a list of owner and callback pairs and keeps
 * nothing of the event itself. Its saved group therefore holds only a version byte, which loading
 * checks. Start and Stop both empty the list, so listeners have to be added after Start.
 */
#include "emu/framework/host_mouse.h"

#include "common/tagged_archive.h"

namespace emu {

CHostMouse::CHostMouse() { SetName("_MOUSE"); }

CHostMouse::~CHostMouse() = default;

bool CHostMouse::Start(int32_t*) {
  listeners_.clear();
  return true;
}

void CHostMouse::Stop() { listeners_.clear(); }

bool CHostMouse::SaveStateData(common::CTaggedArchive& archive) {
  return archive.BeginGroup("_MOUS") && archive.WriteUInt8(0, "VER") &&
         archive.EndGroup("_MOUS");
}

bool CHostMouse::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString*) {
  uint8_t version = 0xFF;
  return archive.ReadHeader("_MOUS", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader("_MOUS", common::CTaggedArchive::kGroupEnd, nullptr);
}

void CHostMouse::PostEvent(const CHostMouseEvent* event) {
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // The copy stays valid if the callback adds a listener and the vector reallocates. The size is
    // read again on each pass, so a listener added that way hears this same event.
    const Listener listener = listeners_[i];
    listener.callback(listener.owner, event);
  }
}

bool CHostMouse::AddListener(void* owner, HostMouseListener listener) {
  for (const Listener& entry : listeners_) {
    if (entry.owner == owner && entry.callback == listener) return true;
  }
  listeners_.push_back(Listener{owner, listener});
  return true;
}

void CHostMouse::RemoveListener(void* owner, HostMouseListener listener) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->owner == owner && it->callback == listener) {
      listeners_.erase(it);
      return;
    }
  }
}

}  // namespace emu
