// Save State (F11), Load State (F12) and the About box on the running
// program: the confirmations, the state file, the pause that each command
// makes and undoes, the About box's texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_session.h"
#include "app/dialog_answer.h"
#include "app/emu_about.h"
#include "common/text.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "gui/keys/key_codes.h"

namespace {

using apptest::CAppRun;
using apptest::CDialogAnswer;
using apptest::CProgramFolder;
using apptest::Text;

// Each test gets a newly started program with the demo mounted but the emulation stopped, so a
// test that needs a running machine calls StartEmulation itself.
class StateCommands : public testing::Test {
 protected:
  void SetUp() override {
    // Language 0 is set before the program starts, because the tests compare literal texts such as
    // "Confirmation" and "About".
    common::SelectLanguage(0);
    // Without the demo, run_ stays null; the skip ends SetUp and keeps GoogleTest from running the
    // test body, which would use it.
    if (apptest::DemoProgram().empty()) GTEST_SKIP() << "demo.asm was not assembled";
    run_.reset(new CAppRun());
    ASSERT_TRUE(run_->IsStarted());
    run_->Accept();
    ASSERT_TRUE(run_->MountDemo());
  }
  std::u16string StateFile() const { return folder_.Path() + u"states\\vector06c_w.sav"; }
  bool Exists(const std::u16string& path) const {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
  }
  emu::CEmuCore* core() { return run_->Core(); }
  // Gives -1 while there is no machine or processor, so a wait for a higher count goes on and the
  // check for a positive count fails.
  int64_t Cycles() {
    emu::ICpu* cpu = core()->GetMachine() != nullptr ? core()->GetMachine()->GetCpu() : nullptr;
    return cpu != nullptr ? cpu->GetCycles() : -1;
  }

  // Members are destroyed in reverse order, so the program in run_ goes before the folder object.
  CProgramFolder folder_;
  std::unique_ptr<CAppRun> run_;
};

TEST_F(StateCommands, SaveStateIsRefusedBeforeTheFirstStart) {
  EXPECT_FALSE(run_->Menu().GetSaveStateItem()->IsEnabled());
  CDialogAnswer answer({CDialogAnswer::Press(IDYES)}, 500);
  EXPECT_FALSE(run_->Menu().GetSaveStateItem()->Execute(-1));
  EXPECT_EQ(answer.Answered(), 0);
  EXPECT_FALSE(Exists(StateFile()));
}

TEST_F(StateCommands, F11AsksAndSavesF12AsksAndLoads) {
  ASSERT_TRUE(run_->StartEmulation());
  // Declined: nothing written, the emulation runs on.
  {
    CDialogAnswer answer({CDialogAnswer::Press(IDNO)});
    run_->Tap(gui::KeyF11);
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Captions()[0], u"Confirmation");
  }
  EXPECT_FALSE(Exists(StateFile()));
  EXPECT_FALSE(core()->IsPaused());

  bool pausedForQuestion = false;
  {
    // The pause can be seen only while the question is open, so the handler samples it before
    // pressing Yes; once Tap returns, the machine should be running again.
    CDialogAnswer answer({[&](HWND dialog) {
      pausedForQuestion = core()->IsPaused();
      return CDialogAnswer::Press(IDYES)(dialog);
    }});
    run_->Tap(gui::KeyF11);
    ASSERT_EQ(answer.Answered(), 1);
  }
  EXPECT_TRUE(pausedForQuestion);
  EXPECT_TRUE(Exists(StateFile()));
  EXPECT_FALSE(core()->IsPaused());
  EXPECT_NE(apptest::ConsoleText(core()).find("State saved to file \"vector06c_w.sav\""),
            std::string::npos);

