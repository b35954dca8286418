#pragma once
// The menu model: a tree of items that exists apart from any window. Each
// item has a text, works out its checked, enabled and visible state on demand
// from bindings to its owner's variables, and carries out a list of actions
// when it is chosen. The front end copies the tree into native menus, asks for
// texts and states when it refreshes them and reports the user's choices.
//
// Bindings hold plain pointers; the variables, functions and other items they
// name belong to the caller and must outlive the item.
//
// Items that refer to each other (A checked by B checked by A, an action that
// activates its own activator) are safe: an item asked for a state it is
// already working out, or activated while it is being activated, answers
// false.
#include <cstdint>
#include <vector>

#include "common/atomic_bool.h"
#include "common/string.h"
#include "common/value.h"

namespace common {

class CMenu {
 public:
  // A function binding: called with its user value.
  using Function = bool (*)(void* userValue);
  // Receives the choices reported to an item: (user data, source item).
  using Callback = void (*)(void* userData, CMenu* source);

  // Appends item as a child and takes ownership. True without change when
  // item already is a child of this one; false for null, for this item
  // itself and for one of its ancestors (the tree must stay a tree).
  virtual bool AddChild(CMenu* item) = 0;
  virtual const CWideString& GetText() const = 0;
  virtual void SetText(const CString& text) = 0;
  virtual const CWideString& GetHint() const = 0;
  virtual void SetHint(const CString& hint) = 0;
  virtual ~CMenu();
  // Carries out the actions; true when something changed. False at once for a
  // separator, a disabled or invisible item and an item with children.
  virtual bool Activate() = 0;
  // Passes a choice up to the nearest item with a callback (source null:
  // this item); false when none is found.
  virtual bool Notify(CMenu* source) = 0;
  // A new item, not attached; the caller owns it.
  virtual CMenu* CreateItem(const CString& text) = 0;
  virtual int GetChildCount() const = 0;
  // index must lie below GetChildCount().
  virtual CMenu* GetChild(int index) const = 0;
  virtual CMenu* AppendChild(CMenu* item) = 0;
  // The new child, or null below a separator.
  virtual CMenu* AddItem(const CString& text) = 0;
  virtual CMenu* AddItemById(int32_t textId) = 0;
  // A check item showing *variable == value, toggling *variable when chosen;
  // with enableVariable it is enabled while *enableVariable == enableValue.
  virtual CMenu* AddCheckItem(const CString& text, bool* variable, bool value = true,
                              bool* enableVariable = nullptr, bool enableValue = true) = 0;
  virtual CMenu* AddCheckItemById(int32_t textId, bool* variable, bool value = true,
                                  bool* enableVariable = nullptr, bool enableValue = true) = 0;
  // A radio item showing *variable == value, setting *variable = value when chosen.
  virtual CMenu* AddRadioItem(const CString& text, int32_t* variable, int32_t value,
                              bool* enableVariable = nullptr, bool enableValue = true) = 0;
  virtual CMenu* AddRadioItemById(int32_t textId, int32_t* variable, int32_t value,
                                  bool* enableVariable = nullptr, bool enableValue = true) = 0;
  virtual CMenu* AddSeparator() = 0;
  // Takes the child out of the list, neither deleted nor detached.
  virtual CMenu* RemoveChild(int index) = 0;
  virtual void RemoveAllChildren() = 0;
  virtual CMenu* GetParent() const = 0;
  virtual bool SetParent(CMenu* parent) = 0;
  virtual bool IsChecked() const = 0;
  virtual bool IsCheckable() const = 0;
  virtual bool IsRadioItem() const = 0;
  virtual void SetChecked(bool checked) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsSeparator() const = 0;
  virtual CStoredValue& GetValue() = 0;
  virtual int32_t GetTextId() const = 0;
  // An id of 0 or more also replaces the text with GetText(id).
  virtual void SetTextId(int32_t textId) = 0;
  virtual bool BindCheckToItem(CMenu* item, bool value) = 0;
  virtual bool BindCheckToFunction(Function function, void* userValue, bool value) = 0;
  virtual bool BindCheckToBool(bool* variable, bool value) = 0;
  virtual bool BindCheckToInt(int32_t* variable, int32_t value) = 0;
  virtual bool BindEnableToItem(CMenu* item, bool value) = 0;
  virtual bool BindEnableToFunction(Function function, void* userValue, bool value) = 0;
  virtual bool BindEnableToBool(bool* variable, bool value) = 0;
  virtual bool BindEnableToInt(int32_t* variable, int32_t value) = 0;
  virtual bool BindVisibleToItem(CMenu* item, bool value) = 0;
  virtual bool BindVisibleToBool(bool* variable, bool value) = 0;
  virtual bool BindVisibleToInt(int32_t* variable, int32_t value) = 0;
  virtual bool AddActionItem(CMenu* item) = 0;
  virtual bool AddActionFunction(Function function, void* userValue) = 0;
  virtual bool AddActionItemState(CMenu* item, bool value) = 0;
  virtual bool AddActionToggle(bool* variable) = 0;
  virtual bool AddActionBool(bool* variable, bool value) = 0;
  virtual bool AddActionBoolArray(bool* first, bool value, int count) = 0;
  virtual bool AddActionInt(int32_t* variable, int32_t value) = 0;
  virtual void SetCallback(void* userData, Callback callback) = 0;
  // The same for a bool that another thread reads: a check item showing
  // *variable == value and toggling it when chosen, its check binding, and
  // the actions that invert, set or set a run of such bools.
  virtual CMenu* AddAtomicCheckItem(const CString& text, CAtomicBool* variable, bool value = true,
                                    bool* enableVariable = nullptr, bool enableValue = true) = 0;
  // The same with the language text of textId (it follows SetTextId).
  virtual CMenu* AddAtomicCheckItemById(int32_t textId, CAtomicBool* variable, bool value = true,
                                        bool* enableVariable = nullptr,
                                        bool enableValue = true) = 0;
  virtual bool BindCheckToAtomic(CAtomicBool* variable, bool value) = 0;
  // Enabled while *variable == value (any enable binding that holds is enough).
  virtual bool BindEnableToAtomic(CAtomicBool* variable, bool value) = 0;
  virtual bool AddActionAtomicToggle(CAtomicBool* variable) = 0;
  virtual bool AddActionAtomicBool(CAtomicBool* variable, bool value) = 0;
  virtual bool AddActionAtomicBoolArray(CAtomicBool* first, bool value, int count) = 0;

