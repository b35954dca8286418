// The AY-3-891X chip: its registers, ports, trace lines, clock and menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/menu.h"
#include "common/value_map.h"
#include "devices/psg_ay_rig.h"
#include "framework/test_doubles.h"

using soundtest::CAyRig;

namespace {

// Keeps the console's order and drops everything but the text, so comparing the whole vector also
// catches an extra, missing or misplaced line.
std::vector<std::string> Lines(common::CTextConsole& console) {
  std::vector<std::string> texts;
  for (const auto& line : frameworktest::ConsoleLines(console)) texts.push_back(line.text);
  return texts;
}

}  // namespace

// A write made before the start must not survive it, so the test dirties R3 first and then reads
// all sixteen registers back.
TEST(PsgAy, StartClearsTheRegistersAndTurnsEverythingOff) {
  CAyRig ay;
  EXPECT_STREQ(ay.chip->GetName(), "PSG AY-3-891X");
  EXPECT_STREQ(ay.chip->GetShortId().GetAnsi(), "AY-3");
  ASSERT_EQ(ay.chip->GetChannelCount(), 3);
  EXPECT_STREQ(ay.chip->GetChannel(0)->GetName(), "PSG AY-3-891X CH0");
  EXPECT_STREQ(ay.chip->GetChannel(2)->GetShortId().GetAnsi(), "AY-3_CH2");
  ay.Write(0, 3, 0xF5);  // before the start: cleared by it
  ASSERT_TRUE(ay.Start());
  EXPECT_GE(ay.rig.busRate, 1000);
  for (int i = 0; i < 16; ++i) {
    // A read answers the register chosen by the last index write, so each read needs its own
    // WriteIndex first. ReadData(true) is the quiet form that prints no trace line.
    ay.chip->WriteIndex(static_cast<uint8_t>(i));
    // R7 is the exception because its bits 0..5 switch tones and noises off when set: FFh silences
    // all three channels, while 00h would turn everything on.
    EXPECT_EQ(ay.chip->ReadData(true), i == 7 ? 0xFF : 0x00) << i;
  }
  EXPECT_EQ(ay.rig.Streams().size(), 3u);
  for (const emu::CBusEvent* stream : ay.rig.Streams()) {
    EXPECT_EQ(stream->sampleRate, 44100);
    EXPECT_EQ(stream->bits, 8);
  }
  // Every channel starts from the registers: periods of 0 count as 1, all off.
  const emu::CPsgAyChannel::CRecord& record = ay.chip->GetAyChannel(1)->GetRecord();
  EXPECT_EQ(record.tonePeriod, 1);
  EXPECT_EQ(record.noisePeriod, 1);
  EXPECT_EQ(record.envelopePeriod, 1);
  EXPECT_EQ(record.toneOff, 1);
  EXPECT_EQ(record.noiseOff, 1);
}

// Every register keeps the byte as written; the index takes the low 4 bits.
TEST(PsgAy, RegistersReadBackAsWritten) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  ay.Write(0, 3, 0xF5);
  EXPECT_EQ(ay.chip->ReadData(true), 0xF5);
  ay.Write(0, 0x1D, 0xAE);  // index 13
  EXPECT_EQ(ay.chip->GetRegisterIndex(), 13);
  EXPECT_EQ(ay.chip->GetRegister(13), 0xAE);
  // The flag tells whether a data byte has been taken since the last index write; selecting R6
  // below clears it again.
  EXPECT_TRUE(ay.chip->IsDataWritten());
  ay.chip->WriteIndex(6);
  EXPECT_FALSE(ay.chip->IsDataWritten());
  EXPECT_EQ(ay.chip->ReadData(true), 0x00);
}

