#pragma once
// One counter of the i8253 programmable interval timer: the control word,
// count loading, latching and read-back, the six counting modes, the gate
// input, the OUT level, the rising edges of OUT for an interrupt line, and
// the channel's sound.
//
// The counter is not clocked clock by clock. The count and OUT are functions
// of the time since the running count started (the first CPU's master time
// and master frequency, read from the machine; both 0 without one), worked
// out whenever the counter is evaluated (Update): at every DATA access, every
// control word for it, every gate or output-enable change and every tick of
// its update event. A count of n clocks lasts CETM = BFRQ * n / ChannelClock
// master ticks; after t - STTM ticks, n - floor((t - STTM) * n / CETM)
// clocks of it are left.
//
// Besides the level, the counting modes describe OUT as a wave shape: the
// fractions of the period that OUT spends high and low in the first period
// (CEH, CEL) and in every later one (CEHX, CELX), -1 for a phase that never
// ends, and the level the shape starts with (CES). A channel with sound on
// (SNDG) turns the shape into runs of output samples: its update event
// (44100 Hz) records the shape once per sample slot of a block, and its
// sound stream (50 blocks a second, 8-bit) renders the recorded slots into
// the block that the bus submits. OUT high is the minimum sample.
//
// State after the device base chunks (doubles as 8-byte blobs of their IEEE
// 754 little-endian bytes; the four SND items only with SNDG set):
//   "VER" u8 0, "SNDG" bool, ["SNDH" i64, "SNDL" i64, "SNDR" i64,
//   "SNDX" bool], "ZCR" bool, "CR" u16, "CRT" u8, "CE" u16, "OL" u16,
//   "RSTA" u8, "LSTA" u8, "CWR" u8, "LTCH" bool, "LLTCH" bool, "INPT" bool,
//   "OUTP" bool, "SGNL" bool, "DWRS" u8, "DRDS" u8, "CRU" u16, "CEH",
//   "CEL", "CEHX", "CELX" blob 8, "CER" bool, "CES" bool, "CECO" bool,
//   "LGAT" bool, "MNOD" bool, "INTC" u32, "CEFF" i64, "STTM" blob 8,
//   "CETM" blob 8, "BFRQ" u32, "BFRO" u32 (low half), "SWCH" bool,
//   "UEFR" i32.
// A state whose SNDG differs from the channel's, with a timing value that is
// not finite, a negative length or period count, a write or read state out
// of range or a BCD count above 10000 is refused, and the channel keeps the
// state it had.
//
// Everything runs on the emulation thread; the trace and break switches are
// set from the GUI thread and read afresh at every access.
#include <cstdint>
#include <vector>

#include "emu/framework/device.h"
#include "emu/framework/machine_interface.h"

namespace common {
class CMenu;
}

namespace emu {

struct CBusEvent;

// The counter's saved fields, named by their state tags.
struct CPitCounterFields {
  // Sound rendering: the lengths of a high and a low phase in samples, the
  // samples left in the current phase (negative: a phase that never ends)
  // and the level being rendered.
  int64_t SNDH = 0;
  int64_t SNDL = 0;
  int64_t SNDR = 0;
  bool SNDX = false;

  bool ZCR = false;  // a zero count was loaded and CE still holds FFFFh
  uint16_t CR = 0;   // count register: the count last loaded
  uint8_t CRT = 0;   // low byte of a two-byte load until the high byte comes
  uint16_t CE = 0;   // counting element: the count as last worked out
  uint16_t OL = 0;   // output latch
  uint8_t RSTA = 0;  // status: bit 6 a loaded count not yet counting, bit 7 OUT
  uint8_t LSTA = 0;  // latched status byte
  uint8_t CWR = 0;   // control word: bit 0 BCD, bits 1-3 mode, bits 4-5 read/write
  bool LTCH = false;   // a latched count or status waits to be read
  bool LLTCH = false;  // a latch was given since the last mode write
  bool INPT = true;    // gate input
  bool OUTP = true;    // output enabled: edges count and the wave is heard
  bool SGNL = false;   // OUT level
  uint8_t DWRS = 0;  // write state: 0 idle, 1 LSB, 2 MSB, 3 LSB then MSB, 4 MSB due
  uint8_t DRDS = 0;  // read state: bits 0-1 as DWRS 0-3, bit 2 the status first
  uint16_t CRU = 0;  // count in use: the count the running period runs on
  double CEH = -1.0;
  double CEL = -1.0;
  double CEHX = -1.0;
  double CELX = -1.0;
  bool CER = false;   // the shape changed since it was last recorded
  bool CES = false;   // OUT level at the start of the shape
  bool CECO = false;  // a square wave whose period is split by sample count
  bool LGAT = false;  // gate before its last change; true once a trigger was taken
  bool MNOD = true;   // no count loaded since the mode was written
  uint32_t INTC = 0;  // rising edges of OUT not yet delivered
  int64_t CEFF = 0;   // whole periods completed since the count started
  double STTM = 0.0;  // start of the running count, in master ticks
  double CETM = 0.0;  // length of the running count in master ticks; 0 idle
  uint32_t BFRQ = 0;  // master frequency CETM was worked out with
  uint64_t BFRO = 0;  // master frequency seen at the last evaluation
  bool SWCH = false;  // an evaluation changed OUT since the last mode write
  int32_t UEFR = 0;   // rate of the update event as last delivered
};

class CPitChannel : public CDevice, public CPitCounterFields {
 public:
  // RSTA bit 6: a loaded count waits to be taken into counting.
  static constexpr uint8_t kNullCount = 0x40;
  // The largest count a BCD channel runs (a zero load).
  static constexpr uint16_t kBcdZeroCount = 10000;
  static constexpr int32_t kSoundRate = 44100;
  static constexpr int32_t kUpdateRateSilent = 10000;

