// The "_DRIVES" chunk of a saved state: per kind the count and per drive its
// image path, size, latch and read activity; a hard disk adds the states of
// its images.
#include "common/tagged_archive.h"
#include "emu/framework/drive_kinds.h"
#include "emu/framework/drive_manager.h"

namespace emu {

namespace {

// Joins prefix, item and index with no separator: prefix "X", item "FLE" and index 0 would give
// "XFLE0". Saving and loading both build their tags here, so a changed format no longer matches
// states already written.
common::CAnsiString Tag(int kind, const char* item, int index) {
  common::CAnsiString tag;
  tag.Format("%s%s%ld", kDriveKindNames[kind].statePrefix, item, static_cast<int32_t>(index));
  return tag;
}

// Index 1 gives "_HDD1", so each hard disk's image states sit in a group of their own.
common::CAnsiString HardDiskGroup(int index) {
  common::CAnsiString name;
  name.Format("_HDD%ld", static_cast<int32_t>(index));
  return name;
}

// Puts the last places back whatever way the load leaves.
class CLastPlacesKeeper {
 public:
  // Copies both places but keeps only a reference to the manager, which must outlive the keeper.
  explicit CLastPlacesKeeper(CDriveManagerBase& manager)
      : manager_(manager), lastPath_(manager.lastPath), lastFolder_(manager.lastFolder) {}
  ~CLastPlacesKeeper() {
    manager_.lastPath = lastPath_;
    manager_.lastFolder = lastFolder_;
  }
  // A copy would write the places back a second time when it is destroyed.
  CLastPlacesKeeper(const CLastPlacesKeeper&) = delete;
  CLastPlacesKeeper& operator=(const CLastPlacesKeeper&) = delete;

 private:
  CDriveManagerBase& manager_;
  common::CPath lastPath_;
  common::CPath lastFolder_;
};

}  // namespace

// The order of writes is the format: LoadStateData reads the same items in the same sequence. The
// first failed write ends the save with false.
bool CDriveManager::SaveStateData(common::CTaggedArchive& archive) {
  if (!archive.WriteUInt8(0, "VER") || !archive.BeginGroup("_DRIVES") ||
      !archive.WriteInt32(static_cast<int32_t>(allDrives.size()), "DCNT")) {
    return false;
  }
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    // SaveDrive refuses an index beyond the drive list, so with a count of 2 and one drive present
    // the save fails at index 1.
    const int32_t count = kinds[kind].requestedCount;
    common::CAnsiString tag;
    tag.Format("%sCNT", kDriveKindNames[kind].statePrefix);
    if (!archive.WriteInt32(count, tag)) return false;
    for (int i = 0; i < count; ++i) {
      if (!SaveDrive(archive, kind, i)) return false;
    }
  }
  return archive.EndGroup("_DRIVES");
}

bool CDriveManager::SaveDrive(common::CTaggedArchive& archive, int kind, int index) {
  if (index >= static_cast<int>(kinds[kind].drives.size())) return false;
  CDrive* drive = kinds[kind].drives[static_cast<size_t>(index)];
  // Stored so that a load can tell whether the file at this path still has the same length.
  const int64_t size = drive->image.GetSize();
  if (!archive.WriteString(drive->path, Tag(kind, "FLE", index)) ||
      !archive.WriteUInt64(static_cast<uint64_t>(size), Tag(kind, "SIZ", index)) ||
      !archive.WriteBool(drive->latched, Tag(kind, "LCH", index)) ||
      !archive.WriteBool(drive->readActivity, Tag(kind, "RDD", index))) {
    return false;
  }
  // Other kinds end after the four values; LoadDrive branches on the same kind, and the two must
  // agree.
  if (kind != kDriveHdd) return true;
  const common::CAnsiString group = HardDiskGroup(index);
  // The && chain fixes the order, file image before memory image, as LoadDrive expects it.
  return archive.BeginGroup(group) && drive->image.GetFileImage().SaveState(archive) &&
         drive->image.GetMemoryImage().SaveState(archive) && archive.EndGroup(group);
}

