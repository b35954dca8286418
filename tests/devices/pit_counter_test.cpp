// The counting modes, loads, latches and reads of the timer channels, driven
// through the ports of a machine whose CPU clock the tests set. One channel
// clock is two master ticks (1.5 MHz against 3 MHz).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "devices/pit_rig.h"
#include "emu/devices/pit_periods.h"

using pittest::CPitRig;

namespace {

constexpr int kNoGate = -1;

struct Step {
  uint64_t clocks;  // clocks since the count was loaded
  int gate;         // kNoGate, or a gate level set before the probe
  uint16_t count;   // the latched count
  bool out;         // OUT
};

struct ModeCase {
  const char* name;
  uint8_t mode;  // bits 3-1 of the control word
  uint16_t count;
  std::vector<Step> steps;
};

// count / OUT after a latch at the step's time.
void Probe(CPitRig& rig, int channel, uint16_t* count, bool* out) {
  *count = rig.LatchedCount(channel);
  *out = rig.channel(channel)->SGNL;
}

}  // namespace

// Every mode on every channel: a control word with two-byte loads, the
// count, then probes at fixed clocks after the load.
TEST(PitCounter, EachChannelRunsAllSixModes) {
  const std::vector<ModeCase> cases = {
      {"mode 0 counts down with OUT low, stops at 0 high", 0, 5,
       {{0, kNoGate, 5, false}, {1, kNoGate, 4, false}, {4, kNoGate, 1, false},
        {5, kNoGate, 0, true}, {9, kNoGate, 0, true}}},
      {"mode 1 waits for a gate edge", 1, 3,
       {{0, kNoGate, 0, true}, {4, kNoGate, 0, true}, {5, 0, 0, true}, {5, 1, 3, false},
        {6, kNoGate, 2, false}, {8, kNoGate, 0, true}, {12, kNoGate, 0, true}}},
      {"mode 2 pulses low on the last clock of each period", 2, 4,
       {{0, kNoGate, 4, true}, {1, kNoGate, 3, true}, {2, kNoGate, 2, true},
        {3, kNoGate, 1, false}, {4, kNoGate, 4, true}, {7, kNoGate, 1, false},
        {8, kNoGate, 4, true}}},
      {"mode 3 with 5 is high 3/5 and low 2/5", 3, 5,
       {{0, kNoGate, 5, true}, {2, kNoGate, 3, true}, {3, kNoGate, 2, false},
        {4, kNoGate, 1, false}, {5, kNoGate, 5, true}, {7, kNoGate, 3, true},
        {8, kNoGate, 2, false}, {10, kNoGate, 5, true}}},
      {"mode 3 with 4 is high half and low half", 3, 4,
       {{0, kNoGate, 4, true}, {1, kNoGate, 3, true}, {2, kNoGate, 2, false},
        {3, kNoGate, 1, false}, {4, kNoGate, 4, true}, {6, kNoGate, 2, false}}},
      {"mode 4 strobes low after n + 1 clocks", 4, 3,
       {{0, kNoGate, 3, true}, {2, kNoGate, 2, true}, {3, kNoGate, 1, true},
        {4, kNoGate, 0, false}, {6, kNoGate, 0, true}, {20, kNoGate, 0, true}}},
      {"mode 5 strobes after a gate edge", 5, 3,
       {{0, kNoGate, 0, true}, {3, kNoGate, 0, true}, {3, 0, 0, true}, {3, 1, 3, true},
        {6, kNoGate, 1, true}, {7, kNoGate, 0, false}, {9, kNoGate, 0, true}}},
  };
  for (int channel = 0; channel < 3; ++channel) {
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "channel " << channel << ": " << c.name);
      CPitRig rig;
      const uint64_t start = 1000;
      rig.At(start);
      rig.Mode(static_cast<uint8_t>(channel << 6 | 0x30 | c.mode << 1));
      rig.Data(channel, static_cast<uint8_t>(c.count));
      rig.Data(channel, static_cast<uint8_t>(c.count >> 8));
      for (const Step& step : c.steps) {
        SCOPED_TRACE(testing::Message() << "after " << step.clocks << " clocks");
        rig.At(start + 2 * step.clocks);
        if (step.gate != kNoGate) rig.channel(channel)->SetGate(step.gate != 0);
        uint16_t count = 0;
        bool out = false;
        Probe(rig, channel, &count, &out);
        EXPECT_EQ(count, step.count);
        EXPECT_EQ(out, step.out);
      }
    }
  }
}

