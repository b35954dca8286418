// The Drives menu, the drive indicators and the media commands on the
// running program: what the menu and the indicator panel hold, the frames
// the indicators show, loading through the file dialog, unloading, the
// latch, files that cannot be mounted, the folder browser's answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_session.h"
#include "app/dialog_answer.h"
#include "app/emu_drives_menu.h"
#include "common/text.h"
#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"
#include "gui/windows/button.h"
#include "gui/windows/file_dialog.h"
#include "gui/windows/panel.h"
#include "support/file_helpers.h"
#include "support/temp_folder.h"

namespace {

using apptest::CAppRun;
using apptest::CDialogAnswer;
using apptest::CProgramFolder;
using apptest::Text;

std::u16string U(const common::CWideString& text) { return Text(text); }

// A file of our own bytes: a floppy image of 80 x 2 x 5 sectors of 1 KB.
bool WriteImage(const std::u16string& path, size_t size = 819200) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary);
  // The bytes run 3, 10, 17 and so on, and wrap when cast to char, so the pattern repeats after
  // 256 bytes.
  for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 3));
  return static_cast<bool>(out);
}

// Lists a menu's entries in order, with "-" for a separator, so that one comparison checks texts,
// order and grouping. A null menu gives an empty list: a submenu that was not found fails the
// comparison instead of crashing the test.
std::vector<std::u16string> Texts(gui::CMenu* menu) {
  std::vector<std::u16string> texts;
  for (int i = 0; menu != nullptr && i < menu->GetItemCount(); ++i) {
    gui::CMenuItem* entry = menu->GetItem(i);
    texts.push_back(entry->IsSeparator() ? u"-" : Text(entry->GetText()));
  }
  return texts;
}

// Each test gets a freshly started program with the agreement accepted and an image file that is
// written but not yet mounted. A failed ASSERT in SetUp keeps the test body from running, so the
// bodies use the core and the panel without checking them again.
class Media : public testing::Test {
 protected:
  void SetUp() override {
    // The tests look entries up by their English texts, so the language is set before the program
    // starts and builds its menus.
    common::SelectLanguage(0);
    ASSERT_TRUE(temp_.IsValid());
    run_.reset(new CAppRun());
    ASSERT_TRUE(run_->IsStarted());
    run_->Accept();
    ASSERT_NE(run_->Core(), nullptr);
    ASSERT_NE(window().GetIndicatorPanel(), nullptr);
    image_ = temp_.Join(u"game.fdd");
    ASSERT_TRUE(WriteImage(image_));
  }
  emu::CEmuMainWindow& window() { return run_->Window(); }
  emu::CEmuCore* core() { return run_->Core(); }
  gui::CMenu* drives() { return run_->Menu().GetDrivesMenu(); }
  // Null when there is no such entry or when it is not a submenu; the cast covers both.
  gui::CMenu* Submenu(const char16_t* text) {
    return dynamic_cast<gui::CMenu*>(CAppRun::Find(drives(), text));
  }
  gui::CMenuItem* Entry(const char16_t* drive, const char16_t* entry) {
    return CAppRun::Find(Submenu(drive), entry);
  }
  // Takes the position among the floppy drives. They come first in the drive index, so here
  // Floppy(0) is also the core's drive 0.
  emu::CDrive* Floppy(int j) { return core()->GetDriveManager()->kinds[emu::kDriveFdd].drives[j]; }
  gui::Windows::CStateImage* Indicator(emu::CDrive* drive) { return emu::GetIndicator(drive); }
  // A drive without an indicator gives -1, which no test expects as a frame, so a lost indicator
  // shows up as a failed comparison.
  int Frame(emu::CDrive* drive) {
    gui::Windows::CStateImage* indicator = Indicator(drive);
    return indicator != nullptr ? indicator->GetCurrentIndex() : -1;
  }
  // The text for a missing indicator differs from the empty tooltip that an unloaded drive has, so
  // the two cannot be mistaken for each other.
  std::u16string Tooltip(emu::CDrive* drive) {
    gui::Windows::CStateImage* indicator = Indicator(drive);
    return indicator != nullptr ? U(indicator->GetTooltip()) : u"<none>";
  }

