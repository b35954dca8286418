#pragma once
// Paths and the program's folders.
#include "common/string.h"

namespace common {

// A wide string holding a file path.
class CPath : public CWideString {
 public:
  CPath();
  CPath(const char* text);
  CPath(const WideChar* text);
  CPath(const CWideString& text);
  CPath(const CPath& other);
  // root + folder + separator (when the folder is not empty) + name + "." + extension
  // (when the extension is not empty).
  CPath(const CString& root, const CString& folder, const CString& name,
        const CString& extension);
  CPath& operator=(const CPath& other);
  ~CPath() override;

  virtual CPath* Clone() const;
  virtual CPath* CreateEmpty() const;

  CPath GetFileName() const;
  CPath GetExtension() const;
  // index < 0: the folder part; index >= 0: one element between separators.
  CPath GetFolder(int index) const;
};

void InitProgramFolders();
CPath GetProgramFolder();
CPath GetProgramName();
WideChar GetPathSeparator();
CPath GetProgramDataFolder(const CPath& subFolder, bool create);
// Points the program folder and program name elsewhere (tests use it);
// with create, the folder is made first.
void OverrideProgramFolder(const CPath& folder, const CPath& name, bool create);

bool FileExists(const CString& path);
bool IsDirectory(const CPath& path);
bool CreateFolder(const CPath& path);
bool RemoveFile(const CPath& path);

}  // namespace common
