#pragma once
// Menus as a tree of objects that mirrors the native menus: an entry
// (command, check entry or separator), a popup menu that is itself an entry
// of its parent and owns the entries below it, and the menu bar at the top.
// Every object addresses its native entry by its position in the parent.
// Everything that happens to entries goes through one dispatch with a kind:
// 0 executes, 1 asks every callback to refresh its entry's state; the
// callbacks of the menus on the path see a request before the entry does.
// The native menus are reached through a backend (Win32 menus in the
// program, an in-memory model in the tests). GUI thread only.
#include <cstdint>
#include <vector>

#include "common/string.h"

namespace gui {

class CFrameWindowBase;
class CMenu;
class CMenuItem;
class CWidget;
class CWindowBase;

// Opaque native handles: a menu (HMENU) and a window (HWND).
using NativeMenu = void*;
using NativeWindow = void*;

// The native menus as the toolkit uses them. Every call on a handle or a
// position that does not exist fails without effect.
class IMenuBackend {
 public:
  virtual ~IMenuBackend();
  // A new empty popup menu or menu bar; null on failure.
  virtual NativeMenu CreatePopupMenu() = 0;
  virtual NativeMenu CreateMenuBar() = 0;
  // Destroys a menu that no entry holds.
  virtual bool DestroyMenu(NativeMenu menu) = 0;
  enum class Setup { StyleUnreadable, NotStored, Done };
  // Makes the menu report commands by position and stores the object that
  // stands for it (read back when a command arrives). StyleUnreadable: the
  // menu's style could not be read and nothing changed; NotStored: it was
  // read but the new style and data could not be stored.
  virtual Setup SetNotifyByPosition(NativeMenu menu, CMenu* object) = 0;
  virtual bool AppendSeparator(NativeMenu menu) = 0;
  virtual bool AppendItem(NativeMenu menu, const common::CWideString& text) = 0;
  // Appends an entry that opens popup, which it then holds.
  virtual bool AppendPopup(NativeMenu menu, NativeMenu popup, const common::CWideString& text) = 0;
  // Changes only the text: an entry that opens a popup keeps it.
  virtual bool SetItemText(NativeMenu menu, int position, const common::CWideString& text) = 0;
  virtual bool EnableItem(NativeMenu menu, int position, bool enabled) = 0;
  virtual bool CheckItem(NativeMenu menu, int position, bool checked) = 0;
  // Removes the entry; a popup that it opens is destroyed with it.
  virtual bool DeleteItem(NativeMenu menu, int position) = 0;
  virtual bool DrawMenuBar(NativeWindow window) = 0;
};

// The backend every menu uses; installed once before the first menu is made
// (the Win32 application installs the Win32 one). Answers the previous one.
// Without a backend no native menu can be made, so no entry can be added.
IMenuBackend* SetMenuBackend(IMenuBackend* backend);
IMenuBackend* GetMenuBackend();

// Dispatch kinds.
constexpr int kMenuExecute = 0;
constexpr int kMenuUpdate = 1;

// Receives every dispatch that reaches the entry; true: handled.
using MenuCommandCallback = bool (*)(CMenuItem* entry, int position, int kind, int data);
// Receives the update dispatches before the command callback (a menu can
// build its entries there).
using MenuOpenCallback = bool (*)(CMenuItem* entry, int position);

class CMenuItem {
 public:
  CMenuItem();
  CMenuItem(const CMenuItem&) = delete;
  CMenuItem& operator=(const CMenuItem&) = delete;

  // Pushes the text (updateText) and the enabled and checked state
  // (either flag) into the native entry.
  virtual void Update(bool updateState, bool updateText);
  // Removes the native entry.
  virtual ~CMenuItem();
  virtual int GetItemCount() const { return 0; }
  virtual CMenuItem* GetItem(int index) const;
  // An update dispatch over the whole tree, from its top.
  virtual void RefreshAll();
  virtual CWidget* GetOwner() const;
  // Fetches the text of the text id again (after a change of language).
  virtual void ReloadText();

  // Offers the position to this entry's callbacks and then runs the entry
  // at the position (-1: all entries below, for an update every one).
  bool Dispatch(int position, int kind, int data);
  // Dispatch of kind 0 or 1; false for a separator.
  bool Execute(int position);
  bool RefreshState(int position);
  // Stores and shows a different text; nothing for a separator.
  void SetText(const common::CWideString& text);
  const common::CWideString& GetText() const { return text_; }
  CWindowBase* GetTopLevelWindow() const;
  CFrameWindowBase* GetFrameWindow() const;

