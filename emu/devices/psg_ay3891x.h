#pragma once
// The AY-3-891X programmable sound generator, with an optional YM2149F mode
// (a 32-step envelope): sixteen 8-bit registers behind an index port and a
// data port, three tone/noise/envelope channels (its children) and two
// 8-bit I/O ports. The chip decodes every register write, traces it, and
// hands the new parameter values to the channels, which log them with the
// CPU time and render them on their own sound streams.
//
// The chip's input clock is divided by 16 before it reaches the channels
// (SetClock); the machine writes the index and data ports and reads the data
// port. R14 and R15 are the I/O ports A and B, whose direction R7 bits 6 and
// 7 choose; hooks may be installed for them.
//
// Its items, after the sound device's "_SNDD" (the channels follow as
// children):
//   F8 "VER" 00 00  F8 "REGI" 43 index (0..15)  F8 "REGD" C0 16 bytes R0..R15
//   F8 "WDAI" 40 data written since the index
#include <cstdint>

#include "common/atomic_bool.h"
#include "emu/devices/psg_ay_channel.h"
#include "emu/devices/sound_device.h"

namespace emu {

class CPsgAy3891x : public CSoundDevice {
 public:
  static constexpr int kRegisterCount = 16;
  static constexpr int kChannelCount = 3;
  static constexpr int32_t kDefaultClock = 223722;  // after the divider by 16

  // An I/O port read in input mode: value holds the register and receives
  // the port's byte when the hook answers true. quiet marks a debugger look.
  using PortReadHook = bool (*)(void* context, uint8_t* value, bool quiet);
  // An I/O port write in output mode.
  using PortWriteHook = void (*)(void* context, uint8_t value);

  CPsgAy3891x();
  ~CPsgAy3891x() override;

  // "YamahaMode" always; the noise switch and the trace and break switches
  // unless userOnly; then the sound device's keys.
  bool BindSettings(common::CValueMap* settings, bool userOnly) override;
  // The channels' start; then R7 = FFh, every other register 0, index 0,
  // and every channel primed from the registers.
  bool Start(int32_t* busRate) override;
  // Kind 4: "Enable Noise" and "YM-2149F Mode" in the chip's sound menu;
  // kind 7: the trace and break switches of the registers and ports.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // The input clock: its 16th, rounded half away from zero, is the channels'
  // base frequency (1,773,400 Hz gives 110,838).
  bool SetClock(int32_t hz) override;

  // ---- The machine's port accesses ------------------------------------------
  void WriteIndex(uint8_t value);
  void WriteData(uint8_t value);
  uint8_t ReadData(bool quiet);

  // Port 0 is A (R14), 1 is B (R15); null hooks remove them.
  void SetPortHooks(int port, PortReadHook read, PortWriteHook write, void* context);

  uint8_t GetRegister(int index) const {
    return index >= 0 && index < kRegisterCount ? registers_[index] : 0;
  }
  int32_t GetRegisterIndex() const { return registerIndex_; }
  bool IsDataWritten() const { return dataWritten_; }
  CPsgAyChannel* GetAyChannel(int index) const {
    return static_cast<CPsgAyChannel*>(GetChannel(index));
  }

  // ---- Settings ---------------------------------------------------------------
  // The YM2149F's 32-step envelope; chosen while the chip is stopped.
  bool yamahaMode = false;
  // Forces every channel's noise off; read while the channels render.
  common::CAtomicBool disableNoise{false};
  CDebugSwitch traceWriteIndex, breakWriteIndex;
  CDebugSwitch traceWriteData, breakWriteData;
  CDebugSwitch traceReadData, breakReadData;
  CDebugSwitch traceWriteRegister[kRegisterCount];
  CDebugSwitch breakWriteRegister[kRegisterCount];
  CDebugSwitch traceReadRegister[kRegisterCount];
  CDebugSwitch breakReadRegister[kRegisterCount];

 private:
  struct CPortHooks {
    PortReadHook read = nullptr;
    PortWriteHook write = nullptr;
    void* context = nullptr;
  };

  // The channel effect of a write of value to register index; false when
  // its trace line asks to stop (nothing changes then).
  bool WriteRegister(int index, uint8_t value, bool trace, bool brk);
  // R14 and R15; the register is stored here, also where a stop is asked.
  bool WritePort(int port, uint8_t value, bool trace, bool brk);
  uint8_t ReadPort(int port, bool trace, bool brk, bool quiet);
  // The channels' parameter record from the registers.
  CPsgAyChannel::CRecord RecordOf(int channel) const;
  void BuildDebugMenu(common::CMenu* menu);

  uint8_t registers_[kRegisterCount] = {};
  int32_t registerIndex_ = 0;
  bool dataWritten_ = false;
  CPortHooks ports_[2];
};

}  // namespace emu
