#pragma once
// The emulator's menu bar: Emulation, Computer, Drives, Video, Sound, Input,
// Debug, View, Settings and Help. Besides its own entries it lists the
// machines, renderers, sound outputs and languages, and copies the menu
// models that the emulation core's devices fill (core menus 1 computer,
// 5 input, 7 debug, 3 video, 4 sound, 10 settings) to the end of its menus;
// a copied entry keeps its model item as its user pointer, activates it
// when chosen and takes its states from it.
//
// Every entry runs a command callback (item, position, kind, data): kind 0
// executes, kind 1 recomputes the entry's enabled and checked state; any
// other kind answers false. The callbacks keep no state: each finds the main
// window through the entry's owner. While the user agreement is pending
// every entry disables itself but Exit, About... and the languages.
//
// User values: a machine entry holds its index in the registry's list (a
// configuration (j << 10) | i), a renderer or sound-output entry its index,
// the startup options 0 and 1, a language entry the language index.
#include <cstdint>

#include "gui/menu.h"

namespace common {
class CMenu;
}

namespace emu {

class CEmuMainMenu : public gui::CMenuBar {
 public:
  CEmuMainMenu(gui::CWidget* owner, gui::NativeMenu native);
  // The copied entries go first, so that none keeps a model of the core.
  ~CEmuMainMenu() override;

  // The whole bar, built afresh; false when an entry cannot be added (what
  // was built stays).
  bool Build();
  // Deletes the entries copied from the core's models (unless keepItems),
  // then, unless removeOnly, copies the current core's models in again.
  bool MergeCoreMenus(bool keepItems, bool removeOnly);
  // Appends entries for the model's children to target, recursively.
  static bool AddModelItems(common::CMenu* model, gui::CMenu* target, bool submenuArgument);
  // The Drives menu and the drive indicators.
  bool BuildMediaMenus();

  // ---- Command callbacks -----------------------------------------------------
  static bool OnModelItem(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnStart(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnStop(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnPause(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnSynchronization(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnFastInit(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnSaveState(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnLoadState(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnExit(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnMachine(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnMachineMenu(gui::CMenuItem* item, int position);
  static bool OnRenderer(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnSoundOutput(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnCaptureMouse(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnEmulationScreen(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnConsoleWindow(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnFullscreen(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnToolbar(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnStartupOption(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnLanguage(gui::CMenuItem* item, int position, int kind, int data);
  static bool OnAbout(gui::CMenuItem* item, int position, int kind, int data);

  // Stores the enabled and checked values and pushes those that changed.
  static void SetState(gui::CMenuItem* item, bool enabled, bool checked);
  static void SetEnabledState(gui::CMenuItem* item, bool enabled);
  // Sets the enabled flag and pushes it without comparing.
  static void ForceEnabled(gui::CMenuItem* item, bool enabled);
  // Disables the entry at once (only when it is enabled).
  static void DisableNow(gui::CMenuItem* item);

  gui::CMenuItem* GetStartItem() const { return startItem_; }
  gui::CMenuItem* GetPauseItem() const { return pauseItem_; }
  gui::CMenuItem* GetStopItem() const { return stopItem_; }
  gui::CMenuItem* GetSaveStateItem() const { return saveStateItem_; }
  gui::CMenuItem* GetLoadStateItem() const { return loadStateItem_; }
  gui::CMenuItem* GetEmulationScreenItem() const { return emulationScreenItem_; }
  gui::CMenuItem* GetConsoleWindowItem() const { return consoleWindowItem_; }
  gui::CMenu* GetEmulationMenu() const { return emulationMenu_; }
  gui::CMenu* GetComputerMenu() const { return computerMenu_; }
  gui::CMenu* GetDrivesMenu() const { return drivesMenu_; }
  gui::CMenu* GetVideoMenu() const { return videoMenu_; }
  gui::CMenu* GetSoundMenu() const { return soundMenu_; }
  gui::CMenu* GetInputMenu() const { return inputMenu_; }
  gui::CMenu* GetDebugMenu() const { return debugMenu_; }
  gui::CMenu* GetViewMenu() const { return viewMenu_; }
  gui::CMenu* GetSettingsMenu() const { return settingsMenu_; }
  gui::CMenu* GetHelpMenu() const { return helpMenu_; }

 private:
  bool BuildEmulationMenu();
  bool BuildComputerMenu();
  bool BuildVideoMenu();
  bool BuildSoundMenu();
  bool BuildOtherMenus();
  void ForgetEntries();

  gui::CMenuItem* startItem_ = nullptr;
  gui::CMenuItem* pauseItem_ = nullptr;
  gui::CMenuItem* stopItem_ = nullptr;
  gui::CMenuItem* saveStateItem_ = nullptr;
  gui::CMenuItem* loadStateItem_ = nullptr;
  gui::CMenuItem* emulationScreenItem_ = nullptr;
  gui::CMenuItem* consoleWindowItem_ = nullptr;
  gui::CMenu* emulationMenu_ = nullptr;
  gui::CMenu* computerMenu_ = nullptr;
  gui::CMenu* drivesMenu_ = nullptr;
  gui::CMenu* videoMenu_ = nullptr;
  gui::CMenu* soundMenu_ = nullptr;
  gui::CMenu* inputMenu_ = nullptr;
  gui::CMenu* debugMenu_ = nullptr;
  gui::CMenu* viewMenu_ = nullptr;
  gui::CMenu* settingsMenu_ = nullptr;
  gui::CMenu* helpMenu_ = nullptr;
};

}  // namespace emu