  // Narrow literals for the texts.
  void SetText(const char* text) { SetText(CAnsiString(text)); }
  CMenu* AddItem(const char* text) { return AddItem(CAnsiString(text)); }
  CMenu* AddCheckItem(const char* text, bool* variable, bool value = true,
                      bool* enableVariable = nullptr, bool enableValue = true) {
    return AddCheckItem(CAnsiString(text), variable, value, enableVariable, enableValue);
  }
  CMenu* AddRadioItem(const char* text, int32_t* variable, int32_t value,
                      bool* enableVariable = nullptr, bool enableValue = true) {
    return AddRadioItem(CAnsiString(text), variable, value, enableVariable, enableValue);
  }
  CMenu* AddAtomicCheckItem(const char* text, CAtomicBool* variable, bool value = true,
                            bool* enableVariable = nullptr, bool enableValue = true) {
    return AddAtomicCheckItem(CAnsiString(text), variable, value, enableVariable, enableValue);
  }

 protected:
  CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;
};

class CMenuItem : public CMenu {
 public:
  struct Binding {
    enum Kind : int32_t {
      kInt = 0,        // *int == value; action: set it
      kBool = 1,       // *bool == value; action: set it
      kItem = 2,       // the other item's same state; action: activate it
      kToggle = 3,     // action only: invert *bool
      kItemState = 4,  // action only: activate the item unless its check equals value
      kFunction = 5,   // function(userValue) == value; action: call it
      kAtomicBool = 6,    // a CAtomicBool == value; action: set it
      kAtomicToggle = 7,  // action only: invert a CAtomicBool
    };
    int32_t kind;
    void* userValue;
    union {
      void* variable;
      CMenu* item;
      Function function;
    } target;
    int32_t value;
  };

  CMenuItem();
  ~CMenuItem() override;

  using CMenu::AddAtomicCheckItem;
  using CMenu::AddCheckItem;
  using CMenu::AddItem;
  using CMenu::AddRadioItem;
  using CMenu::SetText;