  // One sample slot of a block, as the update event saw the shape.
  struct CWaveRecord {
    bool changed = false;
    bool level = false;
    bool enabled = false;
    int64_t high = 0;
    int64_t low = 0;
    int64_t remaining = 0;
  };

  CPitChannel();
  ~CPitChannel() override;

  // ---- Device slots ---------------------------------------------------------
  bool BindSettings(common::CValueMap* settings, bool basicOnly) override;
  bool ValidateSettings(bool stateOnly) override;
  // Resets the programming state (no mode, OUT low, gate high, output enabled
  // only without sound), then registers the sound stream (with SNDG) and the
  // update event; false when a registration fails.
  bool Start(int32_t* busRate) override;
  void Stop() override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // ---- The counter ------------------------------------------------------------
  // Evaluates the channel now. A channel without a mode at an unchanged
  // master frequency has count 0, no period and OUT low.
  void Update() {
    const uint64_t frequency = MasterFrequency();
    if (frequency == BFRO && handler_ == &CPitChannel::CountIdle) {
      SettleIdle();
      return;
    }
    UpdateAt(frequency);
  }
  // Restarts the time base: the running count counts as finished.
  void Resync(uint32_t frequency, int64_t time, bool updateFirst);
  // A control word for this channel, or a read-back command that includes
  // it; true only for a mode set.
  bool WriteMode(uint8_t control);
  void WriteData(uint8_t value);
  // With peek set nothing is traced and no read state moves.
  uint8_t ReadData(bool peek);
  void SetGate(bool level);
  void SetSoundOutput(bool enable, bool abortable, bool quiet);
  // Delivers the pending rising edges of OUT to the bound interrupt line.
  void RaiseIrq() {
    Update();
    if (!irqSignal_) {
      INTC = 0;
      return;
    }
    if (INTC != 0) DeliverIrqs();
  }

  // ---- Sound ----------------------------------------------------------------
  void RecordWave(int32_t rate, uint64_t tick);
  void RenderWave();

  // ---- Bindings -------------------------------------------------------------
  // The "DATA" port binding at port (a negative port only removes it).
  bool AddDataPort(int32_t port);
  // The "IRQ" signal binding on line (a negative line only removes it).
  bool AddIrq(int32_t line);

  static bool OnDataRead(void* context, uint32_t port, uint32_t size, void* destination,
                         bool peek);
  static bool OnDataWrite(void* context, uint32_t port, uint32_t size, const void* source);
  static bool OnUpdateEvent(CComponent* owner, CBusEvent* event);
  static bool OnSoundEvent(CComponent* owner, int32_t* buffer, int32_t samples, int32_t minimum,
                           int32_t maximum, int32_t blockRate, int64_t* value);

  // "terminal counting" ... "hardware strobe"; "unknown" for 6, 7 and others.
  static const char* GetModeName(int mode);
  // The four decimal digits of count packed as BCD.
  static uint16_t ToBcd(uint16_t count);
  // The mode of bits 1-3 of CWR.
  int GetMode() const { return (CWR >> 1) & 7; }

  // Adds to item the actions that set the switches this channel's menu shows
  // (the trace switches, the break switches or both) to value.
  void AddSwitchActions(common::CMenu* item, bool trace, bool brk, bool value);
  // The counter of reads in an undefined read state, shared by the channels
  // of one timer (null: the channel's own).
  void SetUnknownReadCounter(uint16_t* counter) {
    unknownReads_ = counter ? counter : &ownUnknownReads_;
  }
  // Takes over every saved field at once (and the count handler of CWR).
  void SetFields(const CPitCounterFields& fields);
  int32_t GetIrqLineId() const { return irqLineId_; }
  const std::vector<CWaveRecord>& GetWaveRecords() const { return records_; }