// What each register write hands to the channels.
TEST(PsgAy, WritesReachTheChannelRecords) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  ay.Write(0, 2, 0x34);
  ay.Write(0, 3, 0xF2);  // bits 0..3 only: period 234h
  EXPECT_EQ(ay.chip->GetAyChannel(1)->GetRecord().tonePeriod, 0x234);
  // R2 and R3 belong to channel 1 alone, so channel 0 still has the period 1 it got at the start.
  EXPECT_EQ(ay.chip->GetAyChannel(0)->GetRecord().tonePeriod, 1);
  ay.Write(0, 6, 0xE0);  // bits 0..4 are 0: period 1
  ay.Write(0, 11, 0x00);
  ay.Write(0, 12, 0x00);
  // Bit 4 is the envelope switch and travels in the record together with the 4-bit volume: 3Fh &
  // 1Fh = 1Fh, not 0Fh.
  ay.Write(0, 10, 0x3F);  // bits 0..4
  // The shape takes the low 4 bits: FEh gives 14.
  ay.Write(0, 13, 0xFE);
  // R7 = 38h: all tones on, all noise off, both ports input.
  ay.Write(0, 7, 0x38);
  // Noise period, envelope period and envelope shape exist once per chip, so one write has to
  // reach the records of all three channels, unlike a tone period or a volume.
  for (int i = 0; i < 3; ++i) {
    const emu::CPsgAyChannel::CRecord& record = ay.chip->GetAyChannel(i)->GetRecord();
    EXPECT_EQ(record.noisePeriod, 1);
    EXPECT_EQ(record.envelopePeriod, 1);
    EXPECT_EQ(record.envelopeShape, 14);
    EXPECT_EQ(record.toneOff, 0);
    EXPECT_EQ(record.noiseOff, 1);
  }
  EXPECT_EQ(ay.chip->GetAyChannel(2)->GetRecord().volume, 0x1F);
  // 05h = 00000101b: bits 0 and 2 stop the tones of channels 0 and 2, bit 1 leaves channel 1 on,
  // and the clear bits 3..5 let the noise through everywhere.
  ay.Write(0, 7, 0x05);  // A and C tones off, all noise on
  EXPECT_EQ(ay.chip->GetAyChannel(0)->GetRecord().toneOff, 1);
  EXPECT_EQ(ay.chip->GetAyChannel(1)->GetRecord().toneOff, 0);
  EXPECT_EQ(ay.chip->GetAyChannel(2)->GetRecord().toneOff, 1);
  EXPECT_EQ(ay.chip->GetAyChannel(2)->GetRecord().noiseOff, 0);
  // The high byte comes first here, while R11 is still 0. The period is put together from both
  // registers on each write, so the order does not matter: 12h and 34h give 1234h.
  ay.Write(0, 12, 0x12);
  ay.Write(0, 11, 0x34);
  EXPECT_EQ(ay.chip->GetAyChannel(0)->GetRecord().envelopePeriod, 0x1234);
}

