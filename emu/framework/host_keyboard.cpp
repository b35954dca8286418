/*
 * Keeps an up/down table of 256 key codes and a running count of the keys held, so asking whether
 * any key is down needs no scan. Changes pass through SetKey, which updates table and count before
 * it calls the listeners. Loading a state writes the table directly and then rebuilds the count.
 * Start drops the listeners, so they have to be added after it.
 */
#include "emu/framework/host_keyboard.h"

#include <cstring>

#include "common/tagged_archive.h"

namespace emu {

CHostKeyboard::CHostKeyboard() { SetName("_KEYB"); }

CHostKeyboard::~CHostKeyboard() = default;

bool CHostKeyboard::Start(int32_t*) {
  std::memset(keys_, 0, sizeof keys_);
  keysDown_ = 0;
  listeners_.clear();
  return true;
}

void CHostKeyboard::Stop() { listeners_.clear(); }

void CHostKeyboard::CountKeys() {
  keysDown_ = 0;
  for (uint8_t key : keys_) {
    if (key) ++keysDown_;
  }
}

bool CHostKeyboard::SaveStateData(common::CTaggedArchive& archive) {
  if (!archive.BeginGroup("_KEYS") || !archive.WriteUInt8(0, "VER")) return false;
  for (int32_t i = 0; i < 8; ++i) {
    uint32_t bits = 0;
    for (int32_t k = 0; k < 32; ++k) {
      // Key 65 is 32 * 2 + 1, so it lands in bit 1 of "L2".
      if (keys_[32 * i + k]) bits |= uint32_t{1} << k;
    }
    common::CAnsiString tag;
    tag.Format("L%.1ld", i);
    if (!archive.WriteUInt32(bits, tag)) return false;
  }
  return archive.EndGroup("_KEYS");
}

bool CHostKeyboard::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString*) {
  uint8_t version = 0xFF;
  if (!archive.ReadHeader("_KEYS", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0) {
    return false;
  }
  bool ok = true;
  for (int32_t i = 0; ok && i < 8; ++i) {
    common::CAnsiString tag;
    tag.Format("L%.1ld", i);
    uint32_t bits = 0;
    ok = archive.ReadUInt32(bits, tag);
    if (!ok) break;
    for (int32_t k = 0; k < 32; ++k) {
      const int32_t code = 32 * i + k;
      // Code 255 is never down: a stored one would hold IsAnyKeyDown forever.
      if (code == 0xFF) continue;
      keys_[code] = (bits >> k) & 1 ? 1 : 0;
    }
  }
  // Runs after a failed read too: the words read before it are already in the table, and the count
  // must match them.
  CountKeys();
  return ok && archive.ReadHeader("_KEYS", common::CTaggedArchive::kGroupEnd, nullptr);
}

void CHostKeyboard::SetKey(int32_t key, bool down) {
  // Only the index is masked: key 0x141 changes entry 0x41, but listeners receive 0x141.
  const int32_t code = key & 0xFF;
  if (code == 0xFF) return;
  if ((keys_[code] != 0) == down) return;
  keysDown_ += down ? 1 : -1;
  if (keysDown_ < 0) keysDown_ = 0;
  keys_[code] = down ? 1 : 0;
  // A listener may register another one: walk by index.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    // Copied because a listener added during the call can move the vector's storage.
    const Listener listener = listeners_[i];
    listener.callback(listener.owner, key, down);
  }
}

void CHostKeyboard::ReleaseAllKeys() {
  if (keysDown_ < 1) return;
  for (int32_t code = 0; code < 256; ++code) {
    // Listeners get the table code here, without any higher bits the press carried.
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
