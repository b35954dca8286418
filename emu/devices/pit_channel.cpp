// The programming interface of a timer channel: control words, count loads,
// latches, read-back, reads, the gate, the output enable and the interrupt
// edges.
#include "emu/devices/pit_channel.h"

#include <cstdint>

#include "emu/framework/event_bus.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/resource_bindings.h"

namespace emu {
namespace {

constexpr uint8_t kReadBack = 0xC0;
constexpr uint8_t kReadWriteBits = 0x30;
constexpr uint8_t kReadBackNoCount = 0x20;
constexpr uint8_t kReadBackNoStatus = 0x10;
constexpr uint8_t kReadStatusFirst = 0x04;

// Bits 4-5 of the control byte: 36h gives 3, low byte then high byte.
uint8_t ReadWriteMode(uint8_t control) { return (control >> 4) & 3; }

// Each nibble is a decimal digit; the six codes above 9 wrap round to 0-5.
uint16_t FromBcd(uint16_t value) {
  uint16_t result = 0;
  uint16_t scale = 1;
  for (int digit = 0; digit < 4; ++digit) {
    unsigned d = (value >> (4 * digit)) & 0xF;
    // 1A2Bh, for example, has the digits 1, 0, 2 and 1 after wrapping and becomes 1021.
    if (d > 9) d = (d + 6) & 0xF;
    result = static_cast<uint16_t>(result + d * scale);
    scale = static_cast<uint16_t>(scale * 10);
  }
  return result;
}

}  // namespace

CPitChannel::CPitChannel() = default;

CPitChannel::~CPitChannel() = default;

const char* CPitChannel::GetModeName(int mode) {
  static const char* const kNames[6] = {
      "terminal counting",      "waiting multivibrator", "impulse frequency generator",
      "square wave generator",  "software strobe",       "hardware strobe"};
  return mode >= 0 && mode < 6 ? kNames[mode] : "unknown";
}

// Only four digits fit, so 1234 becomes 1234h while 10000, the count of a BCD zero load, becomes
// 0000h.
uint16_t CPitChannel::ToBcd(uint16_t count) {
  uint16_t result = 0;
  unsigned rest = count;
  for (int digit = 0; digit < 4; ++digit) {
    result = static_cast<uint16_t>(result | (rest % 10) << (4 * digit));
    rest /= 10;
  }
  return result;
}

int64_t CPitChannel::MasterTime() const {
  int64_t time = 0;
  if (machine_) machine_->GetCpuTime(&time);
  return time;
}

void CPitChannel::CountRise(uint32_t edges) {
  // Edges that occur while the output is off are dropped, not kept for later.
  if (!OUTP) return;
  // The sum stops at the largest value instead of wrapping, which would lose nearly all pending
  // edges.
  INTC = edges > UINT32_MAX - INTC ? UINT32_MAX : INTC + edges;
}

// ---- Evaluation -------------------------------------------------------------

void CPitChannel::UpdateAt(uint64_t frequency) {
  // A changed master frequency makes the running length meaningless, so the time base restarts.
  // BFRO is stored first and Resync is told not to update, so this cannot recurse.
  if (frequency != BFRO) {
    BFRO = frequency;
    Resync(static_cast<uint32_t>(frequency), 0, false);
  }
  if (handler_ == &CPitChannel::CountIdle) {
    SettleIdle();
    return;
  }
  uint16_t count = CE;
  uint32_t periods = 0;
  const bool level = (this->*handler_)(MasterTime(), &count, &periods);
  CE = count;
  if (ZCR && CE != 0xFFFF) ZCR = false;
  if (periods > 0) {
    // Modes 2 and 3 rise at every period boundary: one edge per period.
    CountRise(periods);
    SGNL = level;
    // After whole periods OUT may be back at its old level, but it moved in between, so the change
    // is flagged regardless.
    SWCH = true;
  } else if (level != SGNL) {
    if (level) CountRise(1);
    SGNL = level;
    SWCH = true;
  }
}

void CPitChannel::Resync(uint32_t frequency, int64_t time, bool updateFirst) {
  if (updateFirst) Update();
  RSTA |= kNullCount;
  CRU = 0;
  BFRQ = frequency;
  // The start is placed so that start plus length equals time. With a length of 500 and time 0 it
  // becomes -500, and the count is already over.
  STTM = static_cast<double>(time) - CETM;
  SGNL = false;
}

// ---- Control words ----------------------------------------------------------

void CPitChannel::LatchCount() {
  // The latch holds the binary count; ReadData converts it to BCD when it hands out the bytes.
  OL = ReadCount();
  LLTCH = true;
  LTCH = true;
  DRDS = ReadWriteMode(CWR);
}

uint16_t CPitChannel::ReadCount() const { return ZCR && CE == 0xFFFF ? 0 : CE; }

bool CPitChannel::WriteMode(uint8_t control) {
  // The old mode is evaluated up to now first, so its count, level and edges are settled before
  // the control word changes anything.
  Update();
  const long channel = index;
  const unsigned long byte = control;
  if ((control & kReadBack) == kReadBack) {
    // A latch still waiting to be read wins: a further latch command changes nothing until the
    // bytes are taken.
    if (!LTCH) {
      Update();
      // Both selection bits are inverted: a clear bit asks for the item. C0h latches count and
      // status, E0h the status alone and D0h the count alone.
      if (!(control & kReadBackNoCount)) {
        LatchCount();
      } else {
        // Without a count the byte state is cleared, so that after the status no stale count byte
        // is due.
        DRDS = 0;
      }
      if (!(control & kReadBackNoStatus)) {
        // OUT, the null-count flag and the programmed control bits.
        RSTA = static_cast<uint8_t>((RSTA & kNullCount) | (CWR & 0x3F) | (SGNL ? 0x80 : 0));
        LSTA = RSTA;
        DRDS |= kReadStatusFirst;
        LLTCH = true;
        LTCH = true;
      }
    }
    TraceQuietNoStop(traceWriteMode, breakWriteMode, false,
                     "=>MODE[%ld] = %.2lXh (latch counter or state)", channel, byte);
    return false;
  }
  if ((control & kReadWriteBits) == 0) {
    if (!LTCH) {
      Update();
      LatchCount();
    }
    TraceQuietNoStop(traceWriteMode, breakWriteMode, false,
                     "=>MODE[%ld] = %.2lXh (latch counter)", channel, byte);
    return false;
  }
  // From here on it is a mode set. It drops any half-written load and unread latch, so the next
  // data access starts with a first byte.
  CE = 0;
  RSTA |= kNullCount;
  CWR = control;
  CRU = 0;
  CR = 0;
  ZCR = false;
  LLTCH = false;
  LTCH = false;
  DWRS = 0;
  DRDS = 0;
  STTM = static_cast<double>(MasterTime());
  CETM = 0.0;
  LGAT = INPT;
  CEFF = 0;
  MNOD = true;
  CECO = false;
  // The mode and the handler both come from the new control word, so CWR must be stored before
  // this.
  const int mode = GetMode();
  handler_ = HandlerOf(control);
  // Mode 0 starts with OUT low. Modes 3 and 7 keep the level they find, and the rest start high,
  // which counts as an edge only if OUT was low.
  if (mode == 0) {
    SGNL = false;
  } else if (mode != 3 && mode != 7) {
    if (!SGNL) CountRise(1);
    SGNL = true;
  }
  TraceQuietNoStop(traceWriteMode || traceModes[mode], breakWriteMode || breakModes[mode], false,
                   "=>MODE[%ld] = %.2lXh (set mode %ld \"%s\")", channel, byte,
                   static_cast<long>(mode), GetModeName(mode));
  Update();
  // Cleared after the update, so that level changes made by the mode set itself are not reported
  // as later ones.
  SWCH = false;
  return true;
}

// ---- Data -------------------------------------------------------------------

void CPitChannel::WriteData(uint8_t value) {
  Update();
  // A state of 4 left by a first byte is kept, so this byte joins it; otherwise the control word
  // decides the format afresh.
  if (DWRS == 0) DWRS = ReadWriteMode(CWR);
  const long channel = index;
  const unsigned long byte = value;
  const char* text = "unknown";
  switch (DWRS) {
    case 1:
      CR = value;
      text = "counter value=LSB, MSB=0";
      break;
    case 2:
      CR = static_cast<uint16_t>(value << 8);
      text = "counter value=MSB, LSB=0";
      break;
    case 4:
      CR = static_cast<uint16_t>(value << 8 | CRT);
      text = "counter value=MSB and previous LSB";
      break;
    // The low byte only waits in CRT, and the old count runs on until the high byte comes. Writing
    // 34h and then 12h loads 1234h, or 4660 clocks in binary.
    case 3:
      CRT = value;
      DWRS = 4;
      TraceQuietNoStop(traceWriteData, breakWriteData, false, "=>DATA[%ld] = %.2lXh (%s)",
                       channel, byte, "counter value LSB, need MSB");
      Update();
      return;
    // No format is programmed, as before the first mode set. The zero state skips the conversion
    // and the new-count flag below.
    default:
      DWRS = 0;
      break;
  }
  if (DWRS != 0) {
    // CR always holds a binary count after this, so the conversion must happen once per load and
    // only when the load is complete.
    if (CWR & 1) {
      // A BCD zero is the chip's largest BCD count, 10000.
      CR = FromBcd(CR);
      if (CR == 0) CR = kBcdZeroCount;
    } else if (CR == 0) {
      // A binary zero runs FFFFh clocks and reads 0 until the count moves.
      CR = 0xFFFF;
      ZCR = true;
    }
    // Marks the count as loaded but not yet counting; the null-count flag shows this in the status
    // byte.
    RSTA |= kNullCount;
    MNOD = false;
    DWRS = 0;
  }
  CE = CR;
  TraceQuietNoStop(traceWriteData, breakWriteData, false, "=>DATA[%ld] = %.2lXh (%s, CR=CE=%ld)",
                   channel, byte, text, static_cast<long>(CR));
  // Evaluates at once, so the handler sees the new count at the time of the write and not at the
  // next tick.
  Update();
}

// A latched value is served first, byte by byte as DRDS directs. Without a latch the bytes come
// from the live count, in the format of the control word.
uint8_t CPitChannel::ReadData(bool peek) {
  const long channel = index;
  if (LTCH) {
    const uint16_t latched = (CWR & 1) ? ToBcd(OL) : OL;
    uint8_t value = 0;
    bool stop = false;
    uint8_t nextState = 0;
    bool nextLatch = false;
    switch (DRDS) {
      case 1:
      case 2:
        value = DRDS == 1 ? static_cast<uint8_t>(latched) : static_cast<uint8_t>(latched >> 8);
        stop = TraceStop(traceReadData, breakReadData, true, peek,
                         DRDS == 1 ? "<=DATA[%ld] = %ld (latched data LSB, stop latch)"
                                   : "<=DATA[%ld] = %ld (latched data MSB, stop latch)",
                         channel, static_cast<long>(value));
        break;
      case 3:
        value = static_cast<uint8_t>(latched);
        stop = TraceStop(traceReadData, breakReadData, true, peek,
                         "<=DATA[%ld] = %ld (latched data LSB, need MSB)", channel,
                         static_cast<long>(value));
        nextState = 2;
        nextLatch = true;
        break;
      // A latch command given before any mode set ends up here, since the control word names no
      // byte to read. The answer comes from a running counter.
      case 0: {
        const uint16_t counter = ++*unknownReads_;
        value = static_cast<uint8_t>(counter);
        stop = TraceStop(traceReadData, breakReadData, true, peek,
                         "<=DATA[%ld] = %ld (unknown, stop latch)", channel,
                         static_cast<long>(value));
        break;
      }
      // States 4 to 7 have the status due first. Removing that bit leaves the count bytes: state 7
      // gives the status, then 3 the low byte, then 2 the high byte, and the latch ends.
      default:
        value = LSTA;
        nextState = static_cast<uint8_t>(DRDS & ~kReadStatusFirst);
        nextLatch = nextState != 0;
        stop = TraceStop(traceReadData, breakReadData, true, peek,
                         "<=DATA[%ld] = %ld (latch state, %s latch)", channel,
                         static_cast<long>(value), nextLatch ? "continue" : "stop");
        break;
    }
    // A peek or a stopped access leaves the latch as it was, so the next read gets the same byte.
    if (!peek && !stop) {
      Update();
      DRDS = nextState;
      LTCH = nextLatch;
    }
    return value;
  }
  // A nonzero state here means the high byte of an unlatched pair is due.
  const uint8_t mode = DRDS != 0 ? DRDS : ReadWriteMode(CWR);
  if (mode >= 1 && mode <= 3) {
    // A peek shows the count as last evaluated. A real read evaluates each byte at its own time,
    // so the count can move between the two bytes of a pair unless it is latched.
    if (!peek) Update();
    const uint16_t count = (CWR & 1) ? ToBcd(ReadCount()) : ReadCount();
    const uint8_t value =
        mode == 2 ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
    static const char* const kFormats[3] = {
        "<=DATA[%ld] = %ld (counter value LSB)", "<=DATA[%ld] = %ld (counter value MSB)",
        "<=DATA[%ld] = %ld (counter value LSB, need MSB)"};
    TraceQuietNoStop(traceReadData, breakReadData, peek, kFormats[mode - 1], channel,
                     static_cast<long>(value));
    // State 0 makes the next read take its format from the control word again.
    if (!peek) DRDS = mode == 3 ? 2 : 0;
    return value;
  }
  const uint16_t counter = ++*unknownReads_;
  const uint8_t value = static_cast<uint8_t>(counter >> 8);
  const bool stop = TraceStop(traceReadData, breakReadData, true, peek,
                              "<=DATA[%ld] = %ld (unknown)", channel, static_cast<long>(value));
  if (!peek && !stop) {
    Update();
    DRDS = 0;
  }
  return value;
}

// ---- Gate, output and interrupt edges --------------------------------------

void CPitChannel::SetGate(bool level) {
  // The time up to now must be counted with the old gate level, so the update comes before the
  // change.
  Update();
  if (level == INPT) return;
  LGAT = INPT;
  INPT = level;
  const int mode = GetMode();
  // Modes 2 and 6 act on the change right here; for the others only the levels are recorded.
  if (mode != 2 && mode != 6) return;
  if (!level) {
    // A low gate ends the period with OUT high.
    CRU = 0;
    if (!SGNL) {
      CountRise(1);
      SGNL = true;
    }
  } else {
    // The rising gate reloads the count and starts a new period now.
    RSTA |= kNullCount;
    // A zero length means no count is running, so the update that follows begins the period at
    // this moment.
    CETM = 0.0;
    Update();
  }
}

void CPitChannel::SetSoundOutput(bool enable, bool abortable, bool quiet) {
  if (enable != OUTP) {
    const bool stop =
        TraceStop(enable ? traceEnableSound : traceDisableSound,
                  enable ? breakEnableSound : breakDisableSound, abortable, quiet,
                  "=>SOUND[%ld] = %s", static_cast<long>(index), enable ? "Enabled" : "Disabled");
    // A stopped access leaves the output as it was.
    if (stop) return;
  }
  // CountRise looks at OUTP, so edges up to now must be counted before the switch changes.
  Update();
  OUTP = enable;
}

void CPitChannel::DeliverIrqs() {
  IInterruptService* service = GetInterruptService();
  uint32_t delivered = 0;
  while (INTC > 0) {
    // A refused edge stays pending, but the backlog is halved at each refused attempt: 8 shrinks
    // to 4, 2 and 1. The last edge is never dropped here.
    if (!service || !service->SetLine(static_cast<int32_t>(irqLine_), true)) {
      if (INTC > 1) INTC /= 2;
      break;
    }
    --INTC;
    ++delivered;
  }
  if (delivered > 0) {
    TraceNoStop(traceRaiseIrq, breakRaiseIrq, "Raised IRQ%ld (%ld times)",
                static_cast<long>(irqLine_), static_cast<long>(delivered));
  }
}

// ---- Bindings ---------------------------------------------------------------

bool CPitChannel::AddDataPort(int32_t port) {
  // The old binding goes first, so a second call moves the port instead of adding another.
  if (!bindings_->Remove("DATA")) return false;
  if (port < 0) return true;
  return bindings_->AddPorts("DATA", 1, 1, port, 1, &CPitChannel::OnDataRead,
                             &CPitChannel::OnDataWrite);
}

bool CPitChannel::AddIrq(int32_t line) {
  const bool removed = bindings_->Remove("IRQ");
  if (line < 0) {
    irqLineId_ = -1;
    return removed;
  }
  // The binding is given the addresses of both fields, so they are set before it is added.
  irqLine_ = line;
  irqSignal_ = true;
  if (!bindings_->AddSignal("IRQ", 1, &irqSignal_, &irqLine_)) return false;
  irqLineId_ = line;
  return true;
}

bool CPitChannel::OnDataRead(void* context, uint32_t, uint32_t size, void* destination,
                             bool peek) {
  if (size != 1 || !context || !destination) return false;
  // The context is a CDevice pointer, so the cast goes back through CDevice; the class has a
  // second base, and a direct cast from void would skip any pointer adjustment.
  CPitChannel* self = static_cast<CPitChannel*>(static_cast<CDevice*>(context));
  *static_cast<uint8_t*>(destination) = self->ReadData(peek);
  return true;
}

bool CPitChannel::OnDataWrite(void* context, uint32_t, uint32_t size, const void* source) {
  if (size != 1 || !context || !source) return false;
  CPitChannel* self = static_cast<CPitChannel*>(static_cast<CDevice*>(context));
  self->WriteData(*static_cast<const uint8_t*>(source));
  return true;
}

// ---- Start and stop -----------------------------------------------------------

bool CPitChannel::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // The bus rate is only ever raised: 1000 becomes 2000, while 44100 stays.
  if (busRate && *busRate < 2000) *busRate = 2000;
  UEFR = 0;
  ResetSound();
  // The idle handler is set before the Resync below, whose update would otherwise run the mode of
  // the previous session.
  handler_ = &CPitChannel::CountIdle;
  CETM = 0.0;
  ZCR = false;
  OUTP = !SNDG;
  CRU = 0;
  CE = 0;
  CR = 0;
  MNOD = true;
  INPT = true;
  LLTCH = false;
  LTCH = false;
  SGNL = false;
  BFRO = 0;
  DRDS = 0;
  DWRS = 0;
  if (ChannelClock == 0) ChannelClock = 2000000;
  CWR = 0;
  RSTA = 0;
  INTC = 0;
  CECO = false;
  CER = true;
  Resync(static_cast<uint32_t>(MasterFrequency()), 0, true);
  CRT = 0;
  OL = 0;
  LSTA = 0;
  CES = false;
  LGAT = false;
  CEH = CEL = CEHX = CELX = -1.0;
  CEFF = 0;
  // Replaces the start set by Resync: with a length of 0, the time base begins now.
  STTM = static_cast<double>(MasterTime());
  SWCH = false;
  // The registrations come last, so the first tick finds all fields reset.
  CEventBus* bus = GetEventBus();
  if (!bus) return false;
  if (SNDG && !bus->AddSoundStream(kSoundRate, 8, &CPitChannel::OnSoundEvent, this,
                                   "SoundEvent", 0)) {
    return false;
  }
  return bus->AddEvent(SNDG ? kSoundRate : kUpdateRateSilent, &CPitChannel::OnUpdateEvent, this,
                       "UpdateEvent", 0, true) != 0;
}

void CPitChannel::Stop() {
  // The wave records and the buffer pointer are given up before the device stops, so no block of
  // this session is used after a restart.
  FreeRecords();
  sampleBuffer_ = nullptr;
  samplesPerBlock_ = 0;
  CDevice::Stop();
}

bool CPitChannel::ValidateSettings(bool) { return true; }

}  // namespace emu
