/*
 * Drives a tree of menu entries against a fake native backend and checks that both sides stay in
 * step while entries are added, changed and deleted. Entries keep their position, and their native
 * counterparts are found by it, so several tests compare both sides after a deletion. Callbacks
 * are plain functions that log name, position and kind through a global pointer to the fixture's
 * list; kind 0 is a command, 1 a refresh. Position -1 in the log means the entry itself is
 * addressed, not one of its children. Later tests cover failing additions, language changes and
 * the owning window.
 */
#include "gui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "common/ui_texts.h"
#include "fake_elements.h"
#include "fake_menu_backend.h"

namespace {

using Texts = std::vector<std::u16string>;

common::CWideString W(const char16_t* text) { return common::CWideString(text); }

// What the callbacks saw, as "name:position:kind".
std::vector<std::string>* g_calls = nullptr;

std::string NameOf(gui::CMenuItem* entry) {
  return std::string(entry->GetText().GetAnsi());
}

// Returning true marks the request as handled, which keeps a command given to a menu from going on
// to its entry.
bool Record(gui::CMenuItem* entry, int position, int kind, int) {
  g_calls->push_back(NameOf(entry) + ":" + std::to_string(position) + ":" +
                     std::to_string(kind));
  return true;
}

// Logs like Record but returns false, so a command given to a menu goes on to the entry at that
// position.
bool RecordUnhandled(gui::CMenuItem* entry, int position, int kind, int data) {
  Record(entry, position, kind, data);
  return false;
}

class MenuTest : public testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }

  gui::CMenu* AddFile() {
    gui::CMenu* file = bar.AddSubmenu(W(u"File"), true, false, false);
    EXPECT_NE(file, nullptr);
    return file;
  }

  // The bar is declared last and so destroyed first, while the backend that holds its native menus
  // and the list of calls still exist.
  fake::MenuBackend backend;
  std::vector<std::string> calls;
  gui::CMenuBar bar;
};

}  // namespace

TEST_F(MenuTest, EntriesMirrorTheNativeMenus) {
  gui::CMenu* file = AddFile();
  gui::CMenuItem* open = file->AddItem(W(u"Open\tCtrl+O"), true);
  gui::CMenuItem* separator = file->AddSeparator(false);
  // The true meant for the check state is only stored: it comes back from GetCheckArgument and
  // does not check the entry.
  gui::CMenuItem* check = file->AddCheckItem(W(u"Fast"), true, true);
  gui::CMenu* recent = file->AddSubmenu(W(u"Recent"), false, true, true);
  ASSERT_TRUE(open && separator && check && recent);

  EXPECT_EQ(backend.Texts(bar.GetNativeMenu()), Texts{u"File"});
  EXPECT_TRUE(backend.Get(bar.GetNativeMenu())->bar);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()),
            (Texts{u"Open\tCtrl+O", u"-", u"Fast", u"Recent"}));
  // Popups report by position and know their object.
  EXPECT_TRUE(backend.Get(file->GetNativeMenu())->notifyByPosition);
  EXPECT_EQ(backend.Get(file->GetNativeMenu())->object, file);
  EXPECT_FALSE(backend.Get(file->GetNativeMenu())->bar);

  EXPECT_EQ(open->GetParent(), file);
  EXPECT_EQ(open->GetPosition(), 0);
  EXPECT_EQ(recent->GetPosition(), 3);
  EXPECT_EQ(open->GetIdentifier(), 0u);
  EXPECT_TRUE(separator->IsSeparator());
  EXPECT_TRUE(check->IsCheckable());
  EXPECT_TRUE(check->GetCheckArgument());
  EXPECT_FALSE(check->IsChecked());
  EXPECT_TRUE(recent->IsCheckable());
  EXPECT_TRUE(recent->GetSubmenuArgument());
  EXPECT_EQ(open->GetUserValue(), -1);
  EXPECT_EQ(open->GetTextId(), -1);
  EXPECT_EQ(open->GetUserPointer(), nullptr);
  EXPECT_TRUE(open->IsVisible());
  // The enabled argument is shown at once.
  EXPECT_FALSE(backend.Get(file->GetNativeMenu())->entries[3].enabled);
  EXPECT_FALSE(recent->IsEnabled());
  EXPECT_EQ(file->GetItemCount(), 4);
  EXPECT_EQ(file->GetItem(2), check);
  EXPECT_EQ(file->GetItem(4), nullptr);
  EXPECT_EQ(file->GetItem(-1), nullptr);
}

