#pragma once
// A sound output for the tests of everything that opens sound streams: its
// clones count what reaches them in one shared log (clones made and deleted,
// blocks written, resets, the last rate and width opened).
#include <cstdint>

#include "emu/framework/sound_output_device.h"

namespace testsupport {

// What the clones of a CCountingOutput saw.
struct COutputLog {
  int clones = 0;
  int deleted = 0;
  int writes = 0;
  int resets = 0;
  int32_t rate = 0;
  int32_t bits = 0;
};

class CCountingOutput : public emu::CSoundOutputDevice {
 public:
  explicit CCountingOutput(COutputLog* log) : log_(log) {}
  ~CCountingOutput() override { ++log_->deleted; }
  bool WriteBlock(int32_t) override {
    ++log_->writes;
    return true;
  }
  bool Open(int32_t rate, int32_t bits, int32_t blocks) override {
    log_->rate = rate;
    log_->bits = bits;
    return CSoundOutput::Open(rate, bits, blocks);
  }
  void Reset() override {
    ++log_->resets;
    CSoundOutput::Reset();
  }
  emu::CSoundOutput* Clone() override {
    ++log_->clones;
    return new CCountingOutput(log_);
  }

 protected:
  COutputLog* log() const { return log_; }

 private:
  COutputLog* log_;
};

}  // namespace testsupport