// Frequencies are the base of 110838 divided by the period, with the fraction cut off: 110838 /
// 256 = 432, 110838 / 252 = 439, 110838 / 31 = 3575. The envelope is divided by a further 16, so
// its period 10h gives 110838 / 16 / 16 = 432.
TEST(PsgAy, WriteTraceLinesDecodeTheRegisters) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  ay.chip->traceWriteData = true;
  ay.chip->traceWriteIndex = true;
  // The line prints the byte as written, 30h, but the index is its low 4 bits, 0, so the next data
  // byte goes to R0.
  ay.chip->WriteIndex(0x30);
  ay.chip->WriteData(0x00);  // R1 = 0: period 1
  const struct {
    int index;
    int value;
  } writes[] = {{1, 0x01}, {2, 0xFC}, {6, 0x1F}, {7, 0x38}, {7, 0xC5}, {8, 0x1F},
                {9, 0x03}, {11, 0x10}, {12, 0x00}, {13, 0x0E}, {13, 0x0B}};
  // The registers keep their values between rounds, and the lines depend on that: R1 = 01h joins
  // the R0 = 00h written above to make period 0100h. For R7 a capital letter means on and a small
  // one off: C5h has bits 0 and 2 set, hence "aBc".
  for (const auto& write : writes) {
    ay.chip->WriteIndex(static_cast<uint8_t>(write.index));
    ay.chip->WriteData(static_cast<uint8_t>(write.value));
  }
  const std::vector<std::string> expected = {
      "[AY-3] =>INDEX = 30h (register index 0)",
      "[AY-3] =>DATA[0] = 00h (channel A, period 0001h, frequency=~110838, bits 0..7)",
      "[AY-3] =>INDEX = 01h (register index 1)",
      "[AY-3] =>DATA[1] = 01h (channel A, period 0100h, frequency=~432, bits 8..11)",
      "[AY-3] =>INDEX = 02h (register index 2)",
      "[AY-3] =>DATA[2] = FCh (channel B, period 00FCh, frequency=~439, bits 0..7)",
      "[AY-3] =>INDEX = 06h (register index 6)",
      "[AY-3] =>DATA[6] = 1Fh (noise, period 001Fh, frequency=~3575)",
      "[AY-3] =>INDEX = 07h (register index 7)",
      "[AY-3] =>DATA[7] = 38h (channels ABC, noise abc, ports >A,>B)",
      "[AY-3] =>INDEX = 07h (register index 7)",
      "[AY-3] =>DATA[7] = C5h (channels aBc, noise ABC, ports <A,<B)",
      "[AY-3] =>INDEX = 08h (register index 8)",
      "[AY-3] =>DATA[8] = 1Fh (channel A, volume 15/15, with envelope)",
      "[AY-3] =>INDEX = 09h (register index 9)",
      "[AY-3] =>DATA[9] = 03h (channel B, volume 3/15, no envelope)",
      "[AY-3] =>INDEX = 0Bh (register index 11)",
      "[AY-3] =>DATA[11] = 10h (envelope, period 0010h, frequency=~432, bits 0..7)",
      "[AY-3] =>INDEX = 0Ch (register index 12)",
      "[AY-3] =>DATA[12] = 00h (envelope, period 0010h, frequency=432, bits 8..15)",
      "[AY-3] =>INDEX = 0Dh (register index 13)",
      "[AY-3] =>DATA[13] = 0Eh (envelope, shape /\\/\\)",
      "[AY-3] =>INDEX = 0Dh (register index 13)",
      "[AY-3] =>DATA[13] = 0Bh (envelope, shape \\''')",
  };
  EXPECT_EQ(Lines(ay.console), expected);
}

// A register's own switch traces it alone; reads print "<=" lines unless
// they are a debugger's quiet look.
TEST(PsgAy, RegisterSwitchesAndReadLines) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  // Only two switches are on, so the writes to R8 and R3 stay silent: R8 has no switch set and R3
  // has only its read switch. Index writes print nothing either.
  ay.chip->traceWriteRegister[9] = true;
  ay.chip->traceReadRegister[3] = true;
  ay.Write(0, 8, 0x01);
  ay.Write(0, 9, 0x02);
  ay.Write(0, 3, 0xF5);
  ay.chip->ReadData(true);
  EXPECT_EQ(ay.chip->ReadData(false), 0xF5);
  EXPECT_EQ(Lines(ay.console),
            (std::vector<std::string>{
                "[AY-3] =>DATA[9] = 02h (channel B, volume 2/15, no envelope)",
                "[AY-3] <=DATA = F5h (register index 3)"}));
}