// Drives change one by one as they are read, so a false answer can come after earlier drives have
// already taken their saved state.
bool CDriveManager::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0) return false;
  if (!archive.ReadHeader("_DRIVES", common::CTaggedArchive::kGroupBegin, nullptr)) return false;
  int32_t total = -1;
  if (!archive.ReadInt32(total, "DCNT") || total != static_cast<int32_t>(allDrives.size())) {
    return false;
  }
  // Made before the first drive is loaded; its destructor runs on every return below, whatever
  // mounting did to the places.
  CLastPlacesKeeper keeper(*this);
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    common::CAnsiString tag;
    tag.Format("%sCNT", kDriveKindNames[kind].statePrefix);
    int32_t count = -1;
    // Equal totals are not enough: two drives of one kind and one of another also add up to three
    // when swapped.
    if (!archive.ReadInt32(count, tag) || count != kinds[kind].requestedCount) return false;
    for (int i = 0; i < count; ++i) {
      if (!LoadDrive(archive, kind, i, context)) return false;
    }
  }
  return archive.ReadHeader("_DRIVES", common::CTaggedArchive::kGroupEnd, nullptr);
}

bool CDriveManager::LoadDrive(common::CTaggedArchive& archive, int kind, int index,
                              common::CAnsiString* context) {
  if (index >= static_cast<int>(kinds[kind].drives.size())) return false;
  CDrive* drive = kinds[kind].drives[static_cast<size_t>(index)];
  common::CPath saved;
  uint64_t size = 0;
  bool latch = false;
  bool readActivity = false;
  // All four values are read before the drive is touched, so a failed read here leaves its image
  // mounted.
  if (!archive.ReadString(saved, Tag(kind, "FLE", index)) ||
      !archive.ReadUInt64(size, Tag(kind, "SIZ", index)) ||
      !archive.ReadBool(latch, Tag(kind, "LCH", index)) ||
      !archive.ReadBool(readActivity, Tag(kind, "RDD", index))) {
    return false;
  }
  // With an unchanged path the mounted image stays as it is. An empty saved path only ejects.
  if (drive->path.CompareWideString(saved) != 0) {
    drive->Eject();
    // The state names the file: only a regular file is opened.
    if (!saved.IsEmpty() && (!IsMountableImagePath(saved) || !drive->Mount(saved))) {
      PrintCannotLoad(kind, index, saved);
      return false;
    }
  }
  // Also checks an image that was kept, so a file that grew or shrank since the save is refused.
  if (static_cast<uint64_t>(drive->image.GetSize()) != size) {
    common::CAnsiString line;
    line.Format("[%s_%ld ERROR] Incorrect file \"%s\" size (need %ld)!",
                kDriveKindNames[kind].messageName, static_cast<int32_t>(index), saved.GetAnsi(),
                static_cast<int32_t>(size));
    PrintError("%s", line.GetAnsi());
    return false;
  }
  if (kind == kDriveHdd) {
    const common::CAnsiString group = HardDiskGroup(index);
    common::CAnsiString reason;
    const bool ok = archive.ReadHeader(group, common::CTaggedArchive::kGroupBegin, nullptr) &&
                    drive->image.GetFileImage().LoadState(archive, reason) &&
                    drive->image.GetMemoryImage().LoadState(archive, reason) &&
                    archive.ReadHeader(group, common::CTaggedArchive::kGroupEnd, nullptr);
    if (!ok) {
      // The caller's text is replaced only when an image gave a reason; a failed group header
      // alone leaves it untouched.
      if (context && !reason.IsEmpty()) context->AssignAnsiString(reason);
      return false;
    }
  }
  // The latch goes to both the settings entry and the drive, and only after the size and image
  // checks have passed.
  kinds[kind].latches[index] = latch;
  drive->SetLatch(latch);
  drive->readActivity = true;
  return true;
}

}  // namespace emu