TEST(PitCounter, ModeZeroFreezesBetweenTheBytesOfATwoByteLoad) {
  CPitRig rig;
  rig.Mode(0x30);
  rig.Data(0, 0x00);
  rig.Data(0, 0x01);  // 256
  rig.Clocks(10);
  rig.Data(0, 0x20);  // the low byte of the next count
  EXPECT_EQ(rig.LatchedCount(0), 246);
  rig.Clocks(100);
  EXPECT_EQ(rig.LatchedCount(0), 246);
  EXPECT_FALSE(rig.channel(0)->SGNL);
  rig.Data(0, 0x00);  // the high byte: 0020h starts at once with OUT low
  EXPECT_EQ(rig.LatchedCount(0), 0x20);
  EXPECT_FALSE(rig.channel(0)->SGNL);
  rig.Clocks(0x1F);
  EXPECT_EQ(rig.LatchedCount(0), 1);
  rig.Clocks(1);
  EXPECT_EQ(rig.LatchedCount(0), 0);
  EXPECT_TRUE(rig.channel(0)->SGNL);
}

// A count of 0 runs FFFFh clocks and reads 0 until it moves.
TEST(PitCounter, ZeroCountReadsZeroWhileItCountsFromFFFF) {
  for (uint8_t mode : {0, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "mode " << int{mode});
    CPitRig rig;
    rig.Mode(static_cast<uint8_t>(0x70 | mode << 1));  // channel 1
    rig.Data(1, 0);
    rig.Data(1, 0);
    EXPECT_EQ(rig.channel(1)->CR, 0xFFFF);
    EXPECT_EQ(rig.LatchedCount(1), 0);
    EXPECT_EQ(rig.Read(1), 0);  // unlatched: LSB, MSB
    EXPECT_EQ(rig.Read(1), 0);
    rig.Clocks(1);
    EXPECT_EQ(rig.LatchedCount(1), 0xFFFE);
  }
}

TEST(PitCounter, UnlatchedReadsFollowTheReadWriteMode) {
  CPitRig rig;
  rig.Mode(0x34);  // channel 0, mode 2, LSB then MSB
  rig.Data(0, 0x34);
  rig.Data(0, 0x12);
  EXPECT_EQ(rig.Read(0), 0x34);
  EXPECT_EQ(rig.Read(0), 0x12);
  // A peek gives the byte without moving the byte order.
  EXPECT_EQ(rig.Read(0, true), 0x34);
  EXPECT_EQ(rig.Read(0), 0x34);
  EXPECT_EQ(rig.Read(0, true), 0x12);
  EXPECT_EQ(rig.Read(0), 0x12);
  rig.Mode(0x54);  // channel 1, mode 2, LSB only
  rig.Data(1, 0x80);
  EXPECT_EQ(rig.channel(1)->CR, 0x80);
  rig.Clocks(0x10);
  EXPECT_EQ(rig.Read(1), 0x70);
  EXPECT_EQ(rig.Read(1), 0x70);
  rig.Mode(0xA4);  // channel 2, mode 2, MSB only
  rig.Data(2, 0x02);
  EXPECT_EQ(rig.channel(2)->CR, 0x200);
  rig.Clocks(0x100);
  EXPECT_EQ(rig.Read(2), 0x01);
}

