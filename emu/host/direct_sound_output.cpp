/*
 * Plays mono PCM blocks by copying them into slots of a looping DirectSound buffer. Open builds
 * the device, the primary buffer that sets the output format and the secondary buffer that holds
 * the stream, in that order, and Close takes them down in reverse. WriteBlock reads the cursors,
 * has the slots planned from them and lets WriteSlot copy the block into each. The flags open_ and
 * inUse_ keep writing, stopping and closing apart: a call claims inUse_ first, and Close waits
 * until it is free.
 */
#include "emu/host/direct_sound_output.h"

#include <cstring>
#include <new>

#include "emu/host/direct_sound_plan.h"
#include "emu/host/host_report.h"
#include "emu/host/pcm_format.h"

namespace emu {

CDirectSoundOutput::CDirectSoundOutput() = default;

CDirectSoundOutput::~CDirectSoundOutput() { CDirectSoundOutput::Close(); }

CSoundOutput* CDirectSoundOutput::Clone() {
  CDirectSoundOutput* clone = new (std::nothrow) CDirectSoundOutput();
  // The clone takes over only the host window. It starts closed, with no device or buffers of its
  // own, and has to be opened separately.
  if (clone != nullptr) clone->SetHostWindow(GetHostWindow());
  return clone;
}

const char* CDirectSoundOutput::GetName() { return "DirectSound"; }

bool CDirectSoundOutput::Open(int32_t rate, int32_t bits, int32_t blocks) {
  // A non-null sound_ means the output is already open. It must be closed before it can be opened
  // with other settings.
  if (sound_ != nullptr || GetHostWindow() == nullptr) return false;
  open_.store(false);
  if (!IsPlayableRequest(rate, bits, blocks)) return false;
  HRESULT result = DirectSoundCreate(nullptr, &sound_, nullptr);
  if (FAILED(result)) {
    sound_ = nullptr;
    host::ReportOnce("DirectSound output: no sound device (error 0x%08lX)", static_cast<unsigned long>(result));
    return false;
  }
  // Names the first step that failed. Later steps run only while it is null, so one place at the
  // end reports the failure and releases what was created.
  const char* step = nullptr;
  HWND window = static_cast<HWND>(GetHostWindow());
  // The priority level is required for setting the primary buffer's format further down;
  // DirectSound refuses that at the normal level.
  if (FAILED(result = sound_->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
    step = "the cooperative level";
  }
  if (step == nullptr) {
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    // A primary buffer is described without size or format, which DirectSound demands; the format
    // follows through SetFormat.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_STICKYFOCUS;
    if (FAILED(result = sound_->CreateSoundBuffer(&desc, &primary_, nullptr))) {
      primary_ = nullptr;
      step = "the primary buffer";
    }
  }
  if (step == nullptr) {
    format_ = MakeMonoPcmFormat(rate, bits);
    if (FAILED(result = primary_->SetFormat(&format_))) step = "the output format";
  }
  // Must come before the stream buffer is described, since its size is taken from blockCount_ and
  // blockSize_.
  if (step == nullptr && !CSoundOutputDevice::Open(rate, bits, blocks)) {
    Close();
    return false;
  }
  if (step == nullptr) {
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STICKYFOCUS;
    // One slot for each block: 20 blocks of 4410 bytes give 88200 bytes, and slot 3 starts at byte
    // 13230.
    desc.dwBufferBytes = static_cast<DWORD>(blockCount_) * static_cast<DWORD>(blockSize_);
    desc.lpwfxFormat = &format_;
    if (FAILED(result = sound_->CreateSoundBuffer(&desc, &secondary_, nullptr))) {
      secondary_ = nullptr;
      step = "the stream buffer";
    }
  }
  if (step == nullptr) {
    open_.store(true);
    // Every submitted block is written at once: the buffer paces itself.
    queueControl_ = false;
    inUse_.store(false);
    // Not a slot number, so the first write is planned from the play cursor instead of from an
    // earlier stream's position.
    writePosition_ = -1;
    if (FAILED(result = secondary_->Play(0, 0, DSBPLAY_LOOPING))) step = "playing";
  }
  if (step != nullptr) {
    host::ReportOnce("DirectSound output: %s failed (error 0x%08lX)", step, static_cast<unsigned long>(result));
    Close();
    return false;
  }
  return true;
}

void CDirectSoundOutput::WriteSlot(int32_t slot, int32_t index) {
  DWORD status = 0;
  // Restarts a buffer that Reset has stopped, so resuming needs no call of its own.
  if (SUCCEEDED(secondary_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) == 0) {
    secondary_->Play(0, 0, DSBPLAY_LOOPING);
  }
  const DWORD bytes = static_cast<DWORD>(blockSize_);
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0;
  DWORD secondBytes = 0;
  HRESULT result = secondary_->Lock(static_cast<DWORD>(slot) * bytes, bytes, &first, &firstBytes, &second,
                                    &secondBytes, 0);
  // Another program can take the buffer's memory. It is restored, started and locked once more; if
  // that fails too, this slot keeps what it held.
  if (result == DSERR_BUFFERLOST) {
    secondary_->Restore();
    secondary_->Play(0, 0, DSBPLAY_LOOPING);
    result = secondary_->Lock(static_cast<DWORD>(slot) * bytes, bytes, &first, &firstBytes, &second,
                              &secondBytes, 0);
  }
  if (FAILED(result)) return;  // the slot is skipped
  const uint8_t* block = blocks_[index];
  // Both parts are limited so that together they never read beyond the one block, whatever sizes
  // the lock reports.
  if (firstBytes > bytes) firstBytes = bytes;
  std::memcpy(first, block, firstBytes);
  if (second != nullptr && secondBytes > 0) {
    if (secondBytes > bytes - firstBytes) secondBytes = bytes - firstBytes;
    std::memcpy(second, block + firstBytes, secondBytes);
  }
  secondary_->Unlock(first, firstBytes, second, secondBytes);
}

bool CDirectSoundOutput::WriteBlock(int32_t index) {
  if (!open_.load() || index < 0 || index >= blockCount_) return false;
  // The exchange claims the output and tells whether it was claimed before. From here on each way
  // out must clear the flag, or Close would wait forever.
  if (inUse_.exchange(true)) return false;
  DWORD play = 0;
  DWORD write = 0;
  // Tested again after the claim, because Close clears open_ first and then waits for inUse_.
  // Either this test sees the closing or Close sees the claim.
  if (!open_.load() || FAILED(secondary_->GetCurrentPosition(&play, &write))) {
    inUse_.store(false);
    return false;
  }
  const CDirectSoundPlan plan = PlanDirectSoundWrite(play, write, blockSize_, blockCount_, writePosition_);
  // A late stream repeats the block. With 20 slots, the play cursor in slot 2, the write cursor in
  // slot 3 and the position at 5, slots 5, 6 and 7 receive it and 8 comes next.
  for (int32_t i = 0; i < plan.count; ++i) WriteSlot(plan.slots[i], index);
  writePosition_ = plan.nextPosition;
  inUse_.store(false);
  return true;
}

void CDirectSoundOutput::Reset() {
  if (inUse_.exchange(true)) return;
  if (open_.load()) secondary_->Stop();
  inUse_.store(false);
}

void CDirectSoundOutput::Close() {
  // New writes are refused first, then a running one is waited for, and only then are the buffers
  // released, followed by the object that created them.
  open_.store(false);
  while (inUse_.load()) Sleep(1);
  if (secondary_ != nullptr) {
    secondary_->Stop();
    secondary_->Release();
    secondary_ = nullptr;
  }
  if (primary_ != nullptr) {
    primary_->Release();
    primary_ = nullptr;
  }
  if (sound_ != nullptr) {
    sound_->Release();
    sound_ = nullptr;
  }
  CSoundOutputDevice::Close();
}

uint32_t CDirectSoundOutput::GetBufferBytes() {
  if (secondary_ == nullptr) return 0;
  DSBCAPS caps = {};
  caps.dwSize = sizeof caps;
  if (FAILED(secondary_->GetCaps(&caps))) return 0;
  return caps.dwBufferBytes;
}

bool CDirectSoundOutput::IsPlaying() {
  DWORD status = 0;
  return secondary_ != nullptr && SUCCEEDED(secondary_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

bool CDirectSoundOutput::GetCursors(uint32_t* play, uint32_t* write) {
  DWORD p = 0;
  DWORD w = 0;
  if (secondary_ == nullptr || FAILED(secondary_->GetCurrentPosition(&p, &w))) return false;
  *play = p;
  *write = w;
  return true;
}

bool CDirectSoundOutput::ReadBuffer(uint32_t offset, uint32_t size, uint8_t* target) {
  if (secondary_ == nullptr) return false;
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0;
  DWORD secondBytes = 0;
  if (FAILED(secondary_->Lock(offset, size, &first, &firstBytes, &second, &secondBytes, 0))) return false;
  // A range that passes the buffer's end comes back in two parts. Then nothing is copied and the
  // answer is false, but the lock is still undone.
  const bool whole = firstBytes == size;
  if (whole) std::memcpy(target, first, size);
  secondary_->Unlock(first, firstBytes, second, secondBytes);
  return whole;
}

}  // namespace emu