  bool AddChild(CMenu* item) override;
  const CWideString& GetText() const override { return text_; }
  void SetText(const CString& text) override;
  const CWideString& GetHint() const override { return hint_; }
  void SetHint(const CString& hint) override;
  bool Activate() override;
  bool Notify(CMenu* source) override;
  CMenu* CreateItem(const CString& text) override;
  int GetChildCount() const override { return static_cast<int>(children_.size()); }
  CMenu* GetChild(int index) const override { return children_[static_cast<size_t>(index)]; }
  CMenu* AppendChild(CMenu* item) override;
  CMenu* AddItem(const CString& text) override;
  CMenu* AddItemById(int32_t textId) override;
  CMenu* AddCheckItem(const CString& text, bool* variable, bool value = true,
                      bool* enableVariable = nullptr, bool enableValue = true) override;
  CMenu* AddCheckItemById(int32_t textId, bool* variable, bool value = true,
                          bool* enableVariable = nullptr, bool enableValue = true) override;
  CMenu* AddRadioItem(const CString& text, int32_t* variable, int32_t value,
                      bool* enableVariable = nullptr, bool enableValue = true) override;
  CMenu* AddRadioItemById(int32_t textId, int32_t* variable, int32_t value,
                          bool* enableVariable = nullptr, bool enableValue = true) override;
  CMenu* AddSeparator() override;
  CMenu* RemoveChild(int index) override;
  void RemoveAllChildren() override;
  CMenu* GetParent() const override { return parent_; }
  bool SetParent(CMenu* parent) override;
  bool IsChecked() const override;
  bool IsCheckable() const override { return checkItem_ || radioItem_; }
  bool IsRadioItem() const override { return radioItem_; }
  void SetChecked(bool checked) override { checked_ = checked; }
  bool IsEnabled() const override;
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsVisible() const override;
  void SetVisible(bool visible) override { visible_ = visible; }
  bool IsSeparator() const override { return separator_; }
  CStoredValue& GetValue() override { return value_; }
  int32_t GetTextId() const override { return textId_; }
  void SetTextId(int32_t textId) override;
  bool BindCheckToItem(CMenu* item, bool value) override;
  bool BindCheckToFunction(Function function, void* userValue, bool value) override;
  bool BindCheckToBool(bool* variable, bool value) override;
  bool BindCheckToInt(int32_t* variable, int32_t value) override;
  bool BindEnableToItem(CMenu* item, bool value) override;
  bool BindEnableToFunction(Function function, void* userValue, bool value) override;
  bool BindEnableToBool(bool* variable, bool value) override;
  bool BindEnableToInt(int32_t* variable, int32_t value) override;
  bool BindVisibleToItem(CMenu* item, bool value) override;
  bool BindVisibleToBool(bool* variable, bool value) override;
  bool BindVisibleToInt(int32_t* variable, int32_t value) override;
  bool AddActionItem(CMenu* item) override;
  bool AddActionFunction(Function function, void* userValue) override;
  bool AddActionItemState(CMenu* item, bool value) override;
  bool AddActionToggle(bool* variable) override;
  bool AddActionBool(bool* variable, bool value) override;
  bool AddActionBoolArray(bool* first, bool value, int count) override;
  bool AddActionInt(int32_t* variable, int32_t value) override;
  void SetCallback(void* userData, Callback callback) override;
  CMenu* AddAtomicCheckItem(const CString& text, CAtomicBool* variable, bool value = true,
                            bool* enableVariable = nullptr, bool enableValue = true) override;
  CMenu* AddAtomicCheckItemById(int32_t textId, CAtomicBool* variable, bool value = true,
                                bool* enableVariable = nullptr, bool enableValue = true) override;
  bool BindCheckToAtomic(CAtomicBool* variable, bool value) override;
  bool BindEnableToAtomic(CAtomicBool* variable, bool value) override;
  bool AddActionAtomicToggle(CAtomicBool* variable) override;
  bool AddActionAtomicBool(CAtomicBool* variable, bool value) override;
  bool AddActionAtomicBoolArray(CAtomicBool* first, bool value, int count) override;

  virtual CMenu** GetParentLink();

 private:
  enum class State { kChecked, kEnabled, kVisible };
  using BindingList = std::vector<Binding>;

  CMenuItem* NewChild(const CString& text);
  bool Append(BindingList& list, int32_t kind, void* target, void* userValue, int32_t value);
  bool AppendFunction(BindingList& list, Function function, void* userValue, int32_t value);
  bool Holds(const Binding& binding, State state) const;
  bool AnyHolds(const BindingList& list, State state, bool& busy) const;
  bool Carry(const Binding& action);

  std::vector<CMenu*> children_;
  CMenu* parent_ = nullptr;
  CWideString text_;
  CWideString hint_;
  CStoredValue value_;
  int32_t textId_ = -1;
  bool checked_ = false;
  bool checkItem_ = false;
  bool radioItem_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool separator_ = false;
  BindingList checkBindings_;
  BindingList enableBindings_;
  BindingList visibleBindings_;
  BindingList actions_;
  void* callbackData_ = nullptr;
  Callback callback_ = nullptr;

  // Set while the item works out a state, is activated or passes on a choice,
  // so that a loop through other items ends here.
  mutable bool busyChecked_ = false;
  mutable bool busyEnabled_ = false;
  mutable bool busyVisible_ = false;
  bool busyActivating_ = false;
  bool busyNotifying_ = false;
};

}  // namespace common
