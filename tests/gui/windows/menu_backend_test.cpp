// The menu tree over real Win32 menus.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "gui/menu.h"
#include "gui/windows/menu_backend.h"
#include "win32_test_support.h"

using gui::CMenu;
using gui::CMenuBar;
using gui::CMenuItem;

namespace {

// Each test runs with the Win32 backend installed in place of whichever one was set.
// SetMenuBackend hands back the earlier backend, and TearDown puts it back. GoogleTest runs
// TearDown even after a failed ASSERT, so later tests don't inherit this backend.
class Win32Menus : public testing::Test {
 protected:
  void SetUp() override { previous_ = gui::SetMenuBackend(&gui::Windows::Win32MenuBackend()); }
  void TearDown() override { gui::SetMenuBackend(previous_); }

  // Reads an entry's text by position. At most 63 characters go into a zeroed buffer of 64, so a
  // terminator is left and a longer text comes back cut. The cast works because wchar_t is 16 bits
  // wide on Windows, like char16_t.
  static std::u16string Text(HMENU menu, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 63, MF_BYPOSITION);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
  }
  // GetMenuState returns all bits set when the position does not exist, so a single flag test
  // against zero would also pass for a missing entry. The tests therefore check the entry count
  // first.
  static UINT State(HMENU menu, int position) {
    return GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
  }

 private:
  gui::IMenuBackend* previous_ = nullptr;
};

HMENU Native(CMenu* menu) { return static_cast<HMENU>(menu->GetNativeMenu()); }

}  // namespace

TEST_F(Win32Menus, EntriesBecomeNativeEntriesAtTheirPositions) {
  CMenuBar bar;
  CMenu* file = bar.AddSubmenu(u"File", true, false, false);
  ASSERT_NE(file, nullptr);
  CMenuItem* open = file->AddItem(u"Open", true);
  EXPECT_EQ(file->AddSeparator(true) != nullptr, true);
  // The refused separator must not leave a native entry behind either: the popup is expected to
  // hold three entries, Open, one separator and Check.
  EXPECT_EQ(file->AddSeparator(true), nullptr) << "no separator after a separator";
  CMenuItem* check = file->AddCheckItem(u"Check", true, false);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(check, nullptr);

  HMENU barMenu = Native(&bar);
  HMENU popup = Native(file);
  ASSERT_TRUE(IsMenu(barMenu));
  EXPECT_EQ(GetMenuItemCount(barMenu), 1);
  EXPECT_EQ(GetSubMenu(barMenu, 0), popup);
  EXPECT_EQ(Text(barMenu, 0), u"File");
  EXPECT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(Text(popup, 0), u"Open");
  EXPECT_NE(State(popup, 1) & MF_SEPARATOR, 0u);
  EXPECT_EQ(Text(popup, 2), u"Check");

  check->SetChecked(true);
  open->SetEnabled(false);
  // The native flags are read only after Update has run on both entries, so the test does not say
  // whether the setters alone would change the native menu.
  check->Update(true, false);
  open->Update(true, false);
  EXPECT_NE(State(popup, 2) & MF_CHECKED, 0u);
  EXPECT_NE(State(popup, 0) & MF_GRAYED, 0u);
  open->SetEnabled(true);
  open->Update(true, false);
  EXPECT_EQ(State(popup, 0) & MF_GRAYED, 0u);
}

TEST_F(Win32Menus, ANewTextKeepsTheEntrysPopup) {
  CMenuBar bar;
  CMenu* view = bar.AddSubmenu(u"View", true, false, false);
  ASSERT_NE(view, nullptr);
  view->AddItem(u"Zoom", true);
  view->SetText(u"Ansicht");
  EXPECT_EQ(Text(Native(&bar), 0), u"Ansicht");
  // The popup belongs to the native entry, so a text change that rebuilt the entry without its
  // popup would make GetSubMenu return null here.
  EXPECT_EQ(GetSubMenu(Native(&bar), 0), Native(view));
  EXPECT_EQ(GetMenuItemCount(Native(view)), 1);
}

TEST_F(Win32Menus, EveryMenuCarriesItsWholeObjectAndReportsByPosition) {
  // At the top of the address space, so that on the 64-bit build a
  // pointer cut to 32 bits would be found out.
  void* memory = VirtualAlloc(nullptr, sizeof(CMenuBar), MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN,
                              PAGE_READWRITE);
  ASSERT_NE(memory, nullptr);
  // The bar is built in memory from VirtualAlloc, so delete must not be used on it. The destructor
  // is called by hand at the end, and only then are the pages released.
  CMenuBar* bar = new (memory) CMenuBar();
  CMenu* popup = bar->AddSubmenu(u"Popup", true, false, false);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(gui::Windows::MenuOfHandle(bar->GetNativeMenu()), bar);
  EXPECT_EQ(gui::Windows::MenuOfHandle(popup->GetNativeMenu()), popup);
  for (HMENU menu : {Native(bar), Native(popup)}) {
    MENUINFO info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    ASSERT_TRUE(GetMenuInfo(menu, &info));
    // With this style Windows reports a chosen entry by its position and menu handle in
    // WM_MENUCOMMAND, instead of by an identifier in WM_COMMAND. Both the bar and the popup need
    // to show it.
    EXPECT_NE(info.dwStyle & MNS_NOTIFYBYPOS, 0u);
  }
  bar->~CMenuBar();
  VirtualFree(memory, 0, MEM_RELEASE);
}

TEST_F(Win32Menus, DeletingEntriesRemovesTheirNativeEntriesAndPopups) {
  CMenuBar bar;
  CMenu* first = bar.AddSubmenu(u"First", true, false, false);
  CMenu* second = bar.AddSubmenu(u"Second", true, false, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The handle is saved before the entry is deleted, because the element is not to be asked for it
  // afterwards.
  HMENU firstPopup = Native(first);
  first->AddItem(u"a", true);
  first->AddItem(u"b", true);

  // Deleting position 0 moves Second from position 1 to position 0, which the text check below
  // relies on.
  bar.DeleteItem(0);
  EXPECT_FALSE(IsMenu(firstPopup));
  EXPECT_EQ(GetMenuItemCount(Native(&bar)), 1);
  EXPECT_EQ(Text(Native(&bar), 0), u"Second");

  second->AddItem(u"x", true);
  second->AddItem(u"y", true);
  second->DeleteAllItems();
  EXPECT_EQ(GetMenuItemCount(Native(second)), 0);
  CMenuItem* again = second->AddItem(u"z", true);
  ASSERT_NE(again, nullptr);
  // Positions start again at 0 once the menu has been emptied. A stale count would give 2 here,
  // after x and y.
  EXPECT_EQ(again->GetPosition(), 0);
  EXPECT_EQ(Text(Native(second), 0), u"z");
}
