// The Vector-06C video's settings keys, debugger menu and state items.
#include <initializer_list>
#include <utility>

#include "common/menu.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/devices/vector_video.h"

namespace emu {
namespace {

// A submenu of check items on switches, then "Select All" and "Clear All";
// the submenu shows checked while any of its switches is on. Answers the
// submenu's "Select All", or null when the submenu could not be made.
common::CMenu* AddSwitchMenu(common::CMenu* menu, const char* title,
                             std::initializer_list<std::pair<const char*, CDebugSwitch*>> items) {
  // Null here ends the helper before any switch is tied in, and the callers go on with the rest of
  // their menu.
  common::CMenu* submenu = menu->AddItem(common::CAnsiString(title));
  if (!submenu) return nullptr;
  menu->BindCheckToItem(submenu, true);
  for (const auto& item : items) {
    common::CMenu* check = submenu->AddAtomicCheckItem(common::CAnsiString(item.first), item.second);
    // A check item that could not be made is skipped. "Select All" and "Clear All" below walk the
    // list itself, so they still set that switch.
    if (check) submenu->BindCheckToItem(check, true);
  }
  submenu->AddSeparator();
  common::CMenu* selectAll = submenu->AddItem(common::CAnsiString("Select All"));
  if (selectAll) {
    for (const auto& item : items) selectAll->AddActionAtomicBool(item.second, true);
  }
  common::CMenu* clearAll = submenu->AddItem(common::CAnsiString("Clear All"));
  if (clearAll) {
    for (const auto& item : items) clearAll->AddActionAtomicBool(item.second, false);
  }
  // This is also null when the submenu exists but its "Select All" does not, so callers test the
  // result before they chain it to another item.
  return selectAll;
}

}  // namespace

bool CVideoDevice::BindSettings(common::CValueMap* settings, bool stateOnly) {
  // The switches are bound for a full settings pass only. The base class gets both arguments in
  // every case, a null map included.
  if (settings && !stateOnly) {
    settings->BindAtomicBool(common::CAnsiString("TraceScreenRender"), &traceScreenRender);
    settings->BindAtomicBool(common::CAnsiString("BreakScreenRender"), &breakScreenRender);
    settings->BindAtomicBool(common::CAnsiString("TraceWritePALETTE"), &traceWritePalette);
    settings->BindAtomicBool(common::CAnsiString("BreakWritePALETTE"), &breakWritePalette);
  }
  return CDisplayDevice::BindSettings(settings, stateOnly);
}

bool CVideoDevice::ValidateSettings(bool stateOnly) {
  // The base result only seeds ok. The range checks below run even when it is false, so one call
  // corrects every value out of range.
  bool ok = CVideoRamDevice::ValidateSettings(stateOnly);
  // Render mode 0 is the video's frame rendering: kept, though the menu
  // does not offer it.
  if (renderMode_ < 0 || renderMode_ > 1) {
    // A render mode of 2 becomes 1, for example. The result turns false although the mode is now
    // in range, which tells the caller that a value was replaced.
    renderMode_ = 1;
    ok = false;
  }
  if (aspectIndex_ < 0 || aspectIndex_ >= kAspectCount) {
    aspectIndex_ = 0;
    ok = false;
  }
  return ok;
}

void CVideoDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  // The base class adds its items first and sees every kind and a null menu too; the test for the
  // debugger menu applies to this class's items only.
  CDisplayDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuDebug) return;
  AddSwitchMenu(menu, "Trace Registers",
                {{"Write PALETTE", &traceWritePalette}, {"Write SCROLL", &traceWriteScroll}});
  common::CMenu* traceEvents =
      AddSwitchMenu(menu, "Trace Events", {{"Render Screen (IRQ)", &traceScreenRender}});
  if (common::CMenu* traceAll = menu->AddItem(common::CAnsiString("Trace All"))) {
    // "Trace All" reaches the event switches through their submenu's "Select All", so an event
    // added to that submenu is included. The register switches are listed one by one, and a new
    // one must be added here as well.
    if (traceEvents) traceAll->AddActionItem(traceEvents);
    traceAll->AddActionAtomicBool(&traceWritePalette, true);
    traceAll->AddActionAtomicBool(&traceWriteScroll, true);
  }
  menu->AddSeparator();
  AddSwitchMenu(menu, "Break On Registers",
                {{"Write PALETTE", &breakWritePalette}, {"Write SCROLL", &breakWriteScroll}});
  common::CMenu* breakEvents =
      AddSwitchMenu(menu, "Break On Events", {{"Render Screen (IRQ)", &breakScreenRender}});
  if (common::CMenu* breakAll = menu->AddItem(common::CAnsiString("Break On All"))) {
    if (breakEvents) breakAll->AddActionItem(breakEvents);
    breakAll->AddActionAtomicBool(&breakWritePalette, true);
    breakAll->AddActionAtomicBool(&breakWriteScroll, true);
  }
  menu->AddSeparator();
  // These two items act on trace and break switches together. A new switch must join this array,
  // or "Select All" and "Clear All" would pass it by.
  CDebugSwitch* const switches[6] = {&traceWritePalette, &traceWriteScroll, &traceScreenRender,
                                     &breakWritePalette, &breakWriteScroll, &breakScreenRender};
  if (common::CMenu* selectAll = menu->AddItem(common::CAnsiString("Select All"))) {
    for (CDebugSwitch* flag : switches) selectAll->AddActionAtomicBool(flag, true);
  }
  if (common::CMenu* clearAll = menu->AddItem(common::CAnsiString("Clear All"))) {
    for (CDebugSwitch* flag : switches) clearAll->AddActionAtomicBool(flag, false);
  }
}

