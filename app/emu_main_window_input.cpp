// The main window's keys and the screen's mouse: the user-agreement gate,
// keys to the core, the shortcuts F11, F12 and Alt+Enter, and the mouse
// capture that sends relative motion and buttons to the machine.
#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "emu/core/emu_core.h"
#include "gui/painter.h"

namespace emu {

namespace {

// The core's mouse event kinds.
// The letter keys are their letters.
constexpr gui::KeyCode kKeyY = static_cast<gui::KeyCode>(0x59);
constexpr gui::KeyCode kKeyF4 = static_cast<gui::KeyCode>(gui::KeyF1 + 3);

constexpr int16_t kMouseLeftDown = 0;
constexpr int16_t kMouseLeftUp = 1;
constexpr int16_t kMouseRightDown = 2;
constexpr int16_t kMouseRightUp = 3;
constexpr int16_t kMouseMove = 4;

bool AltDown() { return GetAsyncKeyState(VK_LMENU) < 0 || GetAsyncKeyState(VK_RMENU) < 0; }

// ShowCursor keeps a count: visible from 0 up. These bring it to exactly
// visible (0) or hidden (-1) whatever others did to it.
void MakeCursorVisible() {
  const int count = ShowCursor(TRUE);
  if (count > 0) {
    ShowCursor(FALSE);
  } else {
    for (int now = count; now < 0;) now = ShowCursor(TRUE);
  }
}

void MakeCursorHidden() {
  const int count = ShowCursor(FALSE);
  if (count > -1) {
    for (int now = count; now >= 0;) now = ShowCursor(FALSE);
  } else if (count < -1) {
    ShowCursor(TRUE);
  }
}

}  // namespace

bool CEmuMainWindow::OnKey(gui::CWidget* widget, gui::KeyCode code, bool pressed) {
  CEmuMainWindow* self = FromWidget(widget);
  if (self == nullptr) return false;
  if (code == gui::KeyLeftControl || code == gui::KeyRightControl) self->ctrlHeld_ = pressed;
  CEmuCore* core = self->core_;
  if (core == nullptr) return false;
  // Alt+F4 closes the window as everywhere in Windows.
  if (code == kKeyF4 && AltDown()) return false;
  // Until the agreement is accepted only the press of Y does anything.
  if (self->registry_.IsAgreementPending()) {
    if (code == kKeyY && pressed) {
      self->registry_.SetAgreementPending(false);
      // The next refresh puts the machine's banner in place of the text.
      self->consoleReset_ = true;
      self->Invalidate(0, 0, -1, -1);
      if (gui::CMenuBar* bar = self->GetMenuBar()) bar->RefreshAll();
    }
    return true;
  }
  if (core->OnHostKey(code, pressed)) return true;
  CEmuMainMenu* menu = self->GetMainMenu();
  if (code == gui::KeyF11) {
    if (menu != nullptr && menu->GetSaveStateItem() != nullptr) {
      menu->GetSaveStateItem()->Execute(-1);
    }
    return true;
  }
  if (code == gui::KeyF12) {
    if (menu != nullptr && menu->GetLoadStateItem() != nullptr) {
      menu->GetLoadStateItem()->Execute(-1);
    }
    return true;
  }
  if (code == gui::KeyEnter && pressed && AltDown()) {
    if (self->ToggleFullScreen(!self->fullScreen_, false)) self->fullScreen_ = !self->fullScreen_;
  }
  return true;
}

bool CEmuMainWindow::IsMouseCaptured() const {
  return screenWindow_ != nullptr && GetCapture() == screenWindow_;
}

void CEmuMainWindow::SetScreenCursor(int kind) {
  if (gui::CCursor* cursor = EnsureCursor()) cursor->SetSystemCursor(kind);
}

void CEmuMainWindow::ReleaseMouse() {
  if (IsMouseCaptured()) {
    ReleaseCapture();
    ClipCursor(nullptr);
  }
  MakeCursorVisible();
}

bool CEmuMainWindow::OnScreenMouse(gui::CWidget* widget, int x, int y, gui::MouseEvent event) {
  CEmuMainWindow* self = FromWidget(widget);
  if (self == nullptr || self->core_ == nullptr) return false;
  CEmuCore* core = self->core_;
  if (!core->IsActive()) {
    if (self->captureArmed_) {
      self->captureArmed_ = false;
      self->SetScreenCursor(0);
      self->ReleaseMouse();
    }
    return false;
  }
  const bool captured = self->IsMouseCaptured();
  const int kind = static_cast<int>(event);
  // The machine sees no mouse until a double click captures it.
  if ((!captured && event != gui::MouseEvent::LeftDoubleClick) || kind > 9) return false;
  if (!captured) {
    if (!self->registry_.emuCaptureMouseOnDblClick) return false;
    self->captureArmed_ = true;
    core->OnInputStateChange(false, true);
    SetCapture(self->screenWindow_);
    ClipCursor(nullptr);
    MakeCursorHidden();
    // The next movement is measured from the centre.
    int cx = x, cy = y;
    self->CenterCursor(cx, cy);
    return true;
  }
  // Every event while captured: the movement since the last one, with the
  // cursor put back on the centre so that it never runs out at the edge.
  auto send = [&](int16_t first, int16_t second) {
    int dx = x, dy = y;
    if (!self->CenterCursor(dx, dy)) return;
    core->OnHostMouse(static_cast<int16_t>(dx), static_cast<int16_t>(dy), first);
    if (second >= 0) core->OnHostMouse(static_cast<int16_t>(dx), static_cast<int16_t>(dy), second);
  };
  switch (event) {
    case gui::MouseEvent::LeftDoubleClick:
      // One click for the machine.
      send(kMouseLeftDown, kMouseLeftUp);
      return true;
    case gui::MouseEvent::LeftDown: send(kMouseLeftDown, -1); return true;
    case gui::MouseEvent::LeftUp: send(kMouseLeftUp, -1); return true;
    case gui::MouseEvent::RightDown: send(kMouseRightDown, -1); return true;
    case gui::MouseEvent::RightUp: send(kMouseRightUp, -1); return true;
    case gui::MouseEvent::RightDoubleClick: send(kMouseRightDown, kMouseRightUp); return true;
    case gui::MouseEvent::Move: {
      int dx = x, dy = y;
      if (self->CenterCursor(dx, dy) && (dx != 0 || dy != 0)) {
        core->OnHostMouse(static_cast<int16_t>(dx), static_cast<int16_t>(dy), kMouseMove);
      }
      return true;
    }
    case gui::MouseEvent::MiddleDoubleClick: return false;
    case gui::MouseEvent::MiddleDown:
    case gui::MouseEvent::MiddleUp:
      // The mouse goes back to Windows; the hand stays as the hint.
      core->OnInputStateChange(false, true);
      self->ReleaseMouse();
      return true;
  }
  return false;
}

}  // namespace emu