// AddSeparator(true) adds one only behind an entry that is not a separator itself, and otherwise
// returns null. With false it adds without looking, which is how two lines in a row arise here.
TEST_F(MenuTest, SeparatorsOnlyAfterAnEntryWhenAsked) {
  gui::CMenu* file = AddFile();
  EXPECT_EQ(file->AddSeparator(true), nullptr);
  ASSERT_NE(file->AddItem(W(u"A"), true), nullptr);
  EXPECT_NE(file->AddSeparator(true), nullptr);
  EXPECT_EQ(file->AddSeparator(true), nullptr);
  EXPECT_NE(file->AddSeparator(false), nullptr);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), (Texts{u"A", u"-", u"-"}));
}

TEST_F(MenuTest, StateIsPushedByUpdate) {
  gui::CMenu* file = AddFile();
  gui::CMenuItem* item = file->AddItem(W(u"A"), true);
  item->SetEnabled(false);
  item->SetChecked(true);
  EXPECT_TRUE(backend.Get(file->GetNativeMenu())->entries[0].enabled);  // only stored
  // The first flag sends the enabled and checked state together; the two setters alone change just
  // the object.
  item->Update(true, false);
  EXPECT_FALSE(backend.Get(file->GetNativeMenu())->entries[0].enabled);
  EXPECT_TRUE(backend.Get(file->GetNativeMenu())->entries[0].checked);
  const int changes = backend.textChanges;
  item->Update(false, false);  // neither: nothing
  item->Update(true, false);
  EXPECT_EQ(backend.textChanges, changes);
  // SetText touches the native entry only for a new text.
  item->SetText(W(u"A"));
  EXPECT_EQ(backend.textChanges, changes);
  item->SetText(W(u"B"));
  EXPECT_EQ(backend.textChanges, changes + 1);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), Texts{u"B"});
  gui::CMenuItem* separator = file->AddSeparator(false);
  separator->SetText(W(u"C"));
  EXPECT_TRUE(separator->GetText().IsEmpty());
}

// Positions count separators, so C is at 2. The entry that runs gets -1, as the request is for
// itself. A separator runs nothing, even with a handler set.
TEST_F(MenuTest, ExecuteRunsTheEntryAtThePosition) {
  gui::CMenu* file = AddFile();
  file->AddItem(W(u"A"), true)->CommandHandler() = Record;
  file->AddSeparator(false)->CommandHandler() = Record;
  file->AddItem(W(u"C"), true)->CommandHandler() = Record;
  EXPECT_TRUE(file->Execute(2));
  EXPECT_EQ(calls, std::vector<std::string>{"C:-1:0"});
  calls.clear();
  EXPECT_FALSE(file->Execute(1));  // a separator
  EXPECT_FALSE(file->Execute(3));  // past the last entry
  EXPECT_FALSE(file->GetItem(1)->Execute(-1));
  EXPECT_TRUE(calls.empty());
  // An entry without callbacks handles nothing.
  file->AddItem(W(u"D"), true);
  EXPECT_FALSE(file->Execute(3));
}

// The menu's handler gets the position of the entry, here 0, and decides first: true ends the
// matter and A is not called, false lets A run, which then gets -1.
TEST_F(MenuTest, AMenuSeesTheRequestBeforeItsEntries) {
  gui::CMenu* file = AddFile();
  file->AddItem(W(u"A"), true)->CommandHandler() = Record;
  file->CommandHandler() = Record;  // takes every position
  EXPECT_TRUE(file->Execute(0));
  EXPECT_EQ(calls, std::vector<std::string>{"File:0:0"});
  calls.clear();
  file->CommandHandler() = RecordUnhandled;  // looks and passes on
  EXPECT_TRUE(file->Execute(0));
  EXPECT_EQ(calls, (std::vector<std::string>{"File:0:0", "A:-1:0"}));
}

namespace {

gui::CMenu* g_built = nullptr;
int g_opens = 0;

// Builds the menu's entries the first time it is refreshed.
bool BuildOnOpen(gui::CMenuItem* entry, int position) {
  ++g_opens;
  g_calls->push_back(NameOf(entry) + ":open:" + std::to_string(position));
  // Filling only an empty menu keeps X and Y single when a second refresh opens it again.
  if (g_built->GetItemCount() == 0) {
    g_built->AddItem(W(u"X"), true)->CommandHandler() = Record;
    g_built->AddItem(W(u"Y"), true)->CommandHandler() = Record;
  }
  return true;
}

}  // namespace

