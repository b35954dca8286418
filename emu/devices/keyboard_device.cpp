/*
 * Turns host key events into either subclass key events or host mouse events, depending on the
 * numpad mode. HandleKey makes that choice for keys from the host listener and for repeats from
 * the bus event, so a first press and its repeats take the same path. heldKey_ and
 * repeatCountdown_ link the two: Move sets them, a release or mode 0 clears the key, and the bus
 * event counts down. Start resets this state before it installs the listener, and Stop removes the
 * listener again.
 */
#include "emu/devices/keyboard_device.h"

#include "common/menu.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/host_keyboard.h"

namespace emu {
namespace {

// Windows virtual-key codes of the numeric keypad.
constexpr int32_t kNumpad1 = 0x61;
constexpr int32_t kNumpad5 = 0x65;
constexpr int32_t kNumpad9 = 0x69;
constexpr int32_t kSeparator = 0x6C;

// The movement of numpad 1 to 9 (5 is a button): x to the right, y down.
constexpr int8_t kMoves[9][2] = {{-1, 1}, {0, 1},  {1, 1},   {-1, 0}, {0, 0},
                                 {1, 0},  {-1, -1}, {0, -1}, {1, -1}};

}  // namespace

CKeyboardDevice::CKeyboardDevice() = default;

CKeyboardDevice::~CKeyboardDevice() = default;

bool CKeyboardDevice::SetNumpadMouseAvailable(bool available) {
  // Start adds the repeat event only when the flag is already set, so a change while running would
  // leave the two out of step.
  if (running_) return false;
  numpadMouseAvailable_ = available;
  return true;
}

bool CKeyboardDevice::BindSettings(common::CValueMap* settings, bool stateOnly) {
  if (settings && !stateOnly) settings->BindInt32(common::CAnsiString("NumpadMode"), &numpadMode_);
  return CDevice::BindSettings(settings, stateOnly);
}

bool CKeyboardDevice::ValidateSettings(bool stateOnly) {
  // The base is validated first, so its checks run even when the mode is then reset and the answer
  // is false.
  const bool ok = CDevice::ValidateSettings(stateOnly);
  if (numpadMode_ < 0 || numpadMode_ > 1 || (numpadMode_ == 1 && !numpadMouseAvailable_)) {
    numpadMode_ = 0;
    return false;
  }
  return ok;
}

bool CKeyboardDevice::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  mouseEvent_ = CHostMouseEvent();
  heldKey_ = kNoKey;
  repeatCountdown_ = 0;
  if (!hostKeyboard_) return false;
  // listening_ records the success, so Stop removes only a listener that was added, also when the
  // event below is refused.
  listening_ = hostKeyboard_->AddListener(this, OnHostKey);
  if (!listening_) return false;
  if (!numpadMouseAvailable_) return true;
  return eventBus_ &&
         eventBus_->AddEvent(50, OnNumpadMouseEvent, this, "NumpadMouse", 0, false) != 0;
}

void CKeyboardDevice::Stop() {
  if (listening_ && hostKeyboard_) hostKeyboard_->RemoveListener(this, OnHostKey);
  listening_ = false;
  CDevice::Stop();
}

void CKeyboardDevice::OnKey(int32_t, bool) {}

void CKeyboardDevice::OnHostKey(void* owner, int32_t key, bool down) {
  static_cast<CKeyboardDevice*>(owner)->HandleKey(key, down);
}

void CKeyboardDevice::HandleKey(int32_t key, bool down) {
  if (numpadMode_ == 0) {
    heldKey_ = kNoKey;
    OnKey(key, down);
    return;
  }
  if (key == kNumpad5) {
    SetButton(CHostMouseEvent::kButton1, down);
    return;
  }
  if (key == kSeparator) {
    SetButton(CHostMouseEvent::kButton2, down);
    return;
  }
  if (key >= kNumpad1 && key <= kNumpad9) {
    if (down) {
      // Numpad 7 is 0x67, so index 6 gives {-1, -1} and a move of (-10, -10), up and left.
      const int8_t* move = kMoves[key - kNumpad1];
      Move(key, move[0] * kMouseStep, move[1] * kMouseStep);
      return;
    }
    // Only the release of the repeating key ends the repeat: with 4 and then 6 pressed, letting go
    // of 4 leaves 6 repeating.
    if (key == heldKey_) heldKey_ = kNoKey;
    OnKey(key, false);
    return;
  }
  OnKey(key, down);
}

void CKeyboardDevice::Move(int32_t key, int32_t dx, int32_t dy) {
  mouseEvent_.x = dx;
  mouseEvent_.y = dy;
  mouseEvent_.rawX = static_cast<int16_t>(dx);
  mouseEvent_.rawY = static_cast<int16_t>(dy);
  // Only a new key loads the countdown. Five ticks take it from 5 to 0 and the fifth moves again;
  // it then stays at 0, so each later tick moves too.
  if (key != heldKey_) {
    heldKey_ = key;
    repeatCountdown_ = kRepeatDelay;
  }
  PostMouseEvent();
  // The movement is cleared once posted, or the next button event would repeat it. The buttons
  // stay, so a move with a button held is a drag.
  mouseEvent_.x = 0;
  mouseEvent_.y = 0;
  mouseEvent_.rawX = 0;
  mouseEvent_.rawY = 0;
}

void CKeyboardDevice::SetButton(int32_t bit, bool down) {
  if (down) {
    mouseEvent_.buttons |= bit;
  } else {
    mouseEvent_.buttons &= ~bit;
  }
  PostMouseEvent();
}

void CKeyboardDevice::PostMouseEvent() {
  if (hostMouse_) hostMouse_->PostEvent(&mouseEvent_);
}

bool CKeyboardDevice::OnNumpadMouseEvent(CComponent* owner, CBusEvent*) {
  CKeyboardDevice* keyboard = static_cast<CKeyboardDevice*>(owner);
  // True keeps the event running while there is nothing to repeat.
  if (keyboard->numpadMode_ == 0 || keyboard->heldKey_ == kNoKey) return true;
  if (keyboard->repeatCountdown_ > 0) --keyboard->repeatCountdown_;
  if (keyboard->repeatCountdown_ < 1) keyboard->HandleKey(keyboard->heldKey_, true);
  return true;
}

void CKeyboardDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  CDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuInput || !numpadMouseAvailable_) return;
  common::CMenu* usage = menu->AddItemById(kTextNumpadUsage);
  if (!usage) return;
  menu->BindCheckToItem(usage, true);
  usage->AddRadioItemById(kTextNumpadDefault, &numpadMode_, 0);
  usage->AddSeparator();
  common::CMenu* asMouse = usage->AddRadioItemById(kTextNumpadAsMouse, &numpadMode_, 1);
  if (asMouse) usage->BindCheckToItem(asMouse, true);
}

bool CKeyboardDevice::SaveStateData(common::CTaggedArchive& archive) {
  return CDevice::SaveStateData(archive) && archive.BeginGroup("_KEYBD") &&
         archive.WriteUInt8(0, "VER") && archive.EndGroup("_KEYBD");
}

bool CKeyboardDevice::LoadStateData(common::CTaggedArchive& archive,
                                    common::CAnsiString* context) {
  // The start value is not a valid version, so only a version really read as 0 passes.
  uint8_t version = 0xFF;
  return CDevice::LoadStateData(archive, context) &&
         archive.ReadHeader("_KEYBD", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader("_KEYBD", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
