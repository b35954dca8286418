#pragma once
// One run of the program inside the test process: the emulator application
// starts with its main window on the test's display, in a program folder of
// its own (a fresh temporary folder unless a test keeps one for a second
// start), and the test drives the window through its handlers and menu
// entries while it pumps the window's messages.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/emu_application.h"
#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "gui/menu.h"
#include "support/program_folders.h"

namespace apptest {

// The program folder of one or more runs, removed at the end.
class CProgramFolder {
 public:
  CProgramFolder() { folders_.Plain(); }
  // The settings file the program writes at its end.
  std::u16string SettingsFile() const { return folders_.Program() + u"QELEmul.ini"; }
  const std::u16string& Path() const { return folders_.Program(); }
  // The drive settings file that mounts the demonstration program in the
  // ROM slot at the next start (as `make run` does); false without it.
  bool MountDemoAtStart();
  // A settings file with these values, as a registry writes it (also while
  // the agreement is pending, which the program itself never saves).
  bool WriteSettings(bool agreementPending, bool autoStart);

 private:
  testsupport::CProgramFolders folders_;
};

// The demonstration program's file, as this program reaches it; empty
// without the assembler.
std::string DemoProgram();

// The emulator application with its main window, made and shown.
class CAppRun {
 public:
  // factories: the registry's prototypes (null: the program's own).
  explicit CAppRun(const emu::CRegistryFactories* factories = nullptr);
  // Closes the window (when still open) and ends the application.
  ~CAppRun();

  bool IsStarted() const { return started_; }
  emu::CEmuMainWindow& Window() { return *window_; }
  emu::CEmuMainMenu& Menu() { return *window_->GetMainMenu(); }
  emu::CEmuCore* Core() { return window_->GetCore(); }
  emu::CEmulatorRegistry& Registry() { return window_->Registry(); }
  HWND Handle() { return window_->GetHandle(); }

  // Handles the window's messages until the condition holds; false after
  // the time-out.
  bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
  // A key as the window's key handler gets it; its answer.
  bool Key(int code, bool pressed);
  // A press and a release.
  void Tap(int code);
  // A mouse event as the screen's mouse handler gets it; its answer.
  bool Mouse(int x, int y, gui::MouseEvent event);
  // Runs an entry's command (kind 0) and then lets the window work.
  bool Execute(gui::CMenuItem* item);
  // Y accepted: the agreement no longer pending.
  void Accept();
  // The demonstration program in the ROM slot (the emulation stopped).
  bool MountDemo();
  // Start from the Emulation menu, until the run loop runs.
  bool StartEmulation();
  // Ends the run as the window's close box does: true when the window went.
  bool Close();

  // The entry of a menu whose text is text, or null.
  static gui::CMenuItem* Find(gui::CMenu* menu, const char16_t* text);

 private:
  std::unique_ptr<emu::CEmuApplication> application_;
  emu::CEmuMainWindow* window_ = nullptr;  // the application's
  bool started_ = false;
  bool closed_ = false;
};

// Every entry below menu, depth first (menus themselves included).
void CollectEntries(gui::CMenuItem* menu, std::vector<gui::CMenuItem*>* out);
std::u16string Text(const common::CWideString& text);
// Every line of the core's console, each ended by a line break.
std::string ConsoleText(emu::CEmuCore* core);

}  // namespace apptest
