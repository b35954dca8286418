/*
 * Builds a tree of menu items and evaluates it on demand. The methods that add a new child go
 * through NewChild, which attaches a blank item first; text, bindings and actions follow. Bindings
 * and actions share one record: Append and AppendFunction store it, Holds reads it as a condition,
 * and Carry reads it as a change to make. These lists only grow; nothing here takes a record out
 * again. Activate runs the actions and Notify reports a choice upwards, and neither calls the
 * other, so a caller that wants both must call both.
 */
#include "common/menu.h"

#include "common/text.h"

namespace common {

namespace {

// Reads a stored binding value as a bool from its lowest eight bits: 1 gives true, but 256 gives
// false. Int bindings compare the full 32 bits and do not pass through here.
bool LowByte(int32_t value) { return (value & 0xFF) != 0; }

// Marks a flag for the life of a scope.
class BusyFlag {
 public:
  // The destructor clears the flag on every way out of the scope, early returns and exceptions
  // included. It clears rather than restores, so callers test the flag before they create one of
  // these.
  explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyFlag() { flag_ = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  bool& flag_;
};

// Longest parent chain that AddChild walks looking for a loop.
constexpr int kMaxMenuDepth = 4096;

}  // namespace

// Defined here although it is empty, because items are deleted through CMenu pointers and need the
// virtual destructor.
CMenu::~CMenu() = default;

CMenuItem::CMenuItem() = default;

// Deleting an item deletes its whole subtree, each child doing the same for its own. The item does
// not leave its parent's list, so take an attached child out with RemoveChild before deleting it.
CMenuItem::~CMenuItem() {
  for (CMenu* child : children_) delete child;
  children_.clear();
}

// ---- Tree --------------------------------------------------------------------------

bool CMenuItem::AddChild(CMenu* item) {
  // A false result leaves ownership with the caller. An item held by another parent must first
  // leave that list through RemoveChild, since both lists would otherwise delete it.
  if (!item) return false;
  if (item->GetParent() == this) {
    // Already ours; one taken out with RemoveChild still names us as its
    // parent and is put back.
    for (const CMenu* child : children_) {
      if (child == item) return true;
    }
    children_.push_back(item);
    return true;
  }
  // An item that holds this one (or is this one) must not become its child:
  // the tree would own itself.
  int steps = 0;
  // The walk starts at this item, so adding an item to itself fails on the first step. The step
  // limit also ends the walk if the parent links themselves form a ring, which SetParent and
  // GetParentLink do not prevent.
  for (const CMenu* up = this; up; up = up->GetParent()) {
    if (up == item || ++steps > kMaxMenuDepth) return false;
  }
  children_.push_back(item);
  item->SetParent(this);
  return true;
}

// Null means that the item was not taken and still belongs to the caller.
CMenu* CMenuItem::AppendChild(CMenu* item) { return AddChild(item) ? item : nullptr; }

CMenu* CMenuItem::CreateItem(const CString& text) {
  CMenuItem* item = new CMenuItem();
  item->SetText(text);
  return item;
}

// The common path for new children. The item is attached before it gets its text, and a refusal,
// which a fresh item meets only when the parent chain is too long, deletes it so that nothing
// leaks.
CMenuItem* CMenuItem::NewChild(const CString& text) {
  if (separator_) return nullptr;
  CMenuItem* item = new CMenuItem();
  if (!AddChild(item)) {
    delete item;
    return nullptr;
  }
  item->SetText(text);
  return item;
}

CMenu* CMenuItem::AddItem(const CString& text) { return NewChild(text); }

// SetTextId stores the id and, for an id of 0 or more, fetches the same text again. A negative id
// is stored too, but the text from the first lookup stays.
CMenu* CMenuItem::AddItemById(int32_t textId) {
  CMenu* item = AddItem(common::GetText(textId));
  if (item) item->SetTextId(textId);
  return item;
}

CMenu* CMenuItem::AddCheckItem(const CString& text, bool* variable, bool value,
                               bool* enableVariable, bool enableValue) {
  // Tested before the child is made, so a null variable leaves no half-built item in the menu.
  if (!variable) return nullptr;
  CMenuItem* item = NewChild(text);
  if (!item) return nullptr;
  // The binding and the action use the same variable, so the mark follows each toggle without
  // being stored. With value false the item shows its mark while the variable is false.
  item->BindCheckToBool(variable, value);
  item->AddActionToggle(variable);
  if (enableVariable) item->BindEnableToBool(enableVariable, enableValue);
  return item;
}

CMenu* CMenuItem::AddCheckItemById(int32_t textId, bool* variable, bool value,
                                   bool* enableVariable, bool enableValue) {
  CMenu* item = AddCheckItem(common::GetText(textId), variable, value, enableVariable, enableValue);
  if (item) item->SetTextId(textId);
  return item;
}

// Items given the same variable form a group without knowing each other. With values 1 and 2,
// choosing the second writes 2, and the first then compares 2 with 1 and shows no mark. Choosing
// the marked item again changes nothing.
CMenu* CMenuItem::AddRadioItem(const CString& text, int32_t* variable, int32_t value,
                               bool* enableVariable, bool enableValue) {
  if (!variable) return nullptr;
  CMenuItem* item = NewChild(text);
  if (!item) return nullptr;
  item->radioItem_ = true;
  item->BindCheckToInt(variable, value);
  item->AddActionInt(variable, value);
  if (enableVariable) item->BindEnableToBool(enableVariable, enableValue);
  return item;
}

CMenu* CMenuItem::AddRadioItemById(int32_t textId, int32_t* variable, int32_t value,
                                   bool* enableVariable, bool enableValue) {
  CMenu* item = AddRadioItem(common::GetText(textId), variable, value, enableVariable, enableValue);
  if (item) item->SetTextId(textId);
  return item;
}

CMenu* CMenuItem::AddSeparator() {
  CMenuItem* item = NewChild(CWideString());
  // Set after NewChild has attached the item. From here on Append and AppendFunction refuse
  // bindings and actions for it, and NewChild refuses children below it.
  if (item) item->separator_ = true;
  return item;
}

// The caller now owns the item, and later siblings move down by one index. The index is not
// checked. The item keeps its parent pointer, which is why AddChild searches the list instead of
// relying on GetParent.
CMenu* CMenuItem::RemoveChild(int index) {
  CMenu* item = children_[static_cast<size_t>(index)];
  children_.erase(children_.begin() + index);
  return item;
}

void CMenuItem::RemoveAllChildren() {
  // The list is emptied before the first delete, so the item already counts as childless while the
  // destructors run.
  std::vector<CMenu*> doomed;
  doomed.swap(children_);
  for (CMenu* child : doomed) delete child;
}

// Sets the upward link only and touches no child list; AddChild keeps the two in step.
bool CMenuItem::SetParent(CMenu* parent) {
  parent_ = parent;
  return true;
}

// Gives direct access to the parent link; a write through it skips AddChild's loop test.
CMenu** CMenuItem::GetParentLink() { return &parent_; }

// ---- Texts -------------------------------------------------------------------------

void CMenuItem::SetText(const CString& text) {
  // The reference from GetText may be passed straight back in; the test keeps the string from
  // being assigned from its own buffer. The text id is left as it was.
  if (&text != &text_) text_.AssignWide(text.GetWide());
}

void CMenuItem::SetHint(const CString& hint) {
  if (&hint != &hint_) hint_.AssignWide(hint.GetWide());
}

void CMenuItem::SetTextId(int32_t textId) {
  // A negative id is only recorded and leaves the current text alone.
  textId_ = textId;
  if (textId >= 0) text_ = common::GetText(textId);
}

// ---- Bindings ----------------------------------------------------------------------

bool CMenuItem::Append(BindingList& list, int32_t kind, void* target, void* userValue,
                       int32_t value) {
  // One test for all callers: a separator takes no bindings or actions, and a null target is
  // refused here so that Holds and Carry can dereference without asking.
  if (separator_ || !target) return false;
  Binding binding{};
  binding.kind = kind;
  binding.userValue = userValue;
  // The pointer is stored untyped, so kind must match what it points to: Holds and Carry cast by
  // kind alone.
  binding.target.variable = target;
  binding.value = value;
  list.push_back(binding);
  return true;
}

// Separate from Append because a function pointer does not convert implicitly to void*.
bool CMenuItem::AppendFunction(BindingList& list, Function function, void* userValue,
                               int32_t value) {
  if (separator_ || !function) return false;
  Binding binding{};
  binding.kind = Binding::kFunction;
  binding.userValue = userValue;
  binding.target.function = function;
  binding.value = value;
  list.push_back(binding);
  return true;
}

bool CMenuItem::BindCheckToItem(CMenu* item, bool value) {
  // Bound to itself, the item would ask for its own check while working it out and get false.
  // Binding to the field instead lets SetChecked drive the mark.
  if (item == this) return BindCheckToBool(&checked_, value);
  if (!Append(checkBindings_, Binding::kItem, item, nullptr, value)) return false;
  // Set only once the binding is stored, so a refused call does not make the item checkable.
  checkItem_ = true;
  return true;
}

bool CMenuItem::BindCheckToFunction(Function function, void* userValue, bool value) {
  if (!AppendFunction(checkBindings_, function, userValue, value)) return false;
  checkItem_ = true;
  return true;
}

bool CMenuItem::BindCheckToBool(bool* variable, bool value) {
  if (!Append(checkBindings_, Binding::kBool, variable, nullptr, value)) return false;
  checkItem_ = true;
  return true;
}

bool CMenuItem::BindCheckToInt(int32_t* variable, int32_t value) {
  if (!Append(checkBindings_, Binding::kInt, variable, nullptr, value)) return false;
  checkItem_ = true;
  return true;
}

bool CMenuItem::BindEnableToItem(CMenu* item, bool value) {
  // As with checks, binding to itself reads the field, so SetEnabled keeps its effect although a
  // binding exists.
  if (item == this) return BindEnableToBool(&enabled_, value);
  return Append(enableBindings_, Binding::kItem, item, nullptr, value);
}

bool CMenuItem::BindEnableToFunction(Function function, void* userValue, bool value) {
  return AppendFunction(enableBindings_, function, userValue, value);
}

// Several enable bindings are alternatives: another one can enable the item in more cases but
// never in fewer.
bool CMenuItem::BindEnableToBool(bool* variable, bool value) {
  return Append(enableBindings_, Binding::kBool, variable, nullptr, value);
}

bool CMenuItem::BindEnableToInt(int32_t* variable, int32_t value) {
  return Append(enableBindings_, Binding::kInt, variable, nullptr, value);
}

bool CMenuItem::BindVisibleToItem(CMenu* item, bool value) {
  if (item == this) return BindVisibleToBool(&visible_, value);
  return Append(visibleBindings_, Binding::kItem, item, nullptr, value);
}

bool CMenuItem::BindVisibleToBool(bool* variable, bool value) {
  return Append(visibleBindings_, Binding::kBool, variable, nullptr, value);
}

bool CMenuItem::BindVisibleToInt(int32_t* variable, int32_t value) {
  return Append(visibleBindings_, Binding::kInt, variable, nullptr, value);
}

// ---- Actions -----------------------------------------------------------------------

bool CMenuItem::AddActionItem(CMenu* item) {
  // Activating itself from its own actions would be cut short by the busy flag, so the action is
  // refused at once.
  if (item == this) return false;
  return Append(actions_, Binding::kItem, item, nullptr, 0);
}

bool CMenuItem::AddActionFunction(Function function, void* userValue) {
  return AppendFunction(actions_, function, userValue, 0);
}

bool CMenuItem::AddActionItemState(CMenu* item, bool value) {
  if (item == this) return false;
  return Append(actions_, Binding::kItemState, item, nullptr, value);
}

bool CMenuItem::AddActionToggle(bool* variable) {
  return Append(actions_, Binding::kToggle, variable, nullptr, 0);
}

bool CMenuItem::AddActionBool(bool* variable, bool value) {
  return Append(actions_, Binding::kBool, variable, nullptr, value);
}

bool CMenuItem::AddActionBoolArray(bool* first, bool value, int count) {
  // Tested up front because the results of Append are ignored in the loop. The array must have at
  // least count elements and outlive the item; a count of 3 stores three separate actions, for
  // first to first + 2.
  if (separator_ || !first || count < 1) return false;
  for (int i = 0; i < count; ++i) Append(actions_, Binding::kBool, first + i, nullptr, value);
  return true;
}

bool CMenuItem::AddActionInt(int32_t* variable, int32_t value) {
  return Append(actions_, Binding::kInt, variable, nullptr, value);
}

// ---- Bools that another thread reads ------------------------------------------------

CMenu* CMenuItem::AddAtomicCheckItem(const CString& text, CAtomicBool* variable, bool value,
                                     bool* enableVariable, bool enableValue) {
  if (!variable) return nullptr;
  CMenuItem* item = NewChild(text);
  if (!item) return nullptr;
  item->BindCheckToAtomic(variable, value);
  item->AddActionAtomicToggle(variable);
  if (enableVariable) item->BindEnableToBool(enableVariable, enableValue);
  return item;
}

CMenu* CMenuItem::AddAtomicCheckItemById(int32_t textId, CAtomicBool* variable, bool value,
                                         bool* enableVariable, bool enableValue) {
  CMenu* item =
      AddAtomicCheckItem(common::GetText(textId), variable, value, enableVariable, enableValue);
  if (item) item->SetTextId(textId);
  return item;
}

// Atomic bools have kinds of their own because Holds and Carry must reach them through Get and
// Set, not as a plain bool.
bool CMenuItem::BindEnableToAtomic(CAtomicBool* variable, bool value) {
  return Append(enableBindings_, Binding::kAtomicBool, variable, nullptr, value);
}

bool CMenuItem::BindCheckToAtomic(CAtomicBool* variable, bool value) {
  if (!Append(checkBindings_, Binding::kAtomicBool, variable, nullptr, value)) return false;
  checkItem_ = true;
  return true;
}

bool CMenuItem::AddActionAtomicToggle(CAtomicBool* variable) {
  return Append(actions_, Binding::kAtomicToggle, variable, nullptr, 0);
}

bool CMenuItem::AddActionAtomicBool(CAtomicBool* variable, bool value) {
  return Append(actions_, Binding::kAtomicBool, variable, nullptr, value);
}

bool CMenuItem::AddActionAtomicBoolArray(CAtomicBool* first, bool value, int count) {
  if (separator_ || !first || count < 1) return false;
  for (int i = 0; i < count; ++i) {
    Append(actions_, Binding::kAtomicBool, first + i, nullptr, value);
  }
  return true;
}

// A null callback makes the item pass choices on to its parent again.
void CMenuItem::SetCallback(void* userData, Callback callback) {
  callbackData_ = userData;
  callback_ = callback;
}

// ---- States ------------------------------------------------------------------------

bool CMenuItem::Holds(const Binding& binding, State state) const {
  switch (binding.kind) {
    case Binding::kInt:
      return *static_cast<const int32_t*>(binding.target.variable) == binding.value;
    case Binding::kBool:
      return *static_cast<const bool*>(binding.target.variable) == LowByte(binding.value);
    case Binding::kAtomicBool:
      return static_cast<const CAtomicBool*>(binding.target.variable)->Get() ==
             LowByte(binding.value);
    case Binding::kItem: {
      // Asks the other item for the same kind of state, which may lead on through that item's own
      // bindings.
      const CMenu* other = binding.target.item;
      switch (state) {
        case State::kChecked: return other->IsChecked();
        case State::kEnabled: return other->IsEnabled();
        case State::kVisible: return other->IsVisible();
      }
      return false;
    }
    case Binding::kFunction:
      if (state == State::kVisible) return false;
      return binding.target.function(binding.userValue) == LowByte(binding.value);
    default:
      return false;
  }
}

// True as soon as one binding holds. If A and B are each checked by the other, A asks B, B asks A,
// A is busy and answers false, so both are false; a further binding on B that holds would make
// both true. An empty list gives false, so callers handle that case first.
bool CMenuItem::AnyHolds(const BindingList& list, State state, bool& busy) const {
  if (busy) return false;  // asked again while working it out: a loop
  BusyFlag mark(busy);
  for (const Binding& binding : list) {
    if (Holds(binding, state)) return true;
  }
  return false;
}

bool CMenuItem::IsChecked() const {
  if (separator_) return false;
  // Without bindings the stored field decides, but only for a check or radio item; SetChecked on a
  // plain item shows no mark.
  if (checkBindings_.empty()) return checked_ && (checkItem_ || radioItem_);
  return AnyHolds(checkBindings_, State::kChecked, busyChecked_);
}

bool CMenuItem::IsEnabled() const {
  if (separator_) return false;
  if (enableBindings_.empty()) return enabled_;
  return AnyHolds(enableBindings_, State::kEnabled, busyEnabled_);
}

bool CMenuItem::IsVisible() const {
  // No test for separators here: they can be shown or hidden, and as they hold no bindings the
  // field decides.
  if (visibleBindings_.empty()) return visible_;
  return AnyHolds(visibleBindings_, State::kVisible, busyVisible_);
}

// ---- Choosing ----------------------------------------------------------------------

// Carries out one action; true when it changed something.
bool CMenuItem::Carry(const Binding& action) {
  switch (action.kind) {
    case Binding::kInt: {
      int32_t& variable = *static_cast<int32_t*>(action.target.variable);
      // An equal value counts as no change, so choosing the current radio item again reports
      // false.
      if (variable == action.value) return false;
      variable = action.value;
      return true;
    }
    case Binding::kBool: {
      bool& variable = *static_cast<bool*>(action.target.variable);
      const bool wanted = LowByte(action.value);
      if (variable == wanted) return false;
      variable = wanted;
      return true;
    }
    case Binding::kItem:
      // The other item applies its own tests, so a disabled or hidden one does nothing.
      return action.target.item->Activate();
    case Binding::kToggle: {
      bool& variable = *static_cast<bool*>(action.target.variable);
      variable = !variable;
      return true;
    }
    case Binding::kAtomicBool: {
      CAtomicBool& variable = *static_cast<CAtomicBool*>(action.target.variable);
      const bool wanted = LowByte(action.value);
      if (variable.Get() == wanted) return false;
      variable.Set(wanted);
      return true;
    }
    case Binding::kAtomicToggle: {
      CAtomicBool& variable = *static_cast<CAtomicBool*>(action.target.variable);
      // Get and Set are two steps, so this relies on other threads only reading the variable.
      variable.Set(!variable.Get());
      return true;
    }
    case Binding::kFunction:
      // The function's own answer says whether it changed something.
      return action.target.function(action.userValue);
    default:
      return false;
  }
}

bool CMenuItem::Activate() {
  // Tested once, before the first action; an action that disables or hides this item does not stop
  // the ones after it.
  if (separator_ || !IsEnabled() || !IsVisible() || !children_.empty()) return false;
  if (busyActivating_) return false;  // reached again through its own actions
  BusyFlag mark(busyActivating_);
  bool changed = false;
  // A function called from this loop must not add actions to this item, since growing the vector
  // would invalidate the iteration.
  for (const Binding& action : actions_) {
    if (action.kind == Binding::kItemState) {
      CMenu* other = action.target.item;
      const bool wanted = LowByte(action.value);
      // Activated only on a mismatch: a check item that should be on and already is stays
      // untouched, where a plain activation would toggle it off.
      if (other->IsChecked() != wanted) {
        other->Activate();
        changed = other->IsChecked() == wanted;
      }
    } else if (Carry(action)) {
      changed = true;
    }
  }
  return changed;
}

bool CMenuItem::Notify(CMenu* source) {
  // The source is fixed at the first step and handed up unchanged, so the callback learns which
  // item was chosen, not which one holds the callback.
  CMenu* from = source ? source : this;
  if (callback_) {
    callback_(callbackData_, from);
    return true;
  }
  // The flag ends the climb if the parent links form a ring without any callback.
  if (!parent_ || busyNotifying_) return false;
  BusyFlag mark(busyNotifying_);
  return parent_->Notify(from);
}

}  // namespace common
