// The timer's ports as the machine installs them, the trace lines of its
// accesses, and the breaks they may ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/pit_rig.h"

using pittest::CPitRig;
using Lines = std::vector<std::string>;

namespace {

// A rig whose console holds only what the test did.
struct CTracedRig : CPitRig {
  CTracedRig() { ClearLines(); }
};

}  // namespace

TEST(PitPorts, ModePortRoutesControlWordsAndReadsAsZero) {
  CTracedRig rig;
  for (int i = 0; i < 3; ++i) {
    rig.channel(i)->traceReadMode = true;
    rig.channel(i)->breakReadMode = true;
  }
  EXPECT_EQ(rig.In(0x08), 0);
  EXPECT_EQ(rig.In(0x08, true), 0);
  EXPECT_TRUE(rig.Lines().empty());
  // Counter select picks the channel; each DATA port is its channel's.
  rig.Mode(0x94);  // channel 2, mode 2, LSB only
  rig.Out(0x09, 0x21);
  EXPECT_EQ(rig.channel(2)->CWR, 0x94);
  EXPECT_EQ(rig.channel(2)->CR, 0x21);
  rig.Mode(0x52);  // channel 1, mode 1, LSB only
  rig.Out(0x0A, 0x22);
  EXPECT_EQ(rig.channel(1)->CR, 0x22);
  rig.Mode(0x16);  // channel 0, mode 3, LSB only
  rig.Out(0x0B, 0x23);
  EXPECT_EQ(rig.channel(0)->CR, 0x23);
  EXPECT_EQ(rig.In(0x0B), 0x23);
  EXPECT_EQ(rig.In(0x0A), 0x00);  // mode 1 waits for a gate edge: 0
  EXPECT_EQ(rig.In(0x09), 0x21);
}

// Only byte accesses are served.
TEST(PitPorts, WiderAccessesAreRefused) {
  CPitRig rig;
  uint8_t bytes[4] = {0x36, 0, 0, 0};
  EXPECT_FALSE(emu::CPitI8253::OnModeWrite(rig.pit, 0x08, 2, bytes));
  EXPECT_FALSE(emu::CPitI8253::OnModeRead(rig.pit, 0x08, 4, bytes, false));
  EXPECT_FALSE(emu::CPitChannel::OnDataWrite(rig.channel(0), 0x0B, 2, bytes));
  EXPECT_FALSE(emu::CPitChannel::OnDataRead(rig.channel(0), 0x0B, 2, bytes, false));
  EXPECT_EQ(rig.channel(0)->CWR, 0);
  EXPECT_TRUE(emu::CPitI8253::OnModeWrite(rig.pit, 0x08, 1, bytes));
  EXPECT_EQ(rig.channel(0)->CWR, 0x36);
}

TEST(PitPorts, TraceLinesOfModesLoadsAndLatchedReads) {
  CTracedRig rig;
  emu::CPitChannel* c = rig.channel(0);
  c->traceWriteMode = true;
  c->traceWriteData = true;
  c->traceReadData = true;
  rig.Mode(0x36);
  rig.Data(0, 0x34);
  rig.Data(0, 0x12);
  rig.Clocks(0x34);
  rig.Mode(0x00);
  rig.Read(0, true);  // a peek prints nothing
  rig.Read(0);
  rig.Read(0);
  rig.Mode(0xE2);
  rig.Read(0);
  rig.Mode(0xC2);
  rig.Read(0);
  rig.Read(0);
  rig.Read(0);
  rig.Read(0);
  EXPECT_EQ(rig.Lines(),
            (Lines{"[PIT] =>MODE[0] = 36h (set mode 3 \"square wave generator\")",
                   "[PIT] =>DATA[0] = 34h (counter value LSB, need MSB)",
                   "[PIT] =>DATA[0] = 12h (counter value=MSB and previous LSB, CR=CE=4660)",
                   "[PIT] =>MODE[0] = 00h (latch counter)",
                   "[PIT] <=DATA[0] = 0 (latched data LSB, need MSB)",
                   "[PIT] <=DATA[0] = 18 (latched data MSB, stop latch)",
                   "[PIT] =>MODE[0] = E2h (latch counter or state)",
                   "[PIT] <=DATA[0] = 182 (latch state, stop latch)",
                   "[PIT] =>MODE[0] = C2h (latch counter or state)",
                   "[PIT] <=DATA[0] = 182 (latch state, continue latch)",
                   "[PIT] <=DATA[0] = 0 (latched data LSB, need MSB)",
                   "[PIT] <=DATA[0] = 18 (latched data MSB, stop latch)",
                   "[PIT] <=DATA[0] = 0 (counter value LSB, need MSB)"}));
}