  // Members are destroyed in reverse order: run_ goes before folder_ and temp_, so the program has
  // ended before the objects of its folders go away.
  testsupport::CTempFolder temp_;
  CProgramFolder folder_;
  std::unique_ptr<CAppRun> run_;
  std::u16string image_;
};

TEST_F(Media, TheDrivesMenuAndThePanelListEveryDrive) {
  // The model with BIOS: two floppy drives and the external ROM.
  EXPECT_EQ(Texts(drives()), (std::vector<std::u16string>{u"Floppy Drive 1", u"Floppy Drive 2",
                                                          u"-", u"External ROM 1"}));
  EXPECT_EQ(Texts(Submenu(u"Floppy Drive 1")),
            (std::vector<std::u16string>{u"Load From File", u"Unload", u"-", u"Latch"}));
  EXPECT_EQ(Texts(Submenu(u"External ROM 1")),
            (std::vector<std::u16string>{u"Load From File", u"Unload", u"-", u"Latch"}));
  // Each entry holds the drive index: floppies 0 and 1, the ROM 2.
  gui::CMenuItem* latch2 = Entry(u"Floppy Drive 2", u"Latch");
  gui::CMenuItem* loadRom = Entry(u"External ROM 1", u"Load From File");
  ASSERT_TRUE(latch2 != nullptr && loadRom != nullptr);
  EXPECT_EQ(latch2->GetUserValue(), 1);
  EXPECT_EQ(loadRom->GetUserValue(), 2);

  // The panel: per kind a label and its indicators, each indicator its
  // drive's, holding the drive index.
  gui::Windows::CPanel* panel = window().GetIndicatorPanel();
  // Labels and indicators are collected in child order, so the comparisons after the loop check
  // their sequence as well as their number.
  std::vector<std::u16string> labels;
  std::vector<int> indicators;
  for (int i = 0; i < panel->GetChildCount(); ++i) {
    gui::CControlBase* child = panel->GetChild(i);
    if (auto* label = dynamic_cast<gui::Windows::CLabel*>(child)) labels.push_back(U(label->Text()));
    if (auto* image = dynamic_cast<gui::Windows::CStateImage*>(child)) {
      indicators.push_back(image->UserValue());
      // The link is checked both ways: the value held by the picture leads to a drive, and that
      // drive's indicator must be this same picture.
      emu::CDrive* drive = core()->GetDrive(image->UserValue());
      ASSERT_NE(drive, nullptr);
      EXPECT_EQ(Indicator(drive), image);
      EXPECT_TRUE(image->IsCreated());
    }
  }
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"FDD: ", u"ROM:"}));
  EXPECT_EQ(indicators, (std::vector<int>{0, 1, 2}));

  // A rebuild replaces everything and leaves no drive with a dead indicator.
  ASSERT_TRUE(run_->Menu().BuildMediaMenus());
  // The panel itself outlives the rebuild and only its children are replaced. A drive passes when
  // its indicator is among the present children, so a pointer to a replaced one, or a null one, is
  // not found.
  for (int i = 0; i < 3; ++i) {
    emu::CDrive* drive = core()->GetDrive(i);
    bool found = false;
    for (int c = 0; c < panel->GetChildCount(); ++c) {
      found = found || panel->GetChild(c) == Indicator(drive);
    }
    EXPECT_TRUE(found) << i;
  }
}

// A panel that takes no drive indicator (as one that cannot make their
// windows would refuse them).
class RefusingPanel : public gui::Windows::CPanel {
 public:
  RefusingPanel() : gui::Windows::CPanel(0, 0, 200, 30, gui::DockTop, 0, true) {}
  // Only the indicators are refused; labels still go through the base class, so the panel is
  // otherwise filled as usual.
  bool AddChild(gui::CControlBase* child) override {
    if (dynamic_cast<gui::Windows::CStateImage*>(child) != nullptr) return false;
    return gui::Windows::CPanel::AddChild(child);
  }
};

