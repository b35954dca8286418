#pragma once
// The emulator application: the toolkit's Win32 application that registers
// the English and Russian text tables and the host back-ends, and makes the
// main window with its (still empty) menu bar before the toolkit creates the
// native window. One instance lives on the stack of program entry.
//
// The emulation thread waits for the GUI thread to be idle through
// WaitForGuiIdle, which reaches the application once its start-up is done.
#include <cstdint>

#include "gui/windows/application.h"

namespace emu {

class CEmuApplication : public gui::Windows::CApplication {
 public:
  // A main window given here (the tests' windows) is taken instead of the
  // one InitInstance would make.
  explicit CEmuApplication(gui::CFrameWindowBase* mainWindow = nullptr);
  // Leaves WaitForGuiIdle without an application.
  ~CEmuApplication() override;

  bool InitInstance(int* exitCode) override;
};

// The application's WaitUntilIdle(polls) once InitInstance has succeeded;
// true at once before that (and after the application ends).
bool WaitForGuiIdle(int polls);
// WaitForGuiIdle in the shape of the emulation core's idle-wait callback.
void GuiIdleWait(void* context, int32_t polls);

// Registers the host renderers and sound outputs with the emulator
// registry's factories, once per process.
void RegisterHostBackEnds();

}  // namespace emu
