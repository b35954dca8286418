/*
 * Supplies the leaf behaviour of the tree: default answers with which a component that has no
 * settings, run work or state of its own passes through every operation, and the framing of its
 * saved state. SaveState and LoadState are each a head and a tail, so that a group can place its
 * children between the two while a leaf closes at once. The head also runs the virtual data step,
 * which puts a derived class's data inside the component's own named group. The print functions
 * build the whole text first and hand it to the console that SetConsole supplied.
 */
#include "emu/framework/component.h"

#include <cstdarg>

#include "common/tagged_archive.h"
#include "common/text_console.h"
#include "emu/framework/component_group.h"

namespace emu {

CComponent::CComponent() = default;

CComponent::~CComponent() = default;

CComponent* CComponent::FindUnnamed() { return name_.IsEmpty() ? this : nullptr; }

CComponent* CComponent::FindDuplicateName(ComponentNameMap& names, bool emptyIsError) {
  if (emptyIsError && name_.IsEmpty()) return this;
  // emplace leaves an existing entry alone, so the map keeps the first holder of a name and the
  // later one is returned. Without emptyIsError an empty name is entered like any other, and a
  // second unnamed component counts as a duplicate.
  return names.emplace(name_, this).second ? nullptr : this;
}

bool CComponent::BindSettings(common::CValueMap* settings, bool) { return settings != nullptr; }

bool CComponent::ValidateSettings(bool) { return true; }

bool CComponent::Start(int32_t*) { return true; }

void CComponent::Stop() {}

void CComponent::BuildMenu(common::CMenu*, int32_t) {}

bool CComponent::IsCpu() { return false; }

bool CComponent::IsDevice() { return false; }

bool CComponent::SaveStateData(common::CTaggedArchive&) { return true; }

bool CComponent::LoadStateData(common::CTaggedArchive&, common::CAnsiString*) { return true; }

const char* CComponent::GetName() { return name_.GetAnsi(); }

void CComponent::SetConsole(common::CTextConsole* console) { console_ = console; }

// ---- State ------------------------------------------------------------------

bool CComponent::SaveStateHead(common::CTaggedArchive& archive) {
  // The order of this chain is the order of the stream; LoadStateHead has to read the same
  // sequence.
  return archive.BeginGroup(name_) && archive.WriteUInt8(0, "_VER") &&
         archive.WriteBool(enabled_, "_ENBL") && SaveStateData(archive);
}

bool CComponent::SaveStateTail(common::CTaggedArchive& archive) { return archive.EndGroup(name_); }

bool CComponent::LoadStateHead(common::CTaggedArchive& archive, common::CAnsiString* context) {
  uint8_t version = 0xFF;
  // A version other than 0 ends the load before enabled_ and the component's data are touched.
  return archive.ReadHeader(name_, common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "_VER") && version == 0 &&
         archive.ReadBool(enabled_, "_ENBL") && LoadStateData(archive, context);
}

bool CComponent::LoadStateTail(common::CTaggedArchive& archive) {
  return archive.ReadHeader(name_, common::CTaggedArchive::kGroupEnd, nullptr);
}

bool CComponent::SaveState(common::CTaggedArchive& archive) {
  return SaveStateHead(archive) && SaveStateTail(archive);
}

bool CComponent::LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) {
  return LoadStateHead(archive, context) && LoadStateTail(archive);
}

// ---- Names and paths --------------------------------------------------------

CComponent* CComponent::FindInvalidName(bool checkEmpty, bool checkDuplicates) {
  if (checkDuplicates) {
    ComponentNameMap names;
    // The call is virtual: on a group the one map gathers the names of the whole subtree, so a
    // name must be unique across all levels and not just among siblings.
    return FindDuplicateName(names, checkEmpty);
  }
  return checkEmpty ? FindUnnamed() : nullptr;
}

void CComponent::GetPathName(common::CAnsiString& out) const {
  out.AssignAnsiString(name_);
  // The path runs from the leaf upwards. With root R, its child G and G's child C, C gives "C.G"
  // and G gives "G"; R itself gives "R", because the own name is entered without a test.
  for (const CComponent* ancestor = parent_; ancestor && ancestor->parent_;
       ancestor = ancestor->parent_) {
    out.AppendFormat(".%s", ancestor->name_.GetAnsi());
  }
}

bool CComponent::IsEnabled(bool withAncestors) const {
  if (!withAncestors || !parent_) return enabled_;
  return enabled_ && parent_->IsEnabled(true);
}

// ---- Printing ---------------------------------------------------------------

void CComponent::Print(const char* format, ...) {
  if (!console_) return;
  common::CAnsiString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  console_->Print(text, true);
}

void CComponent::PrintSuccess(const char* format, ...) {
  if (!console_) return;
  common::CAnsiString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  if (!text.IsEmpty()) console_->PrintColoured(text, kColorSuccess, true);
}

void CComponent::PrintError(const char* format, ...) {
  if (!console_) return;
  common::CAnsiString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  if (!text.IsEmpty()) console_->PrintColoured(text, kColorError, true);
}

}  // namespace emu
