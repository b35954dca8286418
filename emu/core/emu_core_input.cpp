// The host input queue: 16-bit event words in two halves of 256. The GUI
// thread posts into one half under the input lock; twice per emulated
// fiftieth the run loop hands the words of the other half to the machine and
// swaps the halves.
//
// Words: the low byte holds the kind, the high byte a parameter.
//   key      02h | 01h when down, parameter the host key code (0..254)
//   control  04h, parameter bit 0 releases every key, bit 1 resets the mouse
//   mouse    08h, parameter the event (0/1 button 1 down/up, 2/3 button 2
//            down/up, other values no button change), then x and y (signed)
#include "emu/core/emu_core.h"
#include "emu/framework/computer.h"
#include "emu/framework/renderer.h"
#include "gui/keys/key_codes.h"

namespace emu {

namespace {

// Host keys the main window keeps for itself: F11 saves, F12 loads a state.
constexpr int32_t kKeySaveState = 122;
constexpr int32_t kKeyLoadState = 123;

}  // namespace

void CEmuCore::PostWordLocked(uint16_t word) {
  CInputHalf& half = input_[postHalf_ & 1];
  const int32_t count = half.count;
  if (count >= kInputHalfSize) return;
  // The last slot always holds the overflow word: after an overflow every
  // key is released and the mouse reset.
  half.words[count] = count == kInputHalfSize - 1 ? kInputOverflow : word;
  half.count = count + 1;
}

void CEmuCore::PostInputEvent(uint16_t word) {
  common::CLockGuard guard(&inputLock_);
  PostWordLocked(word);
}

bool CEmuCore::OnHostKey(int32_t key, bool down) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return true;
  if (consoleView_.load()) return console_.SetKeyState(key, down, false);
  const bool consoleTook = console_.SetKeyState(key, down, true);
  if (key == kKeySaveState || key == kKeyLoadState) {
    // Alone (Shift aside) they are the main window's in this view too; the
    // machine never gets them.
    const bool ctrl = console_.IsKeyDown(gui::KeyLeftControl) ||
                      console_.IsKeyDown(gui::KeyRightControl);
    const bool alt = console_.IsKeyDown(gui::KeyLeftAlt) || console_.IsKeyDown(gui::KeyRightAlt);
    return !down || ctrl || alt;
  }
  if (consoleTook) return true;
  if (!active_.load() || paused_.load() || key < 0 || key >= 255) return true;
  PostInputEvent(static_cast<uint16_t>((key << 8) | kInputKey | (down ? kInputKeyDown : 0)));
  return true;
}

bool CEmuCore::OnHostMouse(int16_t x, int16_t y, int16_t event) {
  if (!alive_.load() || holdCount_.load() != 0 || consoleView_.load()) return true;
  bool fits = false;
  {
    common::CLockGuard guard(&inputLock_);
    CInputHalf& half = input_[postHalf_ & 1];
    if (half.count <= kInputHalfSize - 4) {
      half.words[half.count] = static_cast<uint16_t>((static_cast<uint16_t>(event) << 8) |
                                                     kInputMouse);
      half.words[half.count + 1] = static_cast<uint16_t>(x);
      half.words[half.count + 2] = static_cast<uint16_t>(y);
      half.count += 3;
      fits = true;
    }
  }
  // The mouse is reset rather than left with a partial event.
  if (!fits) PostInputEvent(kInputResetMouse);
  return true;
}

void CEmuCore::OnInputStateChange(bool releaseKeys, bool resetMouse) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return;
  PostInputEvent(static_cast<uint16_t>(kInputControl | (releaseKeys ? 0x0100 : 0) |
                                       (resetMouse ? 0x0200 : 0)));
  console_.ClearKeyStates(releaseKeys, resetMouse);
}

void CEmuCore::HandleMouseWords(CInputHalf& half, int32_t* index) {
  const int32_t at = *index;
  const int32_t event = half.words[at] >> 8;
  *index = at + 3;
  int32_t buttons = mouse_.buttons;
  switch (event) {
    case 0: buttons |= CHostMouseEvent::kButton1; break;
    case 1: buttons &= ~CHostMouseEvent::kButton1; break;
    case 2: buttons |= CHostMouseEvent::kButton2; break;
    case 3: buttons &= ~CHostMouseEvent::kButton2; break;
    default: break;
  }
  const int16_t x = static_cast<int16_t>(half.words[at + 1]);
  const int16_t y = static_cast<int16_t>(half.words[at + 2]);
  if (x == 0 && y == 0 && buttons == mouse_.buttons) return;
  mouse_.buttons = buttons;
  mouse_.rawX = x;
  mouse_.rawY = y;
  if (!screenRenderer_ || !screenRenderer_->ClientToFrame(x, y, &mouse_.x, &mouse_.y)) {
    mouse_.x = x;
    mouse_.y = y;
  }
  if (machine_) machine_->PostMouseEvent(&mouse_);
}

void CEmuCore::DispatchInputEvents(int32_t* dispatchHalf, bool* keySeen) {
  // The GUI thread writes only the other half: no lock for the words.
  CInputHalf& half = input_[*dispatchHalf & 1];
  const int32_t count = half.count < kInputHalfSize ? half.count : kInputHalfSize;
  int32_t index = 0;
  while (index < count) {
    const uint16_t word = half.words[index];
    if (word & kInputMouse) {
      // An event cut short at the end of the half is dropped with the rest.
      if (count - index < 3) break;
      HandleMouseWords(half, &index);
    } else if (word & kInputKey) {
      *keySeen = true;
      // Repeats of the same key change reach the machine once.
      ++index;
      while (index < count && half.words[index] == word) ++index;
      if (machine_) machine_->SetHostKey(word >> 8, (word & kInputKeyDown) != 0);
    } else if (word & kInputControl) {
      ++index;
      if (word & 0x0100) {
        if (machine_) machine_->SetHostKey(-1, false);
      }
      if (word & 0x0200) {
        mouse_ = CHostMouseEvent();
        if (machine_) machine_->PostMouseEvent(&mouse_);
      }
    } else {
      ++index;  // no word of the queue has no kind
    }
  }
  half.count = 0;
  {
    common::CLockGuard guard(&inputLock_);
    postHalf_ ^= 1;
    *dispatchHalf = postHalf_ ^ 1;
  }
  if (machine_) machine_->WakeCpus();
}

void CEmuCore::ResetInputQueue() {
  common::CLockGuard guard(&inputLock_);
  for (CInputHalf& half : input_) {
    half.words[0] = kInputOverflow;
    half.count = 1;
  }
}

int32_t CEmuCore::GetInputCount(int32_t half) {
  common::CLockGuard guard(&inputLock_);
  return input_[half & 1].count;
}

uint16_t CEmuCore::GetInputWord(int32_t half, int32_t index) {
  common::CLockGuard guard(&inputLock_);
  if (index < 0 || index >= kInputHalfSize) return 0;
  return input_[half & 1].words[index];
}

int32_t CEmuCore::GetPostHalf() {
  common::CLockGuard guard(&inputLock_);
  return postHalf_;
}

}  // namespace emu
