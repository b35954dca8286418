#pragma once
// What the host sound outputs play: mono PCM of 8 or 16 bits.
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

namespace emu {

// 8 or 16 bits, and a whole number of samples in every block (44100, 48000,
// 22050 and 16000 Hz all are multiples of 50).
inline bool IsPlayableRequest(int32_t rate, int32_t bits, int32_t blocks) {
  return rate > 0 && (bits == 8 || bits == 16) && blocks > 0 && rate % blocks == 0;
}

inline WAVEFORMATEX MakeMonoPcmFormat(int32_t rate, int32_t bits) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = static_cast<WORD>(bits);
  format.nBlockAlign = static_cast<WORD>(bits / 8);
  format.nAvgBytesPerSec = static_cast<DWORD>(rate) * static_cast<DWORD>(bits / 8);
  format.cbSize = 0;
  return format;
}

}  // namespace emu
