#pragma once
// "DirectSound": plays one sound stream through a looping secondary buffer
// that holds every block of the stream. Each submitted block is copied in at
// once, about six blocks ahead of the play cursor (direct_sound_plan.h); no
// callback is involved. It needs the host window to open.
//
// Threads: only the emulation thread calls it; a second entry while a write
// or reset runs is refused, not blocked.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <atomic>

#include "emu/framework/sound_output_device.h"

namespace emu {

class CDirectSoundOutput : public CSoundOutputDevice {
 public:
  CDirectSoundOutput();
  ~CDirectSoundOutput() override;

  bool WriteBlock(int32_t index) override;
  // Refused without a host window, for a rate that is not a multiple of the
  // block count, and when the default device cannot be had (reported once).
  bool Open(int32_t rate, int32_t bits, int32_t blocks) override;
  void Close() override;
  CSoundOutput* Clone() override;
  // Stops the buffer (the emulation pauses); the next write starts it again.
  void Reset() override;
  const char* GetName() override;

  // The slot the next block goes to; -1 before the first write.
  int32_t GetWritePosition() const { return writePosition_; }
  // The secondary buffer's size in bytes as DirectSound reports it; 0 when closed.
  uint32_t GetBufferBytes();
  bool IsPlaying();
  // The play and write cursors in bytes; false when closed.
  bool GetCursors(uint32_t* play, uint32_t* write);
  // Copies size bytes of the buffer at offset (no wrap) into target.
  bool ReadBuffer(uint32_t offset, uint32_t size, uint8_t* target);

 private:
  void WriteSlot(int32_t slot, int32_t index);

  std::atomic<bool> open_{false};
  std::atomic<bool> inUse_{false};
  WAVEFORMATEX format_ = {};
  IDirectSound* sound_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSoundBuffer* secondary_ = nullptr;
  int32_t writePosition_ = -1;
};

}  // namespace emu
