#pragma once
// The base of the machine's keyboards. It listens to the machine's host
// keyboard from every start and hands each key event to its subclass through
// OnKey. A keyboard that allows it can turn the host's numeric keypad into a
// mouse ("NumpadMode" 1, "As Mouse" under "Numpad Usage"): the digit keys
// around 5 move the host mouse by 10 with key repeat (once at once, after
// 100 ms again, then every 20 ms, from a 50 Hz bus event "NumpadMouse"), 5
// and the separator key are the left and right buttons.
//
// State, after the device chunk: F0 "_KEYBD"  F8 "VER" 00 00  FF "_KEYBD"
//
// Keys and the repeat event arrive on the emulation thread; no lock.
#include <cstdint>

#include "emu/framework/device.h"
#include "emu/framework/host_mouse.h"

namespace emu {

struct CBusEvent;

class CKeyboardDevice : public CDevice {
 public:
  static constexpr int32_t kNoKey = 255;
  static constexpr int32_t kMenuInput = 5;
  static constexpr int32_t kTextNumpadUsage = 104;
  static constexpr int32_t kTextNumpadDefault = 105;
  static constexpr int32_t kTextNumpadAsMouse = 106;
  // Ticks of the 50 Hz event before a held direction key repeats.
  static constexpr int32_t kRepeatDelay = 5;
  static constexpr int32_t kMouseStep = 10;

  CKeyboardDevice();
  ~CKeyboardDevice() override;

  // "NumpadMode" (not with stateOnly), then the group's keys.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  // A numpad mode other than 0 and 1, or 1 without the numpad mouse,
  // becomes 0 (false).
  bool ValidateSettings(bool stateOnly) override;
  // The device start, then the listener on the host keyboard (which drops
  // every listener when it starts) and, with the numpad mouse, the repeat
  // event; false without a host keyboard or when the bus refuses the event.
  bool Start(int32_t* busRate) override;
  // The listener leaves the host keyboard, then the device stop.
  void Stop() override;
  // The Input menu gets "Numpad Usage" while the numpad mouse is available.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // A host key (Windows virtual-key code) for the subclass; nothing here.
  virtual void OnKey(int32_t key, bool down);

  // Refused while the device runs.
  bool SetNumpadMouseAvailable(bool available);
  bool IsNumpadMouseAvailable() const { return numpadMouseAvailable_; }
  int32_t GetNumpadMode() const { return numpadMode_; }
  void SetNumpadMode(int32_t mode) { numpadMode_ = mode; }
  int32_t GetHeldKey() const { return heldKey_; }
  int32_t GetRepeatCountdown() const { return repeatCountdown_; }

  static void OnHostKey(void* owner, int32_t key, bool down);
  static bool OnNumpadMouseEvent(CComponent* owner, CBusEvent* event);

 private:
  void HandleKey(int32_t key, bool down);
  // Posts one movement and starts the repeat when the key is a new one.
  void Move(int32_t key, int32_t dx, int32_t dy);
  void SetButton(int32_t bit, bool down);
  void PostMouseEvent();

  int32_t repeatCountdown_ = 0;
  int32_t numpadMode_ = 0;
  bool numpadMouseAvailable_ = false;
  CHostMouseEvent mouseEvent_;
  int32_t heldKey_ = kNoKey;
  bool listening_ = false;
};

}  // namespace emu
