/*
 * Turns bytes written to the index and data ports of an AY-3-891x sound chip into settings of its
 * sound channels. WriteIndex picks one of sixteen registers, and WriteData or ReadData then works
 * on it until another is picked. Sound registers go through WriteRegister, which joins split
 * periods and informs the channels; registers 14 and 15 go to the I/O port hooks. The array
 * registers_ is the shared state: it supplies the other half of a period, the port directions and
 * the values read back.
 */
#include "emu/devices/psg_ay3891x.h"

#include "emu/devices/sound_math.h"

namespace emu {
namespace {

// Periods of 0 count as 1.
int32_t AtLeastOne(int32_t period) { return period != 0 ? period : 1; }

// In the mixer trace line an upper case letter marks a channel that is on and a lower case one a
// channel that is off.
char ChannelLetter(int channel, bool upper) {
  return static_cast<char>((upper ? 'A' : 'a') + channel);
}

}  // namespace

CPsgAy3891x::CPsgAy3891x() {
  SetName("PSG AY-3-891X");
  SetShortId("AY-3");
  for (int i = 0; i < kChannelCount; ++i) {
    CPsgAyChannel* channel = new CPsgAyChannel();
    // Passed by address, so one change of a chip flag is seen by each channel.
    channel->SetChipFlags(&yamahaMode, &disableNoise);
    AddChannel(channel, nullptr, nullptr);
  }
  // Calls the base version on purpose: the override below would divide by 16, and kDefaultClock is
  // stored as it stands.
  CSoundDevice::SetClock(kDefaultClock);
}

CPsgAy3891x::~CPsgAy3891x() = default;

bool CPsgAy3891x::SetClock(int32_t hz) {
  // hz / 16, rounded half away from zero.
  return CSoundDevice::SetClock(static_cast<int32_t>(soundmath::RoundedRatio(hz, 16)));
}

// Either hook may be null: a read then gives the stored register, and a write is just latched. A
// port other than 0 or 1 is ignored.
void CPsgAy3891x::SetPortHooks(int port, PortReadHook read, PortWriteHook write, void* context) {
  if (port < 0 || port > 1) return;
  ports_[port].read = read;
  ports_[port].write = write;
  ports_[port].context = context;
}

// Builds a channel's whole setting from the raw registers. Registers 0 and 1 holding 0xFE and 0x01
// give channel 0 a tone period of 0x1FE, or 510. The volume keeps bit 4, the envelope switch, next
// to its four level bits.
CPsgAyChannel::CRecord CPsgAy3891x::RecordOf(int channel) const {
  CPsgAyChannel::CRecord record;
  record.tonePeriod =
      AtLeastOne(((registers_[2 * channel + 1] & 15) << 8) | registers_[2 * channel]);
  record.volume = registers_[8 + channel] & 31;
  record.noisePeriod = AtLeastOne(registers_[6] & 31);
  record.envelopePeriod = AtLeastOne((registers_[12] << 8) | registers_[11]);
  record.envelopeShape = registers_[13] & 15;
  record.toneOff = (registers_[7] >> channel) & 1;
  record.noiseOff = (registers_[7] >> (channel + 3)) & 1;
  return record;
}

bool CPsgAy3891x::Start(int32_t* busRate) {
  if (!CSoundDevice::Start(busRate)) return false;
  if (busRate && *busRate < 1000) *busRate = 1000;
  for (uint8_t& value : registers_) value = 0;
  // Has to follow the clearing loop and precede Prime, which takes its mixer bits from this
  // register. Set bits mean off, so a zero here would start every channel with tone and noise on.
  registers_[7] = 0xFF;  // tones, noise and both ports off
  registerIndex_ = 0;
  dataWritten_ = true;
  for (int i = 0; i < GetChannelCount() && i < kChannelCount; ++i) {
    GetAyChannel(i)->Prime(RecordOf(i));
  }
  return true;
}

// ---- Port accesses ------------------------------------------------------------------

void CPsgAy3891x::WriteIndex(uint8_t value) {
  if (TraceWrite(traceWriteIndex, breakWriteIndex, false, "=>INDEX = %.2lXh (register index %ld)",
                 static_cast<unsigned long>(value), static_cast<long>(value & 15))) {
    return;
  }
  // Only four bits count, so 0x1E selects register 14. A stopped write returns above and keeps the
  // earlier selection.
  registerIndex_ = value & 15;
  dataWritten_ = false;
}

void CPsgAy3891x::WriteData(uint8_t value) {
  const int index = registerIndex_ & 15;
  // The switch for the data port and the one for the selected register act together: either is
  // enough.
  const bool trace = traceWriteData || traceWriteRegister[index];
  const bool brk = breakWriteData || breakWriteRegister[index];
  const bool go = index >= 14 ? WritePort(index - 14, value, trace, brk)
                              : WriteRegister(index, value, trace, brk);
  if (!go) return;
  // Stored only after WriteRegister has run, which still needs the old contents for the other half
  // of a period. A stopped sound register write leaves both the register and the channels
  // unchanged.
  registers_[index] = value;
  dataWritten_ = true;
}

bool CPsgAy3891x::WriteRegister(int index, uint8_t value, bool trace, bool brk) {
  const long number = index;
  const unsigned long byte = value;
  const long base = GetBaseFrequency();
  // Limits the loops to channels that exist and that the registers can address.
  const int count = GetChannelCount() < kChannelCount ? GetChannelCount() : kChannelCount;
  switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
      const int channel = index / 2;
      const bool low = (index & 1) == 0;
      // Even registers hold the low eight bits, odd ones the high four. With 0x34 in register 2,
      // writing 0x12 to register 3 gives channel 1 the period 0x234. AtLeastOne also keeps the
      // division for the traced frequency from dividing by zero.
      const int32_t period = low ? AtLeastOne(((registers_[index + 1] & 15) << 8) | value)
                                 : AtLeastOne(((value & 15) << 8) | registers_[index - 1]);
      const bool stop = TraceWrite(
          trace, brk, false, "=>DATA[%ld] = %.2lXh (channel %c, period %.4lXh, frequency=~%ld, %s)",
          number, byte, ChannelLetter(channel, true), static_cast<unsigned long>(period),
          base / period, low ? "bits 0..7" : "bits 8..11");
      if (stop) return false;
      if (channel < count) GetAyChannel(channel)->SetTonePeriod(period, low ? -1 : 1, false);
      return true;
    }
    case 6: {
      // Five bits count, so 0x20 is taken as 0 and becomes 1. The noise period belongs to the
      // chip, so all channels get it.
      const int32_t period = AtLeastOne(value & 31);
      if (TraceWrite(trace, brk, false,
                     "=>DATA[%ld] = %.2lXh (noise, period %.4lXh, frequency=~%ld)", number, byte,
                     static_cast<unsigned long>(period), base / period)) {
        return false;
      }
      for (int i = 0; i < count; ++i) GetAyChannel(i)->SetNoisePeriod(period, false);
      return true;
    }
    case 7: {
      if (TraceWrite(trace, brk, false,
                     "=>DATA[%ld] = %.2lXh (channels %c%c%c, noise %c%c%c, ports %cA,%cB)",
                     number, byte, ChannelLetter(0, !(value & 0x01)),
                     ChannelLetter(1, !(value & 0x02)), ChannelLetter(2, !(value & 0x04)),
                     ChannelLetter(0, !(value & 0x08)), ChannelLetter(1, !(value & 0x10)),
                     ChannelLetter(2, !(value & 0x20)), (value & 0x40) ? '<' : '>',
                     (value & 0x80) ? '<' : '>')) {
        return false;
      }
      // Bits 0 to 2 switch tones off and bits 3 to 5 noise. For 0x3E channel 0 gets (0, 1), tone
      // without noise, and the others (1, 1), silence from both. Bits 6 and 7 concern no channel;
      // WritePort and ReadPort look them up in the stored register.
      for (int i = 0; i < count; ++i) {
        GetAyChannel(i)->SetMixer((value >> i) & 1, (value >> (i + 3)) & 1, false);
      }
      return true;
    }
    case 8:
    case 9:
    case 10: {
      const int channel = index - 8;
      if (TraceWrite(trace, brk, false,
                     "=>DATA[%ld] = %.2lXh (channel %c, volume %ld/15, %s envelope)", number,
                     byte, ChannelLetter(channel, true), static_cast<long>(value & 15),
                     (value & 0x10) ? "with" : "no")) {
        return false;
      }
      // Always logged: the record of an unchanged volume still marks the write.
      if (channel < count) GetAyChannel(channel)->SetVolume(value & 31, true);
      return true;
    }
    case 11:
    case 12: {
      const bool low = index == 11;
      // The half not being written comes from its register: with 0x01 in register 12, writing 0x00
      // to register 11 gives 0x100, or 256.
      const int32_t period = low ? AtLeastOne((registers_[12] << 8) | value)
                                 : AtLeastOne((value << 8) | registers_[11]);
      // One ramp of the envelope lasts 16 periods of the divided clock, in
      // both modes.
      const long frequency = base / (16L * period);
      const bool stop = TraceWrite(
          trace, brk, false, "=>DATA[%ld] = %.2lXh (envelope, period %.4lXh, frequency=%s%ld, %s)",
          number, byte, static_cast<unsigned long>(period), low ? "~" : "", frequency,
          low ? "bits 0..7" : "bits 8..15");
      if (stop) return false;
      for (int i = 0; i < count; ++i) {
        GetAyChannel(i)->SetEnvelopePeriod(period, low ? -1 : 1, false);
      }
      return true;
    }
    default: {  // 13
      if (TraceWrite(trace, brk, false, "=>DATA[%ld] = %.2lXh (envelope, shape %s)", number, byte,
                     CPsgAyChannel::kPatterns[value & 15])) {
        return false;
      }
      // Every write restarts the envelope, also with the same shape.
      for (int i = 0; i < count; ++i) GetAyChannel(i)->SetEnvelopeShape(value & 15, true);
      return true;
    }
  }
}

