#pragma once
// A component that owns an ordered list of child components and passes most
// operations on to them, which makes a machine a tree. The group deletes its
// children in DeleteChildren and in its destructor.
#include <vector>

#include "emu/framework/component.h"

namespace emu {

class CComponentGroup : public CComponent {
 public:
  CComponentGroup();
  ~CComponentGroup() override;

  // This group when its name is empty, else the first unnamed descendant.
  CComponent* FindUnnamed() override;
  // The own check, then the children in order.
  CComponent* FindDuplicateName(ComponentNameMap& names, bool emptyIsError) override;
  // Every child (with stateOnly only the enabled ones); true only when every
  // visited child answered true.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  bool ValidateSettings(bool stateOnly) override;
  // The enabled children in order, each with its own copy of the rate; the
  // rate then rises to the largest need. The first failure ends the start:
  // the children already started stay started.
  bool Start(int32_t* busRate) override;
  // The enabled children in reverse order.
  void Stop() override;
  // Every child, enabled or not, with the same menu and kind.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  // The group's own chunk with the groups of its enabled children inside.
  bool SaveState(common::CTaggedArchive& archive) override;
  // The same sequence; a child disabled now is expected to be absent. The
  // answer is then Refresh.
  bool LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  void SetConsole(common::CTextConsole* console) override;

  virtual bool Refresh(common::CAnsiString* context);
  // Appends a child (null: false). A name or short id that is not null
  // replaces the child's own; the child gets this group's console and this
  // group as its parent.
  virtual bool AddChild(CComponent* child, const char* name, const char* shortId);
  virtual void DeleteChildren();

  // The first child whose name equals name exactly; null when none does.
  CComponent* FindChild(const char* name) const;
  int GetChildCount() const { return static_cast<int>(children_.size()); }
  CComponent* GetChild(int index) const {
    return index >= 0 && index < GetChildCount() ? children_[static_cast<size_t>(index)] : nullptr;
  }

 protected:
  std::vector<CComponent*> children_;
};

}  // namespace emu
