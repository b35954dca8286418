// The settings tree of a device: its own bound keys and one nested
// dictionary per device child, keyed by the child's name.
#include <memory>

#include "common/stream.h"
#include "common/value_map.h"
#include "emu/framework/device.h"

namespace emu {

bool CDevice::BuildSettingsTree(common::CValueMap* settings, bool stateOnly) {
  if (!settings) return false;
  BindSettings(settings, stateOnly);
  for (CComponent* child : children_) {
    if (!child || !child->IsDevice()) continue;
    std::unique_ptr<common::CValueMap> childSettings(new common::CValueMap());
    // The child's own answer is not looked at: a name repeated further down
    // leaves that child's dictionary short, and the rest of the tree is
    // still built (and saved).
    static_cast<CDevice*>(child)->BuildSettingsTree(childSettings.get(), stateOnly);
    if (childSettings->IsEmpty()) continue;
    if (!settings->InsertSubMap(child->GetNameString(), childSettings.get())) return false;
    childSettings.release();
  }
  return true;
}

namespace {

struct ApplyContext {
  CDevice* device;
  bool stateOnly;
};

bool ReadChildSettings(void* context, common::CStream& stream, const common::CAnsiString& key,
                       bool* changed) {
  const ApplyContext* apply = static_cast<const ApplyContext*>(context);
  CComponent* child = apply->device->FindChild(key.GetAnsi());
  if (!child || !child->IsDevice()) return false;
  return static_cast<CDevice*>(child)->ApplySettingsTree(&stream, apply->stateOnly, changed);
}

// The device's own values are validated once they are read, before any
// child's.
bool ValidateOwnSettings(void* context, const common::CAnsiString* key) {
  if (key) return true;
  const ApplyContext* apply = static_cast<const ApplyContext*>(context);
  return apply->device->ValidateSettings(apply->stateOnly);
}

}  // namespace

bool CDevice::ApplySettingsTree(common::CStream* stream, bool stateOnly, bool* changed) {
  if (!stream) return false;
  common::CValueMap settings;
  if (!BindSettings(&settings, stateOnly)) return false;
  ApplyContext context{this, stateOnly};
  settings.SetHandlerContext(&context);
  settings.SetSubMapReader(ReadChildSettings);
  settings.SetStepNotifier(ValidateOwnSettings);
  if (stateOnly) {
    bool scratch = false;
    return settings.ReadAndCompare(*stream, changed ? changed : &scratch, nullptr, nullptr);
  }
  return settings.Read(*stream, nullptr, nullptr);
}

}  // namespace emu
