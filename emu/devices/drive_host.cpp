/*
 * Keeps floppy drives in a numbered list and answers their calls. AddDrive creates a drive, points
 * its seek and read calls at this host, makes it a child and only then lists it. Until it is
 * listed, GetDrive finds nothing under its number and GetGeometry refuses its image.
 */
#include "emu/devices/drive_host.h"

#include <cstdio>

#include "emu/devices/floppy_drive.h"
#include "emu/framework/drive.h"

namespace emu {

namespace {

// The context is the host that AddDrive passed to SetCalls; calling the virtual method lets a
// derived controller receive the event.
void CallSeekComplete(void* context, int32_t number, bool success) {
  static_cast<CDriveHost*>(context)->OnSeekComplete(number, success);
}

int64_t CallReadData(void* context, int32_t number, const uint8_t* data, int64_t count,
                     uint64_t requested, uint64_t delivered) {
  return static_cast<CDriveHost*>(context)->OnReadData(number, data, count, requested, delivered);
}

}  // namespace

CDriveHost::CDriveHost() = default;

// The drives themselves are children and go with the group.
CDriveHost::~CDriveHost() = default;

void CDriveHost::OnDriveChanged(int32_t) {}

bool CDriveHost::GetGeometry(int32_t number, bool detected, uint64_t* cylinders,
                             uint64_t* heads, uint64_t* sectors, uint64_t* sectorSize) {
  CFloppyDrive* drive = GetDrive(number);
  if (!drive) return false;
  // The four outputs are left untouched here, so the caller's own values stand.
  if (detected) return true;
  if (drive->GetImageSize() != 1474560) return false;
  *cylinders = 80;
  *heads = 2;
  *sectors = 18;
  *sectorSize = 512;
  return true;
}

void CDriveHost::OnSeekComplete(int32_t, bool) {}

int64_t CDriveHost::OnReadData(int32_t, const uint8_t*, int64_t count, uint64_t, uint64_t) {
  return count;
}

CFloppyDrive* CDriveHost::CreateDrive(CDrive* media, int32_t number) {
  return new CFloppyDrive(media, this, number);
}

CFloppyDrive* CDriveHost::GetDrive(int32_t number) const {
  if (number < 0 || number >= GetDriveCount()) return nullptr;
  return drives_[static_cast<size_t>(number)];
}

bool CDriveHost::AddDrive(CDrive* media, const char* name, const char* shortId) {
  if (!media || IsRunning()) return false;
  // The list size is the next free number, because drives are only appended.
  const int32_t number = GetDriveCount();
  CFloppyDrive* drive = CreateDrive(media, number);
  if (!drive) return false;
  drive->SetCalls(CallSeekComplete, CallReadData, this);
  // Without a short id the given name serves as one; without either, none.
  const char* id = shortId ? shortId : name;
  char defaultName[24];
  if (!name) {
    std::snprintf(defaultName, sizeof defaultName, "drive%d", static_cast<int>(number));
    name = defaultName;
  }
  if (!AddChild(drive, name, id)) {
    // A drive that was not taken as a child still belongs to this method.
    delete drive;
    return false;
  }
  drives_.push_back(drive);
  // The drive was not in the list when it first looked at its image.
  if (!media->accepted) media->NotifyChanged(false);
  return true;
}

}  // namespace emu
