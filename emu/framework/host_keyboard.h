#pragma once
// The host's key state, the standard part "_KEYB": the up/down state of every
// host key code, and listeners that hear every change.
#include <cstdint>
#include <vector>

#include "emu/framework/component.h"

namespace emu {

using HostKeyListener = void (*)(void* owner, int32_t key, bool down);

class IHostKeyboard {
 public:
  // Code 255 is ignored; listeners hear only changes.
  virtual void SetKey(int32_t key, bool down) = 0;
  virtual bool IsKeyDown(int32_t key) = 0;
  virtual bool IsEitherKeyDown(int32_t key1, int32_t key2) = 0;
  virtual bool IsAnyOfThreeDown(int32_t key1, int32_t key2, int32_t key3) = 0;
  virtual bool IsAnyKeyDown() = 0;

 protected:
  ~IHostKeyboard() = default;
};

class CHostKeyboard : public IHostKeyboard, public CComponent {
 public:
  CHostKeyboard();
  ~CHostKeyboard() override;

  void SetKey(int32_t key, bool down) override;
  bool IsKeyDown(int32_t key) override { return keys_[key & 0xFF] != 0; }
  bool IsEitherKeyDown(int32_t key1, int32_t key2) override {
    return IsKeyDown(key1) || IsKeyDown(key2);
  }
  bool IsAnyOfThreeDown(int32_t key1, int32_t key2, int32_t key3) override {
    return IsKeyDown(key1) || IsKeyDown(key2) || IsKeyDown(key3);
  }
  bool IsAnyKeyDown() override { return keysDown_ > 0; }

  // Sets every key up; listeners hear each release.
  void ReleaseAllKeys();
  // A pair already registered is not added again; answers true.
  bool AddListener(void* owner, HostKeyListener listener);
  void RemoveListener(void* owner, HostKeyListener listener);

 private:
  struct Listener {
    void* owner;
    HostKeyListener callback;
  };
  uint8_t keys_[256] = {};
  int32_t keysDown_ = 0;
  std::vector<Listener> listeners_;
};

}  // namespace emu
