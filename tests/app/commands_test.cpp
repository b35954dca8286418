// The menu bar and its commands on the running program: what the bar holds,
// the emulation commands with the states of their entries, the pacing
// switches, the renderer, sound, machine and language choices, the view.
#include <gtest/gtest.h>

#include "app/app_session.h"
#include "common/menu.h"
#include "common/text.h"
#include "emu/framework/computer.h"
#include "emu/framework/renderer.h"
#include "emu/framework/sound_output.h"

namespace {

using apptest::CAppRun;
using apptest::CProgramFolder;
using apptest::Text;

// Shared ground for the command tests: a fresh program folder, a language reset before each test,
// and a run that exists only once StartRun has made it. A test that needs a different start, such
// as the one with its own factories, skips StartRun and makes a local CAppRun in the same folder.
class Commands : public testing::Test {
 protected:
  // The current language belongs to the process, not to one run, and the language test ends with
  // Russian selected. Without this reset a later test would look up its English menu texts in
  // vain.
  void SetUp() override { common::SelectLanguage(common::GetDefaultLanguage()); }
  // A started, accepted run with the demonstration program in its ROM slot.
  bool StartRun() {
    // A missing demonstration program and a failed start both answer false here. START_RUN
    // therefore checks the program first, so that only a real failure reaches its ASSERT_TRUE.
    if (apptest::DemoProgram().empty()) return false;
    run_.reset(new CAppRun());
    if (!run_->IsStarted()) return false;
    // The agreement is settled before anything else, and the program is mounted while the
    // emulation is still stopped, as MountDemo requires.
    run_->Accept();
    return run_->MountDemo();
  }
  // Valid only after StartRun has filled run_; both accessors dereference it unchecked.
  CAppRun& run() { return *run_; }
  emu::CEmuMainMenu& menu() { return run_->Menu(); }

