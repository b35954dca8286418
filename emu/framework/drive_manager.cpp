/*
 * Creates and deletes the drives and keeps two views of them in step: one array per kind, which
 * gives a drive its index, and allDrives across the kinds. SetCount is the usual way in; it grows
 * or shrinks a kind through AddDrive and RemoveDrive. Notices from the drives arrive at
 * OnDriveChanged and go on to the machine's callback if one is set. The arrays hold plain
 * pointers, so a removed drive must leave both before it is deleted.
 */
#include "emu/framework/drive_manager.h"

#include <algorithm>

#include "emu/framework/drive_kinds.h"

namespace emu {

// Indexed by DriveKind, so the rows must keep the order of that enum.
const DriveKindNames kDriveKindNames[kDriveKindCount] = {
    {"FDD", "FD", "fdd", "FDD"},   {"HDD", "HD", "hdd", "HDD"}, {"CART", "CR", "cart", "CART"},
    {"CDROM", "CD", "cdd", "CDD"}, {"ROM", "RM", "rom", "ROM"},
};

// ---- Base -------------------------------------------------------------------

CDriveManagerBase::CDriveManagerBase() = default;

void CDriveManagerBase::OnDriveChanged(CDrive*, bool) {}

CDriveManagerBase::~CDriveManagerBase() = default;

// ---- Manager ----------------------------------------------------------------

CDriveManager::CDriveManager() = default;

CDriveManager::~CDriveManager() {
  // The machine may be half destroyed by now: it hears nothing of this.
  changeCallback = nullptr;
  changeContext = nullptr;
  // The drives must go here: the base destructor frees only the arrays of pointers, and the drives
  // still call their owner while they are being deleted.
  RemoveAllDrives();
}

void CDriveManager::OnDriveChanged(CDrive* drive, bool before) {
  if (changeCallback) changeCallback(changeContext, drive, before);
}

bool CDriveManager::SetCount(int kind, int count) {
  if (kind < 0 || kind >= kDriveKindCount) return false;
  CKindDrives& entry = kinds[kind];
  if (count < 0 || count > kMaxDrivesPerKind || count == static_cast<int>(entry.drives.size())) {
    return false;
  }
  OnDriveChanged(nullptr, true);
  // Shrinking takes drives from the end, so the remaining ones keep their index and address: from
  // 4 to 2, indexes 3 and 2 go.
  while (static_cast<int>(entry.drives.size()) > count) {
    if (!RemoveDrive(&entry.drives, entry.drives.back())) return false;
  }
  // Set after the removals and before the additions, so GetDriveCount, which takes the smaller
  // number, follows the array's real length both ways.
  entry.requestedCount = count;
  while (static_cast<int>(entry.drives.size()) < count) {
    CDrive* drive = new CDrive(this);
    if (!AddDrive(&entry.drives, drive)) {
      delete drive;
      return false;
    }
  }
  if (kind == kDriveHdd) {
    for (CDrive* drive : entry.drives) drive->hardDisk = true;
  }
  OnDriveChanged(nullptr, false);
  return true;
}

bool CDriveManager::AddDrive(std::vector<CDrive*>* array, CDrive* drive) {
  if (!array || !drive) return false;
  array->push_back(drive);
  // A drive added to allDrives directly is entered once and belongs to no kind.
  if (array != &allDrives) allDrives.push_back(drive);
  return true;
}

bool CDriveManager::RemoveDrive(std::vector<CDrive*>* array, CDrive* drive) {
  if (!array || !drive) return false;
  auto found = std::find(array->begin(), array->end(), drive);
  if (found == array->end()) return false;
  array->erase(found);
  if (array != &allDrives) {
    auto inAll = std::find(allDrives.begin(), allDrives.end(), drive);
    if (inAll != allDrives.end()) allDrives.erase(inAll);
  } else {
    // Out of allDrives, it must not stay behind in its kind's array either.
    for (CKindDrives& entry : kinds) {
      auto inKind = std::find(entry.drives.begin(), entry.drives.end(), drive);
      if (inKind != entry.drives.end()) entry.drives.erase(inKind);
    }
  }
  // By now the drive is in no array, so whoever handles its last notices cannot find it there,
  // though the pointer stays valid until the delete. A mounted drive sends the eject's pair here,
  // then the destructor's pair.
  drive->Eject();
  delete drive;
  return true;
}

void CDriveManager::RemoveAllDrives() {
  // SetCount answers false for a kind that is already empty, which does not matter here.
  for (int kind = 0; kind < kDriveKindCount; ++kind) SetCount(kind, 0);
}

CDrive* CDriveManager::GetFirstDriveOfKind(common::CAnsiString& kind, const char* fddName,
                                           const char* hddName, const char* cartName,
                                           const char* cdName, const char* romName) {
  if (kind.GetLength() <= 2) return nullptr;
  kind.MakeUpper();
  const char* names[kDriveKindCount] = {fddName, hddName, cartName, cdName, romName};
  for (int i = 0; i < kDriveKindCount; ++i) {
    const char* name = names[i] ? names[i] : kDriveKindNames[i].name;
    if (kind.CompareAnsi(name) != 0) continue;
    // A matching kind without drives ends the search. "cdrom" becomes "CDROM", matches at 3 and
    // gives the first CD drive.
    return GetDriveCount(i) > 0 ? kinds[i].drives[0] : nullptr;
  }
  return nullptr;
}

bool CDriveManager::IsAnyDriveActive() const {
  for (const CDrive* drive : allDrives) {
    if (drive->readActivity || drive->writeActivity) return true;
  }
  return false;
}

void CDriveManager::ClearActivity() {
  for (CDrive* drive : allDrives) {
    drive->readActivity = false;
    drive->writeActivity = false;
  }
}

int CDriveManager::GetDriveCount(int kind) const {
  if (kind < 0 || kind >= kDriveKindCount) return 0;
  const CKindDrives& entry = kinds[kind];
  // With two drives in the array and a requested count of 1, the result is 1.
  return std::max(0, std::min(static_cast<int>(entry.drives.size()), entry.requestedCount));
}

CDrive* CDriveManager::GetDrive(int kind, int index) const {
  // An invalid kind counts 0 drives, so this test also keeps kinds from being indexed out of
  // range.
  if (index < 0 || index >= GetDriveCount(kind)) return nullptr;
  return kinds[kind].drives[static_cast<size_t>(index)];
}

bool CDriveManager::Start(int32_t*) {
  ClearActivity();
  return true;
}

void CDriveManager::Stop() {}

void CDriveManager::PrintCannotLoad(int kind, int index, const common::CString& path) {
  common::CAnsiString line;
  // kind indexes the table unchecked, so it must be 0 to 4; kind 3 with index 1 starts the line
  // with "[CDD_1 ERROR]".
  line.Format("[%s_%ld ERROR] Can not load file \"%s\"!", kDriveKindNames[kind].messageName,
              static_cast<int32_t>(index), path.GetAnsi());
  // Printed through "%s" so that a percent sign in the path is not read as a conversion.
  PrintError("%s", line.GetAnsi());
}

}  // namespace emu