  // The state fields. The setters only store; Update shows them.
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsChecked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool IsCheckable() const { return checkable_; }
  bool GetCheckArgument() const { return checkArgument_; }
  bool GetSubmenuArgument() const { return submenuArgument_; }
  bool IsSeparator() const { return separator_; }
  uint32_t GetIdentifier() const { return identifier_; }
  CMenu* GetParent() const { return parent_; }
  int GetPosition() const { return position_; }
  int32_t GetUserValue() const { return userValue_; }
  void SetUserValue(int32_t value) { userValue_ = value; }
  int32_t GetTextId() const { return textId_; }
  void SetTextId(int32_t id) { textId_ = id; }
  void* GetUserPointer() const { return userPointer_; }
  void SetUserPointer(void* pointer) { userPointer_ = pointer; }
  MenuCommandCallback& CommandHandler() { return commandCallback_; }
  MenuOpenCallback& OpenHandler() { return openCallback_; }

 protected:
  friend class CMenu;

  // The menu's handle without making it.
  NativeMenu ParentHandle() const;

  common::CWideString text_;
  uint32_t identifier_ = 0;  // always 0: entries are found by position
  bool enabled_ = true;
  bool checked_ = false;
  bool checkable_ = false;
  bool checkArgument_ = false;
  bool submenuArgument_ = false;
  bool visible_ = true;
  bool separator_ = false;
  CMenu* parent_ = nullptr;
  int32_t position_ = -1;
  int32_t userValue_ = -1;
  int32_t textId_ = -1;
  void* userPointer_ = nullptr;
  MenuCommandCallback commandCallback_ = nullptr;
  MenuOpenCallback openCallback_ = nullptr;
};

class CMenu : public CMenuItem {
 public:
  // native may be null: the menu is then made on first use.
  explicit CMenu(NativeMenu native = nullptr);
  // Deletes every entry.
  ~CMenu() override;

  int GetItemCount() const override { return static_cast<int>(items_.size()); }
  CMenuItem* GetItem(int index) const override;
  void ReloadText() override;

  // The native menu, made on first use; null when it cannot be made.
  virtual NativeMenu GetHandle();
  // A change at the position wants the menu redrawn; passed up to the bar.
  virtual void Redraw(int position);

  // onlyAfterEntry: nothing (null) on an empty menu or after a separator.
  CMenuItem* AddSeparator(bool onlyAfterEntry);
  CMenuItem* AddItem(const common::CWideString& text, bool enabled);
  CMenuItem* AddCheckItem(const common::CWideString& text, bool enabled, bool checkArgument);
  CMenu* AddSubmenu(const common::CWideString& text, bool enabled, bool checkable,
                    bool submenuArgument);
  // The text of the user-interface text id (an id without a text gives an
  // empty text); the id is kept for ReloadText.
  CMenuItem* AddItemById(int textId);
  CMenuItem* AddCheckItemById(int textId);
  CMenu* AddSubmenuById(int textId);
  // The entries behind a deleted one move up one position.
  void DeleteItem(int position);
  void DeleteAllItems();
  // Deletes every entry whose user pointer equals tag (match) or differs
  // from it (!match).
  void DeleteItemsByTag(void* tag, bool match);

  NativeMenu GetNativeMenu() const { return native_; }

 protected:
  friend class CMenuItem;

  // Marks a new native menu and keeps it; answers it.
  NativeMenu AdoptNewHandle(NativeMenu native);
  // The stored native menu, made on first use.
  NativeMenu Handle() { return native_ != nullptr ? native_ : GetHandle(); }

 private:
  enum class EntryKind { Separator, Command, Check, Submenu };
  CMenuItem* Append(CMenuItem* entry, EntryKind kind);
  // Takes a new entry that could not be appended back out and deletes it.
  void Discard(CMenuItem* entry);

  std::vector<CMenuItem*> items_;  // owned, in position order
  NativeMenu native_ = nullptr;
};

class CMenuBar : public CMenu {
 public:
  explicit CMenuBar(CWidget* owner = nullptr, NativeMenu native = nullptr);
  ~CMenuBar() override;

  CWidget* GetOwner() const override { return owner_; }
  void SetOwner(CWidget* owner) { owner_ = owner; }
  // The window that shows the bar; set once its native window exists.
  NativeWindow GetWindowHandle() const { return window_; }
  void SetWindowHandle(NativeWindow window) { window_ = window; }

  // Texts of every entry again, then the bar is drawn.
  void ReloadText() override;
  NativeMenu GetHandle() override;
  void Redraw(int position) override;

 private:
  CWidget* owner_ = nullptr;  // not owned
  NativeWindow window_ = nullptr;
};

}  // namespace gui
