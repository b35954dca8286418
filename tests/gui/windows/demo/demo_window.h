#pragma once
// The toolkit demo: one frame window whose parts each show one feature of
// the toolkit and report what happens on the event log, so that a script
// can drive the demo under Wine and check every step. A part is a builder
// that adds menu entries, children, timers or key handling to the window;
// new parts are added to the table in demo_parts.cpp.
#include <memory>
#include <string>
#include <vector>

#include "demo_log.h"
#include "gui/menu.h"
#include "gui/windows/frame_window.h"

namespace demo {

class CDemoWindow;

// A demo menu command.
using CommandAction = void (*)(CDemoWindow& window, const std::string& name, int position);
// A key event that a part wants; true: handled (Windows does not see it).
using KeyAction = bool (*)(CDemoWindow& window, gui::KeyCode key, bool pressed);
// Runs once the window is on the screen and the message loop runs.
using ReadyAction = void (*)(CDemoWindow& window);

// Posted by program entry once the window exists; the window then runs the
// ready actions and logs "ready".
constexpr UINT kReadyMessage = WM_APP + 1;

class CDemoWindow : public gui::Windows::CNativeFrameWindow {
 public:
  CDemoWindow();
  ~CDemoWindow() override;

  bool OnCreate() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool ToggleFullScreen(bool on, bool noChange) override;

  CEventLog& Log() { return log_; }
  // The popup of the menu bar named so, made on first use.
  gui::CMenu* Menu(const char* name);
  // Adds an entry that runs the action when chosen.
  gui::CMenuItem* AddCommand(gui::CMenu* menu, const char* name, CommandAction action);
  void AddKeyAction(KeyAction action) { keyActions_.push_back(action); }
  void AddReadyAction(ReadyAction action) { readyActions_.push_back(action); }
  // The title shown: the base text and, when set, the timer's counter.
  void SetBaseTitle(const std::string& text);
  void SetCounter(uint64_t counter);
  // The window's rectangle on the screen, as "left top right bottom".
  std::string WindowRect() const;
  // Logs the screen rectangles of the menu bar's entries.
  void LogMenuBar();

 private:
  struct Command {
    CDemoWindow* window;
    std::string name;
    CommandAction action;
  };
  static bool RunCommand(gui::CMenuItem* entry, int position, int kind, int data);
  static bool OnKeyEvent(gui::CWidget* element, gui::KeyCode key, bool pressed);
  void UpdateTitle();
  void LogPopup(HWND menuWindow);

  CEventLog log_;
  std::vector<std::unique_ptr<Command>> commands_;
  std::vector<KeyAction> keyActions_;
  std::vector<ReadyAction> readyActions_;
  std::vector<std::pair<std::string, gui::CMenu*>> menus_;
  std::string baseTitle_ = "Toolkit demo";
  uint64_t counter_ = 0;
  bool counting_ = false;
  HMENU loggedPopup_ = nullptr;
};

// Builds every part into the window (called from OnCreate).
void BuildParts(CDemoWindow& window);
// The parts of demo_controls.cpp: buttons, panels, a state image, a canvas,
// a label, a message box and a template dialog.
void BuildControlParts(CDemoWindow& window);

}  // namespace demo