  // The machine goes on; loading brings back the saved point.
  const int64_t savedCycles = Cycles();
  ASSERT_GT(savedCycles, 0);
  // The machine must run well past the saved point before the load. With savedCycles at 5,000,000
  // this waits until the count passes 8,000,000, so a count below 8,000,000 after the load shows
  // that it went back.
  ASSERT_TRUE(run_->PumpUntil([&] { return Cycles() > savedCycles + 3000000; }));
  {
    CDialogAnswer answer({CDialogAnswer::Press(IDNO)});
    run_->Tap(gui::KeyF12);
    ASSERT_EQ(answer.Answered(), 1);
  }
  EXPECT_FALSE(core()->IsPaused());
  {
    CDialogAnswer answer({CDialogAnswer::Press(IDYES)});
    run_->Tap(gui::KeyF12);
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Captions()[0], u"Confirmation");
  }
  EXPECT_TRUE(core()->IsActive());
  EXPECT_FALSE(core()->IsPaused());
  // Back at the saved point (a second of running later at most), and on.
  const int64_t loaded = Cycles();
  EXPECT_LT(loaded, savedCycles + 3000000);
  EXPECT_TRUE(run_->PumpUntil([&] { return Cycles() > loaded + 100000; }));
  const std::string console = apptest::ConsoleText(core());
  EXPECT_EQ(console.find("[ERROR]"), std::string::npos) << console;
}

TEST_F(StateCommands, LoadStateWhileStoppedAsksNothing) {
  CDialogAnswer answer({CDialogAnswer::Press(IDYES)}, 500);
  // Execute returns true although no state was saved; the outcome shows in the console, and the
  // searched words must match the program's own spelling.
  EXPECT_TRUE(run_->Menu().GetLoadStateItem()->Execute(-1));
  EXPECT_EQ(answer.Answered(), 0);
  EXPECT_NE(apptest::ConsoleText(core()).find("did not exists"), std::string::npos);
}

TEST_F(StateCommands, SaveStateWhilePausedStaysPaused) {
  ASSERT_TRUE(run_->StartEmulation());
  // Paused beforehand, the machine must still be paused afterwards: the command has to put back
  // the state it found, not simply resume.
  core()->Pause(true);
  {
    CDialogAnswer answer({CDialogAnswer::Press(IDYES)});
    run_->Tap(gui::KeyF11);
    ASSERT_EQ(answer.Answered(), 1);
  }
  EXPECT_TRUE(Exists(StateFile()));
  EXPECT_TRUE(core()->IsPaused());
  core()->Resume();
}

TEST_F(StateCommands, AboutPausesUntilItIsClosed) {
  // The size falls in steps as the argument grows; 17 and 18, like 25 and 26, lie on either side
  // of a step.
  EXPECT_EQ(emu::AboutHeadingSize(17), 19);
  EXPECT_EQ(emu::AboutHeadingSize(18), 17);
  EXPECT_EQ(emu::AboutHeadingSize(23), 16);
  EXPECT_EQ(emu::AboutHeadingSize(25), 15);
  EXPECT_EQ(emu::AboutHeadingSize(26), 14);
  const std::u16string version = Text(emu::AboutVersionLine());
  // rfind with position 0 can match only at the start, which makes this a prefix test; the text
  // after the x is left open.
  EXPECT_EQ(version.rfind(u"Version 0.98 (Unicode, x", 0), 0u)
      << std::string(version.begin(), version.end());

  ASSERT_TRUE(run_->StartEmulation());
  gui::CMenuItem* about = CAppRun::Find(run_->Menu().GetHelpMenu(), u"About...");
  ASSERT_NE(about, nullptr);
  bool paused = false;
  {
    CDialogAnswer answer({[&](HWND dialog) {
      paused = core()->IsPaused();
      return CDialogAnswer::Press(IDCANCEL)(dialog);
    }});
    ASSERT_TRUE(run_->Execute(about));
    ASSERT_EQ(answer.Answered(), 1);
    EXPECT_EQ(answer.Captions()[0], u"About");
  }
  EXPECT_TRUE(paused);
  EXPECT_FALSE(core()->IsPaused());
}

}  // namespace
