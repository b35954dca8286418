#pragma once
// The application object: the root of one process's user interface. It
// creates (or is given) the main frame window, shows it and runs the GUI
// thread's message loop; other threads may wait until the GUI thread is
// idle, so that the user interface keeps its share of the processor.
namespace gui {

class CFrameWindowBase;

class CApplication {
 public:
  // Creates the main window; *exitCode is the process's exit code when it
  // fails (-1).
  virtual bool InitInstance(int* exitCode) = 0;
  // Shows the main window and runs the message loop; the loop's exit code.
  virtual int Run() = 0;
  // Deletes the main window.
  virtual void Exit() = 0;
  virtual ~CApplication() = default;
  virtual void DestroyMainWindow() = 0;
  virtual CFrameWindowBase* GetMainWindow() = 0;
  // For other threads: true once the GUI thread is idle (or runs no loop);
  // false after polls 1 ms polls (-1: no limit; 0: true at once).
  virtual bool WaitUntilIdle(int polls) = 0;

 protected:
  CApplication() = default;
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;
};

}  // namespace gui
