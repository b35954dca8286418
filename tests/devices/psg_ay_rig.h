#pragma once
// The AY-3-891X in a small machine at the Vector-06C's clocks (CPU 3 MHz,
// chip 1,773,400 Hz), with helpers that write its registers at given CPU
// times and collect the blocks its channels render at 44100 Hz.
#include <cstdint>
#include <deque>
#include <vector>

#include "common/text_console.h"
#include "devices/sound_rig.h"
#include "emu/devices/psg_ay3891x.h"

namespace soundtest {

class CAyRig {
 public:
  static constexpr int64_t kCyclesPerBlock = 60000;  // 20 ms at 3 MHz
  static constexpr int32_t kSamplesPerBlock = 882;   // 20 ms at 44100 Hz

  CAyRig() : chip(new emu::CPsgAy3891x()), rig(chip) {
    chip->SetSoundFreq(1);  // 44100 Hz
    chip->SetClock(1773400);
    rig.machine.console = &console;
  }

  bool Start() { return rig.Start(); }

  void Write(int64_t cycles, int index, int value) {
    rig.cpu.cycles = cycles;
    chip->WriteIndex(static_cast<uint8_t>(index));
    chip->WriteData(static_cast<uint8_t>(value));
  }

  // One stream tick of every channel at the given CPU time: each fills the
  // block it took at the previous tick, which is appended to its output.
  void Tick(int64_t cycles) {
    rig.cpu.cycles = cycles;
    for (int i = 0; i < emu::CPsgAy3891x::kChannelCount; ++i) {
      blocks_[i].push_back(std::vector<int32_t>(kSamplesPerBlock, kUntouched));
      int64_t value = 0;
      emu::CSoundChannel::OnSoundEvent(chip->GetAyChannel(i), blocks_[i].back().data(),
                                       kSamplesPerBlock, 0, 255, 50, &value);
      if (blocks_[i].size() > 1) {
        const std::vector<int32_t>& filled = blocks_[i][blocks_[i].size() - 2];
        output[i].insert(output[i].end(), filled.begin(), filled.end());
      }
    }
  }

  // Ticks at every block boundary from block first to block last.
  void TickBlocks(int64_t first, int64_t last) {
    for (int64_t k = first; k <= last; ++k) Tick(k * kCyclesPerBlock);
  }

  emu::CPsgAy3891x* chip;
  CSoundRig rig;
  common::CTextConsole console;
  std::vector<int32_t> output[emu::CPsgAy3891x::kChannelCount];

 private:
  std::deque<std::vector<int32_t>> blocks_[emu::CPsgAy3891x::kChannelCount];
};

}  // namespace soundtest
