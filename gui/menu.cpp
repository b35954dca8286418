/*
 * Keeps a tree of entry objects and the native menus behind it in step. Adding puts an object into
 * the parent's list and then appends its native counterpart through the shared backend, which has
 * to be installed first; if that fails, the object is taken out again and deleted. Requests enter
 * at a menu and walk down to the entry, while owner lookups and redraws climb the parent links. An
 * entry finds its native counterpart by parent and position alone, so list index, stored position
 * and native position must stay equal.
 */
#include "gui/menu.h"

#include "common/text.h"
#include "gui/widget.h"

namespace gui {

namespace {

IMenuBackend* g_menuBackend = nullptr;

}  // namespace

IMenuBackend::~IMenuBackend() = default;

IMenuBackend* SetMenuBackend(IMenuBackend* backend) {
  // Only the pointer is exchanged: existing menus keep their native handles, and neither backend
  // is deleted here.
  IMenuBackend* previous = g_menuBackend;
  g_menuBackend = backend;
  return previous;
}

IMenuBackend* GetMenuBackend() { return g_menuBackend; }

// ---- Entry ------------------------------------------------------------------

CMenuItem::CMenuItem() = default;

CMenuItem::~CMenuItem() {
  IMenuBackend* backend = GetMenuBackend();
  // ParentHandle rather than Handle, so that destroying an entry does not make a native menu. An
  // entry without a parent or with position -1, as Discard leaves it, skips the native removal.
  NativeMenu menu = ParentHandle();
  if (backend != nullptr && menu != nullptr && position_ >= 0) backend->DeleteItem(menu, position_);
}

NativeMenu CMenuItem::ParentHandle() const {
  return parent_ != nullptr ? parent_->GetNativeMenu() : nullptr;
}

void CMenuItem::Update(bool updateState, bool updateText) {
  if (parent_ == nullptr || position_ < 0 || separator_) return;
  if (!updateState && !updateText) return;
  IMenuBackend* backend = GetMenuBackend();
  NativeMenu menu = parent_->Handle();
  if (backend == nullptr || menu == nullptr) return;
  if (updateText) backend->SetItemText(menu, position_, text_);
  backend->EnableItem(menu, position_, enabled_);
  backend->CheckItem(menu, position_, checked_);
  parent_->Redraw(position_);
}

CMenuItem* CMenuItem::GetItem(int) const { return nullptr; }

void CMenuItem::RefreshAll() {
  CMenuItem* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  if (!top->separator_) top->Dispatch(-1, kMenuUpdate, 0);
}

// Climbs to the bar, whose override ends the recursion with its owner; a tree without a bar at its
// top gives null.
CWidget* CMenuItem::GetOwner() const {
  return parent_ != nullptr ? parent_->GetOwner() : nullptr;
}

void CMenuItem::ReloadText() {
  if (textId_ < 0) return;
  common::CWideString text = common::GetText(textId_, "");
  // An empty lookup result leaves the present text in place instead of blanking the entry.
  if (!text.IsEmpty()) SetText(text);
}

// Dispatch(2, kMenuExecute, 0) on a menu first calls the menu's command callback with position 2.
// Unless that returns true, a second pass calls the callback of entry 2 with position -1, and if
// that entry has entries of its own, the request goes on to all of them by recursion.
bool CMenuItem::Dispatch(int position, int kind, int data) {
  CMenuItem* entry = this;
  for (;;) {
    // Position -1 passes this test even on an empty menu, since a count of 0 is still above it.
    if (entry->separator_ || position >= entry->GetItemCount()) return false;
    if (kind == kMenuUpdate && entry->openCallback_ != nullptr) {
      // The open callback may add entries; they are refreshed below.
      if (entry->openCallback_(entry, position) && entry->GetItemCount() == 0) return true;
    }
    if (entry->commandCallback_ != nullptr) {
      // A handled execute stops here. A handled update stops only where nothing lies below,
      // because the entries below still need their own refresh.
      if (entry->commandCallback_(entry, position, kind, data) &&
          (kind != kMenuUpdate || entry->GetItemCount() == 0)) {
        return true;
      }
    }
    if (position < 0) {
      if (entry->GetItemCount() == 0) return false;
      bool handled = false;
      // The count is read again on each turn because a callback may add or delete entries. An
      // entry that handles the request does not stop the others from getting it.
      for (int i = 0; i < entry->GetItemCount(); ++i) {
        CMenuItem* item = entry->GetItem(i);
        if (item != nullptr && item->Dispatch(-1, kind, data)) handled = true;
      }
      return handled;
    }
    // A callback may have removed entries since the range check above; GetItem checks the index
    // again and gives null.
    CMenuItem* next = entry->GetItem(position);
    if (next == nullptr) return false;
    entry = next;
    position = -1;
  }
}

bool CMenuItem::Execute(int position) { return Dispatch(position, kMenuExecute, 0); }

bool CMenuItem::RefreshState(int position) { return Dispatch(position, kMenuUpdate, 0); }

void CMenuItem::SetText(const common::CWideString& text) {
  if (separator_ || text_.CompareWideString(text) == 0) return;
  text_.AssignWideString(text);
  Update(false, true);
}

CWindowBase* CMenuItem::GetTopLevelWindow() const {
  CWidget* owner = GetOwner();
  return owner != nullptr ? owner->GetTopLevelWindow() : nullptr;
}

CFrameWindowBase* CMenuItem::GetFrameWindow() const {
  CWidget* owner = GetOwner();
  return owner != nullptr ? owner->GetFrameWindow() : nullptr;
}

// ---- Menu -------------------------------------------------------------------

CMenu::CMenu(NativeMenu native) : native_(native) {}

// The entries go first, while they can still read this menu's native handle through their parent
// link. The base destructor then removes the menu's own native entry from its parent.
CMenu::~CMenu() { DeleteAllItems(); }

CMenuItem* CMenu::GetItem(int index) const {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

void CMenu::ReloadText() {
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->ReloadText();
  CMenuItem::ReloadText();
}

NativeMenu CMenu::AdoptNewHandle(NativeMenu native) {
  native_ = native;
  // The caller has just made the menu through the backend, hence no null check here.
  if (GetMenuBackend()->SetNotifyByPosition(native, this) == IMenuBackend::Setup::NotStored) {
    return native;
  }
  // For a submenu that Append is still adding, the parent has no native entry at this position
  // yet, so this has no effect and Append repeats it afterwards.
  Update(true, true);
  return native;
}

NativeMenu CMenu::GetHandle() {
  if (native_ != nullptr) return native_;
  IMenuBackend* backend = GetMenuBackend();
  NativeMenu native = backend != nullptr ? backend->CreatePopupMenu() : nullptr;
  return native != nullptr ? AdoptNewHandle(native) : nullptr;
}

void CMenu::Redraw(int) {
  // The argument is dropped: each level passes up its own position, so the bar hears of the
  // top-level entry under which the change lies.
  if (parent_ != nullptr) parent_->Redraw(position_);
}

void CMenu::Discard(CMenuItem* entry) {
  if (!items_.empty() && items_.back() == entry) items_.pop_back();
  CMenu* submenu = dynamic_cast<CMenu*>(entry);
  if (submenu != nullptr && submenu->native_ != nullptr && GetMenuBackend() != nullptr) {
    // No entry holds the popup: it goes now or never.
    GetMenuBackend()->DestroyMenu(submenu->native_);
    submenu->native_ = nullptr;
  }
  // With both links cleared the destructor skips its native removal; otherwise it would ask the
  // backend to delete an entry that was not appended.
  entry->parent_ = nullptr;
  entry->position_ = -1;
  delete entry;
}

CMenuItem* CMenu::Append(CMenuItem* entry, EntryKind kind) {
  const int position = GetItemCount();
  // The object takes its place before the native append because Update needs both parent and
  // position. In a menu of two entries the new one gets position 2.
  items_.push_back(entry);
  entry->parent_ = this;
  entry->position_ = position;
  entry->identifier_ = 0;
  IMenuBackend* backend = GetMenuBackend();
  NativeMenu menu = backend != nullptr ? Handle() : nullptr;
  bool appended = false;
  if (menu != nullptr) {
    switch (kind) {
      case EntryKind::Separator:
        appended = backend->AppendSeparator(menu);
        if (appended) entry->separator_ = true;
        break;
      case EntryKind::Command:
      case EntryKind::Check:
        appended = backend->AppendItem(menu, entry->text_);
        if (appended) entry->Update(true, true);
        break;
      case EntryKind::Submenu: {
        CMenu* submenu = static_cast<CMenu*>(entry);
        // The popup must exist before an entry can open it. If AppendPopup then fails, Discard
        // destroys it.
        NativeMenu popup = submenu->GetHandle();
        appended = popup != nullptr && backend->AppendPopup(menu, popup, entry->text_);
        if (appended) submenu->Update(true, true);
        break;
      }
    }
  }
  if (!appended) {
    // The entry is deleted here, so callers must not touch it after a null result.
    Discard(entry);
    return nullptr;
  }
  return entry;
}

CMenuItem* CMenu::AddSeparator(bool onlyAfterEntry) {
  if (onlyAfterEntry && (items_.empty() || items_.back()->separator_)) return nullptr;
  return Append(new CMenuItem(), EntryKind::Separator);
}

CMenuItem* CMenu::AddItem(const common::CWideString& text, bool enabled) {
  CMenuItem* entry = new CMenuItem();
  // Text and state are filled in before Append, which passes them to the native entry.
  entry->text_.AssignWideString(text);
  entry->enabled_ = enabled;
  return Append(entry, EntryKind::Command);
}

CMenuItem* CMenu::AddCheckItem(const common::CWideString& text, bool enabled,
                               bool checkArgument) {
  CMenuItem* entry = new CMenuItem();
  entry->text_.AssignWideString(text);
  entry->enabled_ = enabled;
  entry->checkable_ = true;
  entry->checkArgument_ = checkArgument;
  return Append(entry, EntryKind::Check);
}

CMenu* CMenu::AddSubmenu(const common::CWideString& text, bool enabled, bool checkable,
                         bool submenuArgument) {
  CMenu* submenu = new CMenu(nullptr);
  submenu->text_.AssignWideString(text);
  submenu->enabled_ = enabled;
  submenu->checkable_ = checkable;
  submenu->submenuArgument_ = submenuArgument;
  return static_cast<CMenu*>(Append(submenu, EntryKind::Submenu));
}

CMenuItem* CMenu::AddItemById(int textId) {
  CMenuItem* entry = AddItem(common::GetText(textId), true);
  if (entry != nullptr) entry->textId_ = textId;
  return entry;
}

CMenuItem* CMenu::AddCheckItemById(int textId) {
  CMenuItem* entry = AddCheckItem(common::GetText(textId), true, false);
  if (entry != nullptr) entry->textId_ = textId;
  return entry;
}

CMenu* CMenu::AddSubmenuById(int textId) {
  CMenu* submenu = AddSubmenu(common::GetText(textId), true, false, false);
  if (submenu != nullptr) submenu->textId_ = textId;
  return submenu;
}

void CMenu::DeleteItem(int position) {
  if (position < 0 || position >= GetItemCount()) return;
  CMenuItem* entry = items_[static_cast<size_t>(position)];
  items_.erase(items_.begin() + position);
  // The destructor removes the native entry at the entry's position.
  delete entry;
  // The native entries behind it moved up; so do their objects.
  for (size_t i = static_cast<size_t>(position); i < items_.size(); ++i) {
    // Deleting position 1 of four entries leaves the former 2 and 3 at 1 and 2. With a stale
    // position, Update and the destructor would address a neighbour.
    items_[i]->position_ = static_cast<int32_t>(i);
  }
  Redraw(position);
}

void CMenu::DeleteAllItems() {
  // From the last entry to the first, so that each destructor removes the
  // native entry that is last at that moment.
  while (!items_.empty()) {
    CMenuItem* last = items_.back();
    items_.pop_back();
    delete last;
  }
  Redraw(position_);
}

void CMenu::DeleteItemsByTag(void* tag, bool match) {
  // Backwards, because DeleteItem moves up the entries behind the deleted one; those are already
  // checked, so none is skipped.
  for (int i = GetItemCount() - 1; i >= 0; --i) {
    if ((items_[static_cast<size_t>(i)]->userPointer_ == tag) == match) DeleteItem(i);
  }
  Redraw(position_);
}

// ---- Bar --------------------------------------------------------------------

CMenuBar::CMenuBar(CWidget* owner, NativeMenu native) : CMenu(native), owner_(owner) {}

CMenuBar::~CMenuBar() = default;

void CMenuBar::ReloadText() {
  CMenu::ReloadText();
  // The redraw requests caused by the new texts end in the bar without effect, so it is drawn once
  // here.
  if (window_ != nullptr && GetMenuBackend() != nullptr) GetMenuBackend()->DrawMenuBar(window_);
}

// Handle reaches this override, so the first entry added to a bar makes a menu bar and not a
// popup.
NativeMenu CMenuBar::GetHandle() {
  if (GetNativeMenu() != nullptr) return GetNativeMenu();
  IMenuBackend* backend = GetMenuBackend();
  NativeMenu native = backend != nullptr ? backend->CreateMenuBar() : nullptr;
  return native != nullptr ? AdoptNewHandle(native) : nullptr;
}

void CMenuBar::Redraw(int) {}

}  // namespace gui
