#pragma once
// The native menus of the toolkit as Win32 menus: popup menus and menu bars
// that report commands by position and carry their menu object as menu
// data, so that WM_MENUCOMMAND finds the object again.
#include "gui/menu.h"

namespace gui {
namespace Windows {

class CWin32MenuBackend : public IMenuBackend {
 public:
  ~CWin32MenuBackend() override;

  NativeMenu CreatePopupMenu() override;
  NativeMenu CreateMenuBar() override;
  bool DestroyMenu(NativeMenu menu) override;
  Setup SetNotifyByPosition(NativeMenu menu, CMenu* object) override;
  bool AppendSeparator(NativeMenu menu) override;
  bool AppendItem(NativeMenu menu, const common::CWideString& text) override;
  bool AppendPopup(NativeMenu menu, NativeMenu popup, const common::CWideString& text) override;
  bool SetItemText(NativeMenu menu, int position, const common::CWideString& text) override;
  bool EnableItem(NativeMenu menu, int position, bool enabled) override;
  bool CheckItem(NativeMenu menu, int position, bool checked) override;
  bool DeleteItem(NativeMenu menu, int position) override;
  bool DrawMenuBar(NativeWindow window) override;
};

// The process's Win32 menus; installed by the application before any menu
// is built (a backend installed already stays).
CWin32MenuBackend& Win32MenuBackend();
void InstallWin32MenuBackend();

// The menu object a native menu carries, or null.
CMenu* MenuOfHandle(NativeMenu menu);

}  // namespace Windows
}  // namespace gui
