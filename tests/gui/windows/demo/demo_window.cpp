/*
 * Connects the toolkit's window events to the parts and the event log. OnCreate sets up the menu
 * bar and then lets the builders register commands, key actions and ready actions. Later a chosen
 * entry reaches its action through RunCommand, a key through OnKeyEvent, and the ready message
 * through WindowProc. The log, the title state and the registered actions live in the window, and
 * the static handlers find it again from the entry or widget they are given.
 */
#include "demo_window.h"

#include <cstdio>

#include "gui/windows/menu_backend.h"
#include "gui/windows/win32_util.h"

namespace demo {

CDemoWindow::CDemoWindow() : CNativeFrameWindow(0, 0, 480, 320, gui::Windows::kShowCentred) {
  KeyHandler() = &CDemoWindow::OnKeyEvent;
}

CDemoWindow::~CDemoWindow() { SuppressEvents(); }

bool CDemoWindow::OnCreate() {
  // The bar must exist before BuildParts, since Menu() uses it without a check.
  if (GetMenuBar() == nullptr) SetMenuBar(new gui::CMenuBar(this));
  GetMenuBar()->SetOwner(this);
  BuildParts(*this);
  UpdateTitle();
  return true;
}

gui::CMenu* CDemoWindow::Menu(const char* name) {
  for (auto& menu : menus_) {
    if (menu.first == name) return menu.second;
  }
  gui::CMenu* menu = GetMenuBar()->AddSubmenu(common::CWideString(name), true, false, false);
  // A popup that could not be made is not remembered, so the next call with this name tries again.
  if (menu != nullptr) menus_.emplace_back(name, menu);
  return menu;
}

gui::CMenuItem* CDemoWindow::AddCommand(gui::CMenu* menu, const char* name, CommandAction action) {
  if (menu == nullptr) return nullptr;
  gui::CMenuItem* entry = menu->AddItem(common::CWideString(name), true);
  if (entry == nullptr) return nullptr;
  // The entry keeps a raw pointer to its command. Each command is allocated on its own, so the
  // pointer stays valid when the vector grows.
  commands_.push_back(std::unique_ptr<Command>(new Command{this, name, action}));
  entry->SetUserPointer(commands_.back().get());
  entry->CommandHandler() = &CDemoWindow::RunCommand;
  return entry;
}

bool CDemoWindow::RunCommand(gui::CMenuItem* entry, int, int kind, int) {
  if (kind != gui::kMenuExecute) return false;
  Command* command = static_cast<Command*>(entry->GetUserPointer());
  if (command == nullptr) return false;
  // Logged before the action runs, so lines that the action writes come after the menu line.
  command->window->Log().Line("menu %s %d", command->name.c_str(), entry->GetPosition());
  if (command->action != nullptr) command->action(*command->window, command->name, entry->GetPosition());
  return true;
}

bool CDemoWindow::OnKeyEvent(gui::CWidget* element, gui::KeyCode key, bool pressed) {
  CDemoWindow* window = dynamic_cast<CDemoWindow*>(element);
  if (window == nullptr) return false;
  window->Log().Line("key %02X %s", static_cast<unsigned>(key), pressed ? "down" : "up");
  bool handled = false;
  for (KeyAction action : window->keyActions_) {
    // The loop goes on after an action has handled the key, so one part cannot hide a key from
    // another.
    if (action(*window, key, pressed)) handled = true;
  }
  return handled;
}

void CDemoWindow::SetBaseTitle(const std::string& text) {
  baseTitle_ = text;
  UpdateTitle();
}

void CDemoWindow::SetCounter(uint64_t counter) {
  counter_ = counter;
  // Tells a counter of 0 from no counter: SetCounter(0) shows "Toolkit demo - 0", while before the
  // first call the base text stands alone.
  counting_ = true;
  UpdateTitle();
}

void CDemoWindow::UpdateTitle() {
  std::string title = baseTitle_;
  if (counting_) title += " - " + std::to_string(counter_);
  SetTitle(common::CWideString(title.c_str()));
}

std::string CDemoWindow::WindowRect() const {
  RECT rect = {0, 0, 0, 0};
  // Without a window the rectangle stays "0 0 0 0".
  if (GetHandle() != nullptr) GetWindowRect(GetHandle(), &rect);
  // Four 32-bit numbers of at most 11 characters, three spaces and the final null need 48.
  char text[64];
  snprintf(text, sizeof text, "%ld %ld %ld %ld", static_cast<long>(rect.left),
           static_cast<long>(rect.top), static_cast<long>(rect.right),
           static_cast<long>(rect.bottom));
  return text;
}

void CDemoWindow::LogMenuBar() {
  HMENU bar = GetMenu(GetHandle());
  const int count = bar != nullptr ? GetMenuItemCount(bar) : 0;
  for (int i = 0; i < count; ++i) {
    RECT rect;
    if (!GetMenuItemRect(GetHandle(), bar, static_cast<UINT>(i), &rect)) continue;
    // Relies on the native bar and the toolkit's bar having their entries at the same positions.
    gui::CMenuItem* entry = GetMenuBar()->GetItem(i);
    Log().Line("menubar-item %d %ld %ld %ld %ld %s", i, static_cast<long>(rect.left),
               static_cast<long>(rect.top), static_cast<long>(rect.right),
               static_cast<long>(rect.bottom), entry != nullptr ? entry->GetText().GetAnsi() : "");
  }
}

void CDemoWindow::LogPopup(HWND menuWindow) {
  HMENU popup = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
  // WM_ENTERIDLE can arrive many times while one popup is open; remembering the last one logged
  // keeps its entries from being repeated.
  if (popup == nullptr || popup == loggedPopup_) return;
  loggedPopup_ = popup;
  gui::CMenu* menu = gui::Windows::MenuOfHandle(popup);
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    RECT rect;
    if (!GetMenuItemRect(GetHandle(), popup, static_cast<UINT>(i), &rect)) continue;
    gui::CMenuItem* entry = menu != nullptr ? menu->GetItem(i) : nullptr;
    Log().Line("popup-item %d %ld %ld %ld %ld %s", i, static_cast<long>(rect.left),
               static_cast<long>(rect.top), static_cast<long>(rect.right),
               static_cast<long>(rect.bottom),
               entry != nullptr && !entry->IsSeparator() ? entry->GetText().GetAnsi() : "-");
  }
}

LRESULT CDemoWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENTERIDLE:
      // The popup is on the screen now: where its entries are.
      if (wParam == MSGF_MENU) LogPopup(reinterpret_cast<HWND>(lParam));
      break;
    case WM_EXITMENULOOP:
      // Forgotten when the menu closes, so that opening the same popup again logs its entries
      // again.
      loggedPopup_ = nullptr;
      break;
    case kReadyMessage:
      // "ready" is written last: a script that waits for it already has the menu bar's rectangles
      // and the lines of the ready actions.
      LogMenuBar();
      for (ReadyAction action : readyActions_) action(*this);
      Log().Line("ready %s", WindowRect().c_str());
      return 0;
    default:
      break;
  }
  return CNativeFrameWindow::WindowProc(message, wParam, lParam);
}

bool CDemoWindow::ToggleFullScreen(bool on, bool noChange) {
  const bool result = CNativeFrameWindow::ToggleFullScreen(on, noChange);
  // Logs the state after the call, so a failed or noChange call shows the mode the window is
  // really in.
  Log().Line("fullscreen %d %s %s", IsFullScreen() ? 1 : 0, result ? "done" : "failed",
             WindowRect().c_str());
  return result;
}

}  // namespace demo