TEST_F(MenuTest, AnUpdateReachesTheWholeTreeAndEntriesAddedOnOpen) {
  gui::CMenu* file = AddFile();
  file->CommandHandler() = Record;
  file->AddItem(W(u"A"), true)->CommandHandler() = Record;
  gui::CMenu* drives = file->AddSubmenu(W(u"Drives"), true, false, false);
  g_built = drives;
  g_opens = 0;
  drives->OpenHandler() = BuildOnOpen;
  gui::CMenu* view = bar.AddSubmenu(W(u"View"), true, false, false);
  view->AddItem(W(u"Toolbar"), true)->CommandHandler() = Record;

  // From any entry, the refresh starts at the top.
  view->GetItem(0)->RefreshAll();
  // The walk goes depth first. X and Y are logged right behind the open call of Drives, so the
  // entries are read after the open handler has run. Drives itself has no command handler and so
  // leaves no line of kind 1.
  EXPECT_EQ(calls, (std::vector<std::string>{"File:-1:1", "A:-1:1", "Drives:open:-1", "X:-1:1",
                                             "Y:-1:1", "Toolbar:-1:1"}));
  EXPECT_EQ(backend.Texts(drives->GetNativeMenu()), (Texts{u"X", u"Y"}));
  // A handled update on an empty entry stops there; a menu with entries
  // goes on to them.
  calls.clear();
  EXPECT_TRUE(file->RefreshState(1));
  // Only the branch at position 1 is refreshed, so A is missing, and X and Y appear once each
  // because they were not built again.
  EXPECT_EQ(calls, (std::vector<std::string>{"File:1:1", "Drives:open:-1", "X:-1:1", "Y:-1:1"}));
  EXPECT_EQ(g_opens, 2);
  g_built = nullptr;
}

TEST_F(MenuTest, EntriesBehindADeletedOneMoveUp) {
  gui::CMenu* file = AddFile();
  file->AddItem(W(u"A"), true);
  file->AddItem(W(u"B"), true);
  gui::CMenuItem* c = file->AddItem(W(u"C"), true);
  gui::CMenu* d = file->AddSubmenu(W(u"D"), true, false, false);
  d->AddItem(W(u"D1"), true);
  const int failures = backend.failures;
  file->DeleteItem(1);
  // Without B the positions go from 2 to 1 for C and from 3 to 2 for D. A native call with C's old
  // number would now change D, and one with D's old number would find nothing.
  EXPECT_EQ(c->GetPosition(), 1);
  EXPECT_EQ(d->GetPosition(), 2);
  EXPECT_EQ(file->GetItem(1), c);
  // Their native entries are still found.
  c->SetText(W(u"C2"));
  d->SetText(W(u"D2"));
  c->SetChecked(true);
  c->Update(true, false);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), (Texts{u"A", u"C2", u"D2"}));
  EXPECT_TRUE(backend.Get(file->GetNativeMenu())->entries[1].checked);
  // The submenu still adds into its own popup.
  EXPECT_NE(d->AddItem(W(u"D3"), true), nullptr);
  EXPECT_EQ(backend.Texts(d->GetNativeMenu()), (Texts{u"D1", u"D3"}));
  // Deleting them later removes their own native entries.
  file->DeleteItem(1);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), (Texts{u"A", u"D2"}));
  // Positions outside the list delete nothing and cause no failed native call.
  file->DeleteItem(5);
  file->DeleteItem(-1);
  EXPECT_EQ(file->GetItemCount(), 2);
  EXPECT_EQ(backend.failures, failures);
}

TEST_F(MenuTest, DeletingASubmenuTakesItsPopupAndEntries) {
  gui::CMenu* file = AddFile();
  gui::CMenu* recent = file->AddSubmenu(W(u"Recent"), true, false, false);
  recent->AddItem(W(u"one"), true);
  gui::CMenu* deeper = recent->AddSubmenu(W(u"deeper"), true, false, false);
  deeper->AddItem(W(u"two"), true);
  const int live = backend.LiveMenus();
  const int failures = backend.failures;
  file->DeleteItem(0);
  // Two popups go, that of Recent and the one nested in it; File's own stays.
  EXPECT_EQ(backend.LiveMenus(), live - 2);
  EXPECT_EQ(file->GetItemCount(), 0);
  EXPECT_TRUE(backend.Texts(file->GetNativeMenu()).empty());
  EXPECT_EQ(backend.failures, failures);
}