TEST(PitPorts, TraceLinesOfOneByteLoadsPlainReadsAndUnknownReads) {
  CTracedRig rig;
  for (int i = 0; i < 3; ++i) {
    rig.channel(i)->traceWriteMode = true;
    rig.channel(i)->traceWriteData = true;
    rig.channel(i)->traceReadData = true;
  }
  rig.Mode(0x5C);  // channel 1, mode 6, LSB only
  rig.Data(1, 0x40);
  rig.Read(1);
  rig.Mode(0x60);  // channel 1, MSB only, mode 0
  rig.Data(1, 0x02);
  rig.Read(1);
  rig.Mode(0x40);  // a latch with no unread latch
  rig.Mode(0x40);  // and one while it is unread
  rig.Read(2);     // never programmed
  rig.Data(2, 7);
  EXPECT_EQ(rig.Lines(),
            (Lines{"[PIT] =>MODE[1] = 5Ch (set mode 6 \"unknown\")",
                   "[PIT] =>DATA[1] = 40h (counter value=LSB, MSB=0, CR=CE=64)",
                   "[PIT] <=DATA[1] = 64 (counter value LSB)",
                   "[PIT] =>MODE[1] = 60h (set mode 0 \"terminal counting\")",
                   "[PIT] =>DATA[1] = 02h (counter value=MSB, LSB=0, CR=CE=512)",
                   "[PIT] <=DATA[1] = 2 (counter value MSB)",
                   "[PIT] =>MODE[1] = 40h (latch counter)",
                   "[PIT] =>MODE[1] = 40h (latch counter)",
                   "[PIT] <=DATA[2] = 0 (unknown)",
                   "[PIT] =>DATA[2] = 07h (unknown, CR=CE=0)"}));
}

// The mode-set line follows "TraceWriteMODE" or the switch of the mode set.
TEST(PitPorts, ModeSwitchesTraceOnlyTheirMode) {
  CTracedRig rig;
  rig.channel(2)->traceModes[3] = true;
  rig.Mode(0xB4);  // mode 2: not traced
  rig.Mode(0xB6);  // mode 3
  rig.Mode(0x80);  // a latch: only "TraceWriteMODE"
  EXPECT_EQ(rig.Lines(), (Lines{"[PIT] =>MODE[2] = B6h (set mode 3 \"square wave generator\")"}));
}

TEST(PitPorts, SoundOutputChangesAreTracedUnlessQuiet) {
  CTracedRig rig;
  emu::CPitChannel* c = rig.channel(1);
  c->traceDisableSound = true;
  c->traceEnableSound = true;
  c->SetSoundOutput(false, false, false);
  EXPECT_FALSE(c->OUTP);
  c->SetSoundOutput(false, false, false);  // no change: no line
  c->SetSoundOutput(true, false, true);    // quiet
  EXPECT_TRUE(c->OUTP);
  c->SetSoundOutput(false, true, false);
  EXPECT_EQ(rig.Lines(), (Lines{"[PIT] =>SOUND[1] = Disabled", "[PIT] =>SOUND[1] = Disabled"}));
}

namespace {

struct CBreakLog {
  static bool OnBreak(void* context, bool* breakFlag, bool*, int32_t request) {
    CBreakLog* self = static_cast<CBreakLog*>(context);
    if (request != 0) return false;
    self->breakHere.push_back(*breakFlag);
    return self->grant;
  }
  std::vector<bool> breakHere;
  bool grant = true;
};

}  // namespace

// A granted break on a latched read gives the byte but keeps the read state,
// so that the read repeats after the break; loads and plain reads complete
// and ask for a break after the instruction.
TEST(PitPorts, BreaksOnReadsAbortOnlyLatchedAndUnknownReads) {
  CTracedRig rig;
  CBreakLog breaks;
  rig.machine.SetBreakCallback(&CBreakLog::OnBreak, &breaks);
  emu::CPitChannel* c = rig.channel(0);
  rig.Mode(0x34);
  rig.Data(0, 0x78);
  rig.Data(0, 0x56);
  rig.Mode(0x00);
  c->breakReadData = true;
  EXPECT_EQ(rig.Read(0), 0x78);
  EXPECT_EQ(c->DRDS, 3);
  EXPECT_EQ(rig.Read(0), 0x78);
  c->breakReadData = false;
  EXPECT_EQ(rig.Read(0), 0x78);
  EXPECT_EQ(rig.Read(0), 0x56);
  EXPECT_FALSE(c->LTCH);
  c->breakReadData = true;
  EXPECT_EQ(rig.Read(0), 0x78);  // a plain read completes
  EXPECT_EQ(c->DRDS, 2);
  c->breakReadData = false;
  c->breakWriteData = true;
  rig.Data(0, 0x10);  // a load completes
  rig.Data(0, 0x00);
  EXPECT_EQ(c->CR, 0x10);
  EXPECT_EQ(breaks.breakHere, (std::vector<bool>{true, true, false, false, false}));
  // Unknown reads of a never-programmed channel are abortable too.
  rig.channel(2)->breakReadData = true;
  rig.Read(2);
  rig.Read(2);
  EXPECT_EQ(breaks.breakHere.back(), true);
  const std::vector<std::string> lines = rig.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "[PIT BREAK] <=DATA[0] = 120 (latched data LSB, need MSB)");
}
