// The drive settings file: the last places, and per kind the count of
// drives whose keys the file holds and each one's latch and image path.
// Reading it mounts the stored images again.
#include <memory>

#include "common/stream.h"
#include "common/value_map.h"
#include "emu/framework/drive_kinds.h"
#include "emu/framework/drive_manager.h"

namespace emu {

namespace {

common::CAnsiString Key(int kind, const char* item) {
  common::CAnsiString key;
  key.Format("%s%s", kDriveKindNames[kind].settingsStem, item);
  return key;
}

common::CAnsiString DriveKey(int kind, int index, const char* item) {
  common::CAnsiString key;
  key.Format("%s%.1ld%s", kDriveKindNames[kind].settingsStem, static_cast<int32_t>(index), item);
  return key;
}

}  // namespace

common::CValueMap* CDriveManager::CreateSettingsMap(bool all) {
  common::CValueMap* map = new common::CValueMap();
  map->BindString(common::CAnsiString("lastPath"), &lastPath);
  map->BindString(common::CAnsiString("lastFolder"), &lastFolder);
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    CKindDrives& entry = kinds[kind];
    const int count = GetDriveCount(kind);
    if (entry.maxCount < count) entry.maxCount = static_cast<uint8_t>(count);
    map->BindUInt8(Key(kind, "Max"), &entry.maxCount);
    // Bound first, so that a file's larger count is read; written limited.
    if (entry.maxCount > kMaxDrivesPerKind) entry.maxCount = kMaxDrivesPerKind;
    for (int i = 0; i < kMaxDrivesPerKind; ++i) {
      if (!all && i >= entry.maxCount) continue;
      map->BindBool(DriveKey(kind, i, "Latch"), &entry.latches[i]);
      map->BindString(DriveKey(kind, i, "Path"), &entry.paths[i]);
    }
  }
  return map;
}

bool CDriveManager::LoadSettingsFile(const common::CPath& path) {
  lastPath = common::GetProgramFolder();
  lastFolder = lastPath;
  for (CKindDrives& entry : kinds) {
    entry.maxCount = 0;
    for (int i = 0; i < kMaxDrivesPerKind; ++i) {
      entry.latches[i] = false;
      entry.paths[i].Clear();
    }
  }
  if (path.IsEmpty()) return false;
  bool result = false;
  {
    common::CFileStream file;
    if (!file.Open(path, false)) return false;
    std::unique_ptr<common::CValueMap> map(CreateSettingsMap(true));
    result = map->Read(file, "QELINI", "");
  }
  if (lastPath.IsEmpty() || !common::IsDirectory(lastPath)) lastPath = common::GetProgramFolder();
  if (lastFolder.IsEmpty() || !common::IsDirectory(lastFolder)) {
    lastFolder = common::GetProgramFolder();
  }
  const common::CPath keptPath = lastPath;
  const common::CPath keptFolder = lastFolder;
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    CKindDrives& entry = kinds[kind];
    const int count = GetDriveCount(kind);
    for (int i = 0; i < count; ++i) {
      CDrive* drive = entry.drives[static_cast<size_t>(i)];
      drive->Eject();
      const common::CPath& stored = entry.paths[i];
      // The file names the image: only a regular file is opened.
      if (!stored.IsEmpty() && (!IsMountableImagePath(stored) || !drive->Mount(stored))) {
        PrintCannotLoad(kind, i, stored);
      }
      drive->SetLatch(entry.latches[i]);
    }
  }
  lastPath = keptPath;
  lastFolder = keptFolder;
  return result;
}

bool CDriveManager::SaveSettingsFile(const common::CPath& path) {
  if (path.IsEmpty()) return false;
  // Building the map raises every kind's count to its drives.
  std::unique_ptr<common::CValueMap> map(CreateSettingsMap(false));
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    CKindDrives& entry = kinds[kind];
    const int count = GetDriveCount(kind);
    for (int i = 0; i < count && i < kMaxDrivesPerKind; ++i) {
      const CDrive* drive = entry.drives[static_cast<size_t>(i)];
      entry.paths[i] = drive->path;
      entry.latches[i] = drive->latched;
    }
  }
  // The old file is replaced only once the new one is complete.
  return common::WriteFileReplacing(
      path,
      [](common::CStream& file, void* context) {
        return static_cast<common::CValueMap*>(context)->Write(file, "QELINI", "");
      },
      map.get());
}

}  // namespace emu