TEST(PitCounter, LatchHoldsTheFirstValueUntilItIsRead) {
  CPitRig rig;
  rig.Mode(0x74);  // channel 1, mode 2, two bytes
  rig.Data(1, 0x34);
  rig.Data(1, 0x12);  // 1234h
  rig.Clocks(0x34);
  rig.Mode(0x40);  // latch 1200h
  rig.Clocks(0x100);
  EXPECT_EQ(rig.Read(1), 0x00);
  rig.Mode(0x40);  // a latch while one is unread is ignored
  EXPECT_EQ(rig.Read(1), 0x12);
  // Now unlatched: the running count.
  EXPECT_EQ(rig.Read(1), 0x34 - 0x34);
  EXPECT_EQ(rig.Read(1), 0x11);
  // A peek of a latched byte leaves the latch.
  rig.Mode(0x40);
  const uint8_t low = rig.Read(1, true);
  EXPECT_EQ(rig.Read(1), low);
}

// Read-back: the status byte comes first, then the count in the read/write
// mode's order; the status is OUT, null count and the control bits.
TEST(PitCounter, ReadBackGivesStatusThenCount) {
  CPitRig rig;
  rig.Mode(0x76);  // channel 1, mode 3, two bytes
  EXPECT_EQ(rig.channel(1)->RSTA & 0x40, 0x40);
  rig.Mode(0xE4);  // read-back of channel 1, status only
  EXPECT_EQ(rig.Read(1), 0x80 | 0x40 | 0x36);  // OUT high, no count yet
  rig.Data(1, 0x10);
  rig.Data(1, 0x00);  // 16
  rig.Clocks(3);
  rig.Mode(0xC4);  // count and status of channel 1
  rig.Clocks(5);
  EXPECT_EQ(rig.Read(1), 0x80 | 0x36);  // OUT high, the count is counting
  EXPECT_EQ(rig.Read(1), 13);
  EXPECT_EQ(rig.Read(1), 0);
  rig.Clocks(1);  // 9 clocks into the period of 16: OUT low
  rig.Mode(0xE4);
  EXPECT_EQ(rig.Read(1), 0x36);
  // A count-only read-back.
  rig.Mode(0xD4);
  EXPECT_EQ(rig.Read(1), 16 - 9);
  EXPECT_EQ(rig.Read(1), 0);
}

// A status read-back does not disturb a count that waits for the end of the
// running period, and a later control word's status shows its own mode.
TEST(PitCounter, StatusReadBackKeepsThePendingCountAndTheCurrentMode) {
  CPitRig rig;
  rig.Mode(0x34);  // mode 2
  rig.Data(0, 10);
  rig.Data(0, 0);
  rig.Clocks(3);
  rig.Data(0, 4);
  rig.Data(0, 0);  // taken at the end of this period
  rig.Mode(0xE2);
  EXPECT_EQ(rig.Read(0) & 0x7F, 0x40 | 0x34);
  rig.Clocks(7);
  EXPECT_EQ(rig.LatchedCount(0), 4);
  rig.Mode(0x30);  // mode 0
  rig.Mode(0xE2);
  EXPECT_EQ(rig.Read(0), 0x40 | 0x30);
}

TEST(PitCounter, ReadBackLatchesOnlyTheChannelsItNames) {
  CPitRig rig;
  for (int i = 0; i < 3; ++i) {
    rig.Mode(static_cast<uint8_t>(i << 6 | 0x34));
    rig.Data(i, 0x00);
    rig.Data(i, 0x10);
  }
  rig.Clocks(0x10);
  rig.Mode(0xDA);  // counts of channels 0 and 2
  EXPECT_TRUE(rig.channel(0)->LTCH);
  EXPECT_FALSE(rig.channel(1)->LTCH);
  EXPECT_TRUE(rig.channel(2)->LTCH);
  rig.Clocks(0x10);
  EXPECT_EQ(rig.Read(0), 0xF0);
  EXPECT_EQ(rig.Read(0), 0x0F);
  EXPECT_EQ(rig.Read(1), 0xE0);  // unlatched: the count now
  EXPECT_EQ(rig.Read(2), 0xF0);
  EXPECT_EQ(rig.Read(2), 0x0F);
  // Counter select 3 without channel bits does nothing.
  rig.Mode(0xC0);
  rig.Mode(0xF0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(rig.channel(i)->LTCH);
    EXPECT_FALSE(rig.channel(i)->LLTCH && i == 1);
  }
}

