/*
 * Exercises splitting and joining of paths, the rule that decides where the program keeps its
 * data, and basic file operations. The splitting tests work on text alone. The folder tests
 * install a fake provider that supplies the program file's path and the application-data folders,
 * so paths of both Windows and Unix style can be tried on either system. A provider has to be
 * installed before the program folder, name, separator or data folder is asked for, and it is
 * taken out after each test. Tests that touch the disk work inside a temporary folder and count
 * its entries to show what was created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/path.h"
#include "support/temp_folder.h"

using common::CPath;
using common::sys::DataFolder;

namespace {

// Gives a string object, so that comparisons look at the characters and not at a pointer.
std::u16string Text(const common::CString& s) { return std::u16string(s.GetWide()); }
// Test messages go to a narrow stream, which does not print char16_t text as characters, so the
// path is converted to readable form first.
std::string Show(const char16_t* text) { return ::testing::PrintToString(std::u16string(text)); }

// Counts direct entries without descending into sub-folders. The error_code overloads keep a
// missing folder from throwing; it counts as 0, the same as an empty one.
int CountEntries(const std::u16string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

#ifdef _WIN32
// The separator of the system the test runs on, for expected paths that lie on the real disk.
// Invented paths spell out their own separators.
constexpr char16_t kNative = u'\\';
#else
constexpr char16_t kNative = u'/';
#endif

// Stands in for the system: the program file's path and the three
// application-data folders (an empty text is a failing query).
class FakeFolders : public common::IFolderProvider {
 public:
  std::u16string module;
  // Indexed by the DataFolder value, so the three enumerators must lie between 0 and 2.
  std::u16string data[3];

  bool ModuleFileName(common::WideChar* buffer, int capacity) override {
    return Copy(module, buffer, capacity);
  }
  bool AppDataFolder(DataFolder which, common::WideChar* buffer, int capacity) override {
    return Copy(data[static_cast<int>(which)], buffer, capacity);
  }

 private:
  // The capacity includes the closing zero: three characters fit a buffer of four but are refused
  // for one of three. On failure the buffer is left untouched.
  static bool Copy(const std::u16string& text, common::WideChar* buffer, int capacity) {
    if (text.empty() || static_cast<int>(text.size()) >= capacity) return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return true;
  }
};

class ProgramFoldersTest : public ::testing::Test {
 protected:
  // The fields are filled before the provider is registered, so what is asked from then on sees
  // the new paths. Folders left out are empty and therefore count as unavailable. A test may call
  // this repeatedly to change the situation.
  void Install(const std::u16string& module, const std::u16string& common,
               const std::u16string& local = u"", const std::u16string& roaming = u"") {
    fake_.module = module;
    fake_.data[static_cast<int>(DataFolder::Common)] = common;
    fake_.data[static_cast<int>(DataFolder::Local)] = local;
    fake_.data[static_cast<int>(DataFolder::Roaming)] = roaming;
    common::SetFolderProvider(&fake_);
  }
  // The provider is registered by address and fake_ dies with the fixture, so the pointer must be
  // withdrawn here. This also runs when an ASSERT ends the test early.
  void TearDown() override { common::SetFolderProvider(nullptr); }

  FakeFolders fake_;
};

}  // namespace

TEST(Path, FileNameAndExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* fileName;
    const char16_t* extension;
  };
  // The file name starts after the last separator of either style. The extension starts after the
  // last dot of the whole path, so a dot in a folder name counts when the file has none:
  // "dir.old\file" gives "old\file". A leading dot counts too, and a final dot gives an empty
  // extension.
  const Case cases[] = {
      {u"C:\\Emu\\QELEmul.exe", u"QELEmul.exe", u"exe"},
      {u"C:/Emu/disk.fdd", u"disk.fdd", u"fdd"},
      {u"C:\\a/b\\c.rom", u"c.rom", u"rom"},  // the later separator counts
      {u"x.tar.gz", u"x.tar.gz", u"gz"},
      {u"name.", u"name.", u""},
      {u".hidden", u".hidden", u"hidden"},
      {u"plain", u"plain", u""},
      {u"dir.old\\file", u"file", u"old\\file"},
      {u"C:\\Emu\\", u"", u""},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    const CPath p(c.path);
    EXPECT_EQ(Text(p.GetFileName()), c.fileName) << Show(c.path);
    EXPECT_EQ(Text(p.GetExtension()), c.extension) << Show(c.path);
  }
}

TEST(Path, FolderElements) {
  struct Case {
    const char16_t* path;
    int index;
    const char16_t* folder;
  };
  // Index -1 gives everything up to and including the last separator, or the whole text if there
  // is none. From 0 on, the index counts the pieces between separators, empty ones included:
  // "C:\a\\b" splits into "C:", "a", "" and "b", so index 3 is "b". An index past the end gives an
  // empty text.
  const Case cases[] = {
      {u"C:\\a\\b.txt", -1, u"C:\\a\\"},
      {u"C:/a\\b/c.txt", -1, u"C:/a\\b/"},
      {u"b.txt", -1, u"b.txt"},
      {u"", -1, u""},
      {u"C:\\Windows\\", 0, u"C:"},
      {u"C:\\Program Files", 1, u"Program Files"},
      {u"C:\\Program Files\\QEL\\", 2, u"QEL"},
      {u"C:\\a\\", 3, u""},
      {u"C:\\a\\\\b", 2, u""},  // two separators in a row
      {u"C:\\a\\\\b", 3, u"b"},
      {u"\\\\server\\share", 0, u""},
      {u"\\\\server\\share", 1, u""},
      {u"\\\\server\\share", 2, u"server"},
      {u"/usr/lib", 1, u"usr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(CPath(c.path).GetFolder(c.index)), c.folder) << Show(c.path) << " " << c.index;
  }
}

TEST(Path, ConstructionAndCopies) {
  // Byte 0xE9 has to become U+00E9 whatever the system's code page is.
  const CPath narrow("C:\\x\xE9.rom");  // bytes widen one to one
  EXPECT_EQ(Text(narrow), u"C:\\x\u00E9.rom");
  // Clone and CreateEmpty hand over new objects that the caller must delete.
  CPath* clone = narrow.Clone();
  EXPECT_EQ(Text(*clone), Text(narrow));
  CPath* empty = narrow.CreateEmpty();
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(empty->GetKind(), 2);
  delete clone;
  delete empty;
}

TEST_F(ProgramFoldersTest, FourPartConstructor) {
  // The parts are joined with the separator taken from the program's path. Installing a Windows
  // path makes the backslashes below hold on every system.
  Install(u"C:\\Emu\\QELEmul.exe", u"C:\\ProgramData");
  struct Case {
    const char* root;
    const char* folder;
    const char* name;
    const char* extension;
    const char16_t* expected;
  };
  // The root is used as it stands, so it must bring its own closing separator. A folder gets one
  // appended even if it already ends in one, which doubles it in the third row. The dot appears
  // when there is an extension; empty parts add nothing.
  const Case cases[] = {
      {"C:\\A\\", "", "file", "", u"C:\\A\\file"},
      {"C:\\A\\", "states", "file", "sav", u"C:\\A\\states\\file.sav"},
      {"C:\\A\\", "settings\\", "vector6c", "drv", u"C:\\A\\settings\\\\vector6c.drv"},
      {"C:\\A", "", "file", "ini", u"C:\\Afile.ini"},  // no separator after the root
      {"", "", "", "", u""},
  };
  for (const Case& c : cases) {
    const CPath p{common::CAnsiString(c.root), common::CAnsiString(c.folder),
                  common::CAnsiString(c.name), common::CAnsiString(c.extension)};
    EXPECT_EQ(Text(p), c.expected);
  }
  // Wide parts work alike.
  const CPath wide{CPath(u"D:\\"), CPath(u"\u0414"), CPath(u"f"), CPath(u"x")};
  EXPECT_EQ(Text(wide), u"D:\\\u0414\\f.x");
}

// Where the program keeps its files, decided from the program file's path.
TEST_F(ProgramFoldersTest, DataFolderRule) {
  // The first three fields are the input, the other four the expected program folder, program name
  // and data folders.
  struct Case {
    const char16_t* module;
    const char16_t* common;
    const char16_t* local;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* data;         // sub-folder "QELTavikEmu"
    const char16_t* dataByName;   // empty sub-folder: the program name
  };
  // The data folder is used when the path element after the first separator begins with "Program
  // Files", ignoring case. "Program Files (x86)" therefore matches, while "Programs" differs at
  // its eighth character. On the network path that element is empty and "Program Files" comes too
  // late. The result takes the separator of the program's path, and a data folder that already
  // ends in one, as in the second row, does not get another.
  const Case cases[] = {
      {u"C:\\Program Files\\QEL\\QELEmul.exe", u"C:\\ProgramData", u"", u"C:\\Program Files\\QEL\\",
       u"QELEmul", u"C:\\ProgramData\\QELTavikEmu\\", u"C:\\ProgramData\\QELEmul\\"},
      {u"C:\\Program Files (x86)\\QEL\\QELEmul.exe", u"C:\\ProgramData\\", u"",
       u"C:\\Program Files (x86)\\QEL\\", u"QELEmul", u"C:\\ProgramData\\QELTavikEmu\\",
       u"C:\\ProgramData\\QELEmul\\"},
      {u"c:\\program files\\qel\\qelemul.exe", u"C:\\ProgramData", u"", u"c:\\program files\\qel\\",
       u"qelemul", u"C:\\ProgramData\\QELTavikEmu\\", u"C:\\ProgramData\\qelemul\\"},
      // Local application data when the common folder is not available.
      {u"C:\\Program Files\\QEL\\QELEmul.exe", u"", u"C:\\Users\\u\\AppData\\Local",
       u"C:\\Program Files\\QEL\\", u"QELEmul", u"C:\\Users\\u\\AppData\\Local\\QELTavikEmu\\",
       u"C:\\Users\\u\\AppData\\Local\\QELEmul\\"},
      // No application-data folder at all: the program folder.
      {u"C:\\Program Files\\QEL\\QELEmul.exe", u"", u"", u"C:\\Program Files\\QEL\\", u"QELEmul",
       u"C:\\Program Files\\QEL\\", u"C:\\Program Files\\QEL\\"},
      {u"D:\\Emulators\\QEL\\QELEmul.exe", u"C:\\ProgramData", u"", u"D:\\Emulators\\QEL\\",
       u"QELEmul", u"D:\\Emulators\\QEL\\", u"D:\\Emulators\\QEL\\"},
      {u"D:\\QELEmul.exe", u"C:\\ProgramData", u"", u"D:\\", u"QELEmul", u"D:\\", u"D:\\"},
      {u"\\\\server\\share\\Program Files\\QELEmul.exe", u"C:\\ProgramData", u"",
       u"\\\\server\\share\\Program Files\\", u"QELEmul", u"\\\\server\\share\\Program Files\\",
       u"\\\\server\\share\\Program Files\\"},
      // "Program Filesystem" also begins with the 13 compared characters.
      {u"C:\\Program Filesystem\\QELEmul.exe", u"C:\\ProgramData", u"",
       u"C:\\Program Filesystem\\", u"QELEmul", u"C:\\ProgramData\\QELTavikEmu\\",
       u"C:\\ProgramData\\QELEmul\\"},
      {u"C:\\Programs\\QELEmul.exe", u"C:\\ProgramData", u"", u"C:\\Programs\\", u"QELEmul",
       u"C:\\Programs\\", u"C:\\Programs\\"},
      // A dot in a folder name is not an extension.
      {u"C:\\my.emu\\QELEmul", u"C:\\ProgramData", u"", u"C:\\my.emu\\", u"QELEmul",
       u"C:\\my.emu\\", u"C:\\my.emu\\"},
      {u"/opt/qel/qelemul", u"/var/lib", u"", u"/opt/qel/", u"qelemul", u"/opt/qel/",
       u"/opt/qel/"},
      {u"/Program Files/qel/qelemul", u"/var/lib", u"", u"/Program Files/qel/", u"qelemul",
       u"/var/lib/QELTavikEmu/", u"/var/lib/qelemul/"},
  };
  for (const Case& c : cases) {
    // Roaming is left empty, so rows without common and local data have no data folder at all and
    // fall back to the program folder.
    Install(c.module, c.common, c.local);
    EXPECT_EQ(Text(common::GetProgramFolder()), c.folder) << Show(c.module);
    EXPECT_EQ(Text(common::GetProgramName()), c.name) << Show(c.module);
    // False asks for the path alone, so invented folders can be used without making anything on
    // disk.
    EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), false)), c.data)
        << Show(c.module);
    EXPECT_EQ(Text(common::GetProgramDataFolder(CPath(), false)), c.dataByName) << Show(c.module);
  }
}

TEST_F(ProgramFoldersTest, SeparatorAndFailures) {
  Install(u"/opt/qel/qelemul", u"/var/lib");
  // The separator follows the program's path, not the system the test runs on.
  EXPECT_EQ(common::GetPathSeparator(), u'/');
  Install(u"C:\\Emu\\QELEmul.exe", u"");
  EXPECT_EQ(common::GetPathSeparator(), u'\\');

  // Roaming data when neither common nor local are there.
  Install(u"C:\\Program Files\\QEL\\QELEmul.exe", u"", u"", u"C:\\Roaming");
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), false)),
            u"C:\\Roaming\\QELTavikEmu\\");

  // The program's path is not available: everything but the separator stays empty.
  Install(u"", u"C:\\ProgramData");
  EXPECT_TRUE(common::GetProgramFolder().IsEmpty());
  EXPECT_TRUE(common::GetProgramName().IsEmpty());
  EXPECT_EQ(common::GetPathSeparator(), u'\\');
  // An available common folder is not enough: without the program's path the result stays empty,
  // even when creation is asked for.
  EXPECT_TRUE(common::GetProgramDataFolder(CPath("QELTavikEmu"), true).IsEmpty());

  // A program path without any separator keeps its text as the folder.
  Install(u"QELEmul.exe", u"C:\\ProgramData");
  // The extension is dropped, and the rest has no separator, so the whole text counts as the
  // folder and nothing is left for the name. CPath::GetFolder(-1) treats "b.txt" the same way.
  EXPECT_EQ(Text(common::GetProgramFolder()), u"QELEmul");
  EXPECT_TRUE(common::GetProgramName().IsEmpty());
}

// Creating the data folder makes exactly that one folder, once.
TEST_F(ProgramFoldersTest, CreateMakesOneFolder) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  // Real folders are made here, so the program's path must use the native style: its separator
  // ends up in the created path, and on Unix a backslash would be an ordinary character of a name.
  std::u16string module = kNative == u'\\' ? u"C:\\Program Files\\QEL\\QELEmul.exe"
                                             : u"/Program Files/QEL/QELEmul";
  Install(module, temp.Path());
  const std::u16string expected = temp.Join(u"QELTavikEmu") + kNative;

  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), false)), expected);
  // Asking without creation gives the same path but leaves the disk alone.
  EXPECT_EQ(CountEntries(temp.Path()), 0);
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), true)), expected);
  EXPECT_EQ(CountEntries(temp.Path()), 1);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(temp.Path()) / u"QELTavikEmu"));
  EXPECT_EQ(CountEntries(temp.Join(u"QELTavikEmu")), 0);
  // The folder exists by now. That counts as success, so the result is the same and no second
  // entry appears.
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), true)), expected);
  EXPECT_EQ(CountEntries(temp.Path()), 1);

  // A data folder that cannot be made (its parent is missing) falls back to
  // the program folder.
  Install(module, temp.Join(u"missing") + kNative + u"deeper");
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), true)),
            Text(common::GetProgramFolder()));
  // Still one entry: the missing parent folders were not created on the way to the failure.
  EXPECT_EQ(CountEntries(temp.Path()), 1);
}

TEST_F(ProgramFoldersTest, ProgramOutsideProgramFilesCreatesNothing) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  // The application-data folder really exists, so a data folder created there by mistake would
  // succeed and show up in the counts below.
  std::filesystem::create_directory(std::filesystem::path(temp.Path()) / u"appdata");
  Install(temp.Join(u"QELEmul.exe"), temp.Join(u"appdata"));
  const std::u16string folder = temp.Path() + kNative;
  EXPECT_EQ(Text(common::GetProgramFolder()), folder);
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), true)), folder);
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath(), true)), folder);
  // The one entry is "appdata", made by the test itself.
  EXPECT_EQ(CountEntries(temp.Path()), 1);
  EXPECT_EQ(CountEntries(temp.Join(u"appdata")), 0);
}

TEST_F(ProgramFoldersTest, OverrideProgramFolder) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  // Installed first, so that the override has known values to replace.
  Install(u"C:\\Program Files\\QEL\\QELEmul.exe", u"C:\\ProgramData");
  const CPath folder(temp.Join(u"prog").c_str());
  // The folder is passed without a closing separator; it is created on disk because of the last
  // argument, and GetProgramFolder adds the separator.
  common::OverrideProgramFolder(folder, CPath("Tester"), true);
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(temp.Path()) / u"prog"));
  const std::u16string expected = temp.Join(u"prog") + kNative;
  EXPECT_EQ(Text(common::GetProgramFolder()), expected);
  EXPECT_EQ(Text(common::GetProgramName()), u"Tester");
  // The installed path had set a backslash; the override takes the separator from its own folder.
  EXPECT_EQ(common::GetPathSeparator(), kNative);
  // Not below "Program Files": the files live in the program folder itself.
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), true)), expected);
  // Joins a settings file below the data folder as one expression. This relies on
  // GetProgramDataFolder ending in a separator, because the constructor puts none after the root.
  const CPath settings{common::GetProgramDataFolder(CPath("QELTavikEmu"), true), CPath("settings"),
                       CPath("vector6c"), CPath("drv")};
  EXPECT_EQ(Text(settings), expected + u"settings" + kNative + u"vector6c.drv");

  // An override below "Program Files" uses the data folder again.
  common::OverrideProgramFolder(CPath("C:\\Program Files\\Other\\"), CPath("QELEmul"), false);
  // An override replaces the program's folder and name, while the application-data folders still
  // come from the installed provider.
  EXPECT_EQ(Text(common::GetProgramDataFolder(CPath("QELTavikEmu"), false)),
            u"C:\\ProgramData\\QELTavikEmu\\");
}

TEST(FileOperations, ExistsFolderCreateRemove) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  // The file is written below through a temporary stream that closes at the end of its statement,
  // so no open handle is in the way when it is removed.
  const CPath file(temp.Join(u"file.bin").c_str());
  const CPath folder(temp.Join(u"folder").c_str());
  const CPath missing(temp.Join(u"missing").c_str());
  { std::ofstream(std::filesystem::path(temp.Path()) / u"file.bin") << "x"; }

  EXPECT_TRUE(common::FileExists(file));
  EXPECT_TRUE(common::FileExists(common::CAnsiString(file.GetAnsi())));  // a narrow path
  EXPECT_FALSE(common::FileExists(missing));
  EXPECT_FALSE(common::FileExists(CPath()));
  EXPECT_FALSE(common::IsDirectory(file));

  EXPECT_TRUE(common::CreateFolder(folder));
  EXPECT_TRUE(common::IsDirectory(folder));
  EXPECT_FALSE(common::FileExists(folder));  // a folder is not a file
  // The answer tells whether the folder is there afterwards, so an existing folder is a success,
  // while a file of that name is a failure.
  EXPECT_TRUE(common::CreateFolder(folder));  // already there
  EXPECT_FALSE(common::CreateFolder(file));   // a file of that name
  // One level is created at a time: "no" is missing, so "no/such" fails.
  EXPECT_FALSE(common::CreateFolder(CPath(temp.Join(u"no/such").c_str())));
  EXPECT_FALSE(common::IsDirectory(missing));

  EXPECT_FALSE(common::RemoveFile(folder));  // folders are not removed
  EXPECT_TRUE(common::IsDirectory(folder));
  EXPECT_TRUE(common::RemoveFile(file));
  EXPECT_FALSE(common::FileExists(file));
  // The answer tells whether no file is left under that name, so removing a missing file succeeds.
  EXPECT_TRUE(common::RemoveFile(missing));  // nothing there: removed
#ifndef _WIN32
  // The device exists, so the false answer shows that FileExists asks for a regular file, not just
  // for an entry of that name.
  EXPECT_FALSE(common::FileExists(CPath("/dev/null")));  // a device is not a file
#endif
}
