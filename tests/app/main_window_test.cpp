// The program's start and end, as a user meets them: the first start with
// the user agreement, the settings file that the end leaves and the next
// start reads, the window's size and title, the auto-start.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_session.h"
#include "common/text.h"
#include "support/file_helpers.h"

namespace {

using apptest::CAppRun;
using apptest::CProgramFolder;
using apptest::Text;

class MainWindow : public testing::Test {
 protected:
  void SetUp() override { common::SelectLanguage(common::GetDefaultLanguage()); }
  CProgramFolder folder_;
};

bool Exists(const std::u16string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error);
}

// The entries of the bar's own menus that run a command, by whether they
// are enabled.
std::vector<std::u16string> EnabledCommands(CAppRun& run) {
  std::vector<gui::CMenuItem*> entries;
  apptest::CollectEntries(&run.Menu(), &entries);
  std::vector<std::u16string> enabled;
  for (gui::CMenuItem* entry : entries) {
    if (entry->CommandHandler() != nullptr && entry->IsEnabled()) {
      enabled.push_back(Text(entry->GetText()));
    }
  }
  return enabled;
}

TEST_F(MainWindow, TheFirstStartShowsTheAgreementAndOnlyYAcceptsIt) {
  ASSERT_FALSE(Exists(folder_.SettingsFile()));
  CAppRun run;
  ASSERT_TRUE(run.IsStarted());
  ASSERT_NE(run.Core(), nullptr);
  EXPECT_TRUE(run.Registry().IsAgreementPending());
  EXPECT_TRUE(run.Core()->IsConsoleShown());
  // Exit, About... and the languages are the only commands offered.
  EXPECT_EQ(EnabledCommands(run),
            (std::vector<std::u16string>{u"Exit", u"English", u"Russian", u"About..."}));
  // The top menus themselves stay open.
  for (int i = 0; i < run.Menu().GetItemCount(); ++i) {
    EXPECT_TRUE(run.Menu().GetItem(i)->IsEnabled()) << i;
  }

  // Any other key, and the release of Y, change nothing; a Ctrl key is
  // still tracked.
  EXPECT_TRUE(run.Key('A', true));
  EXPECT_TRUE(run.Key('A', false));
  EXPECT_TRUE(run.Key('Y', false));
  EXPECT_TRUE(run.Key(gui::KeyLeftControl, true));
  EXPECT_TRUE(run.Window().IsCtrlHeld());
  EXPECT_TRUE(run.Key(gui::KeyLeftControl, false));
  EXPECT_TRUE(run.Registry().IsAgreementPending());
  EXPECT_FALSE(run.Menu().GetStartItem()->IsEnabled());

  EXPECT_TRUE(run.Key('Y', true));
  EXPECT_FALSE(run.Registry().IsAgreementPending());
  // The menu is open at once; the banner replaces the text at the next
  // refresh.
  EXPECT_TRUE(run.Menu().GetStartItem()->IsEnabled());
  EXPECT_TRUE(run.PumpUntil([&] { return !run.Window().IsConsoleResetPending(); }));
  run.Key('Y', false);

  ASSERT_TRUE(run.Close());
  EXPECT_TRUE(Exists(folder_.SettingsFile()));
}

TEST_F(MainWindow, TheNextStartSkipsTheAgreementAndKeepsTheChoices) {
  {
    CAppRun run;
    ASSERT_TRUE(run.IsStarted());
    run.Accept();
    // The View's Toolbar, both startup options (their effect is tested on
    // their own), the language.
    gui::CMenu* view = run.Menu().GetViewMenu();
    gui::CMenuItem* toolbar = CAppRun::Find(view, u"Toolbar");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->IsChecked());
    run.Execute(toolbar);
    EXPECT_FALSE(toolbar->IsChecked());
    EXPECT_FALSE(run.Registry().guiShowToolbar);
    ASSERT_TRUE(run.Close());
  }
  CAppRun next;
  ASSERT_TRUE(next.IsStarted());
  EXPECT_FALSE(next.Registry().IsAgreementPending());
  EXPECT_TRUE(next.Menu().GetStartItem()->IsEnabled());
  EXPECT_FALSE(next.Registry().guiShowToolbar);
  EXPECT_FALSE(CAppRun::Find(next.Menu().GetViewMenu(), u"Toolbar")->IsChecked());
}

TEST_F(MainWindow, WhileTheAgreementIsPendingNothingIsWrittenAtTheEnd) {
  {
    CAppRun run;
    ASSERT_TRUE(run.IsStarted());
    ASSERT_TRUE(run.Close());
  }
  EXPECT_FALSE(Exists(folder_.SettingsFile()));
  CAppRun next;
  EXPECT_TRUE(next.Registry().IsAgreementPending());
}