TEST_F(Media, ARefusedIndicatorIsNoDrivesIndicator) {
  // This panel ends with the test body, before the fixture's program does. The rebuild at the end
  // gives the drives indicators of the window's panel again by then.
  RefusingPanel panel;
  ASSERT_TRUE(run_->Menu().BuildMediaMenus(&panel));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(core()->GetDrive(i)->indicator, nullptr) << i;
  // The menu is whole, and the drives work without their pictures.
  EXPECT_EQ(Texts(drives()).size(), 4u);
  // An image and a recorded access give both refresh calls below something to show, so they really
  // meet a drive whose indicator is null.
  ASSERT_TRUE(Floppy(0)->Mount(common::CPath(image_.c_str())));
  Floppy(0)->MarkAccessed();
  window().UpdateMediaMenus(true);
  window().RefreshIndicators();
  ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Unload")));
  EXPECT_FALSE(Floppy(0)->image.IsOpen());
  // Back to the window's own panel.
  ASSERT_TRUE(run_->Menu().BuildMediaMenus());
  EXPECT_NE(Indicator(Floppy(0)), nullptr);
}

// The frame is worked out from the drive's fields and the running flag alone, so a drive and
// manager of the test's own are enough and the program's drives stay untouched.
TEST_F(Media, IndicatorFramesFollowTheDrive) {
  emu::CDriveManager manager;
  emu::CDrive drive(&manager);
  ASSERT_TRUE(drive.Mount(common::CPath(image_.c_str())));
  struct Case {
    bool open, latched, accepted, ready, examined, blink, running;
    int frame;
  };
  // Steady frames are 0 for open and latched, 1 for open and unlatched, 2 for empty and latched, 3
  // for empty and unlatched; blinking adds 4, so 0 becomes 4 and 3 becomes 7. On a running machine
  // an open, latched drive shows 8 when it is not accepted or its source is not ready, and 9 when
  // it is neither accepted nor examined; blinking adds 2 there, giving 10 and 11. The second case
  // is not accepted either, but the machine is stopped, so it stays at 0.
  const Case cases[] = {
      {true, true, true, true, true, false, true, 0},    {true, true, false, true, true, false, false, 0},
      {true, false, true, true, true, false, true, 1},   {false, true, false, true, false, false, true, 2},
      {false, false, false, true, false, false, true, 3}, {true, true, false, true, true, false, true, 8},
      {true, true, true, false, true, false, true, 8},   {true, true, false, true, false, false, true, 9},
      {true, true, true, true, true, true, true, 4},     {false, false, false, true, false, true, true, 7},
      {true, true, false, true, true, true, true, 10},   {true, true, false, true, false, true, true, 11},
  };
  for (const Case& c : cases) {
    // One drive serves all cases, so it is mounted again only when an earlier case has left it
    // empty.
    if (c.open && !drive.image.IsOpen()) {
      ASSERT_TRUE(drive.Mount(common::CPath(image_.c_str())));
    }
    if (!c.open) drive.Eject();
    // The fields are set after the mount or the eject, so that nothing these calls do to them
    // reaches the check.
    drive.latched = c.latched;
    drive.accepted = c.accepted;
    drive.sourceReady = c.ready;
    drive.examined = c.examined;
    // The state is set by hand here: -1000 selects the blinking frames and 0 the steady ones.
    drive.indicatorState = c.blink ? -1000 : 0;
    EXPECT_EQ(emu::GetDriveIndicatorFrame(&drive, c.running), c.frame)
        << c.open << c.latched << c.accepted << c.ready << c.examined << c.blink << c.running;
  }
  // No drive at all looks like an empty, unlatched one.
  EXPECT_EQ(emu::GetDriveIndicatorFrame(nullptr, true), 3);
}

TEST_F(Media, ADriveInUseBlinksUntilTheUseStops) {
  emu::CDrive* drive = Floppy(0);
  ASSERT_TRUE(drive->Mount(common::CPath(image_.c_str())));
  window().UpdateMediaMenus(true);
  EXPECT_EQ(Frame(drive), 0);
  // Every refresh that finds a new access switches between the steady frame 0 and the blinking
  // frame 4, so lasting use gives 4, 0, 4.
  drive->MarkAccessed();
  window().UpdateMediaMenus(false);
  EXPECT_EQ(Frame(drive), 4);
  drive->MarkAccessed();
  window().UpdateMediaMenus(false);
  EXPECT_EQ(Frame(drive), 0);
  drive->MarkAccessed();
  window().UpdateMediaMenus(false);
  EXPECT_EQ(Frame(drive), 4);
  // No access came before this refresh, so the blinking ends.
  window().UpdateMediaMenus(false);
  EXPECT_EQ(Frame(drive), 0);
  // Frame 0 is also the dark half of a blink, as seen two refreshes earlier, so only the state
  // tells that the blinking is really over.
  EXPECT_EQ(drive->indicatorState, 0);
}