// ---- State ---------------------------------------------------------------------------

bool CVideoDevice::SaveStateData(common::CTaggedArchive& archive) {
  // The base class's part comes first, and LoadStateData reads everything back in the same order.
  // An item added or moved here needs the same change there.
  if (!CDisplayDevice::SaveStateData(archive)) return false;
  uint8_t palette[64];
  for (int i = 0; i < 16; ++i) {
    // Colours are stored lowest byte first whatever the host's byte order: 0x11223344 becomes 44
    // 33 22 11.
    for (int b = 0; b < 4; ++b) palette[i * 4 + b] = static_cast<uint8_t>(palette_[i] >> (8 * b));
  }
  // The chain stops at the first write that fails, so false can leave an archive that holds only
  // the earlier items.
  return archive.WriteUInt8(0, "VER") && archive.WriteInt32(GetMode512(), "SMOD") &&
         archive.WriteBlob(palette, sizeof palette, "PALD") &&
         archive.WriteUInt8(paletteIndex_, "BCID") && archive.WriteUInt8(scrollLatch_, "SCRA") &&
         archive.WriteUInt8(scrollPending_, "SCRN") && archive.WriteInt32(lineCounter_, "RDRS") &&
         archive.WriteUInt8(static_cast<uint8_t>(model_), "MODL") &&
         archive.WriteBool(verticalBlank_, "VBLK");
}

bool CVideoDevice::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  // Values enter the device as they are read, so when a later item is refused the earlier ones
  // have already been replaced.
  if (!CDisplayDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0;
  uint8_t palette[64];
  uint8_t index = 0;
  uint8_t model = 0;
  int32_t mode = 0;
  if (!archive.ReadUInt8(version, "VER") || version != 0 || !archive.ReadInt32(mode, "SMOD")) {
    return false;
  }
  mode512_.store(mode, std::memory_order_relaxed);
  if (!archive.ReadBlob(palette, sizeof palette, "PALD")) return false;
  for (int i = 0; i < 16; ++i) {
    uint32_t colour = 0;
    for (int b = 0; b < 4; ++b) colour |= static_cast<uint32_t>(palette[i * 4 + b]) << (8 * b);
    palette_[i] = colour;
  }
  // RenderScanLine skips columns whose plane bytes are unchanged, and a new palette changes none
  // of those bytes. Without this call such columns would keep their old colours.
  ForgetDrawnLines();
  // The palette index is a four-bit register: a larger one names no entry.
  if (!archive.ReadUInt8(index, "BCID") || index > 15) return false;
  // The index is stored only after the range check, so a refused value never reaches the register.
  paletteIndex_ = index;
  int32_t counter = 0;
  if (!archive.ReadUInt8(scrollLatch_, "SCRA") || !archive.ReadUInt8(scrollPending_, "SCRN") ||
      !archive.ReadInt32(counter, "RDRS")) {
    return false;
  }
  // The line counter runs 0..311; another value would keep the line event
  // from ever reaching the frame end (or overflow it).
  if (counter < 0 || counter >= kLinesPerFrame) return false;
  lineCounter_ = counter;
  // The model is compared, not loaded: a state saved by one model cannot turn the device into
  // another.
  if (!archive.ReadUInt8(model, "MODL") || model != static_cast<uint8_t>(model_)) return false;
  return archive.ReadBool(verticalBlank_, "VBLK");
}

}  // namespace emu
