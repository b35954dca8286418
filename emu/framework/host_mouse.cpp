#include "emu/framework/host_mouse.h"

namespace emu {

CHostMouse::CHostMouse() { SetName("_MOUSE"); }

CHostMouse::~CHostMouse() = default;

void CHostMouse::PostEvent(const void* event) {
  for (size_t i = 0; i < listeners_.size(); ++i) {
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
