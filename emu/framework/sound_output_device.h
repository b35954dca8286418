#pragma once
// The base of the host sound outputs ("WaveSound", "DirectSound"): a sound
// output that plays. They override WriteBlock, Open, Close, Clone, Reset and
// GetName, call the base's Open and Close from their own, and call
// OnBlockPlayed for every block their device has finished.
#include "emu/framework/sound_output.h"

namespace emu {

class CSoundOutputDevice : public CSoundOutput {
 public:
  CSoundOutputDevice();
  ~CSoundOutputDevice() override;

  bool IsNull() override;  // false
};

}  // namespace emu
