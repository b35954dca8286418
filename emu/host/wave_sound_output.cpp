/*
 * Feeds the ring blocks of the base class to a waveOut device through headers prepared once in
 * Open. WriteBlock queues a block by index, and the callback counts it when the device is done
 * with it. headersReady_ and writing_ form a handshake between WriteBlock and Close, while open_,
 * checked under lock_, decides whether the callback still counts.
 */
#include "emu/host/wave_sound_output.h"

#include <cstring>
#include <new>

#include "emu/host/host_report.h"
#include "emu/host/pcm_format.h"

namespace emu {

CWaveSoundOutput::CWaveSoundOutput() = default;

CWaveSoundOutput::~CWaveSoundOutput() { CWaveSoundOutput::Close(); }

CSoundOutput* CWaveSoundOutput::Clone() {
  CWaveSoundOutput* clone = new (std::nothrow) CWaveSoundOutput();
  if (clone != nullptr) clone->SetHostWindow(GetHostWindow());
  return clone;
}

const char* CWaveSoundOutput::GetName() { return "WaveSound"; }

// Refuses without touching the running stream when a device is already open. A failure after the
// device has opened goes through Close, which copes with a half-made state.
bool CWaveSoundOutput::Open(int32_t rate, int32_t bits, int32_t blocks) {
  if (device_ != nullptr) return false;
  writing_.store(false);
  headersReady_.store(false);
  if (!IsPlayableRequest(rate, bits, blocks)) return false;
  format_ = MakeMonoPcmFormat(rate, bits);
  const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format_, reinterpret_cast<DWORD_PTR>(&OnWaveOutDone),
                                      reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  if (result != MMSYSERR_NOERROR) {
    device_ = nullptr;
    host::ReportOnce("WaveSound output: no wave device plays %ld Hz %ld-bit sound (error %u)",
                     static_cast<long>(rate), static_cast<long>(bits), static_cast<unsigned>(result));
    return false;
  }
  // Must come before the headers, which point into the blocks_ of the base class and use its
  // blockSize_.
  if (!CSoundOutputDevice::Open(rate, bits, blocks)) {
    Close();
    return false;
  }
  headers_.reset(new (std::nothrow) WAVEHDR[static_cast<size_t>(blocks)]);
  if (!headers_) {
    Close();
    return false;
  }
  headerCount_ = 0;
  for (int32_t i = 0; i < blocks; ++i) {
    WAVEHDR& header = headers_[i];
    std::memset(&header, 0, sizeof header);
    header.lpData = reinterpret_cast<LPSTR>(blocks_[i]);
    header.dwBufferLength = static_cast<DWORD>(blockSize_);
    if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) {
      Close();
      return false;
    }
    // Counts prepared headers only, so Close unprepares no others when a prepare fails midway.
    ++headerCount_;
    // A prepared header counts as free.
    header.dwFlags |= WHDR_DONE;
  }
  headersReady_.store(true);
  open_.store(true);
  return true;
}

bool CWaveSoundOutput::WriteBlock(int32_t index) {
  if (!headersReady_.load() || index < 0 || index >= headerCount_) return false;
  if (writing_.exchange(true)) return false;
  bool ok = false;
  // Tested again after the claim: Close clears headersReady_ first and then waits for writing_, so
  // either this test sees false or Close waits for the write to end.
  if (headersReady_.load()) {
    ok = waveOutWrite(device_, &headers_[index], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  writing_.store(false);
  return ok;
}

void CALLBACK CWaveSoundOutput::OnWaveOutDone(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR,
                                              DWORD_PTR) {
  if (device == nullptr || message != WOM_DONE || instance == 0) return;
  CWaveSoundOutput* self = reinterpret_cast<CWaveSoundOutput*>(instance);
  common::CLockGuard guard(&self->lock_);
  // Counting only: the next submission on the emulation thread tops the
  // queue up.
  if (self->open_.load()) self->blocksPlayed_.fetch_add(1);
}

void CWaveSoundOutput::Close() {
  {
    // From here the callback does nothing.
    common::CLockGuard guard(&lock_);
    open_.store(false);
  }
  headersReady_.store(false);
  while (writing_.load()) Sleep(1);
  if (device_ != nullptr) {
    // Called without lock_: the reset returns queued blocks through the callback, which takes that
    // lock, so holding it here could deadlock.
    waveOutReset(device_);
    // Every header is back from the device after the reset.
    for (int32_t i = 0; i < headerCount_; ++i) {
      waveOutUnprepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
    }
    // Only the still-playing answer is retried, for at most 50 tries with 1 ms sleeps.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (waveOutClose(device_) != WAVERR_STILLPLAYING) break;
      Sleep(1);
    }
    device_ = nullptr;
  }
  headers_.reset();
  headerCount_ = 0;
  CSoundOutputDevice::Close();
}

}  // namespace emu
