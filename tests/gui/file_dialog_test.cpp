// The generic file and folder dialogs: the file types and the filter list
// built from them, the initial path Show gives the system's dialog, the
// separator a chosen folder ends with.
#include "gui/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/stream.h"
#include "common/text.h"
#include "common/ui_texts.h"
#include "fake_elements.h"
#include "support/program_folders.h"

namespace {

using fake::TitledWindow;

common::CWideString W(const char16_t* text) { return common::CWideString(text); }
std::u16string U(const common::CWideString& text) {
  // The length is taken from the text itself, not found by searching for a terminator.
  return std::u16string(text.GetWide(), static_cast<size_t>(text.GetLength()));
}

// A file dialog whose run only records the path it was given.
class FileDialog : public gui::CFileDialog, public gui::CDialog, public TitledWindow {
 public:
  using gui::CFileDialog::Open;
  bool Open(gui::CWidget* owner, gui::DialogClosedCallback closed, bool modal) override {
    return gui::CFileDialog::Open(owner, closed, modal);
  }
  bool DoModal(gui::CWidget* owner) override { return gui::CFileDialog::DoModal(owner); }
  // Refuses a missing owner or callback and a modeless request before Run, so a refusal is not
  // counted as a run. Otherwise the callback gets the dialog before this method returns.
  bool RunThen(gui::CWidget* owner, gui::DialogClosedCallback closed, bool modal) override {
    if (owner == nullptr || closed == nullptr || !modal || !Run(owner)) return false;
    closed(this);
    return true;
  }
  bool Run(gui::CWidget*) override {
    ++runs;
    // Copied during the run, because this is the path the system's dialog would be given.
    shownPath = U(GetPath());
    return true;
  }
  int runs = 0;
  std::u16string shownPath;
};

class FileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tables are global, so each test starts from an empty set with English as 0 and Russian
    // as 1. TearDown selects 0 again, even after a test that stopped early.
    common::ClearLanguageTables();
    ASSERT_TRUE(common::RegisterLanguageTable(0, new emu::CEnglishTexts()));
    ASSERT_TRUE(common::RegisterLanguageTable(1, new emu::CRussianTexts()));
    common::SelectLanguage(0);
  }
  void TearDown() override { common::SelectLanguage(0); }

  common::CLanguageTable anchor_;
};

struct FilterCase {
  const char* name;
  // Each pair is the extension without its dot, then the description.
  std::vector<std::pair<const char16_t*, const char16_t*>> types;
  std::u16string expected;
};

TEST_F(FileDialogTest, FilterListFromTheFileTypes) {
  // The result is a series of label and pattern lines, each ended by a line break. In the first
  // case five types give four entries: the collected one, which leaves out the star, then one for
  // fdd, one for the three raw types that follow each other with the same description, and the
  // catch-all. That last entry appears only if a star was added or there are no types at all.
  const FilterCase cases[] = {
      {"a floppy drive's types",
       {{u"fdd", u"Vector Disk Images"},
        {u"img", u"Raw Disk Images"},
        {u"ima", u"Raw Disk Images"},
        {u"dsk", u"Raw Disk Images"},
        {u"*", u"All Files"}},
       u"All Supported Files\n*.fdd;*.img;*.ima;*.dsk\n"
       u"Vector Disk Images (*.fdd)\n*.fdd\n"
       u"Raw Disk Images (*.img,*.ima,*.dsk)\n*.img;*.ima;*.dsk\n"
       u"All Files (*.*)\n*.*\n"},
      {"no types", {}, u"All Files (*.*)\n*.*\n"},
      {"only all files", {{u"*", u"All Files"}}, u"All Files (*.*)\n*.*\n"},
      {"only neighbours merge",
       {{u"a", u"X"}, {u"b", u"Y"}, {u"c", u"X"}},
       u"All Supported Files\n*.a;*.b;*.c\nX (*.a)\n*.a\nY (*.b)\n*.b\nX (*.c)\n*.c\n"},
      {"an empty description is the extension",
       {{u"rom", u""}},
       u"All Supported Files\n*.rom\nrom (*.rom)\n*.rom\n"},
      {"an empty extension adds nothing",
       {{u"", u"Nothing"}, {u"edd", u"RAM Disk Image"}},
       u"All Supported Files\n*.edd\nRAM Disk Image (*.edd)\n*.edd\n"},
  };
  for (const FilterCase& c : cases) {
    // Types add up within a dialog, so each case needs a new one.
    FileDialog dialog;
    for (const auto& type : c.types) dialog.AddFileType(W(type.first), W(type.second));
    EXPECT_EQ(U(dialog.BuildFilterText()), c.expected) << c.name;
  }
}