TEST_F(Media, LoadFromFileUnloadAndLatch) {
  emu::CDrive* drive = Floppy(0);
  EXPECT_EQ(Frame(drive), 3);
  EXPECT_FALSE(Entry(u"Floppy Drive 1", u"Unload")->IsEnabled());
  {
    // The answer has to exist before the command runs, because Execute returns only after the
    // modal dialog has closed.
    CDialogAnswer answer({CDialogAnswer::TypeFileName(image_)});
    ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Load From File")));
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_FALSE(answer.TimedOut());
  }
  EXPECT_TRUE(drive->image.IsOpen());
  // Loading also sets the latch, and the unload further down clears it; that is why the frame goes
  // from 3 to 0 and back to 3, without passing through 1 or 2.
  EXPECT_TRUE(drive->latched);
  EXPECT_EQ(Frame(drive), 0);
  EXPECT_EQ(Tooltip(drive), U(drive->path));
  // Compares the files, not the texts, since the dialog may return the same path in another
  // spelling.
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(U(drive->path)),
                                          std::filesystem::path(image_)));
  EXPECT_TRUE(Entry(u"Floppy Drive 1", u"Unload")->IsEnabled());
  EXPECT_TRUE(Entry(u"Floppy Drive 1", u"Latch")->IsChecked());

  // Cancelling keeps the image.
  {
    CDialogAnswer answer({CDialogAnswer::Press(IDCANCEL)});
    ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Load From File")));
  }
  EXPECT_TRUE(drive->image.IsOpen());

  ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Unload")));
  EXPECT_FALSE(drive->image.IsOpen());
  EXPECT_FALSE(drive->latched);
  EXPECT_EQ(Frame(drive), 3);
  EXPECT_EQ(Tooltip(drive), u"");
  // The latch does not depend on an image: on the empty drive it changes the frame from 3 to 2.
  ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Latch")));
  EXPECT_TRUE(drive->latched);
  EXPECT_EQ(Frame(drive), 2);
  EXPECT_TRUE(Entry(u"Floppy Drive 1", u"Latch")->IsChecked());

  // A right click on the indicator toggles the latch of its drive.
  gui::CWidget* indicator = Indicator(drive);
  // The handler is static and finds the drive through the indicator it is given, so the test calls
  // it directly instead of sending mouse messages.
  ASSERT_TRUE(emu::CEmuMainWindow::OnIndicatorMouse(indicator, 1, 1, gui::MouseEvent::RightDown));
  EXPECT_FALSE(drive->latched);
  EXPECT_EQ(Frame(drive), 3);
  EXPECT_FALSE(emu::CEmuMainWindow::OnIndicatorMouse(indicator, 1, 1, gui::MouseEvent::LeftDown));
}

TEST_F(Media, AFileThatCannotBeMountedIsReportedAndTheDriveKeepsItsImage) {
  emu::CDrive* drive = Floppy(1);
  ASSERT_TRUE(drive->Mount(common::CPath(image_.c_str())));
  const std::u16string locked = temp_.Join(u"locked.fdd");
  ASSERT_TRUE(WriteImage(locked));
  // Another program holds the file open without sharing it.
  HANDLE holder = CreateFileW(reinterpret_cast<const wchar_t*>(locked.c_str()),
                              GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  {
    // Two dialogs come in turn: the file dialog takes the name, then the message box about the
    // failure is closed with OK.
    CDialogAnswer answer({CDialogAnswer::TypeFileName(locked), CDialogAnswer::Press(IDOK)});
    ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 2", u"Load From File")));
    // This must be fatal, because the next line reads the second caption.
    ASSERT_EQ(answer.Answered(), 2);
    EXPECT_EQ(answer.Captions()[1], U(window().GetTitleText().GetWide()));
  }
  // The handle stays open until the command is over; released earlier, the file could be mounted
  // and no message would appear.
  CloseHandle(holder);
  EXPECT_TRUE(drive->image.IsOpen());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(U(drive->path)),
                                          std::filesystem::path(image_)));
  EXPECT_EQ(Frame(drive), 0);
  // The report names the drive and the reason, and the file without its folder.
  const std::string console = apptest::ConsoleText(core());
  EXPECT_NE(console.find("Floppy Drive 2: can not load \"locked.fdd\": the file cannot be opened"),
            std::string::npos)
      << console;
}

