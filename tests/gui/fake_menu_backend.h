/*
 * Answers the toolkit's menu calls from memory, so tests can inspect the menus that result and
 * make chosen calls fail. The constructor installs the object as the current backend and the
 * destructor puts the previous one back, so several backends must be destroyed in reverse order. A
 * handle is the address of a Menu record, looked up by Live and, for a position in it, by At.
 * Records are kept until the backend itself goes, so a handle to a destroyed menu is still
 * recognised as dead.
 */
#pragma once
// An in-memory model of native menus for the menu tests: handles are menu
// records, entries are found by position, and every call on a destroyed menu
// or a missing position fails and is counted.
#include <memory>
#include <string>
#include <vector>

#include "gui/menu.h"

namespace fake {

class MenuBackend : public gui::IMenuBackend {
 public:
  enum class Kind { Separator, Item, Popup };
  struct Entry {
    Kind kind = Kind::Item;
    std::u16string text;
    bool enabled = true;
    bool checked = false;
    // Set only for a popup entry; DeleteItem and Kill use it to reach the submenu.
    gui::NativeMenu popup = nullptr;
  };
  struct Menu {
    bool bar = false;
    // Destroying a menu only clears this flag and its entries. The record stays, so its address
    // cannot be given to a new menu.
    bool alive = true;
    bool notifyByPosition = false;
    gui::CMenu* object = nullptr;
    std::vector<Entry> entries;
  };

  MenuBackend() { previous_ = gui::SetMenuBackend(this); }
  ~MenuBackend() override { gui::SetMenuBackend(previous_); }

  gui::NativeMenu CreatePopupMenu() override { return Make(false); }
  gui::NativeMenu CreateMenuBar() override { return Make(true); }
  bool DestroyMenu(gui::NativeMenu menu) override {
    Menu* m = Live(menu);
    if (m == nullptr) return false;
    Kill(m);
    return true;
  }
  Setup SetNotifyByPosition(gui::NativeMenu menu, gui::CMenu* object) override {
    Menu* m = Live(menu);
    if (m == nullptr) return Setup::StyleUnreadable;
    // The menu's record changes only when the planned outcome is Done; with another outcome the
    // caller gets the failure and the menu stays as it was.
    if (setup == Setup::Done) {
      m->notifyByPosition = true;
      m->object = object;
    }
    return setup;
  }
  bool AppendSeparator(gui::NativeMenu menu) override {
    Entry entry;
    entry.kind = Kind::Separator;
    return Append(menu, entry);
  }
  bool AppendItem(gui::NativeMenu menu, const common::CWideString& text) override {
    Entry entry;
    entry.text = text.GetWide();
    return Append(menu, entry);
  }
  bool AppendPopup(gui::NativeMenu menu, gui::NativeMenu popup,
                   const common::CWideString& text) override {
    // A popup can hang in one place only, so a dead popup or one already held by a live menu is
    // refused. This is checked before Append, so a refusal uses up none of the planned successes.
    if (Live(popup) == nullptr || IsHeld(popup)) return Fail();
    Entry entry;
    entry.kind = Kind::Popup;
    entry.popup = popup;
    entry.text = text.GetWide();
    return Append(menu, entry);
  }
  bool SetItemText(gui::NativeMenu menu, int position, const common::CWideString& text) override {
    Entry* entry = At(menu, position);
    if (entry == nullptr) return false;
    entry->text = text.GetWide();
    ++textChanges;
    return true;
  }
  bool EnableItem(gui::NativeMenu menu, int position, bool enabled) override {
    Entry* entry = At(menu, position);
    if (entry == nullptr) return false;
    entry->enabled = enabled;
    return true;
  }
  bool CheckItem(gui::NativeMenu menu, int position, bool checked) override {
    Entry* entry = At(menu, position);
    if (entry == nullptr) return false;
    entry->checked = checked;
    return true;
  }
  bool DeleteItem(gui::NativeMenu menu, int position) override {
    Entry* entry = At(menu, position);
    if (entry == nullptr) return false;
    // The popup dies with its entry and must be reached before the erase, which removes the only
    // link to it. At has already checked handle and position.
    if (entry->popup != nullptr) Kill(static_cast<Menu*>(entry->popup));
    Menu* m = static_cast<Menu*>(menu);
    m->entries.erase(m->entries.begin() + position);
    return true;
  }
  bool DrawMenuBar(gui::NativeWindow window) override {
    drawnWindows.push_back(window);
    return true;
  }

  // A plain cast without a check. It also works for a destroyed menu, whose record remains, but
  // not for a null handle.
  Menu* Get(gui::NativeMenu menu) { return static_cast<Menu*>(menu); }
  // The texts of a live menu's entries ("-" for a separator).
  std::vector<std::u16string> Texts(gui::NativeMenu menu) {
    std::vector<std::u16string> texts;
    for (const Entry& entry : Get(menu)->entries) {
      texts.push_back(entry.kind == Kind::Separator ? u"-" : entry.text);
    }
    return texts;
  }
  int LiveMenus() const {
    int count = 0;
    for (const auto& m : menus_) count += m->alive ? 1 : 0;
    return count;
  }

  Setup setup = Setup::Done;
  bool failCreate = false;
  // With 2, two appends succeed and the following ones fail until the value is changed. These
  // planned failures do not count in failures.
  int appendsBeforeFailure = -1;  // -1: appends never fail
  int failures = 0;               // calls on destroyed menus or missing positions
  int textChanges = 0;
  std::vector<gui::NativeWindow> drawnWindows;

 private:
  gui::NativeMenu Make(bool bar) {
    if (failCreate) return nullptr;
    // Each record has its own allocation, because handles are addresses and must stay valid when
    // the list grows.
    menus_.push_back(std::make_unique<Menu>());
    menus_.back()->bar = bar;
    return menus_.back().get();
  }
  Menu* Live(gui::NativeMenu menu) {
    // Handles are compared, never followed, so null or an unknown value simply finds nothing.
    for (const auto& m : menus_) {
      if (m.get() == menu) return m->alive ? m.get() : nullptr;
    }
    return nullptr;
  }
  bool IsHeld(gui::NativeMenu popup) const {
    for (const auto& m : menus_) {
      // A popup whose former holder was destroyed can be attached again.
      if (!m->alive) continue;
      for (const Entry& entry : m->entries) {
        if (entry.popup == popup) return true;
      }
    }
    return false;
  }
  void Kill(Menu* m) {
    m->alive = false;
    for (const Entry& entry : m->entries) {
      // Goes down the whole tree: destroying a bar also destroys its popups and theirs.
      if (entry.popup != nullptr) Kill(static_cast<Menu*>(entry.popup));
    }
    m->entries.clear();
  }
  Entry* At(gui::NativeMenu menu, int position) {
    Menu* m = Live(menu);
    if (m == nullptr || position < 0 || position >= static_cast<int>(m->entries.size())) {
      Fail();
      return nullptr;
    }
    return &m->entries[static_cast<size_t>(position)];
  }
  bool Append(gui::NativeMenu menu, const Entry& entry) {
    Menu* m = Live(menu);
    if (m == nullptr) return Fail();
    if (appendsBeforeFailure == 0) return false;
    if (appendsBeforeFailure > 0) --appendsBeforeFailure;
    m->entries.push_back(entry);
    return true;
  }
  bool Fail() {
    ++failures;
    return false;
  }

  std::vector<std::unique_ptr<Menu>> menus_;
  gui::IMenuBackend* previous_ = nullptr;
};

}  // namespace fake
