/*
 * Answers IsNull with false, so derived outputs count as ones that play.
 */
#include "emu/framework/sound_output_device.h"

namespace emu {

CSoundOutputDevice::CSoundOutputDevice() = default;

CSoundOutputDevice::~CSoundOutputDevice() = default;

bool CSoundOutputDevice::IsNull() { return false; }

}  // namespace emu