TEST_F(Media, ARunningMachineIsPausedForTheDialogAndResumed) {
  ASSERT_TRUE(run_->MountDemo());
  ASSERT_TRUE(run_->StartEmulation());
  bool pausedDuringDialog = false;
  {
    // The action runs inside the dialog's modal loop, the only moment at which the pause made for
    // the dialog can be seen. It then hands over to the ordinary cancel action, whose result tells
    // whether the dialog is done.
    CDialogAnswer answer({[&](HWND dialog) {
      pausedDuringDialog = core()->IsPaused();
      return CDialogAnswer::Press(IDCANCEL)(dialog);
    }});
    ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Load From File")));
  }
  EXPECT_TRUE(pausedDuringDialog);
  EXPECT_FALSE(core()->IsPaused());
  // A machine the user paused stays paused.
  core()->Pause(true);
  {
    CDialogAnswer answer({CDialogAnswer::TypeFileName(image_)});
    ASSERT_TRUE(run_->Execute(Entry(u"Floppy Drive 1", u"Load From File")));
  }
  EXPECT_TRUE(core()->IsPaused());
  EXPECT_TRUE(Floppy(0)->image.IsOpen());
  // The command has left the user's pause in place, so the test lifts it itself.
  core()->Resume();
}

TEST_F(Media, WhileTheAgreementIsPendingNoDriveEntryOrIndicatorActs) {
  // The old program is ended in a step of its own: reset(new CAppRun()) alone would start the new
  // one before destroying the old. It also has to be gone before the settings are written, so that
  // nothing it saves at its end replaces them.
  run_.reset();
  ASSERT_TRUE(folder_.WriteSettings(true, false));
  run_.reset(new CAppRun());
  ASSERT_TRUE(run_->IsStarted());
  ASSERT_TRUE(run_->Registry().IsAgreementPending());
  std::vector<gui::CMenuItem*> entries;
  apptest::CollectEntries(drives(), &entries);
  for (gui::CMenuItem* entry : entries) {
    // Entries without a handler, such as separators and submenus, run nothing and may stay
    // enabled.
    if (entry->CommandHandler() != nullptr) {
      const std::u16string text = U(entry->GetText());
      EXPECT_FALSE(entry->IsEnabled()) << std::string(text.begin(), text.end());
    }
  }
  emu::CDrive* drive = Floppy(0);
  const bool latched = drive->latched;
  EXPECT_FALSE(
      emu::CEmuMainWindow::OnIndicatorMouse(Indicator(drive), 1, 1, gui::MouseEvent::RightDown));
  EXPECT_EQ(drive->latched, latched);
}