TEST_F(MenuTest, DeleteAllItemsEmptiesBothSides) {
  gui::CMenu* file = AddFile();
  file->AddItem(W(u"A"), true);
  file->AddSeparator(false);
  file->AddSubmenu(W(u"S"), true, false, false)->AddItem(W(u"s"), true);
  const int failures = backend.failures;
  file->DeleteAllItems();
  EXPECT_EQ(file->GetItemCount(), 0);
  EXPECT_TRUE(backend.Texts(file->GetNativeMenu()).empty());
  EXPECT_EQ(backend.failures, failures);
  gui::CMenuItem* again = file->AddItem(W(u"B"), true);
  EXPECT_EQ(again->GetPosition(), 0);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), Texts{u"B"});
}

TEST_F(MenuTest, DeletingByTag) {
  gui::CMenu* file = AddFile();
  int model1 = 0, model2 = 0;
  file->AddItem(W(u"own"), true);
  file->AddSeparator(false)->SetUserPointer(&model1);
  file->AddItem(W(u"copy1"), true)->SetUserPointer(&model1);
  file->AddItem(W(u"own2"), true);
  file->AddItem(W(u"copy2"), true)->SetUserPointer(&model2);
  // With true, only entries that carry exactly this pointer go. With false, the pointer passed
  // does not matter and every entry with a user pointer goes; own and own2 have none and stay.
  file->DeleteItemsByTag(&model2, true);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), (Texts{u"own", u"-", u"copy1", u"own2"}));
  file->DeleteItemsByTag(nullptr, false);  // every entry that carries a pointer
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), (Texts{u"own", u"own2"}));
  EXPECT_EQ(file->GetItem(1)->GetPosition(), 1);
}

TEST_F(MenuTest, AFailedAdditionLeavesNothingBehind) {
  gui::CMenu* file = AddFile();
  file->AddItem(W(u"A"), true);
  const int live = backend.LiveMenus();
  // With 0 the next append fails; -1 turns this off again. AddSubmenu makes its popup before it
  // appends the entry, so on a failure it has a popup to take back as well.
  backend.appendsBeforeFailure = 0;
  EXPECT_EQ(file->AddItem(W(u"B"), true), nullptr);
  EXPECT_EQ(file->AddSeparator(false), nullptr);
  EXPECT_EQ(file->AddCheckItem(W(u"C"), true, false), nullptr);
  EXPECT_EQ(file->AddSubmenu(W(u"D"), true, false, false), nullptr);
  EXPECT_EQ(file->GetItemCount(), 1);
  EXPECT_EQ(backend.Texts(file->GetNativeMenu()), Texts{u"A"});
  EXPECT_EQ(backend.LiveMenus(), live);  // the popup made for D is gone again
  backend.appendsBeforeFailure = -1;
  backend.failCreate = true;
  EXPECT_EQ(file->AddSubmenu(W(u"E"), true, false, false), nullptr);
  EXPECT_EQ(file->GetItemCount(), 1);
  backend.failCreate = false;
  // Failed additions use up no position, so F follows A directly at 1.
  EXPECT_EQ(file->AddItem(W(u"F"), true)->GetPosition(), 1);
}

TEST_F(MenuTest, WithoutNotificationByPositionTheEntryIsNotUpdated) {
  // Chosen before AddFile, since the popup is set up while it is being made. Entries can still be
  // added to a popup without the notification.
  backend.setup = gui::IMenuBackend::Setup::NotStored;
  gui::CMenu* file = AddFile();
  EXPECT_FALSE(backend.Get(file->GetNativeMenu())->notifyByPosition);
  EXPECT_NE(file->AddItem(W(u"A"), true), nullptr);
}

TEST(Menu, WithoutABackendNothingCanBeAdded) {
  // The previous backend is kept so that it can be put back. The inner scope destroys the bar
  // before that, while there is still no backend.
  gui::IMenuBackend* previous = gui::SetMenuBackend(nullptr);
  {
    gui::CMenuBar bar;
    EXPECT_EQ(bar.GetHandle(), nullptr);
    EXPECT_EQ(bar.AddItem(common::CWideString(u"A"), true), nullptr);
    EXPECT_EQ(bar.GetItemCount(), 0);
  }
  gui::SetMenuBackend(previous);
}

