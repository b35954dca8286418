#pragma once
// The base of a device that owns floppy drives (the floppy controller). The
// host keeps its drives in creation order, a drive's number being its index;
// the same drives are its children, which own and delete them. A drive asks
// its host for the geometry of every image it is given, and tells it when its
// image changed, when a timed seek ended and when a timed read has data.
#include <cstdint>
#include <vector>

#include "emu/framework/device.h"

namespace emu {

class CDrive;
class CFloppyDrive;

class CDriveHost : public CDevice {
 public:
  CDriveHost();
  ~CDriveHost() override;

  // ---- Host operations (in this order) --------------------------------------
  // A drive's image changed; nothing in the base.
  virtual void OnDriveChanged(int32_t number);
  // The geometry of drive number's image: detected (the image declared one)
  // is accepted as given; otherwise the base accepts only 1,474,560-byte
  // images (80 x 2 x 18 x 512). false for a drive that is not in the list.
  virtual bool GetGeometry(int32_t number, bool detected, uint64_t* cylinders, uint64_t* heads,
                           uint64_t* sectors, uint64_t* sectorSize);
  // A timed seek ended; nothing in the base.
  virtual void OnSeekComplete(int32_t number, bool success);
  // A timed read offers count bytes (none with null data: nothing is left);
  // answers how many it takes. The base takes them all.
  virtual int64_t OnReadData(int32_t number, const uint8_t* data, int64_t count,
                             uint64_t requested, uint64_t delivered);
  // A new drive of this host for the media drive.
  virtual CFloppyDrive* CreateDrive(CDrive* media, int32_t number);
  // Null for a number outside the list.
  virtual CFloppyDrive* GetDrive(int32_t number) const;

  // ---- Plain operations -----------------------------------------------------
  // Creates the next drive for the media drive and adds it as a child named
  // name (or "drive" and its number) with the short id (or the name). The
  // media drive is marked changed unless it accepted a geometry already, so
  // that the machine's next start or reset attaches it again. false without
  // a media drive or while the host runs.
  bool AddDrive(CDrive* media, const char* name, const char* shortId);
  int32_t GetDriveCount() const { return static_cast<int32_t>(drives_.size()); }

 protected:
  std::vector<CFloppyDrive*> drives_;
};

}  // namespace emu