  // ---- Trace and break switches ---------------------------------------------
  CDebugSwitch traceWriteMode = false;
  CDebugSwitch breakWriteMode = false;
  CDebugSwitch traceReadMode = false;
  CDebugSwitch breakReadMode = false;
  CDebugSwitch traceWriteData = false;
  CDebugSwitch breakWriteData = false;
  CDebugSwitch traceReadData = false;
  CDebugSwitch breakReadData = false;
  CDebugSwitch traceEnableSound = false;
  CDebugSwitch breakEnableSound = false;
  CDebugSwitch traceDisableSound = false;
  CDebugSwitch breakDisableSound = false;
  CDebugSwitch traceModes[8] = {};
  CDebugSwitch breakModes[8] = {};
  CDebugSwitch traceRaiseIrq = false;
  CDebugSwitch breakRaiseIrq = false;

  // ---- Set by the owner ------------------------------------------------------
  int32_t index = -1;          // 0, 1 or 2, printed in every trace line
  bool SNDG = false;           // sound generation
  bool KeepShapeOnSameCount = false;  // a mode 2 or 3 reload of the same count keeps the shape
  uint32_t ChannelClock = 0;   // counting clock in Hz (2 MHz when 0 at start)

 private:
  // A count handler: the count (starting at CE) and the periods completed
  // since the last evaluation; answers OUT.
  using CountHandler = bool (CPitChannel::*)(int64_t time, uint16_t* count, uint32_t* periods);

  bool CountIdle(int64_t time, uint16_t* count, uint32_t* periods);
  bool CountMode0(int64_t time, uint16_t* count, uint32_t* periods);
  bool CountMode1(int64_t time, uint16_t* count, uint32_t* periods);
  bool CountMode2(int64_t time, uint16_t* count, uint32_t* periods);
  bool CountMode3(int64_t time, uint16_t* count, uint32_t* periods);
  bool CountMode4(int64_t time, uint16_t* count, uint32_t* periods);
  bool CountMode5(int64_t time, uint16_t* count, uint32_t* periods);
  // Modes 2 and 3 share everything but OUT and the shape.
  bool CountPeriodic(int64_t time, uint16_t* count, uint32_t* periods, bool square);
  // The end of a one-shot count (modes 0 and 1): OUT low while clocks are
  // left, then the count stops at 0 with OUT high.
  bool FinishOneShot(double now, uint16_t* count);
  // Modes 4 and 5 take a count of n + 1 clocks with a one-clock strobe.
  void TakeStrobeCount(double now);
  bool FinishStrobe(double now, uint16_t* count);
  // A constant high level.
  void SetShapeHigh();
  // Master ticks of a count of clocks.
  double Length(uint32_t clocks) const;
  // Clocks of the running count (of CRU clocks over CETM ticks) left at now.
  int64_t ClocksLeft(double now) const;
  static CountHandler HandlerOf(uint8_t control);

  int64_t MasterTime() const;
  uint64_t MasterFrequency() const {
    int64_t frequency = 0;
    if (machine_) machine_->GetCpuFrequency(&frequency);
    return frequency > 0 ? static_cast<uint64_t>(frequency) : 0;
  }
  // Update's work after the frequency was read.
  void UpdateAt(uint64_t frequency);
  // A channel without a mode: count 0, no period, OUT low.
  void SettleIdle() {
    CE = 0;
    ZCR = false;
    if (SGNL) {
      SGNL = false;
      SWCH = true;
    }
  }
  // RaiseIrq's delivery of INTC edges.
  void DeliverIrqs();
  // OUT rises: one more edge for the interrupt line when the output is on.
  void CountRise(uint32_t edges);
  void LatchCount();
  uint16_t ReadCount() const;

  // Sound stream state (not saved).
  void ResetSound();
  void FreeRecords();

  CountHandler handler_ = &CPitChannel::CountIdle;
  int32_t irqLineId_ = -1;
  uint16_t ownUnknownReads_ = 0;
  uint16_t* unknownReads_ = &ownUnknownReads_;

  int32_t* sampleBuffer_ = nullptr;  // the staging block of the previous tick
  int32_t samplesPerBlock_ = 0;
  int32_t minSample_ = 0;
  int32_t maxSample_ = 0;
  int32_t blockRate_ = 0;
  std::vector<CWaveRecord> records_;
  bool recordsValid_ = false;
  // The tick and the slot of the last record; the update rate and block
  // rate the ticks per block were worked out from.
  uint64_t lastRecordTick_ = ~0ull;
  int64_t lastRecordSlot_ = 0;
  int32_t lastRecordRate_ = 0;
  int32_t lastRecordBlockRate_ = 0;
  int64_t recordTicks_ = 0;
};

}  // namespace emu