TEST_F(MenuTest, TextsByIdFollowTheLanguage) {
  common::CLanguageTable anchor;
  // The language tables are global, so the test starts from none and clears its own at the end.
  common::ClearLanguageTables();
  ASSERT_TRUE(common::RegisterLanguageTable(0, new emu::CEnglishTexts()));
  ASSERT_TRUE(common::RegisterLanguageTable(1, new emu::CRussianTexts()));
  common::SelectLanguage(0);
  gui::CMenu* emulation = bar.AddSubmenuById(6);
  gui::CMenuItem* start = emulation->AddItemById(7);
  gui::CMenuItem* fast = emulation->AddCheckItemById(11);
  // An id without a text still makes an entry, with an empty text and the id stored.
  gui::CMenuItem* unknown = emulation->AddItemById(137);
  gui::CMenuItem* own = emulation->AddItem(W(u"Own"), true);
  ASSERT_TRUE(emulation && start && fast && unknown && own);
  EXPECT_EQ(emulation->GetTextId(), 6);
  EXPECT_TRUE(fast->IsCheckable());
  EXPECT_EQ(unknown->GetTextId(), 137);
  EXPECT_TRUE(unknown->GetText().IsEmpty());
  EXPECT_EQ(backend.Texts(emulation->GetNativeMenu()),
            (Texts{u"Start", u"Fast Initialization", u"", u"Own"}));

  int window = 0;
  // The address only serves as a distinct handle; it shows which window ReloadText redraws, here
  // once.
  bar.SetWindowHandle(&window);
  common::SelectLanguage(1);
  // ReloadText goes down from the bar and looks up the text ids again in the chosen language. Own
  // was added by text and has no id, so it keeps its text.
  bar.ReloadText();
  EXPECT_EQ(backend.Texts(bar.GetNativeMenu()),
            Texts{u"\u042D\u043C\u0443\u043B\u044F\u0446\u0438\u044F"});
  EXPECT_EQ(backend.Texts(emulation->GetNativeMenu()),
            (Texts{u"\u0421\u0442\u0430\u0440\u0442",
                   u"\u0411\u044B\u0441\u0442\u0440\u0430\u044F \u0438\u043D\u0438\u0446\u0438\u0430"
                   u"\u043B\u0438\u0437\u0430\u0446\u0438\u044F",
                   u"", u"Own"}));
  EXPECT_EQ(backend.drawnWindows, std::vector<gui::NativeWindow>{&window});
  // An id whose text is empty keeps the entry's text.
  unknown->SetText(W(u"kept"));
  bar.ReloadText();
  EXPECT_EQ(unknown->GetText().CompareAnsi("kept"), 0);
  common::SelectLanguage(0);
  common::ClearLanguageTables();
}

// An entry finds its window by going up through its parents to the bar, whose owner is the frame.
// Without a parent, as for loose, or without an owner, as for the fixture's bar, the result is
// null.
TEST_F(MenuTest, EntriesReachTheirWindowThroughTheBarsOwner) {
  fake::FrameWindow frame("frame");
  gui::CMenuBar* owned = new gui::CMenuBar(static_cast<gui::CWidgetImpl*>(&frame));
  ASSERT_TRUE(frame.SetMenuBar(owned));
  gui::CMenu* file = owned->AddSubmenu(W(u"File"), true, false, false);
  gui::CMenuItem* exit = file->AddItem(W(u"Exit"), true);
  gui::CWidget* frameWidget = static_cast<gui::CWidgetImpl*>(&frame);
  EXPECT_EQ(exit->GetOwner(), frameWidget);
  EXPECT_EQ(static_cast<gui::CWidget*>(exit->GetTopLevelWindow()), frameWidget);
  EXPECT_EQ(static_cast<gui::CWidget*>(exit->GetFrameWindow()), frameWidget);
  gui::CMenuItem loose;
  EXPECT_EQ(loose.GetOwner(), nullptr);
  EXPECT_EQ(loose.GetTopLevelWindow(), nullptr);
  EXPECT_EQ(bar.GetFrameWindow(), nullptr);
}
