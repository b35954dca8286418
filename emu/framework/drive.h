#pragma once
// One slot of the machine's drive manager into which the user puts a media
// image: a floppy disk image, a RAM-disk image, an external ROM file. The
// drive owns the image stream through which the serving device reads and
// writes the image, remembers which file is mounted, keeps the file-type
// filters and labels the user interface shows, and a set of flags through
// which the serving device, the user interface and the run loop coordinate.
//
// Every change of the image or of the latch is announced to the owner, just
// before it (before = true) and/or just after it (before = false):
//   a mount that succeeds             (false)
//   an eject of a mounted drive       (true), (false)
//   a latch change                    (true), (false)
//   NotifyChanged(before)             (before)
//   the drive's destruction           (true), [the eject's pair], (false)
// The drive manager passes each one on to the machine, which resets its
// devices around it; every change also sets `changed`, which the serving
// device clears when it has examined the image again.
//
// Drives are created and destroyed only by the drive manager; devices hold
// plain pointers to the drives they serve. A drive has no lock: its callers
// serialise access. The one exception is `accessed`, which the serving device
// sets on the emulation thread while the front end's indicator takes it on
// the GUI thread; it is atomic.
//
// The devices and the front end know the flags under other names; each
// meaning has one field here:
//   image present                      latched
//   acceptance decided (examined)      examined
//   geometry accepted, image loaded    accepted
//   in use (accessed)                  accessed
//   ready                              sourceReady
//   modified since the image was mounted  modified
//   deleted                            destroying
#include <atomic>
#include <cstdint>

#include "common/list.h"
#include "common/path.h"
#include "common/string.h"
#include "emu/framework/image_stream.h"

namespace emu {

class CDriveManagerBase;

// Whether a path that a settings file or a saved state names may be mounted
// again: an existing regular file, named neither in a device form ("\\.\",
// "\\?\", "\??\") nor with a reserved device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, CONIN$, CONOUT$, also with an extension) as any element.
bool IsMountableImagePath(const common::CString& path);

class CDrive {
 public:
  explicit CDrive(CDriveManagerBase* owner);
  virtual ~CDrive();
  CDrive(const CDrive&) = delete;
  CDrive& operator=(const CDrive&) = delete;

  // Records the owner's last place first (a folder becomes its last folder,
  // a file's folder its last path), then opens the image. false while an
  // image is mounted or when the path cannot be opened.
  bool Mount(const common::CPath& path);
  // Closes the image and forgets its path; nothing when none is mounted.
  void Eject();
  void SetLatch(bool latched);
  // Announces a change that someone else made; false also marks the drive
  // changed.
  void NotifyChanged(bool before);
  // Null texts: an empty name, a prefix equal to the name.
  void SetName(const char* name, const char* prefix);
  // An empty description adds nothing; an empty pattern is the description.
  void AddFileFilter(const common::CString& description, const common::CString& pattern);
  bool GetFileFilter(int index, common::CString& description, common::CString& pattern);
  // The owner's last places (null without an owner).
  common::CPath* GetLastPath();
  common::CPath* GetLastFolder();
  // true unless a watched image was modified; then the mark is cleared.
  bool TestAndClearModified();
  // The serving device marks the drive in use: when it selects the drive,
  // starts a transfer or moves on to the next sector. The front end's drive
  // indicator takes the mark (true once per marking).
  void MarkAccessed() { accessed.store(true, std::memory_order_relaxed); }
  bool TakeAccessed() { return accessed.exchange(false, std::memory_order_relaxed); }

  CDriveManagerBase* owner;
  CImageStream image;
  common::CPath path;  // empty while no image is mounted
  common::CStringList filterDescriptions;
  common::CStringList filterPatterns;
  common::CAnsiString name;    // "RAM Disk (EDD)"
  common::CAnsiString prefix;  // "EDD:"
  bool latched = false;        // a device may use the image
  bool rejected = false;       // the serving device cannot use the image
  void* indicator = nullptr;   // the user interface's; never read here
  int32_t indicatorState = 0;  // the user interface's; never read here
  bool accepted = false;       // the serving device examined the image and can use it
  bool sourceReady = true;     // the image source reports itself ready
  bool examined = false;       // the serving device examined the current image
  bool modifiedWatch = false;  // cleared on mount and eject
  bool modified = false;       // written since it was mounted
  bool writeActivity = false;  // written since the activity flags were cleared
  bool readActivity = false;   // read (or loaded whole) since then
  // In use since the front end last took the mark; cleared on mount and eject.
  std::atomic<bool> accessed{false};
  bool writeProtected = false;
  bool changed = false;  // a change the serving device has not yet taken into account
  bool destroying = false;
  bool hardDisk = false;

 private:
  void Notify(bool before);
  // The flags a new or removed image starts from.
  void ClearImageFlags();
};

}  // namespace emu
