#pragma once
// "Capture": a sound output without a device that keeps what it is given, for
// the headless runner and the machine and core tests. The output and all its
// clones (the event bus opens one clone per sound stream) write into one
// shared CSoundCapture, which keeps every submitted block of every stream
// and mixes the streams into one 44,100 Hz 16-bit track. Each block counts
// as played the moment it is submitted, so an unpaced run drops nothing and
// no block is ever repeated to fill a queue.
//
// The mix: a stream's samples become signed 16-bit values (8-bit: (v - 128)
// * 256), each is held for its own duration at 44,100 Hz, and the streams
// that cover a track sample are averaged (the sum truncated toward zero), so
// no sum clips. A stream's first sample lands at the end of the track as it
// stands when the stream opens: streams that open together start together,
// and one that opens later (another run of the machine) follows on.
//
// Threads: the outputs write on the emulation thread; any thread may read
// the capture. The capture has its own lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/lock.h"
#include "emu/framework/sound_output_device.h"

namespace emu {

class CSoundCapture {
 public:
  static constexpr int32_t kTrackRate = 44100;

  // One stream as it was served.
  struct CStream {
    int32_t sampleRate = 0;
    int32_t sampleBits = 0;
    int64_t trackStart = 0;  // the track sample of its first sample
    int64_t samples = 0;     // samples received
    bool open = false;
    std::vector<uint8_t> bytes;  // every block in submission order, as submitted
  };

  CSoundCapture() = default;
  CSoundCapture(const CSoundCapture&) = delete;
  CSoundCapture& operator=(const CSoundCapture&) = delete;

  int GetStreamCount();
  // A copy of stream index (in the order the streams opened); false outside.
  bool GetStream(int index, CStream* stream);
  // The mixed track so far (samples no stream covers are 0).
  std::vector<int16_t> GetTrack();
  int64_t GetTrackLength();
  // Blocks received over all streams.
  uint64_t GetBlockCount();
  // Forgets the blocks and the track; the streams stay registered and go on
  // from track sample 0.
  void Clear();

  // ---- The outputs' side ------------------------------------------------------
  // Registers a stream; answers its index.
  int OpenStream(int32_t rate, int32_t bits);
  void CloseStream(int index);
  // One block of the stream's samples (size bytes).
  void AddBlock(int index, const uint8_t* bytes, int32_t size);

 private:
  common::CLock lock_;
  std::vector<CStream> streams_;
  std::vector<int32_t> sums_;
  std::vector<uint16_t> counts_;
  uint64_t blocks_ = 0;
};

class CCaptureSoundOutput : public CSoundOutputDevice {
 public:
  // An output with a capture of its own.
  CCaptureSoundOutput();
  // An output that writes into capture (shared with its other users).
  explicit CCaptureSoundOutput(std::shared_ptr<CSoundCapture> capture);
  ~CCaptureSoundOutput() override;

  // Hands the block to the capture and counts it written and played at once.
  bool WriteBlock(int32_t index) override;
  // The base's open without queue control (the capture takes every block),
  // then a stream of the capture.
  bool Open(int32_t rate, int32_t bits, int32_t blocks) override;
  void Close() override;
  // A closed output on the same capture.
  CSoundOutput* Clone() override;
  const char* GetName() override;

  CSoundCapture& GetCapture() { return *capture_; }
  std::shared_ptr<CSoundCapture> GetSharedCapture() const { return capture_; }

 private:
  std::shared_ptr<CSoundCapture> capture_;
  int stream_ = -1;
};

}  // namespace emu