  // Declared before run_ and so destroyed after it: the run can still write its settings file at
  // its end, and only then is the folder removed.
  CProgramFolder folder_;
  std::unique_ptr<CAppRun> run_;
};

// A macro rather than a helper function, because GTEST_SKIP and ASSERT_TRUE return from the
// function they stand in. Inside a helper they would leave only the helper and the test would go
// on without a run. The do/while makes it one statement.
#define START_RUN()                                                                     \
  do {                                                                                  \
    if (apptest::DemoProgram().empty()) GTEST_SKIP() << "demo.asm was not assembled"; \
    ASSERT_TRUE(StartRun());                                                            \
  } while (0)

// The texts of a menu in order, separators as "-". A null menu gives an empty list, so a failed
// lookup or cast passed in shows up as a mismatch instead of a crash.
std::vector<std::u16string> Texts(gui::CMenu* menu) {
  std::vector<std::u16string> texts;
  for (int i = 0; menu != nullptr && i < menu->GetItemCount(); ++i) {
    gui::CMenuItem* entry = menu->GetItem(i);
    texts.push_back(entry->IsSeparator() ? u"-" : Text(entry->GetText()));
  }
  return texts;
}

// The bar's own entries (those the core's models did not give; the
// separator before the models' entries is the bar's).
std::vector<std::u16string> OwnTexts(gui::CMenu* menu) {
  std::vector<std::u16string> texts;
  for (int i = 0; menu != nullptr && i < menu->GetItemCount(); ++i) {
    gui::CMenuItem* entry = menu->GetItem(i);
    // A user pointer marks an entry copied from a core model. The separator in front of the copies
    // carries none, which is why the expected Video list ends in "-".
    if (entry->GetUserPointer() != nullptr) continue;
    texts.push_back(entry->IsSeparator() ? u"-" : Text(entry->GetText()));
  }
  return texts;
}

TEST_F(Commands, TheBarHoldsItsTenMenusAndTheirEntries) {
  START_RUN();
  EXPECT_EQ(Texts(&menu()), (std::vector<std::u16string>{u"Emulation", u"Computer", u"Drives",
                                                         u"Video", u"Sound", u"Input", u"Debug",
                                                         u"View", u"Settings", u"Help"}));
  EXPECT_EQ(Texts(menu().GetEmulationMenu()),
            (std::vector<std::u16string>{u"Start", u"Stop", u"-", u"Pause", u"-",
                                         u"Synchronization", u"Fast Initialization", u"-",
                                         u"Save State\tF11", u"Load State\tF12", u"-", u"Exit"}));
  // The two models with the registry's empty entry between them.
  gui::CMenu* computer = menu().GetComputerMenu();
  // An assertion and not an expectation, since the lines below dereference the entries 0 to 2.
  ASSERT_GE(computer->GetItemCount(), 3);
  EXPECT_EQ(Text(computer->GetItem(0)->GetText()), u"Vector-06c w/BIOS");
  EXPECT_EQ(computer->GetItem(0)->GetUserValue(), 0);
  EXPECT_TRUE(computer->GetItem(0)->IsChecked());
  EXPECT_TRUE(computer->GetItem(1)->IsSeparator());
  EXPECT_EQ(Text(computer->GetItem(2)->GetText()), u"Vector-06c.02  (1991)");
  // The user value counts the registry's empty entry too: the second machine is number 2, not 1,
  // and that is the number the window reports as its current machine.
  EXPECT_EQ(computer->GetItem(2)->GetUserValue(), 2);
  EXPECT_FALSE(computer->GetItem(2)->IsChecked());
  EXPECT_EQ(OwnTexts(menu().GetVideoMenu()),
            (std::vector<std::u16string>{u"WinGDI renderer", u"OpenGL renderer", u"-"}));
  EXPECT_EQ(OwnTexts(menu().GetSoundMenu()),
            (std::vector<std::u16string>{u"No Sound", u"WaveSound", u"DirectSound", u"-"}));
  EXPECT_EQ(OwnTexts(menu().GetInputMenu()),
            (std::vector<std::u16string>{u"Capture Mouse on DblClick"}));
  EXPECT_EQ(Texts(menu().GetViewMenu()),
            (std::vector<std::u16string>{u"Emulation Screen", u"Console Window", u"-",
                                         u"Fullscreen\tAlt+Enter", u"-", u"Toolbar"}));
  EXPECT_EQ(OwnTexts(menu().GetSettingsMenu()),
            (std::vector<std::u16string>{u"Maximize window on startup", u"Auto-start emulation",
                                         u"-", u"Language", u"-"}));
  EXPECT_EQ(Texts(menu().GetHelpMenu()), (std::vector<std::u16string>{u"About..."}));
  // Find may answer null; the cast passes that on and Texts turns it into an empty list, which
  // fails the comparison below.
  gui::CMenu* languages = dynamic_cast<gui::CMenu*>(CAppRun::Find(menu().GetSettingsMenu(), u"Language"));
  EXPECT_EQ(Texts(languages), (std::vector<std::u16string>{u"English", u"Russian"}));
}

TEST_F(Commands, TheCoresMenusFollowTheBarsOwnAndABuildAgainDuplicatesNothing) {
  START_RUN();
  // Ties the number under which the core hands out a model menu to the bar's menu that takes its
  // entries.
  struct Pair {
    int id;
    gui::CMenu* menu;
  };
  // The order matters beyond this table: the chain of conditions after the second Build picks its
  // menus by the same positions, so a row added or moved here needs the same change there.
  const Pair pairs[] = {{1, menu().GetComputerMenu()}, {5, menu().GetInputMenu()},
                        {7, menu().GetDebugMenu()},    {3, menu().GetVideoMenu()},
                        {4, menu().GetSoundMenu()},    {10, menu().GetSettingsMenu()}};
  std::vector<int> counts;
  for (const Pair& pair : pairs) {
    common::CMenu* model = run().Core()->GetMenu(pair.id);
    ASSERT_NE(model, nullptr) << pair.id;
    // The copies follow a separator, in the model's order, tagged with
    // their model items.
    int first = -1;
    for (int i = 0; i < pair.menu->GetItemCount(); ++i) {
      if (pair.menu->GetItem(i)->GetUserPointer() != nullptr) {
        first = i;
        break;
      }
    }
    // A model without entries must leave no tagged copy behind. Otherwise the first tagged entry
    // has to stand for the model's first child.
    if (model->GetChildCount() == 0) {
      EXPECT_EQ(first, -1) << pair.id;
    } else {
      ASSERT_GT(first, -1) << pair.id;
      // A menu with no entries of its own starts directly with the copies (first is 0), and then
      // no separator is expected.
      if (first > 0) {
        EXPECT_TRUE(pair.menu->GetItem(first - 1)->IsSeparator()) << pair.id;
      }
      EXPECT_EQ(pair.menu->GetItem(first)->GetUserPointer(), model->GetChild(0)) << pair.id;
    }
    // The size after the first build, kept for comparison: a second build that appended instead of
    // replacing would give a larger number.
    counts.push_back(pair.menu->GetItemCount());
  }
  ASSERT_TRUE(menu().Build());
  for (size_t i = 0; i < std::size(pairs); ++i) {
    // Fetched from the bar again rather than taken from pairs[i].menu, so the check does not
    // depend on the earlier menu objects surviving Build.
    gui::CMenu* again = i == 0 ? menu().GetComputerMenu()
                      : i == 1 ? menu().GetInputMenu()
                      : i == 2 ? menu().GetDebugMenu()
                      : i == 3 ? menu().GetVideoMenu()
                      : i == 4 ? menu().GetSoundMenu()
                               : menu().GetSettingsMenu();
    EXPECT_EQ(again->GetItemCount(), counts[i]) << pairs[i].id;
  }
  EXPECT_EQ(menu().GetItemCount(), 10);
}

TEST_F(Commands, ModelEntriesAreCopiedWithoutStraySeparatorsAndRunTheirItems) {
  START_RUN();
  // A model of its own: an entry, two separators in a row, a check entry
  // bound to a flag, a submenu, a closing separator.
  common::CMenuItem model;
  // The check item keeps the address of this flag, and the copied entries point at the model's
  // items. Both are locals, so the copies have to be deleted before the test returns.
  bool flag = false;
  model.AddItem(common::CAnsiString("First"));
  model.AddSeparator();
  model.AddSeparator();
  model.AddCheckItem(common::CAnsiString("Flag"), &flag);
  common::CMenu* sub = model.AddItem(common::CAnsiString("More"));
  sub->AddItem(common::CAnsiString("Inner"));
  model.AddSeparator();
  gui::CMenu* target = menu().GetDebugMenu();
  // Emptied first, so that the copies start at index 0 and the whole list can be compared.
  target->DeleteAllItems();
  // The model's six children (First, two separators, Flag, More, separator) become four entries:
  // the double separator shrinks to one and the closing one is dropped.
  ASSERT_TRUE(emu::CEmuMainMenu::AddModelItems(&model, target, true));
  EXPECT_EQ(Texts(target), (std::vector<std::u16string>{u"First", u"-", u"Flag", u"More"}));
  gui::CMenuItem* check = target->GetItem(2);
  EXPECT_TRUE(check->IsCheckable());
  // Positions shift where separators are left out: entry 2 of the target stands for child 3 of the
  // model. The user pointer keeps the link.
  EXPECT_EQ(check->GetUserPointer(), model.GetChild(3));
  EXPECT_TRUE(target->GetItem(3)->GetSubmenuArgument());
  EXPECT_EQ(Texts(dynamic_cast<gui::CMenu*>(target->GetItem(3))),
            (std::vector<std::u16string>{u"Inner"}));

  // Choosing the entry runs the model item; its check follows the flag.
  EXPECT_TRUE(run().Execute(check));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(check->IsChecked());
  // Changed behind the entry's back, so the check mark is looked at only after RefreshAll has read
  // the flag again.
  flag = false;
  check->RefreshAll();
  EXPECT_FALSE(check->IsChecked());
  // The whole Debug menu goes before the model does.
  target->DeleteAllItems();
}

TEST_F(Commands, StartPauseAndStopMoveTheEntriesAlong) {
  START_RUN();
  gui::CMenuItem* start = menu().GetStartItem();
  gui::CMenuItem* pause = menu().GetPauseItem();
  gui::CMenuItem* stop = menu().GetStopItem();
  // Read in the order Start enabled, Pause enabled, Pause checked, Stop enabled. While paused this
  // gives false, true, true, true: only the check tells it from a plain run.
  auto states = [&] {
    return std::vector<bool>{start->IsEnabled(), pause->IsEnabled(), pause->IsChecked(),
                             stop->IsEnabled()};
  };
  EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
  // Stop and Pause while stopped do nothing.
  EXPECT_TRUE(run().Execute(stop));
  // Both entries are disabled at this point, yet run().Execute answers true; what counts is that
  // the core stays inactive.
  EXPECT_TRUE(run().Execute(pause));
  EXPECT_FALSE(run().Core()->IsActive());

  ASSERT_TRUE(run().StartEmulation());
  EXPECT_FALSE(run().Core()->IsConsoleShown());
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false, true}));
  // Start while running does nothing.
  EXPECT_TRUE(run().Execute(start));
  EXPECT_TRUE(run().Core()->IsActive());

  EXPECT_TRUE(run().Execute(pause));
  EXPECT_TRUE(run().Core()->IsPaused());
  EXPECT_EQ(states(), (std::vector<bool>{false, true, true, true}));
  EXPECT_TRUE(run().Execute(pause));
  EXPECT_FALSE(run().Core()->IsPaused());
  EXPECT_EQ(states(), (std::vector<bool>{false, true, false, true}));

  EXPECT_TRUE(run().Execute(stop));
  EXPECT_FALSE(run().Core()->IsActive());
  EXPECT_TRUE(run().Core()->IsConsoleShown());
  EXPECT_EQ(states(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(Commands, ARunThatEndsByItselfGivesTheEntriesBack) {
  START_RUN();
  ASSERT_TRUE(run().StartEmulation());
  // Stopped behind the menu's back (as a machine that fails does).
  run().Core()->StopEmulation();
  // The core was stopped directly and not through the menu's command, so the entries catch up only
  // while the window handles its messages. Checking without pumping would be too early.
  EXPECT_TRUE(run().PumpUntil([&] { return menu().GetStartItem()->IsEnabled(); }));
  EXPECT_FALSE(menu().GetStopItem()->IsEnabled());
}

TEST_F(Commands, SynchronizationAndFastInitializationSetThePacing) {
  START_RUN();
  emu::CEmuCore* core = run().Core();
  gui::CMenuItem* sync = CAppRun::Find(menu().GetEmulationMenu(), u"Synchronization");
  gui::CMenuItem* fast = CAppRun::Find(menu().GetEmulationMenu(), u"Fast Initialization");
  ASSERT_NE(sync, nullptr);
  ASSERT_NE(fast, nullptr);
  EXPECT_TRUE(sync->IsChecked());
  EXPECT_TRUE(sync->IsEnabled());
  EXPECT_FALSE(fast->IsChecked());

  // Off: both pacing flags off; on again: both on.
  run().Execute(sync);
  EXPECT_FALSE(core->GetSynchronization().Get());
  EXPECT_FALSE(core->IsRealTime());
  EXPECT_FALSE(sync->IsChecked());
  run().Execute(sync);
  EXPECT_TRUE(core->GetSynchronization().Get());
  EXPECT_TRUE(core->IsRealTime());

  // Fast initialization follows the setting; turned off while the run is
  // unpaced it brings real time back at once.
  run().Execute(fast);
  EXPECT_TRUE(run().Registry().emuFastInit);
  EXPECT_TRUE(core->GetFastInit().Get());
  EXPECT_TRUE(fast->IsChecked());
  // Puts the core into the unpaced state by hand, so that the real time found after the next
  // command can only come from turning fast initialization off.
  core->SetRealTime(false);
  run().Execute(fast);
  EXPECT_FALSE(run().Registry().emuFastInit);
  EXPECT_FALSE(core->GetFastInit().Get());
  EXPECT_TRUE(core->IsRealTime());
}

TEST_F(Commands, RendererAndSoundChoicesAreRefusedWhileRunningAndRecordedOtherwise) {
  START_RUN();
  emu::CEmulatorRegistry& registry = run().Registry();
  gui::CMenu* video = menu().GetVideoMenu();
  gui::CMenu* sound = menu().GetSoundMenu();
  gui::CMenuItem* gdi = video->GetItem(0);
  gui::CMenuItem* opengl = video->GetItem(1);
  gui::CMenuItem* noSound = sound->GetItem(0);
  // The sound in use is read from the registry instead of being assumed. Its number also serves as
  // the menu position, because the bar's own sound entries come first in the menu.
  const int selectedSound = registry.GetSelectedSoundOutput();
  gui::CMenuItem* current = sound->GetItem(selectedSound);
  EXPECT_EQ(registry.GetSelectedRenderer(), 0);
  EXPECT_TRUE(gdi->IsChecked());
  EXPECT_TRUE(current->IsChecked());

  // The chosen one again: nothing.
  emu::CRenderer* renderer = run().Core()->GetScreenRenderer();
  EXPECT_TRUE(run().Execute(gdi));
  // The same pointer as before shows that choosing the current renderer again did not exchange it.
  EXPECT_EQ(run().Core()->GetScreenRenderer(), renderer);

  ASSERT_TRUE(run().StartEmulation());
  EXPECT_FALSE(opengl->IsEnabled());
  EXPECT_FALSE(noSound->IsEnabled());
  // Called on the entry itself and expected to answer false while the emulation runs. The registry
  // is compared afterwards, since a refusal must not leave the choice recorded.
  EXPECT_FALSE(opengl->Execute(-1));
  EXPECT_FALSE(noSound->Execute(-1));
  EXPECT_EQ(registry.GetSelectedRenderer(), 0);
  EXPECT_EQ(registry.GetSelectedSoundOutput(), selectedSound);
  // The emulation has to be stopped before the same two entries can be chosen with effect below.
  run().Execute(menu().GetStopItem());

  EXPECT_TRUE(run().Execute(opengl));
  EXPECT_EQ(registry.GetSelectedRenderer(), 1);
  // The choice is recorded twice, as a number and by name, and the core must already hold the new
  // renderer without a restart.
  EXPECT_STREQ(registry.emuDefaultScreen.GetAnsi(), "OpenGL");
  EXPECT_STREQ(run().Core()->GetScreenRenderer()->GetName(), "OpenGL");
  EXPECT_TRUE(opengl->IsChecked());
  EXPECT_FALSE(gdi->IsChecked());
  EXPECT_TRUE(run().Execute(noSound));
  EXPECT_EQ(registry.GetSelectedSoundOutput(), 0);
  EXPECT_STREQ(registry.emuDefaultSound.GetAnsi(), "No Sound");
  EXPECT_TRUE(run().Core()->GetSoundOutput()->IsNull());
  // Start is back once the choice is made.
  EXPECT_TRUE(menu().GetStartItem()->IsEnabled());
  // And the machine runs on the new ones.
  EXPECT_TRUE(run().StartEmulation());
}

TEST_F(Commands, AnotherMachineIsChosenOnlyWhileStopped) {
  START_RUN();
  gui::CMenu* computer = menu().GetComputerMenu();
  gui::CMenuItem* bios = computer->GetItem(0);
  gui::CMenuItem* bootRom = computer->GetItem(2);
  // Kept to compare by address: choosing the current machine again must not build a new one.
  emu::CComputer* machine = run().Core()->GetMachine();
  // The current machine: nothing.
  EXPECT_TRUE(run().Execute(bios));
  EXPECT_EQ(run().Core()->GetMachine(), machine);

  ASSERT_TRUE(run().StartEmulation());
  EXPECT_FALSE(bootRom->IsEnabled());
  EXPECT_FALSE(bootRom->Execute(-1));
  EXPECT_EQ(run().Window().GetCurrentMachine(), 0);
  run().Execute(menu().GetStopItem());

  // Counted before the switch. If the old machine's entries stayed in the menu next to the new
  // ones, the count after it would differ.
  const int entries = menu().GetSettingsMenu()->GetItemCount();
  EXPECT_TRUE(run().Execute(bootRom));
  EXPECT_EQ(run().Window().GetCurrentMachine(), 2);
  // The window and the core each keep the machine's number. Both must say 2, the registry position
  // with the empty entry counted.
  EXPECT_EQ(run().Core()->GetConfigIndex(), 2);
  EXPECT_STREQ(run().Core()->GetMachine()->GetModelId(), "vector06c_02");
  EXPECT_STREQ(run().Registry().emuDefaultConfig.GetAnsi(), "vector06c_02");
  EXPECT_TRUE(bootRom->IsChecked());
  EXPECT_FALSE(bios->IsChecked());
  EXPECT_FALSE(run().Window().IsMachineSwitching());
  // The new machine's menus took the old one's place.
  EXPECT_EQ(menu().GetSettingsMenu()->GetItemCount(), entries);
}

TEST_F(Commands, TheLanguageRelabelsTheMenusAtOnce) {
  START_RUN();
  gui::CMenu* languages =
      dynamic_cast<gui::CMenu*>(CAppRun::Find(menu().GetSettingsMenu(), u"Language"));
  ASSERT_NE(languages, nullptr);
  gui::CMenuItem* english = languages->GetItem(0);
  gui::CMenuItem* russian = languages->GetItem(1);
  EXPECT_TRUE(english->IsChecked());
  // The current one again: nothing changes.
  EXPECT_TRUE(run().Execute(english));
  EXPECT_EQ(Text(menu().GetEmulationMenu()->GetText()), u"Emulation");

  EXPECT_TRUE(run().Execute(russian));
  // The choice must reach both places: the registry, which belongs to this run, and the
  // process-wide current language.
  EXPECT_EQ(run().Registry().guiLanguage, 1);
  EXPECT_EQ(common::GetCurrentLanguage(), 1);
  EXPECT_EQ(Text(menu().GetEmulationMenu()->GetText()), u"Эмуляция");
  EXPECT_EQ(Text(menu().GetStartItem()->GetText()), u"Старт");
  EXPECT_EQ(Text(languages->GetText()), u"Язык (Language)");
  // Names of machines and languages keep their texts.
  EXPECT_EQ(Text(menu().GetComputerMenu()->GetItem(0)->GetText()), u"Vector-06c w/BIOS");
  EXPECT_EQ(Text(english->GetText()), u"English");
  EXPECT_TRUE(russian->IsChecked());
  EXPECT_FALSE(english->IsChecked());
  // The status speaks Russian as well.
  ASSERT_TRUE(run().StartEmulation());
  // The title takes up the status only while messages are handled, so the test pumps until the
  // Russian word appears, for at most five seconds instead of the usual ten.
  EXPECT_TRUE(run().PumpUntil([&] {
    return Text(run().Window().GetTitle()).find(u"Скорость") != std::u16string::npos;
  }, 5000));
}

TEST_F(Commands, TheViewSwitchesBetweenScreenAndConsole) {
  START_RUN();
  gui::CMenuItem* screen = menu().GetEmulationScreenItem();
  gui::CMenuItem* console = menu().GetConsoleWindowItem();
  // Stopped: the console, and no screen to go to.
  EXPECT_FALSE(screen->IsEnabled());
  EXPECT_TRUE(console->IsChecked());
  // The console is already the view shown and no emulation runs, so the entry answers false.
  // During the run below the same entry works.
  EXPECT_FALSE(console->Execute(-1));

  ASSERT_TRUE(run().StartEmulation());
  EXPECT_TRUE(screen->IsChecked());
  EXPECT_TRUE(run().Execute(console));
  EXPECT_TRUE(run().Core()->IsConsoleShown());
  EXPECT_TRUE(console->IsChecked());
  EXPECT_FALSE(screen->IsChecked());
  EXPECT_TRUE(run().Execute(screen));
  EXPECT_FALSE(run().Core()->IsConsoleShown());
  EXPECT_TRUE(screen->IsChecked());
}

TEST_F(Commands, FullscreenCoversTheScreenAndGivesThePlaceBack) {
  START_RUN();
  gui::CMenuItem* fullscreen = CAppRun::Find(menu().GetViewMenu(), u"Fullscreen\tAlt+Enter");
  ASSERT_NE(fullscreen, nullptr);
  // The window's place before the switch; all four edges are compared with it after the return, so
  // both position and size must come back.
  RECT before;
  ASSERT_TRUE(GetWindowRect(run().Handle(), &before));
  EXPECT_TRUE(run().Execute(fullscreen));
  EXPECT_TRUE(run().Window().IsFullScreenOn());
  RECT full;
  ASSERT_TRUE(GetWindowRect(run().Handle(), &full));
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  // The window may reach past the right edge of the screen, so the width is only a lower bound,
  // while the bottom has to match exactly.
  EXPECT_GE(full.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(full.bottom, GetSystemMetrics(SM_CYSCREEN));
  // The menu bar is detached from the window while it is full screen, and must be attached again
  // after the return.
  EXPECT_EQ(GetMenu(run().Handle()), nullptr);
  EXPECT_TRUE(run().Execute(fullscreen));
  EXPECT_FALSE(run().Window().IsFullScreenOn());
  RECT after;
  ASSERT_TRUE(GetWindowRect(run().Handle(), &after));
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_NE(GetMenu(run().Handle()), nullptr);
}

TEST_F(Commands, ExitClosesTheWindowAndSavesTheSettings) {
  START_RUN();
  ASSERT_TRUE(run().StartEmulation());
  gui::CMenuItem* exit = CAppRun::Find(menu().GetEmulationMenu(), u"Exit");
  ASSERT_NE(exit, nullptr);
  EXPECT_TRUE(exit->Execute(-1));
  // Exit leaves the actual closing to the message loop, so the handle is awaited rather than
  // checked at once.
  EXPECT_TRUE(run().PumpUntil([&] { return run().Handle() == nullptr; }));
  // The window object belongs to the application and outlives its handle, so it can still be asked
  // for its core here.
  EXPECT_EQ(run().Core(), nullptr);
  EXPECT_EQ(emu::CEmuCore::GetLiveCoreCount(), 0);
  std::error_code error;
  // Looked up while the run object still exists: the settings must be written when the window
  // closes, not only when the application is destroyed. With the error code given, exists reports
  // a failed lookup as false instead of throwing.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder_.SettingsFile()), error));
}

// A sound output that cannot be copied: chosen (as the last of the list it
// is the first choice), no core can be made with it, so the window starts
// without one.
class CUncopiableOutput : public emu::CSoundOutput {
 public:
  // The null answer is what keeps the window from making a core with this output.
  CSoundOutput* Clone() override { return nullptr; }
  const char* GetName() override { return "Uncopiable"; }
};

emu::CSoundOutput* CreateUncopiableOutput() { return new CUncopiableOutput(); }

TEST_F(Commands, WithoutACoreTheChoicesAreRecordedAndAChosenMachineBringsOne) {
  emu::RegisterHostBackEnds();
  emu::CRegistryFactories factories = emu::GetProgramFactories();
  // Appended last, because the last sound output of the list is the first choice at the start. The
  // list itself must outlive the run, which is why it is declared before it.
  factories.soundOutputs.push_back(&CreateUncopiableOutput);
  // A local run that hides the fixture's accessor of the same name; it ends with the test body,
  // before the fixture's folder goes.
  CAppRun run(&factories);
  ASSERT_TRUE(run.IsStarted());
  ASSERT_EQ(run.Core(), nullptr);
  EXPECT_EQ(Text(run.Window().GetTitle()), u"QEL / Vector Emulator");
  // Keys go to Windows; nothing is pending for a core that is not there.
  EXPECT_FALSE(run.Key('A', true));
  // Set in the registry directly, since keys are not handled without a core. The entries do not
  // notice such a change, hence the RefreshAll that follows.
  run.Registry().SetAgreementPending(false);
  run.Menu().RefreshAll();
  emu::CEmuMainMenu& bar = run.Menu();

  // With the agreement settled, the missing core is what keeps Start disabled.
  EXPECT_FALSE(bar.GetStartItem()->IsEnabled());
  EXPECT_TRUE(run.Execute(bar.GetVideoMenu()->GetItem(1)));
  EXPECT_EQ(run.Registry().GetSelectedRenderer(), 1);
  // More than a recorded choice: it replaces the output that cannot be copied, so the machine
  // chosen below can get a core.
  EXPECT_TRUE(run.Execute(bar.GetSoundMenu()->GetItem(0)));
  EXPECT_EQ(run.Registry().GetSelectedSoundOutput(), 0);
  EXPECT_TRUE(CAppRun::Find(bar.GetHelpMenu(), u"About...")->IsEnabled());

  // A machine chosen: a core of its own, with the renderer and sound
  // output chosen before.
  gui::CMenuItem* vector = CAppRun::Find(bar.GetComputerMenu(), u"Vector-06c w/BIOS");
  ASSERT_NE(vector, nullptr);
  EXPECT_TRUE(run.Execute(vector));
  ASSERT_NE(run.Core(), nullptr);
  EXPECT_EQ(run.Window().GetCurrentMachine(), vector->GetUserValue());
  // The new core must take up the choices recorded while there was none: entry 1 of the Video menu
  // and entry 0 of the Sound menu.
  EXPECT_STREQ(run.Core()->GetScreenRenderer()->GetName(), "OpenGL");
  EXPECT_TRUE(run.Core()->GetSoundOutput()->IsNull());
  EXPECT_TRUE(bar.GetStartItem()->IsEnabled());
  EXPECT_TRUE(vector->IsChecked());
  EXPECT_TRUE(run.MountDemo());
  EXPECT_TRUE(run.StartEmulation());
}

}  // namespace
