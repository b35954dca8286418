#pragma once
// Paths and the program's folders.
#include "common/string.h"
#include "common/system.h"

// <windows.h> turns ReplaceFile into ReplaceFileW; the name below is ours. A
// Windows source that needs both includes <windows.h> first and calls the
// Win32 function as ReplaceFileW.
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace common {

// A wide string holding a file path.
class CPath : public CWideString {
 public:
  CPath();
  CPath(const char* text);
  CPath(const WideChar* text);
  CPath(const CWideString& text);
  CPath(const CPath& other);
  CPath(CPath&& other) noexcept;
  // root + folder + separator (when the folder is not empty) + name + "." + extension
  // (when the extension is not empty).
  CPath(const CString& root, const CString& folder, const CString& name,
        const CString& extension);
  CPath& operator=(const CPath& other);
  CPath& operator=(CPath&& other) noexcept;
  ~CPath() override;

  virtual CPath* Clone() const;
  virtual CPath* CreateEmpty() const;

  CPath GetFileName() const;
  CPath GetExtension() const;
  // index < 0: the folder part; index >= 0: one element between separators.
  CPath GetFolder(int index) const;
};

// Where the program folders come from: the program file's path and the
// machine's application-data folders, with the contracts of
// sys::ModuleFileName and sys::AppDataFolder. The system's provider is used
// unless another is installed (tests install their own).
class IFolderProvider {
 public:
  virtual ~IFolderProvider();
  virtual bool ModuleFileName(WideChar* buffer, int capacity) = 0;
  virtual bool AppDataFolder(sys::DataFolder which, WideChar* buffer, int capacity) = 0;
};

// Installs a provider (null: the system's, which it always is at start) and
// forgets the program folders, so that the next use fills them again from
// it. The provider must live while it is installed. Not for use while other
// threads read the folders.
void SetFolderProvider(IFolderProvider* provider);

// Fills the program folders on its first call; later calls do nothing.
void InitProgramFolders();
CPath GetProgramFolder();
CPath GetProgramName();
WideChar GetPathSeparator();
CPath GetProgramDataFolder(const CPath& subFolder, bool create);
// Points the program folder and program name elsewhere (tests use it);
// with create, the folder (one level) is made first. A separator is added
// when the folder does not end with one; the data-folder rule is applied to
// the new folder.
void OverrideProgramFolder(const CPath& folder, const CPath& name, bool create);

// True when the path names an existing regular file (not a folder, device or FIFO).
bool FileExists(const CString& path);
bool IsDirectory(const CPath& path);
// One level; true when the folder exists afterwards.
bool CreateFolder(const CPath& path);
// True when no file of that name exists afterwards; a folder is not removed
// and gives false.
bool RemoveFile(const CPath& path);
// The last step of every "write a temporary file, then replace" save: the
// file from takes the place of the file to in one step (sys::FileReplace).
// False, with both files as they were, when from is not a file, to is a
// folder or the system refuses.
bool ReplaceFile(const CPath& from, const CPath& to);

}  // namespace common
