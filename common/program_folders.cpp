// The process-wide program folders: where the program file lies, its name,
// the path separator, and the folder in which the program keeps its own
// files (beside the program file, or under an application-data folder when
// the program was installed below "Program Files").
#include <cctype>
#include <cstring>
#include <string>

#include "common/path.h"
#include "common/system.h"

namespace common {

namespace {

constexpr int kPathCapacity = 1024;  // at most 1023 characters and the terminator

class CSystemFolderProvider : public IFolderProvider {
 public:
  bool ModuleFileName(WideChar* buffer, int capacity) override {
    return sys::ModuleFileName(buffer, capacity);
  }
  bool AppDataFolder(sys::DataFolder which, WideChar* buffer, int capacity) override {
    return sys::AppDataFolder(which, buffer, capacity);
  }
};

struct ProgramFolders {
  CPath programFolder;
  CPath programName;
  WideChar separator = u'\\';
  CPath commonDataFolder;
  CPath baseFolder;
  bool initialised = false;
  // Not owned. InitProgramFolders clears the other fields but leaves this one, so an installed
  // provider survives a refill.
  IFolderProvider* provider = nullptr;
};

// A function-local static is built on first use, so the folders work even when called during
// static initialisation elsewhere.
ProgramFolders& Folders() {
  static ProgramFolders folders;
  return folders;
}

IFolderProvider& Provider() {
  static CSystemFolderProvider system;
  ProgramFolders& f = Folders();
  return f.provider != nullptr ? *f.provider : system;
}

bool IsSeparator(WideChar c) { return c == u'\\' || c == u'/'; }

// A program below "C:\Program Files\" (also "Program Files (x86)", in any
// case) keeps its files in the application-data folder.
bool IsUnderProgramFiles(const CPath& programFolder) {
  static const char kProgramFiles[] = "PROGRAM FILES";
  // Leaves out the terminator, so 13 characters are compared. "Program Files (x86)" is cut to its
  // first 13 and matches, while "Program" stays shorter and does not.
  const size_t compared = sizeof kProgramFiles - 1;
  // Kept in a named variable because GetAnsi returns a view owned by the string, which would
  // dangle if the string were a temporary.
  const CPath folder = programFolder.GetFolder(1);
  const char* element = folder.GetAnsi();
  std::string upper;
  for (size_t i = 0; element[i] != '\0' && i < compared; ++i) {
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(element[i])));
  }
  return upper == kProgramFiles;
}

void ChooseBaseFolder(ProgramFolders& f) {
  // The result is empty when the program is below Program Files and no data folder was found;
  // GetProgramDataFolder then falls back to the program folder.
  f.baseFolder = IsUnderProgramFiles(f.programFolder) ? f.commonDataFolder : f.programFolder;
}

}  // namespace

IFolderProvider::~IFolderProvider() = default;

void SetFolderProvider(IFolderProvider* provider) {
  ProgramFolders& f = Folders();
  f.provider = provider;
  // Only the flag is reset here. The next getter refills everything, which also discards an
  // earlier OverrideProgramFolder.
  f.initialised = false;
}