// BCD counts load, count and read in decimal; a zero is 10000.
TEST(PitCounter, BcdCountsInDecimal) {
  CPitRig rig;
  rig.Mode(0x35);  // mode 2, BCD
  rig.Data(0, 0x12);
  rig.Data(0, 0x34);
  EXPECT_EQ(rig.channel(0)->CR, 3412);
  rig.Clocks(13);
  EXPECT_EQ(rig.LatchedCount(0), 0x3399);
  rig.Mode(0x31);  // mode 0, BCD
  rig.Data(0, 0x00);
  rig.Data(0, 0x00);
  EXPECT_EQ(rig.channel(0)->CR, 10000);
  EXPECT_EQ(rig.LatchedCount(0), 0x0000);
  rig.Clocks(1);
  EXPECT_EQ(rig.LatchedCount(0), 0x9999);
  rig.Mode(0x11);  // LSB only: nibbles above 9 wrap round
  rig.Data(0, 0x5B);
  EXPECT_EQ(rig.channel(0)->CR, 51);
}

// A new mode word stops the count: 0 with OUT as the mode sets it, until a
// count is loaded.
TEST(PitCounter, NewModeWordInTheMiddleOfACount) {
  CPitRig rig;
  rig.Mode(0x36);
  rig.Data(0, 100);
  rig.Data(0, 0);
  rig.Clocks(60);
  ASSERT_EQ(rig.LatchedCount(0), 40);
  ASSERT_FALSE(rig.channel(0)->SGNL);
  rig.Mode(0x36);
  EXPECT_TRUE(rig.channel(0)->MNOD);
  rig.Clocks(5);
  EXPECT_EQ(rig.LatchedCount(0), 0);
  EXPECT_TRUE(rig.channel(0)->SGNL);
  rig.Mode(0x30);  // mode 0 sets OUT low at once
  EXPECT_FALSE(rig.channel(0)->SGNL);
  rig.Data(0, 10);
  rig.Data(0, 0);
  rig.Clocks(4);
  EXPECT_EQ(rig.LatchedCount(0), 6);
  // Modes 6 and 7 count as modes 2 and 3.
  rig.Mode(0x3C);  // mode 6
  rig.Data(0, 4);
  rig.Data(0, 0);
  rig.Clocks(3);
  EXPECT_EQ(rig.LatchedCount(0), 1);
  EXPECT_FALSE(rig.channel(0)->SGNL);
  rig.Clocks(1);
  EXPECT_EQ(rig.LatchedCount(0), 4);
  EXPECT_TRUE(rig.channel(0)->SGNL);
}

// In modes 2 and 3 a count written while counting takes over at the end of
// the running period, also periods after the count started.
TEST(PitCounter, PeriodicModesTakeANewCountAtTheEndOfThePeriod) {
  for (uint8_t control : {0x34, 0x36}) {
    SCOPED_TRACE(testing::Message() << "control " << int{control});
    CPitRig rig;
    rig.Mode(control);
    rig.Data(0, 10);
    rig.Data(0, 0);
    rig.Clocks(25);  // five clocks into the third period
    rig.Data(0, 4);
    rig.Data(0, 0);
    EXPECT_EQ(rig.LatchedCount(0), 5);
    rig.Clocks(3);
    EXPECT_EQ(rig.LatchedCount(0), 2);
    rig.Clocks(2);  // the period ends: the new count starts
    EXPECT_EQ(rig.LatchedCount(0), 4);
    rig.Clocks(3);
    EXPECT_EQ(rig.LatchedCount(0), 1);
    rig.Clocks(1);
    EXPECT_EQ(rig.LatchedCount(0), 4);
    EXPECT_EQ(rig.channel(0)->CRU, 4);
  }
}