// A write whose line asks for a break changes nothing and repeats after it;
// the I/O ports store their byte where the Vector-06C expects it anyway.
TEST(PsgAy, BrokenWriteChangesNothing) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  // The machine has to grant the break that the switch asks for; the write is then dropped before
  // it reaches the register or the channel record.
  ay.rig.machine.grantBreaks = true;
  ay.chip->breakWriteData = true;
  ay.Write(0, 0, 0x42);
  EXPECT_EQ(ay.chip->GetRegister(0), 0x00);
  EXPECT_EQ(ay.chip->GetAyChannel(0)->GetRecord().tonePeriod, 1);
  EXPECT_FALSE(ay.chip->IsDataWritten());
  ay.chip->breakWriteData = false;
  ay.chip->breakWriteIndex = true;
  ay.chip->WriteIndex(5);
  // The index is still the 0 selected by the earlier write to R0, because the broken index write
  // was dropped as well.
  EXPECT_EQ(ay.chip->GetRegisterIndex(), 0);
  ay.chip->breakWriteIndex = false;

  // The field stored tells whether the byte lands in the register although the break is granted.
  // R14 takes it only with R7 bit 6 clear; R15 takes it with bit 7 clear or set.
  struct Case {
    int r7;
    int index;
    bool stored;
  };
  const Case cases[] = {{0x00, 14, true}, {0x40, 14, false}, {0x00, 15, true}, {0x80, 15, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " with R7 " << c.r7);
    ay.Write(0, 7, c.r7);
    ay.chip->WriteIndex(static_cast<uint8_t>(c.index));
    // Switched on only after R7 is set, since it would break that write too, and off again before
    // the clean-up write below.
    ay.chip->breakWriteData = true;
    ay.chip->WriteData(0x5A);
    ay.chip->breakWriteData = false;
    EXPECT_EQ(ay.chip->GetRegister(c.index), c.stored ? 0x5A : 0x00);
    // Empties the port register for the next case: without this the 5Ah stored in R14 by the first
    // case would still be there when the second expects 00h.
    ay.Write(0, c.index, 0x00);
  }
}

namespace {

// What one port's hooks saw, plus the answer its read hook is to give. The chip hands the log back
// to the hooks as their context.
struct CPortLog {
  std::vector<int> writes;
  int reads = 0;
  bool lastQuiet = false;
  bool answer = true;
};

// The value comes in holding the register's byte and is inverted in place, so a byte from the hook
// differs from the stored one. It is changed even when the answer is false, which lets the test
// see that the chip then ignores it.
bool ReadHook(void* context, uint8_t* value, bool quiet) {
  CPortLog* log = static_cast<CPortLog*>(context);
  ++log->reads;
  log->lastQuiet = quiet;
  *value = static_cast<uint8_t>(*value ^ 0xFF);
  return log->answer;
}

void WriteHook(void* context, uint8_t value) {
  static_cast<CPortLog*>(context)->writes.push_back(value);
}

}  // namespace

// R7 bit 6 (port A) or 7 (port B) set: writes go to the write hook and reads
// answer the register; clear: reads ask the read hook.
TEST(PsgAy, IoPortsFollowTheirDirection) {
  CAyRig ay;
  ASSERT_TRUE(ay.Start());
  ay.Write(0, 7, 0x40);
  ay.Write(0, 14, 0x3C);
  EXPECT_EQ(ay.chip->ReadData(false), 0x3C);  // no hook: the last byte written

  CPortLog a;
  CPortLog b;
  // Port 0 is A, with R14 and R7 bit 6; port 1 is B, with R15 and R7 bit 7. Separate logs show if
  // a call reaches the wrong port.
  ay.chip->SetPortHooks(0, ReadHook, WriteHook, &a);
  ay.chip->SetPortHooks(1, ReadHook, WriteHook, &b);
  ay.Write(0, 7, 0x40);  // A output, B input
  ay.Write(0, 14, 0x11);
  // With B as input the write hook is not called, yet the register keeps 22h, and the reads below
  // start from that byte.
  ay.Write(0, 15, 0x22);
  EXPECT_EQ(a.writes, std::vector<int>{0x11});
  EXPECT_TRUE(b.writes.empty());
  ay.chip->WriteIndex(14);
  EXPECT_EQ(ay.chip->ReadData(false), 0x11);
  EXPECT_EQ(a.reads, 0);
  ay.chip->WriteIndex(15);
  EXPECT_EQ(ay.chip->ReadData(true), 0x22 ^ 0xFF);  // the hook's byte
  EXPECT_TRUE(b.lastQuiet);
  // A read hook that answers false leaves the read with the register's own byte, 22h instead of
  // DDh.
  b.answer = false;
  EXPECT_EQ(ay.chip->ReadData(false), 0x22);
  EXPECT_FALSE(b.lastQuiet);
  EXPECT_EQ(ay.chip->GetRegister(15), 0x22);  // a read never changes it

  // From here port B is traced in three setups: bit 7 clear with a hook that refuses, bit 7 set,
  // and bit 7 clear with no hooks. The read line carries no byte in the first and shows the
  // register's byte in the other two.
  ay.chip->traceWriteData = true;
  ay.chip->traceReadData = true;
  ay.Write(0, 15, 0x01);
  ay.chip->ReadData(false);
  ay.Write(0, 7, 0x80);
  ay.Write(0, 15, 0x02);
  ay.chip->ReadData(false);
  ay.chip->SetPortHooks(1, nullptr, nullptr, nullptr);
  ay.Write(0, 7, 0x00);
  ay.Write(0, 15, 0x03);
  ay.chip->ReadData(false);
  const std::vector<std::string> lines = Lines(ay.console);
  const std::vector<std::string> expected = {
      "[AY-3] =>DATA = 01h (I/O Port B, <output mode)",
      "[AY-3] <=DATA (I/O Port B, <output mode)",
      "[AY-3] =>DATA[7] = 80h (channels ABC, noise ABC, ports >A,<B)",
      "[AY-3] =>DATA = 02h (I/O Port B, >input mode)",
      "[AY-3] <=DATA = 02h (I/O Port B, >input mode)",
      "[AY-3] =>DATA[7] = 00h (channels ABC, noise ABC, ports >A,>B)",
      "[AY-3] =>DATA = 03h (I/O Port B, <output mode)",
      "[AY-3] <=DATA = 03h (I/O Port B, <output mode)",
  };
  EXPECT_EQ(lines, expected);
  // Of the three traced writes only 02h was made with bit 7 set and the hook in place; 01h, 03h
  // and the earlier 22h never reached it.
  EXPECT_EQ(b.writes, std::vector<int>{0x02});
}