void InitProgramFolders() {
  ProgramFolders& f = Folders();
  if (f.initialised) return;
  // Set first, so that calls made from inside return at once.
  f.initialised = true;
  f.programFolder.Clear();
  f.programName.Clear();
  f.commonDataFolder.Clear();
  f.baseFolder.Clear();
  f.separator = u'\\';

  IFolderProvider& provider = Provider();
  WideChar buffer[kPathCapacity] = {};
  // On failure the folders stay empty and the flag stays set, so there is no retry until a
  // provider is installed.
  if (!provider.ModuleFileName(buffer, kPathCapacity) || buffer[0] == 0) return;
  // Ends the text even when a provider filled the whole buffer without a terminator.
  buffer[kPathCapacity - 1] = 0;
  std::u16string text(buffer);

  const size_t dot = text.rfind(u'.');
  size_t separator = std::u16string::npos;
  for (size_t i = text.size(); i-- > 0;) {
    if (IsSeparator(text[i])) {
      separator = i;
      break;
    }
  }
  // Cuts the extension only when the dot is in the last element: "C:\Apps\tool.exe" (dot 12,
  // separator 7) gives folder "C:\Apps\" and name "tool", but "C:\Tools.v2\app" keeps its dot. The
  // cut lies behind the separator, so that index stays valid.
  if (dot != std::u16string::npos && (separator == std::u16string::npos || dot > separator)) {
    text.erase(dot);
  }
  if (separator == std::u16string::npos) {
    f.programFolder = CPath(text.c_str());
  } else {
    f.separator = text[separator];
    f.programName = CPath(text.substr(separator + 1).c_str());
    f.programFolder = CPath(text.substr(0, separator + 1).c_str());
  }

  const sys::DataFolder order[] = {sys::DataFolder::Common, sys::DataFolder::Local,
                                   sys::DataFolder::Roaming};
  // The first folder that is found and not empty wins.
  for (sys::DataFolder which : order) {
    WideChar data[kPathCapacity] = {};
    if (provider.AppDataFolder(which, data, kPathCapacity) && data[0] != 0) {
      data[kPathCapacity - 1] = 0;
      f.commonDataFolder = CPath(data);
      break;
    }
  }
  const int length = f.commonDataFolder.GetLength();
  // GetProgramDataFolder joins names directly onto this folder, so it must end with a separator;
  // the one from the program's own path is used.
  if (length > 0 && !IsSeparator(f.commonDataFolder.GetWideCharAt(length - 1))) {
    const WideChar tail[2] = {f.separator, 0};
    f.commonDataFolder.AppendWide(tail);
  }
  ChooseBaseFolder(f);
}

CPath GetProgramFolder() {
  InitProgramFolders();
  return Folders().programFolder;
}

CPath GetProgramName() {
  InitProgramFolders();
  return Folders().programName;
}

WideChar GetPathSeparator() {
  InitProgramFolders();
  return Folders().separator;
}

CPath GetProgramDataFolder(const CPath& subFolder, bool create) {
  InitProgramFolders();
  const ProgramFolders& f = Folders();
  const CPath base = f.baseFolder;
  // Here subFolder and create have no effect: the program folder itself is returned.
  if (base.IsEmpty() || base.Compare(f.programFolder) == 0) return f.programFolder;
  CPath result;
  if (!subFolder.IsEmpty()) {
    result = CPath(base, subFolder, CPath(), CPath());
  } else if (f.programName.IsEmpty()) {
    return f.programFolder;
  } else {
    result = CPath(base, f.programName, CPath(), CPath());
  }
  // A folder that cannot be made gives the program folder instead. Without create, the returned
  // path may not exist.
  if (create && !IsDirectory(result) && !CreateFolder(result)) return f.programFolder;
  return result;
}

void OverrideProgramFolder(const CPath& folder, const CPath& name, bool create) {
  // Must come first: it loads the data folder that ChooseBaseFolder needs, and a later first call
  // would otherwise overwrite the override.
  InitProgramFolders();
  ProgramFolders& f = Folders();
  if (create) CreateFolder(folder);
  CPath text = folder;
  const int length = text.GetLength();
  if (length > 0) {
    const WideChar last = text.GetWideCharAt(length - 1);
    if (IsSeparator(last)) {
      f.separator = last;
    } else {
      // Takes the separator nearest the end, so "D:/work" becomes "D:/work/". Without one in the
      // path, the current separator is kept.
      for (int i = length - 1; i >= 0; --i) {
        const WideChar c = text.GetWideCharAt(i);
        if (IsSeparator(c)) {
          f.separator = c;
          break;
        }
      }
      const WideChar tail[2] = {f.separator, 0};
      text.AppendWide(tail);
    }
  }
  f.programFolder = text;
  f.programName = name;
  ChooseBaseFolder(f);
}

}  // namespace common
