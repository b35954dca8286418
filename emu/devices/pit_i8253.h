#pragma once
// The i8253 programmable interval timer "PIT I8253" ("PIT"): three counters
// (CPitChannel, children "PIT Channel 0" to "PIT Channel 2") behind one MODE
// port, which takes the control words and routes them by their counter
// select bits 7-6 (11: a read-back command for the channels of bits 1-3).
// The MODE port reads as 0. Each channel has its own DATA port; the board
// places the ports (AddModePort, CPitChannel::AddDataPort).
//
// Saved as its component group: the device base chunks, then the three
// channel groups. A load that fails in any channel leaves all three
// channels as they were.
#include <cstdint>

#include "emu/devices/pit_channel.h"
#include "emu/framework/device.h"

namespace emu {

class CPitI8253 : public CDevice {
 public:
  static constexpr int kChannelCount = 3;

  CPitI8253();
  ~CPitI8253() override;

  // The device base start, which starts the channels; the bus rate is then
  // at least 2000 Hz.
  bool Start(int32_t* busRate) override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  bool Refresh(common::CAnsiString* context) override;

  // Channel 0 to 2; null for any other index.
  CPitChannel* GetChannel(int index) const;
  // The "MODE" port binding at port (a negative port only removes it).
  bool AddModePort(int32_t port);
  void WriteMode(uint8_t control);

  static bool OnModeRead(void* context, uint32_t port, uint32_t size, void* destination,
                         bool peek);
  static bool OnModeWrite(void* context, uint32_t port, uint32_t size, const void* source);

 private:
  CPitChannel* channels_[kChannelCount] = {};
  // Reads in an undefined read state count here, for all three channels.
  uint16_t unknownReads_ = 0;
};

}  // namespace emu