TEST_F(MainWindow, ADamagedSettingsFileStartsWithTheDefaultsAndSaysSoOnce) {
  ASSERT_TRUE(testsupport::WriteFileBytes(folder_.SettingsFile(), {'Q', 'E', 'L', 'I', 'N', 'O'}));
  CAppRun run;
  ASSERT_TRUE(run.IsStarted());
  EXPECT_TRUE(run.Registry().IsAgreementPending());
  EXPECT_TRUE(run.Registry().guiShowToolbar);
  // One line on the console names the file.
  const std::string text = apptest::ConsoleText(run.Core());
  size_t count = 0;
  for (size_t at = text.find("damaged"); at != std::string::npos; at = text.find("damaged", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << text;
}

TEST_F(MainWindow, TheWindowSizeFollowsTheScreen) {
  struct Case {
    int screenWidth, screenHeight, width, height;
  };
  const Case cases[] = {{1024, 768, 970, 600},
                        {1280, 1024, 970, 728},
                        {800, 600, 800, 600},
                        {1000, 780, 970, 728},
                        {999, 779, 800, 600}};
  for (const Case& c : cases) {
    int width = 0, height = 0;
    emu::CEmuMainWindow::SizeForScreen(c.screenWidth, c.screenHeight, &width, &height);
    EXPECT_EQ(width, c.width) << c.screenWidth;
    EXPECT_EQ(height, c.height) << c.screenHeight;
  }
  // The test display is 1280 x 1024.
  CAppRun run;
  ASSERT_TRUE(run.IsStarted());
  RECT rect;
  ASSERT_TRUE(GetWindowRect(run.Handle(), &rect));
  EXPECT_EQ(rect.right - rect.left, 970);
  EXPECT_EQ(rect.bottom - rect.top, 728);
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  run.Window().GetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
  EXPECT_EQ(minWidth, 520);
  EXPECT_EQ(minHeight, 390);
  EXPECT_EQ(maxWidth, 0);
  EXPECT_EQ(maxHeight, 2048);
}

TEST_F(MainWindow, TheTitleIsTheProgramAndTheCoresStatus) {
  CAppRun run;
  ASSERT_TRUE(run.IsStarted());
  run.Accept();
  const std::u16string title = u"QEL / Vector Emulator";
  common::CWideString status;
  run.Core()->GetStatusText(status);
  ASSERT_FALSE(status.IsEmpty());
  run.Window().UpdateStatus();
  EXPECT_EQ(Text(run.Window().GetTitle()), title + u" - " + Text(status));
  wchar_t native[256] = {};
  GetWindowTextW(run.Handle(), native, 256);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(native)),
            title + u" - " + Text(status));
}

TEST_F(MainWindow, AutoStartRunsTheMachineOnlyOnceTheAgreementIsAccepted) {
  if (apptest::DemoProgram().empty()) GTEST_SKIP() << "demo.asm was not assembled (no pasmo)";
  ASSERT_TRUE(folder_.MountDemoAtStart());
  for (bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "pending" : "accepted");
    ASSERT_TRUE(folder_.WriteSettings(pending, true));
    CAppRun run;
    ASSERT_TRUE(run.IsStarted());
    EXPECT_TRUE(run.Registry().guiAutoStartEmulation);
    EXPECT_EQ(run.Registry().IsAgreementPending(), pending);
    // Started in the window's creation, without any menu action.
    EXPECT_EQ(run.Core()->IsActive(), !pending);
    if (!pending) {
      EXPECT_TRUE(run.PumpUntil([&] { return run.Core()->IsInLoop(); }));
      EXPECT_FALSE(run.Core()->IsConsoleShown());
    }
  }
}

TEST_F(MainWindow, MaximizeOnStartupTakesEffectAtTheNextStart) {
  {
    CAppRun run;
    ASSERT_TRUE(run.IsStarted());
    run.Accept();
    EXPECT_FALSE(IsZoomed(run.Handle()));
    gui::CMenuItem* option =
        CAppRun::Find(run.Menu().GetSettingsMenu(), u"Maximize window on startup");
    ASSERT_NE(option, nullptr);
    run.Execute(option);
    EXPECT_TRUE(option->IsChecked());
    EXPECT_FALSE(IsZoomed(run.Handle()));
    ASSERT_TRUE(run.Close());
  }
  CAppRun next;
  ASSERT_TRUE(next.IsStarted());
  EXPECT_TRUE(next.PumpUntil([&] { return IsZoomed(next.Handle()) != FALSE; }));
}

TEST_F(MainWindow, TheGuiIdleWaitAnswersAtOnceWithoutAnApplication) {
  EXPECT_TRUE(emu::WaitForGuiIdle(1000));
  CAppRun run;
  ASSERT_TRUE(run.IsStarted());
  // Started, without a message loop of its own: idle as well.
  EXPECT_TRUE(emu::WaitForGuiIdle(1));
}

}  // namespace
