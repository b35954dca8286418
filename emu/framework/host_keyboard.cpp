#include "emu/framework/host_keyboard.h"

namespace emu {

CHostKeyboard::CHostKeyboard() { SetName("_KEYB"); }

CHostKeyboard::~CHostKeyboard() = default;

void CHostKeyboard::SetKey(int32_t key, bool down) {
  const int32_t code = key & 0xFF;
  if (code == 0xFF) return;
  if ((keys_[code] != 0) == down) return;
  keysDown_ += down ? 1 : -1;
  if (keysDown_ < 0) keysDown_ = 0;
  keys_[code] = down ? 1 : 0;
  // A listener may register another one: walk by index.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    const Listener listener = listeners_[i];
    listener.callback(listener.owner, key, down);
  }
}

void CHostKeyboard::ReleaseAllKeys() {
  if (keysDown_ < 1) return;
  for (int32_t code = 0; code < 256; ++code) {
    if (keys_[code]) SetKey(code, false);
  }
}

bool CHostKeyboard::AddListener(void* owner, HostKeyListener listener) {
  for (const Listener& entry : listeners_) {
    if (entry.owner == owner && entry.callback == listener) return true;
  }
  listeners_.push_back(Listener{owner, listener});
  return true;
}

void CHostKeyboard::RemoveListener(void* owner, HostKeyListener listener) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->owner == owner && it->callback == listener) {
      listeners_.erase(it);
      return;
    }
  }
}

}  // namespace emu