TEST_F(FileDialogTest, FilterTextsFollowTheLanguage) {
  FileDialog dialog;
  dialog.AddFileType(W(u"rom"), W(u"ROM"));
  // The language changes after the type was added, so the fixed labels must be looked up when the
  // list is built. The caller's own description stays as given.
  common::SelectLanguage(1);
  const std::u16string text = U(dialog.BuildFilterText());
  common::SelectLanguage(0);
  EXPECT_EQ(text.find(u"All Supported Files"), std::u16string::npos);
  EXPECT_NE(text.find(u"\nROM (*.rom)\n*.rom\n"), std::u16string::npos);
}

TEST_F(FileDialogTest, ShowNamesTheFileOnlyWhenTheFolderHoldsIt) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  const std::u16string folder = folders.Program();
  const std::u16string existing = folder + u"disk.fdd";
  {
    // The scope closes the new, empty file before the dialog looks for it.
    common::CFileStream file;
    ASSERT_TRUE(file.Create(common::CPath(existing.c_str()), true));
  }
  FileDialog dialog;
  TitledWindow owner;
  EXPECT_TRUE(dialog.Show(&owner, common::CPath(folder.c_str()), common::CPath(u"disk.fdd")));
  EXPECT_EQ(dialog.shownPath, existing);
  // For a file that does not exist, the dialog starts in the folder alone, just as it does for an
  // empty name.
  EXPECT_TRUE(dialog.Show(&owner, common::CPath(folder.c_str()), common::CPath(u"gone.fdd")));
  EXPECT_EQ(dialog.shownPath, folder);
  EXPECT_TRUE(dialog.Show(&owner, common::CPath(folder.c_str()), common::CPath()));
  EXPECT_EQ(dialog.shownPath, folder);

  // Open sets the path and reports the end of the run.
  static int closedCalls = 0;
  closedCalls = 0;
  EXPECT_TRUE(dialog.Open(&owner, [](gui::CWidget*) { ++closedCalls; },
                          common::CPath(existing.c_str())));
  EXPECT_EQ(closedCalls, 1);
  EXPECT_EQ(dialog.shownPath, existing);
  // Without a callback RunThen refuses, and Open passes that refusal on.
  EXPECT_FALSE(dialog.Open(&owner, nullptr, common::CPath(existing.c_str())));
}

TEST(FolderDialog, AChosenFolderEndsWithOneSeparator) {
  common::InitProgramFolders();
  const std::u16string separator(1, common::GetPathSeparator());
  const struct {
    // The second and third rows hold on every platform, so both kinds of slash count as an ending
    // and are not doubled. The empty path stays empty; a separator alone would name a root folder.
    std::u16string in, out;
  } cases[] = {
      {u"C:\\Games", u"C:\\Games" + separator},
      {u"C:\\", u"C:\\"},
      {u"/games/", u"/games/"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    common::CPath folder(c.in.c_str());
    gui::CFolderDialog::EndWithSeparator(folder);
    // Narrowing character by character is enough for the message, since the inputs are plain
    // ASCII.
    EXPECT_EQ(U(folder), c.out) << std::string(c.in.begin(), c.in.end());
  }
}

}  // namespace
