/*
 * Passes the component operations down an ordered list of children, so that a call on the root
 * reaches the tree. The list order is the order of starting and of the groups in a saved state,
 * and stopping runs against it. Searches, start and state end at the first hit or failure, while
 * the two settings walks visit the remaining children and combine the answers. AddChild hands a
 * child over to the group, which later deletes it.
 */
#include "emu/framework/component_group.h"

#include <algorithm>
#include <cstring>

#include "common/tagged_archive.h"

namespace emu {

CComponentGroup::CComponentGroup() = default;

// A virtual call in a destructor stays in this class, so an override of DeleteChildren in a
// derived class does not run from here.
CComponentGroup::~CComponentGroup() { DeleteChildren(); }

CComponent* CComponentGroup::FindUnnamed() {
  if (GetNameString().IsEmpty()) return this;
  for (CComponent* child : children_) {
    if (!child) continue;
    if (CComponent* found = child->FindUnnamed()) return found;
  }
  return nullptr;
}

CComponent* CComponentGroup::FindDuplicateName(ComponentNameMap& names, bool emptyIsError) {
  // The group's name enters the shared map before its children's, so a child named like its group
  // is the one reported.
  if (CComponent* found = CComponent::FindDuplicateName(names, emptyIsError)) return found;
  for (CComponent* child : children_) {
    if (!child) continue;
    if (CComponent* found = child->FindDuplicateName(names, emptyIsError)) return found;
  }
  return nullptr;
}

bool CComponentGroup::BindSettings(common::CValueMap* settings, bool stateOnly) {
  bool ok = true;
  for (CComponent* child : children_) {
    if (!child || (stateOnly && !child->IsEnabled())) continue;
    // The failure is only noted, so the children after this one still get their settings.
    if (!child->BindSettings(settings, stateOnly)) ok = false;
  }
  return ok;
}

bool CComponentGroup::ValidateSettings(bool stateOnly) {
  bool ok = true;
  for (CComponent* child : children_) {
    if (!child || (stateOnly && !child->IsEnabled())) continue;
    if (!child->ValidateSettings(stateOnly)) ok = false;
  }
  return ok;
}

bool CComponentGroup::Start(int32_t* busRate) {
  for (CComponent* child : children_) {
    if (!child || !child->IsEnabled()) continue;
    // Each child begins with the highest need so far, and its answer can only raise the total:
    // from 50, children that answer 100 and 60 leave 100. Without a busRate they begin with 0 and
    // their answers are dropped.
    int32_t childRate = busRate ? *busRate : 0;
    if (!child->Start(&childRate)) return false;
    if (busRate) *busRate = std::max(*busRate, childRate);
  }
  return true;
}

void CComponentGroup::Stop() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (*it && (*it)->IsEnabled()) (*it)->Stop();
  }
}

void CComponentGroup::BuildMenu(common::CMenu* menu, int32_t kind) {
  for (CComponent* child : children_) {
    if (child) child->BuildMenu(menu, kind);
  }
}

bool CComponentGroup::SaveState(common::CTaggedArchive& archive) {
  if (!SaveStateHead(archive)) return false;
  for (CComponent* child : children_) {
    // An empty entry fails the save and the load, whereas the other walks step over it.
    if (!child) return false;
    if (!child->IsEnabled()) continue;
    if (!child->SaveState(archive)) return false;
  }
  return SaveStateTail(archive);
}

bool CComponentGroup::LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!LoadStateHead(archive, context)) return false;
  for (CComponent* child : children_) {
    if (!child) return false;
    // Tests the flag as it stands before the child's own "_ENBL" is read. The enabled children
    // must therefore be those of the save, or the headers fall out of step with the stream.
    if (!child->IsEnabled()) continue;
    if (!child->LoadState(archive, context)) return false;
  }
  // Refresh runs once the enabled children hold their loaded state; inner groups refresh before
  // outer ones.
  return LoadStateTail(archive) && Refresh(context);
}

void CComponentGroup::SetConsole(common::CTextConsole* console) {
  CComponent::SetConsole(console);
  for (CComponent* child : children_) {
    if (child) child->SetConsole(console);
  }
}

bool CComponentGroup::Refresh(common::CAnsiString*) { return true; }

bool CComponentGroup::AddChild(CComponent* child, const char* name, const char* shortId) {
  if (!child) return false;
  if (name) child->SetName(name);
  if (shortId) child->SetShortId(shortId);
  children_.push_back(child);
  child->SetConsole(GetConsole());
  child->parent_ = this;
  return true;
}

void CComponentGroup::DeleteChildren() {
  for (CComponent* child : children_) delete child;
  // Emptying the list lets the destructor's call find nothing left to delete after an explicit
  // one.
  children_.clear();
}

CComponent* CComponentGroup::FindChild(const char* name) const {
  if (!name) return nullptr;
  for (CComponent* child : children_) {
    if (child && std::strcmp(child->GetNameString().GetAnsi(), name) == 0) return child;
  }
  return nullptr;
}

}  // namespace emu
