/*
 * Carries one drive through mounting, latching and ejecting, and decides whether a stored path may
 * be mounted again. Each operation updates the image, the path and the flags first and sends the
 * closing notice last, so the owner always sees a finished state. The operations that take
 * something away also send a notice beforehand, while the old state can still be read. Without an
 * owner the drive works the same but silently.
 */
#include "emu/framework/drive.h"

#include <cctype>
#include <memory>
#include <string>

#include "emu/framework/drive_manager.h"

namespace emu {

namespace {

bool IsSeparator(common::WideChar c) { return c == u'\\' || c == u'/'; }

// Index of the later of the last backslash and the last slash, or -1.
int LastSeparator(const common::CString& text) {
  for (int i = text.GetLength() - 1; i >= 0; --i) {
    if (IsSeparator(text.GetWideCharAt(i))) return i;
  }
  return -1;
}

// "\\.\", "\\?\" and "\??\" with either separator.
bool IsDeviceForm(const common::CString& path) {
  if (path.GetLength() < 4) return false;
  const common::WideChar c0 = path.GetWideCharAt(0), c1 = path.GetWideCharAt(1),
                         c2 = path.GetWideCharAt(2), c3 = path.GetWideCharAt(3);
  if (!IsSeparator(c0) || !IsSeparator(c3)) return false;
  // A network path such as "\\a\x" also has separators at 0, 1 and 3, but its third character is
  // neither a dot nor a question mark, so it passes.
  if (IsSeparator(c1) && (c2 == u'.' || c2 == u'?')) return true;
  return c1 == u'?' && c2 == u'?';
}

// An element whose name before its first dot, with trailing blanks and dots
// taken off, is a device name of Windows (in any case).
bool IsReservedName(const std::u16string& element) {
  std::string base;
  for (common::WideChar c : element) {
    // Only the part before the first dot counts: "nul.tar.gz" is tested as "NUL".
    if (c == u'.') break;
    if (c > 0x7F) return false;
    base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* reserved : kNames) {
    if (base == reserved) return true;
  }
  // "com7.txt" gives "COM7" and matches; "COM0" fails the digit range and "COM10" the length.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

bool IsMountableImagePath(const common::CString& path) {
  if (path.IsEmpty() || IsDeviceForm(path)) return false;
  std::u16string element;
  const int length = path.GetLength();
  for (int i = 0; i <= length; ++i) {
    // One extra round with a made-up separator closes the last element: for "a\nul" the round at i
    // = 5 tests "nul".
    const common::WideChar c = i < length ? path.GetWideCharAt(i) : u'\\';
    if (!IsSeparator(c)) {
      element += c;
      continue;
    }
    if (IsReservedName(element)) return false;
    element.clear();
  }
  return common::FileExists(path);
}

CDrive::CDrive(CDriveManagerBase* owner) : owner(owner) {}

CDrive::~CDrive() {
  Notify(true);
  Eject();
  // Set only after the eject, so the final notice is the only one that shows the drive as being
  // destroyed.
  destroying = true;
  changed = true;
  Notify(false);
}

void CDrive::Notify(bool before) {
  if (owner) owner->OnDriveChanged(this, before);
}

// latched, changed and sourceReady are not touched; Mount and Eject deal with them as each needs.
void CDrive::ClearImageFlags() {
  writeActivity = false;
  readActivity = false;
  accessed.store(false, std::memory_order_relaxed);
  modifiedWatch = false;
  modified = false;
  examined = false;
  accepted = false;
  rejected = false;
}

bool CDrive::Mount(const common::CPath& newPath) {
  // The last place is taken whatever happens afterwards.
  if (!newPath.IsEmpty() && owner) {
    if (common::IsDirectory(newPath)) {
      owner->lastFolder = newPath;
    } else {
      const int separator = LastSeparator(newPath);
      if (separator >= 0) {
        // The + 1 keeps the closing separator: "C:\disks\a.img" has its last one at 8, so nine
        // characters, "C:\disks\", are stored. A bare file name leaves lastPath as it was.
        std::unique_ptr<common::CString> folder(newPath.Substring(0, separator + 1));
        owner->lastPath.Assign(*folder);
      }
    }
  }
  if (image.IsOpen()) return false;
  sourceReady = true;
  // A failed open sends no notice and leaves path, latch and image flags alone; only sourceReady
  // has become true.
  if (!image.Open(newPath)) return false;
  sourceReady = image.IsPlainImage();
  path = newPath;
  ClearImageFlags();
  latched = true;
  changed = true;
  Notify(false);
  return true;
}

void CDrive::Eject() {
  // An empty drive sends no notices, so ejecting twice is harmless. The latch keeps its value
  // through an eject.
  if (!image.IsOpen()) return;
  Notify(true);
  image.Close();
  path.Clear();
  ClearImageFlags();
  changed = true;
  Notify(false);
}

void CDrive::SetLatch(bool value) {
  if (value == latched) return;
  Notify(true);
  latched = value;
  changed = true;
  Notify(false);
}

void CDrive::NotifyChanged(bool before) {
  if (!before) changed = true;
  Notify(before);
}

void CDrive::SetName(const char* newName, const char* newPrefix) {
  name.AssignAnsi(newName ? newName : "");
  if (newPrefix) {
    prefix.AssignAnsi(newPrefix);
  } else {
    prefix = name;
  }
}

void CDrive::AddFileFilter(const common::CString& description, const common::CString& pattern) {
  if (description.IsEmpty()) return;
  // Both lists grow together, because GetFileFilter pairs a description with its pattern by index.
  filterDescriptions.Add(description);
  filterPatterns.Add(pattern.IsEmpty() ? description : pattern);
}

bool CDrive::GetFileFilter(int index, common::CString& description, common::CString& pattern) {
  const common::CString* found = filterDescriptions.GetAt(index);
  if (!found) return false;
  description.Assign(*found);
  if (index < filterPatterns.GetCount()) {
    const common::CString* foundPattern = filterPatterns.GetAt(index);
    if (!foundPattern) return false;
    pattern.Assign(*foundPattern);
  } else {
    pattern.Assign(*found);
  }
  return true;
}

common::CPath* CDrive::GetLastPath() { return owner ? &owner->lastPath : nullptr; }

common::CPath* CDrive::GetLastFolder() { return owner ? &owner->lastFolder : nullptr; }

bool CDrive::TestAndClearModified() {
  // false reports a modification once; the next call gives true until modified is set again.
  // Without modifiedWatch the mark is neither reported nor cleared.
  if (!modifiedWatch || !modified) return true;
  modified = false;
  return false;
}

}  // namespace emu