// The quotient is rounded to nearest with halves going up: 1773400 / 16 = 110837.5 gives 110838,
// 24 / 16 = 1.5 gives 2, and 8 / 16 = 0.5 gives 1. A clock of 7 would round to 0 and is refused,
// as are 0 and negative clocks; the base then stays at 223722.
TEST(PsgAy, ClockIsDividedBySixteen) {
  const struct {
    int32_t hz;
    bool answer;
    int32_t base;
  } cases[] = {{1773400, true, 110838}, {24, true, 2},   {8, true, 1},
               {7, false, 223722},      {0, false, 223722}, {-40, false, 223722}};
  for (const auto& c : cases) {
    emu::CPsgAy3891x chip;
    EXPECT_EQ(chip.GetBaseFrequency(), 223722);
    EXPECT_EQ(chip.SetClock(c.hz), c.answer) << c.hz;
    EXPECT_EQ(chip.GetBaseFrequency(), c.base) << c.hz;
    // The channels hold the base too, so a new clock must reach them and a refused one must leave
    // them alone.
    EXPECT_EQ(chip.GetChannel(2)->GetBaseFrequency(), c.base) << c.hz;
  }
}

TEST(PsgAy, SettingsKeys) {
  emu::CPsgAy3891x chip;
  common::CValueMap user;
  chip.BindSettings(&user, true);
  EXPECT_NE(user.FindValue(common::CAnsiString("YamahaMode")), nullptr);
  EXPECT_EQ(user.FindValue(common::CAnsiString("DisableNoise")), nullptr);
  EXPECT_EQ(user.FindValue(common::CAnsiString("EnableSound")), nullptr);
  // A fresh map, so that the keys found below can come only from the call with false, which binds
  // the full set.
  common::CValueMap all;
  chip.BindSettings(&all, false);
  for (const char* key : {"YamahaMode", "DisableNoise", "TraceWriteINDEX", "BreakWriteINDEX",
                          "TraceWriteDATA", "BreakWriteDATA", "TraceReadDATA", "BreakReadDATA",
                          "TraceWriteREG[0]", "BreakWriteREG[15]", "TraceReadREG[7]",
                          "BreakReadREG[15]", "EnableSound", "SoundFreq", "EnableChannel"}) {
    EXPECT_NE(all.FindValue(common::CAnsiString(key)), nullptr) << key;
  }
}