TEST(PitCounter, SameCountKeepsTheWaveShapeWhenTheMachineAsksForIt) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    CPitRig rig;
    rig.channel(0)->KeepShapeOnSameCount = keep;
    rig.Mode(0x36);
    rig.Data(0, 10);
    rig.Data(0, 0);
    rig.Clocks(3);
    rig.channel(0)->CER = false;
    rig.Data(0, 10);
    rig.Data(0, 0);
    rig.Clocks(10);
    EXPECT_EQ(rig.LatchedCount(0), 7);  // the period runs on unbroken
    EXPECT_EQ(rig.channel(0)->CER, !keep);
    rig.channel(0)->CER = false;
    rig.Data(0, 12);
    rig.Data(0, 0);
    rig.Clocks(10);
    EXPECT_EQ(rig.LatchedCount(0), 9);
    EXPECT_TRUE(rig.channel(0)->CER);
  }
}

// Mode 2: a low gate holds OUT high and the count; the rising gate starts a
// new period from the loaded count at once.
TEST(PitCounter, ModeTwoGateHoldsAndRestarts) {
  CPitRig rig;
  rig.Mode(0x34);
  rig.Data(0, 10);
  rig.Data(0, 0);
  rig.Clocks(9);
  ASSERT_EQ(rig.LatchedCount(0), 1);
  ASSERT_FALSE(rig.channel(0)->SGNL);
  rig.channel(0)->SetGate(false);
  EXPECT_TRUE(rig.channel(0)->SGNL);
  rig.Clocks(30);
  EXPECT_EQ(rig.LatchedCount(0), 1);
  EXPECT_TRUE(rig.channel(0)->SGNL);
  rig.channel(0)->SetGate(true);
  EXPECT_EQ(rig.LatchedCount(0), 10);
  rig.Clocks(4);
  EXPECT_EQ(rig.LatchedCount(0), 6);
  EXPECT_TRUE(rig.channel(0)->SGNL);
}

// Reads in an undefined read state give bytes of a counter that every such
// read of the same timer moves on; another timer has its own.
TEST(PitCounter, NeverProgrammedChannelsGiveBytesOfTheTimersOwnCounter) {
  CPitRig rig;
  for (int i = 0; i < 255; ++i) ASSERT_EQ(rig.Read(i % 3), 0);
  EXPECT_EQ(rig.Read(1), 1);  // the 256th read
  rig.Mode(0x00);             // a latch of a channel without read/write mode
  EXPECT_EQ(rig.Read(0), 1);  // the low byte of read 257
  CPitRig other;
  EXPECT_EQ(other.Read(0), 0);
  rig.Mode(0x00);
  EXPECT_EQ(rig.Read(0, true), 2);
  EXPECT_EQ(rig.Read(0), 3);
}

// A change of the master frequency restarts the count from its load at the
// next evaluation.
TEST(PitCounter, MasterFrequencyChangeRetakesTheCount) {
  CPitRig rig;
  rig.Mode(0x30);
  rig.Data(0, 100);
  rig.Data(0, 0);
  rig.Clocks(40);
  EXPECT_EQ(rig.LatchedCount(0), 60);
  rig.cpu->frequency = 6000000;  // one channel clock is now 4 ticks
  EXPECT_EQ(rig.LatchedCount(0), 100);
  rig.cpu->time += 40;
  EXPECT_EQ(rig.LatchedCount(0), 90);
}

