#pragma once
// The machine's drives, the last of its standard parts. Drives come in five
// kinds, always handled in this order:
//
//   kind         name     state tag   settings key   message prefix
//   floppy       "FDD"    FD          fdd            "[FDD_%ld ERROR]"
//   hard disk    "HDD"    HD          hdd            "[HDD_%ld ERROR]"
//   cartridge    "CART"   CR          cart           "[CART_%ld ERROR]"
//   CD drive     "CDROM"  CD          cdd            "[CDD_%ld ERROR]"
//   ROM slot     "ROM"    RM          rom            "[ROM_%ld ERROR]"
//
// At most 8 drives of a kind. The concrete machine sets the counts and
// configures its drives; the manager passes every drive change on to the
// machine's callback, keeps the last folders of the file dialogs, stores the
// drives' paths and latches in the drive settings file and in saved states,
// and tells the run loop whether a drive showed activity.
//
// Its state, inside the component group with the empty name:
//   F8 "VER" 00 00
//   F0 "_DRIVES"  F8 "DCNT" 43 all drives
//     per kind: F8 P"CNT" 43 n, then per drive i < n: P"FLE"i (wide path),
//       P"SIZ"i 07 image size, P"LCH"i 40 latched, P"RDD"i 40 read activity,
//       hard disks: F0 "_HDD"i <file image state> <memory image state> FF "_HDD"i
//   FF "_DRIVES"
//
// The drive settings file: "QELINI", two words 0, the values in key order,
// FF. Keys: "lastFolder", "lastPath", and per kind S: S"Max" (unsigned
// 8-bit), S"%.1ldLatch" and S"%.1ldPath" for each drive below S"Max".
//
// No lock: the emulation thread and the GUI thread (while it holds the
// emulation thread) use it in turn.
#include <cstdint>
#include <vector>

#include "common/path.h"
#include "emu/framework/component.h"
#include "emu/framework/drive.h"

namespace common {
class CValueMap;
}

namespace emu {

enum DriveKind : int {
  kDriveFdd = 0,
  kDriveHdd = 1,
  kDriveCart = 2,
  kDriveCdrom = 3,
  kDriveRom = 4,
};
constexpr int kDriveKindCount = 5;
constexpr int kMaxDrivesPerKind = 8;

// What a drive talks to: the change notification and the last places.
class CDriveManagerBase {
 public:
  struct CKindDrives {
    std::vector<CDrive*> drives;
    int32_t requestedCount = 0;
    // The drives whose keys the settings file holds (8 at most when written).
    uint8_t maxCount = 0;
    // As the settings file or the last loaded state gives them.
    bool latches[kMaxDrivesPerKind] = {};
    common::CPath paths[kMaxDrivesPerKind];
  };

  CDriveManagerBase();
  // The base ignores the notification.
  virtual void OnDriveChanged(CDrive* drive, bool before);
  virtual ~CDriveManagerBase();
  CDriveManagerBase(const CDriveManagerBase&) = delete;
  CDriveManagerBase& operator=(const CDriveManagerBase&) = delete;

  // Every drive of every kind, in the order of creation.
  std::vector<CDrive*> allDrives;
  CKindDrives kinds[kDriveKindCount];
  // The folder (with its closing separator) of the last image file mounted.
  common::CPath lastPath;
  // The last folder mounted.
  common::CPath lastFolder;
};

// (context, drive or null for a change of the counts, before).
using DriveChangeCallback = void (*)(void* context, CDrive* drive, bool before);

class CDriveManager : public CDriveManagerBase, public CComponent {
 public:
  CDriveManager();
  // Removes every drive without telling the machine.
  ~CDriveManager() override;

  void OnDriveChanged(CDrive* drive, bool before) override;

  // A negative count, one above 8 or the current one: false, nothing changes.
  // Otherwise (null, true), the removed drives' own notifications, (null,
  // false); new drives announce nothing.
  bool SetFddCount(int count) { return SetCount(kDriveFdd, count); }
  bool SetHddCount(int count) { return SetCount(kDriveHdd, count); }
  bool SetCartCount(int count) { return SetCount(kDriveCart, count); }
  bool SetCddCount(int count) { return SetCount(kDriveCdrom, count); }
  bool SetRomCount(int count) { return SetCount(kDriveRom, count); }
  bool SetCount(int kind, int count);
  // Appends to a kind's array (and to allDrives).
  bool AddDrive(std::vector<CDrive*>* array, CDrive* drive);
  // Takes the drive out of the array (and out of allDrives), ejects and
  // deletes it.
  bool RemoveDrive(std::vector<CDrive*>* array, CDrive* drive);
  void RemoveAllDrives();
  // kind is upper-cased in place and compared with the five names (null: the
  // default "FDD", "HDD", "CART", "CDROM", "ROM"); the first drive of the
  // matching kind, null for a kind shorter than 3 or without drives.
  CDrive* GetFirstDriveOfKind(common::CAnsiString& kind, const char* fddName = nullptr,
                              const char* hddName = nullptr, const char* cartName = nullptr,
                              const char* cdName = nullptr, const char* romName = nullptr);
  bool IsAnyDriveActive() const;
  void ClearActivity();

  // The drives of a kind as the emulation core counts them: the smaller of
  // the array's length and the requested count.
  int GetDriveCount(int kind) const;
  CDrive* GetDrive(int kind, int index) const;

  // Clears the activity flags; the rate is not touched.
  bool Start(int32_t* busRate) override;
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Remounts images whose path differs from the saved one and refuses a
  // state whose drives or image sizes differ; the last places stay as they
  // were.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // A new dictionary (the caller deletes it) bound to the settings fields;
  // with all every drive slot of every kind, else those below each maxCount.
  common::CValueMap* CreateSettingsMap(bool all);
  // Reads the file and remounts the stored images with their latches.
  bool LoadSettingsFile(const common::CPath& path);
  bool SaveSettingsFile(const common::CPath& path);

  DriveChangeCallback changeCallback = nullptr;
  void* changeContext = nullptr;

 private:
  // Prints the kind's cannot-load line for drive index.
  void PrintCannotLoad(int kind, int index, const common::CString& path);
  bool SaveDrive(common::CTaggedArchive& archive, int kind, int index);
  bool LoadDrive(common::CTaggedArchive& archive, int kind, int index,
                 common::CAnsiString* context);
};

}  // namespace emu
