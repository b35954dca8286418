#pragma once
// The base of the host sound outputs ("WaveSound", "DirectSound"): a sound
// output that plays. They override WriteBlock, Open, Close, Clone, Reset and
// GetName, call the base's Open and Close from their own, and count every
// block their device has finished.
//
// The host window is the program's main window (an HWND on Windows, kept
// here as an opaque pointer): the front end gives it to the emulation core's
// output, and every clone copies it. An output that needs a window to play
// (DirectSound) refuses to open without it.
#include "emu/framework/sound_output.h"

namespace emu {

class CSoundOutputDevice : public CSoundOutput {
 public:
  CSoundOutputDevice();
  ~CSoundOutputDevice() override;

  bool IsNull() override;  // false

  void SetHostWindow(void* window) { hostWindow_ = window; }
  void* GetHostWindow() const { return hostWindow_; }

 private:
  void* hostWindow_ = nullptr;
};

}  // namespace emu