bool CPsgAy3891x::WritePort(int port, uint8_t value, bool trace, bool brk) {
  const char letter = static_cast<char>('A' + port);
  const unsigned long byte = value;
  const int index = 14 + port;
  // Register 7 bit 6 governs port A and bit 7 port B. While the bit is set, the byte goes to the
  // write hook; while it is clear, it is only latched, and ReadPort asks the read hook instead.
  if (registers_[7] & (0x40 << port)) {
    const bool stop = TraceWrite(trace, brk, false, "=>DATA = %.2lXh (I/O Port %c, >input mode)",
                                 byte, letter);
    if (stop && port == 0) return false;
    if (ports_[port].write) ports_[port].write(ports_[port].context, value);
    registers_[index] = value;
    return !stop;
  }
  const bool stop = TraceWrite(trace, brk, false, "=>DATA = %.2lXh (I/O Port %c, <output mode)",
                               byte, letter);
  registers_[index] = value;
  return !stop;
}

uint8_t CPsgAy3891x::ReadData(bool quiet) {
  const int index = registerIndex_ & 15;
  const bool trace = traceReadData || traceReadRegister[index];
  const bool brk = breakReadData || breakReadRegister[index];
  if (index >= 14) return ReadPort(index - 14, trace, brk, quiet);
  // The byte comes back as it was written, including bits the sound ignores: a tone register
  // written with 0x12 reads 0x12, though only its low four bits count.
  const uint8_t value = registers_[index];
  TraceRead(trace, brk, quiet, "<=DATA = %.2lXh (register index %ld)",
            static_cast<unsigned long>(value), static_cast<long>(index));
  return value;
}

uint8_t CPsgAy3891x::ReadPort(int port, bool trace, bool brk, bool quiet) {
  const char letter = static_cast<char>('A' + port);
  const uint8_t stored = registers_[14 + port];
  const unsigned long byte = stored;
  if (registers_[7] & (0x40 << port)) {
    TraceRead(trace, brk, quiet, "<=DATA = %.2lXh (I/O Port %c, >input mode)", byte, letter);
    return stored;
  }
  if (!ports_[port].read) {
    TraceRead(trace, brk, quiet, "<=DATA = %.2lXh (I/O Port %c, <output mode)", byte, letter);
    return stored;
  }
  // Traced before the hook is asked, so the line carries no value, and a stop returns the stored
  // byte without disturbing the hook.
  if (TraceRead(trace, brk, quiet, "<=DATA (I/O Port %c, <output mode)", letter)) return stored;
  // Preset to the stored byte for a hook that accepts without writing. The hook's value goes only
  // to the caller; the register keeps its own.
  uint8_t value = stored;
  return ports_[port].read(ports_[port].context, &value, quiet) ? value : stored;
}

}  // namespace emu
