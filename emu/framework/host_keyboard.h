#pragma once
// The host's key state, the standard part "_KEYB": the up/down state of every
// host key code (indexed by the code's low 8 bits; code 255 is never
// stored), and listeners that hear every change. The emulated keyboards
// listen from their own start and may ask for key states.
//
// State: F0 "_KEYS"  F8 "VER" 00 00  F8 "L0" 03 keys 0-31 ... F8 "L7" 03
// keys 224-255 (bit k of Li: key 32 * i + k is down)  FF "_KEYS"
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
  // Listeners hear every change, in the order they were added, on the
  // thread that sets the keys (the emulation thread). A pair already
  // registered is not added again; answers true.
  virtual bool AddListener(void* owner, HostKeyListener listener) = 0;
  // Removes the pair; nothing when it is not registered.
  virtual void RemoveListener(void* owner, HostKeyListener listener) = 0;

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

  // Every key up, no keys down, every listener removed; the rate is not used.
  bool Start(int32_t* busRate) override;
  // Every listener removed; the keys keep their state.
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Restores the keys and counts them again; no listener is called.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // Sets every key up; listeners hear each release.
  void ReleaseAllKeys();
  bool AddListener(void* owner, HostKeyListener listener) override;
  void RemoveListener(void* owner, HostKeyListener listener) override;
  int GetListenerCount() const { return static_cast<int>(listeners_.size()); }
  int32_t GetKeysDown() const { return keysDown_; }

 private:
  struct Listener {
    void* owner;
    HostKeyListener callback;
  };
  void CountKeys();

  uint8_t keys_[256] = {};
  int32_t keysDown_ = 0;
  std::vector<Listener> listeners_;
};

}  // namespace emu
