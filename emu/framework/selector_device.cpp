/*
 * Keeps one chosen child of a group enabled and the others disabled. The index is shared by the
 * bound setting, the menu's radio items and Start, which turns it into enabled flags before the
 * base class starts. Changing the index alone leaves those flags as they were until ApplySelection
 * runs.
 */
#include "emu/framework/selector_device.h"

#include "common/value_map.h"
#include "emu/framework/emulator_menu.h"

namespace emu {

CSelectorDevice::CSelectorDevice() = default;

CSelectorDevice::~CSelectorDevice() { labels_.clear(); }

bool CSelectorDevice::BindSettings(common::CValueMap* settings, bool stateOnly) {
  if (settings) settings->BindInt32(common::CAnsiString("SelectedIndex"), &selectedIndex_);
  return CComponentGroup::BindSettings(settings, stateOnly);
}

bool CSelectorDevice::ValidateSettings(bool stateOnly) {
  if (IsValidIndex()) return CComponentGroup::ValidateSettings(stateOnly);
  // Without children even 0 is invalid, so the next call answers false again.
  selectedIndex_ = 0;
  CComponentGroup::ValidateSettings(stateOnly);
  return false;
}

bool CSelectorDevice::ApplySelection() {
  if (children_.empty()) return false;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    if (CComponent* child = children_[static_cast<size_t>(i)]) child->SetEnabled(i == selectedIndex_);
  }
  return IsValidIndex();
}

bool CSelectorDevice::Start(int32_t* busRate) {
  // A negative index is as wrong as one past the children.
  if (!IsValidIndex()) return false;
  ApplySelection();
  return CDevice::Start(busRate);
}

bool CSelectorDevice::Refresh(common::CAnsiString*) { return true; }

bool CSelectorDevice::IsMenuTransparent() { return true; }

bool CSelectorDevice::DumpState(common::CStringList* lines, bool detailed, common::CImage** image) {
  bool any = false;
  for (CComponent* child : children_) {
    // IsDevice has to be tested before the cast, since static_cast checks nothing at run time.
    if (!child || !child->IsEnabled() || !child->IsDevice()) continue;
    if (static_cast<CDevice*>(child)->DumpState(lines, detailed, image)) any = true;
  }
  return any;
}

// Children must exist before their labels. Labelling index 2 first makes three entries, and the
// two empty ones leave BuildMenu using the children's names.
void CSelectorDevice::SetLabel(int32_t index, const char* text) {
  if (index < 0 || index >= GetChildCount()) return;
  while (labels_.size() <= static_cast<size_t>(index)) labels_.emplace_back();
  labels_[static_cast<size_t>(index)].AssignAnsi(text);
}

void CSelectorDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  if (kind != menuKind_ && kind != kMenuDebug) {
    CComponentGroup::BuildMenu(menu, kind);
    return;
  }
  if (!menu) return;
  const bool offerChoice = kind == menuKind_ && GetChildCount() > 1;
  CEmulatorMenu* pending = nullptr;
  for (int32_t i = 0; i < GetChildCount(); ++i) {
    CComponent* child = children_[static_cast<size_t>(i)];
    if (!child) continue;
    if (!pending) pending = new CEmulatorMenu();
    if (offerChoice) {
      pending->AddRadioItem(common::CAnsiString("Selected"), &selectedIndex_, i, nullptr, 0);
      pending->AddSeparator();
    }
    child->BuildMenu(pending, kind);
    // A submenu still empty is kept for the next child, which happens only when no radio item was
    // added.
    if (pending->GetChildCount() == 0) continue;
    const bool labelled =
        static_cast<size_t>(i) < labels_.size() && !labels_[static_cast<size_t>(i)].IsEmpty();
    pending->SetText(labelled ? labels_[static_cast<size_t>(i)] : child->GetNameString());
    menu->AppendChild(pending);
    // Clearing the pointer keeps the final delete off the appended menu.
    pending = nullptr;
  }
  delete pending;
}

}  // namespace emu
