#pragma once
// A device whose children are alternatives of which exactly one is in use:
// when the selector starts, the selected child is enabled and every other
// child disabled. The choice is the setting "SelectedIndex" and is offered as
// radio items in one menu. A concrete selector adds its alternatives.
#include <vector>

#include "emu/framework/device.h"

namespace emu {

class CSelectorDevice : public CDevice {
 public:
  CSelectorDevice();
  ~CSelectorDevice() override;

  // "SelectedIndex" (whatever stateOnly says), then the group's keys.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  // An index that names no child becomes 0 and the answer is false.
  bool ValidateSettings(bool stateOnly) override;
  // false (nothing started) when the index names no child; else only the
  // selected child starts.
  bool Start(int32_t* busRate) override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool Refresh(common::CAnsiString* context) override;
  bool IsMenuTransparent() override;
  bool DumpState(common::CStringList* lines, bool detailed, common::CImage** image) override;

  // Enables the selected child and disables every other one; true when the
  // index named a child.
  bool ApplySelection();
  // A non-empty label is shown instead of the child's name; indices that name
  // no child change nothing.
  void SetLabel(int32_t index, const char* text);

  int32_t GetSelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int32_t index) { selectedIndex_ = index; }
  int32_t GetMenuKind() const { return menuKind_; }
  void SetMenuKind(int32_t kind) { menuKind_ = kind; }

 protected:
  bool IsValidIndex() const { return selectedIndex_ >= 0 && selectedIndex_ < GetChildCount(); }

  int32_t selectedIndex_ = 0;
  int32_t menuKind_ = 0;
  std::vector<common::CAnsiString> labels_;
};

}  // namespace emu