// OUT's rising edges reach a bound interrupt line once each; without a line
// they are dropped.
TEST(PitCounter, RisingEdgesReachTheInterruptLine) {
  struct CLineCounter {
    static bool OnLine(void* owner, int32_t line, bool level) {
      CLineCounter* self = static_cast<CLineCounter*>(owner);
      if (line == 3 && level) ++self->raised;
      return self->accept;
    }
    int raised = 0;
    bool accept = true;
  } counter;
  CPitRig rig(false);
  ASSERT_TRUE(rig.channel(0)->AddIrq(3));
  EXPECT_EQ(rig.channel(0)->GetIrqLineId(), 3);
  rig.Start();
  rig.machine.GetPartInterruptService()->AddSource(&counter, nullptr, &CLineCounter::OnLine,
                                                   nullptr);
  rig.Mode(0x34);
  rig.Data(0, 10);
  rig.Data(0, 0);
  rig.Clocks(35);  // three periods end
  rig.channel(0)->RaiseIrq();
  EXPECT_EQ(counter.raised, 3 + 1);  // and the rise of the mode write
  EXPECT_EQ(rig.channel(0)->INTC, 0u);
  counter.accept = false;
  rig.Clocks(40);
  rig.channel(0)->RaiseIrq();
  EXPECT_EQ(rig.channel(0)->INTC, 2u);  // four pending, halved at the refusal
  // Channel 1 has no line: its edges are dropped.
  rig.Mode(0x74);
  rig.Data(1, 2);
  rig.Data(1, 0);
  rig.Clocks(10);
  rig.channel(1)->RaiseIrq();
  EXPECT_EQ(rig.channel(1)->INTC, 0u);
}

// The integer position of a periodic count equals what the doubles give,
// at and around period boundaries, for short and long periods and clock
// counts, up to the largest elapsed time it takes; other values are left to
// the doubles.
TEST(PitCounter, WholePeriodPositionEqualsTheDoubleArithmetic) {
  const double lengths[] = {1, 2, 3, 7, 20000, 131070, 65535 * 3, 2147483647.0};
  const uint32_t clockCounts[] = {1, 2, 3, 10000, 12345, 65535};
  const double base[] = {0, 1, 5, 1e6, 123456789, 4503599627370496.0, 9007199254740000.0};
  int checked = 0;
  for (double length : lengths) {
    for (uint32_t clocks : clockCounts) {
      for (double b : base) {
        for (double k : {0.0, 1.0, 2.0, 1000.0}) {
          for (double d : {-1.0, 0.0, 1.0}) {
            const double elapsed = b + k * length + d;
            if (elapsed < 0 || elapsed >= 9007199254740992.0) continue;
            emu::CPeriodPosition p;
            ASSERT_TRUE(emu::WholePeriodPosition(elapsed, length, clocks, &p));
            const double into = std::fmod(elapsed, length);
            EXPECT_EQ(static_cast<double>(p.into), into) << elapsed << " " << length;
            EXPECT_EQ(static_cast<double>(p.whole), std::nearbyint((elapsed - into) / length));
            EXPECT_EQ(static_cast<double>(p.left), clocks - std::floor(into * clocks / length))
                << elapsed << " " << length << " " << clocks;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 1000);
  emu::CPeriodPosition p;
  EXPECT_FALSE(emu::WholePeriodPosition(10.5, 3, 2, &p));                 // a fraction of a tick
  EXPECT_FALSE(emu::WholePeriodPosition(10, 1.5, 2, &p));                 // 2 MHz against 3 MHz
  EXPECT_FALSE(emu::WholePeriodPosition(10, 0.5, 2, &p));
  EXPECT_FALSE(emu::WholePeriodPosition(9007199254740992.0, 3, 2, &p));  // 2^53
  EXPECT_FALSE(emu::WholePeriodPosition(10, 2147483648.0, 2, &p));
  EXPECT_FALSE(emu::WholePeriodPosition(10, 3, 65536, &p));
}
