#pragma once
// "WaveSound": plays one sound stream through a waveOut device on the wave
// mapper, one prepared header per block of the ring.
//
// Threads: Open, WriteBlock (through Submit) and Close run on the emulation
// thread. The system's waveOut callback thread only counts played blocks;
// the queue is topped up by the next submission, so no waveOut function is
// ever called from inside the callback. The device's volume is left as the
// user set it.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>

#include "common/lock.h"
#include "emu/framework/sound_output_device.h"

namespace emu {

class CWaveSoundOutput : public CSoundOutputDevice {
 public:
  CWaveSoundOutput();
  ~CWaveSoundOutput() override;

  // Queues ring block index; true when the device took it.
  bool WriteBlock(int32_t index) override;
  // Refused unless the rate is a multiple of the block count and a wave
  // device opens (the reason is reported once).
  bool Open(int32_t rate, int32_t bits, int32_t blocks) override;
  // Stops the device, unprepares and frees the headers; bounded in time.
  void Close() override;
  CSoundOutput* Clone() override;
  const char* GetName() override;

  static void CALLBACK OnWaveOutDone(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2);

 private:
  std::atomic<bool> open_{false};
  common::CLock lock_;
  WAVEFORMATEX format_ = {};
  HWAVEOUT device_ = nullptr;
  std::unique_ptr<WAVEHDR[]> headers_;
  int32_t headerCount_ = 0;
  std::atomic<bool> headersReady_{false};
  std::atomic<bool> writing_{false};
};

}  // namespace emu
