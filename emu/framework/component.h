#pragma once
// The named leaf of a machine's tree. Everything a machine is made of (the
// machine itself, its CPU and devices, the standard parts) is a component: it
// has a name, a short id, a parent group, a console and an enabled flag, saves
// and loads itself as one group of the tagged state stream, and offers the
// virtual interface through which the machine starts, stops, configures, saves
// and loads the tree.
//
// A component saved in a state:
//   F0 name  F8 "_VER" 00 00  F8 "_ENBL" 40 0|1  <SaveStateData>  [children]  FF name
#include <cstdint>
#include <map>

#include "common/string.h"

namespace common {
class CMenu;
class CTaggedArchive;
class CTextConsole;
class CValueMap;
}  // namespace common

// printf-style checking of a member function's format and variable
// arguments (argument 1 is the object).
#if defined(__GNUC__)
#define QEL_PRINTF_AT(formatIndex, firstArgument) \
  __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define QEL_PRINTF_AT(formatIndex, firstArgument)
#endif
#define QEL_PRINTF_MEMBER QEL_PRINTF_AT(2, 3)

namespace emu {

class CComponent;
class CComponentGroup;

// Byte-wise, case-sensitive order of names (common::CAnsiStringLess).
struct ComponentNameLess {
  bool operator()(const common::CAnsiString& a, const common::CAnsiString& b) const {
    return common::CAnsiStringLess(a, b);
  }
};
using ComponentNameMap = std::map<common::CAnsiString, CComponent*, ComponentNameLess>;

class CComponent {
 public:
  CComponent();
  CComponent(const CComponent&) = delete;
  CComponent& operator=(const CComponent&) = delete;

  // ---- Virtual interface (in this order) ----------------------------------
  // This component when its name is empty, else null.
  virtual CComponent* FindUnnamed();
  // Enters the name into the map; this component when the name was there
  // already, or when it is empty and emptyIsError is set.
  virtual CComponent* FindDuplicateName(ComponentNameMap& names, bool emptyIsError);
  // True when a dictionary was given; binds nothing.
  virtual bool BindSettings(common::CValueMap* settings, bool stateOnly);
  virtual bool ValidateSettings(bool stateOnly);
  virtual ~CComponent();
  // busRate: the lowest event rate the started components need; a component
  // raises it to what it needs.
  virtual bool Start(int32_t* busRate);
  virtual void Stop();
  virtual void BuildMenu(common::CMenu* menu, int32_t kind);
  virtual bool IsCpu();
  virtual bool IsDevice();
  virtual bool SaveState(common::CTaggedArchive& archive);
  // context: a string of the caller that may receive the reason of a failure.
  virtual bool LoadState(common::CTaggedArchive& archive, common::CAnsiString* context);
  virtual bool SaveStateData(common::CTaggedArchive& archive);
  virtual bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context);
  // Never null; "" when the name is empty.
  virtual const char* GetName();
  virtual void SetConsole(common::CTextConsole* console);

  // ---- Plain operations ---------------------------------------------------
  // With checkDuplicates: FindDuplicateName on a fresh map; with checkEmpty
  // alone: FindUnnamed; with neither: null.
  CComponent* FindInvalidName(bool checkEmpty, bool checkDuplicates);
  // The own name, then ".%s" for every ancestor that itself has a parent (the
  // root of the tree is never part of the path).
  void GetPathName(common::CAnsiString& out) const;
  bool IsEnabled() const { return enabled_; }
  // With withAncestors: true only when this component and every ancestor up
  // to the root are enabled.
  bool IsEnabled(bool withAncestors) const;
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  const common::CAnsiString& GetNameString() const { return name_; }
  const common::CAnsiString& GetShortId() const { return shortId_; }
  void SetName(const char* name) { name_.AssignAnsi(name); }
  void SetShortId(const char* shortId) { shortId_.AssignAnsi(shortId); }
  CComponentGroup* GetParent() const { return parent_; }
  common::CTextConsole* GetConsole() const { return console_; }

  // One complete line on the component's console: Print in the console's
  // default colour (also an empty text), PrintSuccess and PrintError in their
  // colours and only when the text is not empty. Nothing without a console.
  void Print(const char* format, ...) QEL_PRINTF_MEMBER;
  void PrintSuccess(const char* format, ...) QEL_PRINTF_MEMBER;
  void PrintError(const char* format, ...) QEL_PRINTF_MEMBER;

  static constexpr uint32_t kColorSuccess = 0xFF32C832u;
  static constexpr uint32_t kColorError = 0xFFFF3C3Cu;

 protected:
  // The steps of SaveState and LoadState that a group extends with its
  // children: the group begin with "_VER" and "_ENBL" and the data, and the
  // group end.
  bool SaveStateHead(common::CTaggedArchive& archive);
  bool SaveStateTail(common::CTaggedArchive& archive);
  bool LoadStateHead(common::CTaggedArchive& archive, common::CAnsiString* context);
  bool LoadStateTail(common::CTaggedArchive& archive);

 private:
  friend class CComponentGroup;

  common::CAnsiString name_;
  common::CAnsiString shortId_;
  CComponentGroup* parent_ = nullptr;
  common::CTextConsole* console_ = nullptr;
  bool enabled_ = true;
};

}  // namespace emu
