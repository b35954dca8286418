#pragma once
// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes away.
#include <string>

namespace testsupport {

class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  bool IsValid() const { return !path_.empty(); }
  // The folder without a closing separator.
  const std::u16string& Path() const { return path_; }
  // Folder + separator + name.
  std::u16string Join(const std::u16string& name) const;

 private:
  std::u16string path_;
};

}  // namespace testsupport