TEST(PsgAyMenu, SoundOptionsAddNoiseAndYamahaMode) {
  CAyRig ay;
  common::CMenuItem root;
  ay.chip->BuildMenu(&root, 4);
  ASSERT_EQ(root.GetChildCount(), 1);
  common::CMenu* sub = root.GetChild(0);
  EXPECT_EQ(soundtest::MenuIds(sub),
            (std::vector<int32_t>{74, -1, 89, 90, 91, 92, -1, 69, 70, 71, 75, -1, 76}));
  // Children are counted with the separators (-1): position 10 is id 75, the noise item, and
  // position 12 is id 76, the Yamaha mode.
  common::CMenu* noise = sub->GetChild(10);
  common::CMenu* yamaha = sub->GetChild(12);
  // The check mark is the inverse of disableNoise: it is set while noise is heard, and activating
  // the item sets the flag and removes the mark.
  EXPECT_TRUE(noise->IsChecked());
  EXPECT_TRUE(noise->Activate());
  EXPECT_TRUE(ay.chip->disableNoise);
  EXPECT_FALSE(noise->IsChecked());
  ay.chip->EnableSound() = false;
  EXPECT_FALSE(noise->IsEnabled());
  ay.chip->EnableSound() = true;
  EXPECT_TRUE(yamaha->IsEnabled());
  EXPECT_TRUE(yamaha->Activate());
  EXPECT_TRUE(ay.chip->yamahaMode);
  ASSERT_TRUE(ay.Start());
  // The Yamaha mode can be switched from the menu only while the chip is stopped; starting it
  // greys the item.
  EXPECT_FALSE(yamaha->IsEnabled());
}

TEST(PsgAyMenu, DebuggerMenuHoldsEverySwitch) {
  emu::CPsgAy3891x chip;
  common::CMenuItem root;
  chip.BuildMenu(&root, 7);
  std::vector<std::string> titles;
  for (int i = 0; i < root.GetChildCount(); ++i) {
    common::CMenu* item = root.GetChild(i);
    std::string text;
    for (int k = 0; k < item->GetText().GetLength(); ++k) {
      text.push_back(static_cast<char>(item->GetText().GetWide()[k]));
    }
    // Items without a text of their own are listed by their text id, so "86" and "87" at the end
    // stand for Select All and Clear All.
    titles.push_back(item->IsSeparator() ? "-" : text.empty() ? std::to_string(item->GetTextId())
                                                              : text);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Trace Write Registers", "Trace Read Registers", "Trace Ports",
                        "Trace All", "-", "Break On Write Registers", "Break On Read Registers",
                        "Break On Ports", "Break On All", "-", "86", "87"}));
  common::CMenu* writeRegisters = root.GetChild(0);
  ASSERT_EQ(writeRegisters->GetChildCount(), 19);
  // The register items come first and in order, so child 13 is R13. One switch that is on is
  // enough to check the whole submenu.
  EXPECT_TRUE(writeRegisters->GetChild(13)->Activate());
  EXPECT_TRUE(chip.traceWriteRegister[13]);
  EXPECT_TRUE(writeRegisters->IsChecked());
  EXPECT_TRUE(root.GetChild(3)->Activate());  // Trace All
  EXPECT_TRUE(chip.traceReadRegister[15]);
  EXPECT_TRUE(chip.traceWriteIndex);
  // Trace All covers registers and ports but must leave the break switches alone; Select All below
  // turns on both kinds.
  EXPECT_FALSE(chip.breakReadData);
  EXPECT_TRUE(root.GetChild(10)->Activate());  // Select All
  EXPECT_TRUE(chip.breakReadRegister[0]);
  EXPECT_TRUE(chip.breakWriteIndex);
  EXPECT_TRUE(root.GetChild(11)->Activate());  // Clear All
  for (int i = 0; i < 16; ++i) {
    EXPECT_FALSE(chip.traceWriteRegister[i]);
    EXPECT_FALSE(chip.breakReadRegister[i]);
  }
  EXPECT_FALSE(chip.traceReadData);
  EXPECT_FALSE(chip.breakWriteData);
}
