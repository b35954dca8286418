#pragma once
// Program folders redirected for the tests of data files, settings and
// states, under a fresh temporary folder T:
//   Plain():     the program lies in T/prog/ and keeps its files there.
//   Installed(): the program lies in "./Program Files/QEL/" below T (the
//                working folder for the time of the test, since a folder
//                below "Program Files" must be the second element of the
//                program's path), and keeps its files in T/appdata/QELTavikEmu/.
// Everything is put back when the object goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "common/path.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"

namespace testsupport {

class CProgramFolders : public common::IFolderProvider {
 public:
  CProgramFolders() { EXPECT_TRUE(temp_.IsValid()); }
  ~CProgramFolders() override {
    common::SetFolderProvider(nullptr);
    if (!savedFolder_.empty()) {
      std::error_code error;
      std::filesystem::current_path(savedFolder_, error);
    }
  }
  CProgramFolders(const CProgramFolders&) = delete;
  CProgramFolders& operator=(const CProgramFolders&) = delete;

  void Plain() {
    program_ = temp_.Join(u"prog") + Separator();
    common::OverrideProgramFolder(common::CPath(temp_.Join(u"prog").c_str()),
                                  common::CPath("QELEmul"), true);
    data_ = program_;
  }
  void Installed() {
    std::error_code error;
    savedFolder_ = std::filesystem::current_path(error);
    std::filesystem::current_path(std::filesystem::path(temp_.Path()), error);
    ASSERT_FALSE(error);
    const std::u16string s = Separator();
    program_ = u"." + s + u"Program Files" + s + u"QEL" + s;
    ASSERT_TRUE(MakeFolder(temp_.Join(u"Program Files") + s + u"QEL"));
    ASSERT_TRUE(MakeFolder(temp_.Join(u"appdata")));
    appData_ = temp_.Join(u"appdata");
    data_ = appData_ + s + u"QELTavikEmu" + s;
    common::SetFolderProvider(this);
    ASSERT_EQ(Text(common::GetProgramFolder()), program_);
  }

  // The program's own folder and the folder it keeps its files in, each
  // with its closing separator.
  const std::u16string& Program() const { return program_; }
  const std::u16string& Data() const { return data_; }
  const CTempFolder& Temp() const { return temp_; }

  bool ModuleFileName(common::WideChar* buffer, int capacity) override {
    return Copy(program_ + u"QELEmul.exe", buffer, capacity);
  }
  bool AppDataFolder(common::sys::DataFolder which, common::WideChar* buffer,
                     int capacity) override {
    if (which != common::sys::DataFolder::Common) return false;
    return Copy(appData_, buffer, capacity);
  }

 private:
  static bool Copy(const std::u16string& text, common::WideChar* buffer, int capacity) {
    if (text.empty() || static_cast<int>(text.size()) >= capacity) return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return true;
  }

  CTempFolder temp_;
  std::filesystem::path savedFolder_;
  std::u16string program_;
  std::u16string data_;
  std::u16string appData_;
};

}  // namespace testsupport
