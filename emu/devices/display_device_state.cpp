// The display device's settings, Video menu and "_VIDD" chunk.
#include <cstring>
#include <limits>

#include "common/menu.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/devices/display_device.h"

namespace emu {
namespace {

// The position of a tag is also the index into parameters_ and the bit number in VPAR, so
// reordering the list would change what saved states mean.
const char* const kParameterTags[CDisplayDevice::kParameterCount] = {
    "VMOD", "COLC", "ROWC", "COLS", "ROWS", "CHRW", "CHRH", "PIXS", "LINS"};

// Entry i is offered under aspect index i + 1, since index 0 stands for the default ratio.
const char* const kFixedAspectTexts[5] = {"4.0/3", "4.3/3", "4.5/3", "4.7/3", "4.9/3"};

// A double as eight little-endian bytes, and back.
void DoubleToBytes(double value, uint8_t* bytes) {
  // The bits are copied out and shifted, so the byte order does not depend on the host. For
  // example 1.0 has the bits 3FF0000000000000h, which gives F0h in bytes[6], 3Fh in bytes[7] and
  // zero elsewhere.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double BytesToDouble(const uint8_t* bytes) {
  uint64_t bits = 0;
  // Each byte is widened before the shift: as a plain int it could not be shifted by 32 or more
  // places.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// ---- Settings ------------------------------------------------------------------

bool CDisplayDevice::BindSettings(common::CValueMap* settings, bool stateOnly) {
  if (settings && !stateOnly) {
    // Each key is bound only while the device uses its own value; a shared one is bound by whoever
    // owns it, as CDisplaySelector does.
    if (UsesOwnRenderMode()) settings->BindInt32(common::CAnsiString("RenderMode"), &renderMode_);
    if (UsesOwnAspectIndex()) {
      settings->BindInt32(common::CAnsiString("AspectIndex"), &aspectIndex_);
    }
    settings->BindBool(common::CAnsiString("ColorDisplay"), &colourDisplay_);
  }
  return CVideoRamDevice::BindSettings(settings, stateOnly);
}

bool CDisplayDevice::ValidateSettings(bool stateOnly) {
  bool ok = CVideoRamDevice::ValidateSettings(stateOnly);
  // Mode 0 is frame rendering and needs permission, so 0 with frameRenderingAllowed_ false becomes
  // 1. Mode 1 passes in either case and is therefore the fallback.
  if ((renderMode_ == 0 && !frameRenderingAllowed_) || renderMode_ < 0 || renderMode_ > 1) {
    renderMode_ = 1;
    ok = false;
  }
  // Six values are valid: 0 for the default and 1 to 5 for the entries of kFixedAspectTexts.
  if (aspectIndex_ < 0 || aspectIndex_ > 5) {
    aspectIndex_ = 0;
    ok = false;
  }
  return ok;
}

// ---- Video menu ------------------------------------------------------------------

bool CDisplayDevice::AddRenderModeItems(common::CMenu* menu, int32_t* mode, bool frameItem,
                                        bool scanlineItem, bool* running) {
  // The result is true once at least one item got into the menu, which tells BuildMenu whether a
  // separator is needed before the aspect submenu.
  bool added = false;
  if (frameItem && menu->AddRadioItemById(kTextFrameRendering, mode, 0, running, false)) {
    added = true;
  }
  if (scanlineItem && menu->AddRadioItemById(kTextScanlineRendering, mode, 1, running, false)) {
    added = true;
  }
  return added;
}

void CDisplayDevice::AddAspectMenu(common::CMenu* menu, int32_t* index, bool* running) {
  common::CMenu* submenu = menu->AddItemById(kTextAspectRatio);
  if (!submenu) return;
  submenu->AddRadioItemById(kTextAspectDefault, index, 0, running, false);
  submenu->AddSeparator();
  for (int32_t i = 0; i < 5; ++i) {
    // The item for i = 2 reads "4.5/3" and stores 3 through index.
    common::CMenu* item =
        submenu->AddRadioItem(common::CAnsiString(kFixedAspectTexts[i]), index, i + 1, running,
                              false);
    // The submenu shows a check mark while a fixed ratio is chosen.
    if (item) submenu->BindCheckToItem(item, true);
  }
}

void CDisplayDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  CVideoRamDevice::BuildMenu(menu, kind);
  if (!menu || kind != kMenuVideo) return;
  bool added = false;
  if (UsesOwnRenderMode()) {
    // Where frame rendering is allowed both items appear, so that there is a choice. Otherwise the
    // scanline item appears alone, and only if scanlineItemShown_ asks for it.
    added = AddRenderModeItems(menu, &renderMode_, frameRenderingAllowed_,
                               frameRenderingAllowed_ || scanlineItemShown_, &running_);
  }
  if (UsesOwnAspectIndex()) {
    if (added) menu->AddSeparator();
    AddAspectMenu(menu, &aspectIndex_, &running_);
  }
}

// ---- State -------------------------------------------------------------------------

bool CDisplayDevice::SaveStateData(common::CTaggedArchive& archive) {
  // LoadStateData reads the items in exactly the order written here, so a change to one method has
  // to be made in the other.
  if (!CVideoRamDevice::SaveStateData(archive)) return false;
  int32_t present = 0;
  for (int i = 0; i < kParameterCount; ++i) {
    // A negative parameter counts as unset and gets no item. With only parameters 0 and 2 set,
    // present is 1 + 4 = 5, and VMOD and ROWC are the two tags that follow.
    if (parameters_[i] >= 0) present |= 1 << i;
  }
  uint8_t aspect[8];
  DoubleToBytes(static_cast<double>(aspect_), aspect);
  if (!archive.BeginGroup("_VIDD") || !archive.WriteUInt8(1, "VER") ||
      !archive.WriteUInt8(static_cast<uint8_t>(displayedPage_), "PID") ||
      !archive.WriteInt32(screenWidth_, "SCSW") || !archive.WriteInt32(screenHeight_, "SCSH") ||
      !archive.WriteInt32(currentLine_, "SCLN") || !archive.WriteInt64(timingGeneration_, "RNDT") ||
      !archive.WriteBlob(aspect, sizeof aspect, "APCT") ||
      !archive.WriteBool(displayEnabled_, "ENBL") || !archive.WriteBool(graphicsMode_, "GMOD") ||
      !archive.WriteInt32(present, "VPAR")) {
    return false;
  }
  for (int i = 0; i < kParameterCount; ++i) {
    if ((present & (1 << i)) && !archive.WriteInt32(parameters_[i], kParameterTags[i])) {
      return false;
    }
  }
  if (!archive.WriteInt32(timingMode_, "TMOD")) return false;
  // The T0 items exist only in timing mode 0. TMOD goes first because the loader decides by it
  // whether to expect them.
  if (timingMode_ == 0 &&
      (!archive.WriteInt32(linesPerFrame_, "T0SC") || !archive.WriteInt32(framesPerSecond_, "T0FR") ||
       !archive.WriteInt32(stepAccumulator_, "T0SP") || !archive.WriteInt32(stepSize_, "T0SZ"))) {
    return false;
  }
  const int32_t frameSize = static_cast<int32_t>(frameData_.GetSize());
  if (!archive.WriteInt32(frameSize, "FSIZ")) return false;
  // An empty frame has FSIZ 0 and no FDAT item, and the loader skips the blob on the same
  // condition.
  if (frameSize > 0 && !archive.WriteBlob(frameData_.GetBuffer(), frameSize, "FDAT")) return false;
  return archive.WriteInt32(lineGroup_, "LGRI") && archive.EndGroup("_VIDD");
}

// Members are assigned while the items are read, so a false result can leave the device partly
// loaded.
bool CDisplayDevice::LoadStateData(common::CTaggedArchive& archive,
                                   common::CAnsiString* context) {
  if (!CVideoRamDevice::LoadStateData(archive, context)) return false;
  uint8_t version = 0;
  uint8_t page = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t line = 0;
  uint8_t aspect[8];
  // The page stays in a local until everything else has been read, because selecting it is the
  // last step that can fail.
  if (!archive.ReadHeader("_VIDD", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 1 || !archive.ReadUInt8(page, "PID") ||
      !archive.ReadInt32(width, "SCSW") || width < 0 || !archive.ReadInt32(height, "SCSH") ||
      height < 0 || !archive.ReadInt32(line, "SCLN") || line < 0) {
    return false;
  }
  screenWidth_ = width;
  screenHeight_ = height;
  currentLine_ = line;
  if (!archive.ReadInt64(timingGeneration_, "RNDT") ||
      !archive.ReadBlob(aspect, sizeof aspect, "APCT")) {
    return false;
  }
  // The ratio is kept as a float: one that is not finite or does not fit
  // would be no ratio at all.
  const double ratio = BytesToDouble(aspect);
  // The tests are negated on purpose: every comparison with a NaN is false, so "ratio <= 0.0"
  // would let one through. Infinity fails the second test.
  if (!(ratio > 0.0) || !(ratio <= static_cast<double>(std::numeric_limits<float>::max()))) {
    return false;
  }
  // The saved ratio counts only under aspect index 0. With a fixed ratio chosen it is read and
  // checked, then dropped, and aspect_ stays as it was.
  if (*aspectIndexRef_ == 0) aspect_ = static_cast<float>(ratio);
  int32_t present = 0;
  // The mask 1FFh covers the nine tags. A higher bit, such as 200h, would announce an item that
  // has no tag, so the state is refused.
  if (!archive.ReadBool(displayEnabled_, "ENBL") || !archive.ReadBool(graphicsMode_, "GMOD") ||
      !archive.ReadInt32(present, "VPAR") || (present & ~0x1FF) != 0) {
    return false;
  }
  for (int i = 0; i < kParameterCount; ++i) {
    // Resetting first keeps a parameter that is absent from the state from retaining its value
    // from before the load.
    parameters_[i] = -1;
    if (!(present & (1 << i))) continue;
    int32_t value = 0;
    if (!archive.ReadInt32(value, kParameterTags[i]) || value < 0) return false;
    parameters_[i] = value;
  }
  if (!archive.ReadInt32(timingMode_, "TMOD")) return false;
  // In any other timing mode the four members keep their present values.
  if (timingMode_ == 0) {
    int32_t lines = 0;
    int32_t frames = 0;
    if (!archive.ReadInt32(lines, "T0SC") || lines < 0 || !archive.ReadInt32(frames, "T0FR") ||
        frames < 0 || !archive.ReadInt32(stepAccumulator_, "T0SP") ||
        !archive.ReadInt32(stepSize_, "T0SZ")) {
      return false;
    }
    linesPerFrame_ = lines;
    framesPerSecond_ = frames;
  }
  int32_t frameSize = 0;
  if (!archive.ReadInt32(frameSize, "FSIZ") || frameSize < 0) return false;
  if (frameSize > 0) {
    // The frame data cannot be longer than what is left of the stream: a
    // damaged size must not become a huge allocation.
    common::CStream* stream = archive.GetStream();
    if (!stream || frameSize > stream->GetSize() - stream->GetPosition()) return false;
  }
  // This runs for size 0 too, so that old frame data does not survive loading a state that has
  // none.
  if (frameData_.GetSize() != frameSize && !frameData_.SetSize(frameSize)) return false;
  if (frameSize > 0 && !archive.ReadBlob(frameData_.GetBuffer(), frameSize, "FDAT")) return false;
  if (!archive.ReadInt32(lineGroup_, "LGRI") ||
      !archive.ReadHeader("_VIDD", common::CTaggedArchive::kGroupEnd, nullptr)) {
    return false;
  }
  // The saved page is shown anew, whichever was shown before.
  if (CVideoRamDevice* shown = GetPage(displayedPage_)) shown->SetRedrawOnWrite(false);
  // A saved page number is 0 to 255 and so never equals -1, which means that the page selected
  // next always differs from displayedPage_. The lookup above needs the old number and has to come
  // first.
  displayedPage_ = -1;
  if (!SelectPage(page)) return false;
  RequestFullRedraw();
  return true;
}

}  // namespace emu