TEST_F(Media, FolderBrowserAnswers) {
  ASSERT_TRUE(testsupport::MakeFolder(temp_.Join(u"games")));
  // A chosen folder comes back with a separator; cancelling keeps the start.
  {
    gui::Windows::CFolderDialog dialog;
    dialog.SetPrompt(common::CWideString("Mount from folder"));
    CDialogAnswer answer({CDialogAnswer::ChooseFolder(temp_.Join(u"games"))});
    // Show tells that the dialog ran, not that a folder was chosen: it is true for a cancelled
    // dialog too, and GetResult tells the two apart.
    ASSERT_TRUE(dialog.Show(&window(), common::CPath(temp_.Path().c_str())));
    EXPECT_EQ(dialog.GetResult(), gui::kDialogOk);
    const std::u16string folder = U(dialog.GetFolder());
    // Must be fatal, since back() and the substr below need at least one character.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'\\');
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(folder.substr(0, folder.size() - 1)),
                                            std::filesystem::path(temp_.Join(u"games"))))
        << std::string(folder.begin(), folder.end());
  }
  {
    gui::Windows::CFolderDialog dialog;
    CDialogAnswer answer({CDialogAnswer::Press(IDCANCEL)});
    ASSERT_TRUE(dialog.Show(&window(), common::CPath(u"C:\\start\\")));
    EXPECT_EQ(dialog.GetResult(), gui::kDialogCancel);
    EXPECT_EQ(U(dialog.GetFolder()), u"C:\\start\\");
  }
  // A virtual folder is no choice.
  {
    gui::Windows::CFolderDialog dialog;
    // The second action cancels the browser if it is still open after the virtual folder was
    // chosen. The number of answers is not checked, so the test only requires that the result is
    // not OK and the start folder is kept.
    CDialogAnswer answer({CDialogAnswer::ChooseVirtualFolder(), CDialogAnswer::Press(IDCANCEL)});
    ASSERT_TRUE(dialog.Show(&window(), common::CPath(u"C:\\start\\")));
    EXPECT_NE(dialog.GetResult(), gui::kDialogOk);
    EXPECT_EQ(U(dialog.GetFolder()), u"C:\\start\\");
  }
  // Without a usable owner nothing is shown.
  gui::Windows::CFolderDialog lone;
  EXPECT_FALSE(lone.Run(nullptr));
  // A dialog that never opened reports neither OK nor Cancel.
  EXPECT_EQ(lone.GetResult(), gui::kDialogNone);
  gui::Windows::CFileDialogWindow file;
  EXPECT_FALSE(file.Run(nullptr));
}

TEST_F(Media, TheFolderModeOfAnIndicatorMountsOnlyAFolder) {
  // A floppy drive that allows folders stands in for a hard disk.
  emu::CDrive* drive = Floppy(0);
  ASSERT_TRUE(drive->Mount(common::CPath(image_.c_str())));
  // Together with the held Ctrl key this makes the double click open the folder browser instead of
  // the file dialog.
  drive->hardDisk = true;
  const std::u16string gone = temp_.Join(u"gone");
  ASSERT_TRUE(testsupport::MakeFolder(gone));
  run_->Key(gui::KeyLeftControl, true);
  ASSERT_TRUE(window().IsCtrlHeld());
  {
    // The folder goes away after it was chosen.
    CDialogAnswer answer({CDialogAnswer::ChooseFolder(gone, [&] {
      // The overload with an error code does not throw, so no exception can pass through the
      // dialog's callback.
      std::error_code error;
      std::filesystem::remove(std::filesystem::path(gone), error);
    })});
    EXPECT_TRUE(emu::CEmuMainWindow::OnIndicatorMouse(Indicator(drive), 1, 1,
                                                      gui::MouseEvent::LeftDoubleClick));
    EXPECT_EQ(answer.Answered(), 1);
  }
  drive->hardDisk = false;
  // No release of Ctrl was sent. A modal dialog can swallow it, so the key must not count as held
  // afterwards, or the next double click would be taken for one with Ctrl.
  EXPECT_FALSE(window().IsCtrlHeld());
  // The vanished folder must not cost the drive its earlier image.
  EXPECT_TRUE(drive->image.IsOpen());
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(U(drive->path)),
                                          std::filesystem::path(image_)));
}

TEST(DriveNames, EveryDriveOfAKindHasItsOwnName) {
  emu::CDriveManager manager;
  ASSERT_TRUE(manager.SetFddCount(1));
  ASSERT_TRUE(manager.SetHddCount(2));
  ASSERT_TRUE(manager.SetCartCount(1));
  EXPECT_EQ(emu::DriveTextId(&manager, manager.kinds[emu::kDriveFdd].drives[0]), 50);
  // The text follows the position within the kind, not the overall drive index: with one floppy in
  // front, the hard disks have the indexes 1 and 2, yet their texts are 55 and 56.
  EXPECT_EQ(emu::DriveTextId(&manager, manager.kinds[emu::kDriveHdd].drives[0]), 55);
  // The second hard disk behind an odd number of floppies.
  EXPECT_EQ(emu::DriveTextId(&manager, manager.kinds[emu::kDriveHdd].drives[1]), 56);
  EXPECT_EQ(emu::DriveTextId(&manager, manager.kinds[emu::kDriveCart].drives[0]), 45);
  // Without a drive the id is 0, which none of the drives above has.
  EXPECT_EQ(emu::DriveTextId(&manager, nullptr), 0);
}

}  // namespace
