/*
 * Carries out menu operations through Win32 calls, for callers that hold menus only as opaque
 * handles. Entries are addressed by position throughout, as none is given an id of its own.
 * SetNotifyByPosition stores the owning object in the menu itself, and MenuOfHandle reads it back,
 * which leads from a native handle to its CMenu. One shared backend serves the process and is
 * installed only where none is set yet.
 */
#include "gui/windows/menu_backend.h"

#include <windows.h>

#include <cstring>

#include "gui/windows/win32_util.h"

namespace gui {
namespace Windows {

namespace {

HMENU Menu(NativeMenu menu) { return static_cast<HMENU>(menu); }

}  // namespace

CWin32MenuBackend::~CWin32MenuBackend() = default;

NativeMenu CWin32MenuBackend::CreatePopupMenu() { return ::CreatePopupMenu(); }

NativeMenu CWin32MenuBackend::CreateMenuBar() { return ::CreateMenu(); }

bool CWin32MenuBackend::DestroyMenu(NativeMenu menu) {
  return menu != nullptr && ::DestroyMenu(Menu(menu)) != FALSE;
}

IMenuBackend::Setup CWin32MenuBackend::SetNotifyByPosition(NativeMenu menu, CMenu* object) {
  MENUINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIM_STYLE;
  // The current style is read first so that its other bits survive the write below.
  if (menu == nullptr || !GetMenuInfo(Menu(menu), &info)) return Setup::StyleUnreadable;
  // Windows then reports a choice as WM_MENUCOMMAND with position and menu handle, instead of
  // WM_COMMAND with an id.
  info.dwStyle |= MNS_NOTIFYBYPOS;
  // The whole pointer: the menu data is pointer-sized on both builds.
  info.dwMenuData = reinterpret_cast<ULONG_PTR>(object);
  info.fMask = MIM_STYLE | MIM_MENUDATA;
  return SetMenuInfo(Menu(menu), &info) ? Setup::Done : Setup::NotStored;
}

bool CWin32MenuBackend::AppendSeparator(NativeMenu menu) {
  return menu != nullptr && AppendMenuW(Menu(menu), MF_SEPARATOR, 0, nullptr) != FALSE;
}

bool CWin32MenuBackend::AppendItem(NativeMenu menu, const common::CWideString& text) {
  return menu != nullptr && AppendMenuW(Menu(menu), MF_STRING, 0, WideText(text)) != FALSE;
}

bool CWin32MenuBackend::AppendPopup(NativeMenu menu, NativeMenu popup,
                                    const common::CWideString& text) {
  // Once appended, the popup belongs to the menu: destroying the menu destroys it too.
  return menu != nullptr && popup != nullptr &&
         AppendMenuW(Menu(menu), MF_POPUP, reinterpret_cast<UINT_PTR>(popup), WideText(text)) !=
             FALSE;
}

bool CWin32MenuBackend::SetItemText(NativeMenu menu, int position,
                                    const common::CWideString& text) {
  if (menu == nullptr || position < 0) return false;
  // Only the text changes: an entry that opens a popup keeps it.
  MENUITEMINFOW item;
  std::memset(&item, 0, sizeof item);
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING;
  item.dwTypeData = const_cast<wchar_t*>(WideText(text));
  return SetMenuItemInfoW(Menu(menu), static_cast<UINT>(position), TRUE, &item) != FALSE;
}

bool CWin32MenuBackend::EnableItem(NativeMenu menu, int position, bool enabled) {
  if (menu == nullptr || position < 0) return false;
  const UINT flags = MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED | MF_DISABLED);
  // The call returns the previous state, or -1 if there is no such entry, so an entry that already
  // had the wanted state counts as success.
  return EnableMenuItem(Menu(menu), static_cast<UINT>(position), flags) != static_cast<BOOL>(-1);
}

bool CWin32MenuBackend::CheckItem(NativeMenu menu, int position, bool checked) {
  if (menu == nullptr || position < 0) return false;
  const UINT flags = MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED);
  return CheckMenuItem(Menu(menu), static_cast<UINT>(position), flags) != static_cast<DWORD>(-1);
}

bool CWin32MenuBackend::DeleteItem(NativeMenu menu, int position) {
  if (menu == nullptr || position < 0) return false;
  // Also destroys a popup the entry opens. Later entries move up: after deleting position 1, the
  // former 2 is 1.
  return DeleteMenu(Menu(menu), static_cast<UINT>(position), MF_BYPOSITION) != FALSE;
}

bool CWin32MenuBackend::DrawMenuBar(NativeWindow window) {
  return window != nullptr && ::DrawMenuBar(static_cast<HWND>(window)) != FALSE;
}

CWin32MenuBackend& Win32MenuBackend() {
  // Never destroyed: menus that go at exit still reach it.
  static auto* backend = new CWin32MenuBackend();
  return *backend;
}

void InstallWin32MenuBackend() {
  // A backend that is already set stays, so repeated calls change nothing.
  if (GetMenuBackend() == nullptr) SetMenuBackend(&Win32MenuBackend());
}

CMenu* MenuOfHandle(NativeMenu menu) {
  if (menu == nullptr) return nullptr;
  MENUINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIM_MENUDATA;
  if (!GetMenuInfo(Menu(menu), &info)) return nullptr;
  // Null when no data was stored. Any other value is taken for a CMenu pointer, so the menu data
  // must come from SetNotifyByPosition and the object must still exist.
  return reinterpret_cast<CMenu*>(info.dwMenuData);
}

}  // namespace Windows
}  // namespace gui
