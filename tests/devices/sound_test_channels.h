#pragma once
// A sound channel that records what the base asks of it: its register block
// is one 32-bit value, and every sample it renders is the value it took over
// last, so a block shows where each change landed.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "emu/devices/sound_channel.h"

namespace soundtest {

class CRecordingChannel : public emu::CSoundChannel {
 public:
  struct Applied {
    bool hasData;
    int32_t value;
    bool hasNext;
    int32_t nextValue;
    uint64_t time;
    uint64_t nextTime;
    int64_t frequency;
    int32_t rate;
  };

  CRecordingChannel() { changeSize_ = 4; }

  bool Change(int32_t value) { return PostChange(&value, 4, 0); }

  void SetLevelRange(int32_t minLevel, int32_t maxLevel) override {
    ranges.push_back({minLevel, maxLevel});
  }
  void ApplyChange(const void* data, const void* nextData, uint64_t time, uint64_t nextTime,
                   int64_t frequency, int32_t rate) override {
    Applied call{data != nullptr, 0, nextData != nullptr, 0, time, nextTime, frequency, rate};
    if (data) std::memcpy(&call.value, data, 4);
    if (nextData) std::memcpy(&call.nextValue, nextData, 4);
    if (data) current = call.value;
    applied.push_back(call);
  }
  void GenerateSamples(int32_t* out, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) out[i] = current;
    runs.push_back(count);
  }
  bool GetRateRange(int32_t* minRate, int32_t* maxRate) override {
    if (maxRate_ == 0) return false;
    *minRate = minRate_;
    *maxRate = maxRate_;
    return true;
  }

  void SetRange(int32_t minRate, int32_t maxRate) {
    minRate_ = minRate;
    maxRate_ = maxRate;
  }
  bool Audible() const { return IsAudible(); }
  // The values of the records taken over, in order.
  std::vector<int32_t> AppliedValues() const {
    std::vector<int32_t> values;
    for (const Applied& call : applied) {
      if (call.hasData) values.push_back(call.value);
    }
    return values;
  }

  int32_t current = 0;
  std::vector<std::pair<int32_t, int32_t>> ranges;
  std::vector<Applied> applied;
  std::vector<int32_t> runs;

 private:
  int32_t minRate_ = 0;
  int32_t maxRate_ = 0;
};

}  // namespace soundtest
