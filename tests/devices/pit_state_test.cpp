// The saved state of the timer and its channels: the items of a channel in
// their order, from bytes written by hand; save -> load -> save; and the
// refusal of states out of range, which leaves the channels as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/pit_rig.h"
#include "emu/devices/pit_i8253.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::Bytes;
using frameworktest::CBytes;
using Double = std::array<uint8_t, 8>;  // IEEE 754, little-endian

namespace {

constexpr Double kHalf = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
constexpr Double kQuarter = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
constexpr Double kMinusOne = {0, 0, 0, 0, 0, 0, 0xF0, 0xBF};
constexpr Double kZero = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr Double k1000Half = {0, 0, 0, 0, 0, 0x44, 0x8F, 0x40};  // 1000.5
constexpr Double k3000 = {0, 0, 0, 0, 0, 0x70, 0xA7, 0x40};      // 3000.0
constexpr Double kNaN = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
constexpr Double kInfinity = {0, 0, 0, 0, 0, 0, 0xF0, 0x7F};

// The values of one saved channel, as the state holds them.
struct ChannelImage {
  uint8_t version = 0;
  bool sound = true;
  int64_t sndh = 22, sndl = 22, sndr = -1;
  bool sndx = true;
  bool zcr = false;
  uint16_t cr = 1500;
  uint8_t crt = 0xDC;
  uint16_t ce = 0x0123, ol = 0x0456;
  uint8_t rsta = 0x40, lsta = 0xB6, cwr = 0x76;
  bool ltch = true, lltch = true, inpt = true, outp = false, sgnl = true;
  uint8_t dwrs = 4, drds = 6;
  uint16_t cru = 1500;
  Double ceh = kHalf, cel = kQuarter, cehx = kMinusOne, celx = kZero;
  bool cer = true, ces = false, ceco = true, lgat = false, mnod = false;
  uint32_t intc = 7;
  int64_t ceff = 3;
  Double sttm = k1000Half, cetm = k3000;
  uint32_t bfrq = 3000000, bfro = 5;
  bool swch = true;
  int32_t uefr = 44100;
};

void U16(CBytes& b, const char* tag, uint16_t value) {
  b.Record(tag, 0x01).Raw({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

void Blob8(CBytes& b, const char* tag, const Double& value) {
  b.Blob(tag, value.data(), 8);
}

// The channel's group: "_VER", "_ENBL", the device base chunks, the items.
Bytes Encode(const char* name, const ChannelImage& c) {
  CBytes b;
  b.ComponentHead(name, true).DeviceChunks();
  b.U8("VER", c.version).Bool("SNDG", c.sound);
  if (c.sound) b.I64("SNDH", c.sndh).I64("SNDL", c.sndl).I64("SNDR", c.sndr).Bool("SNDX", c.sndx);
  b.Bool("ZCR", c.zcr);
  U16(b, "CR", c.cr);
  b.U8("CRT", c.crt);
  U16(b, "CE", c.ce);
  U16(b, "OL", c.ol);
  b.U8("RSTA", c.rsta).U8("LSTA", c.lsta).U8("CWR", c.cwr);
  b.Bool("LTCH", c.ltch).Bool("LLTCH", c.lltch).Bool("INPT", c.inpt).Bool("OUTP", c.outp);
  b.Bool("SGNL", c.sgnl).U8("DWRS", c.dwrs).U8("DRDS", c.drds);
  U16(b, "CRU", c.cru);
  Blob8(b, "CEH", c.ceh);
  Blob8(b, "CEL", c.cel);
  Blob8(b, "CEHX", c.cehx);
  Blob8(b, "CELX", c.celx);
  b.Bool("CER", c.cer).Bool("CES", c.ces).Bool("CECO", c.ceco).Bool("LGAT", c.lgat);
  b.Bool("MNOD", c.mnod).U32("INTC", c.intc).I64("CEFF", c.ceff);
  Blob8(b, "STTM", c.sttm);
  Blob8(b, "CETM", c.cetm);
  b.U32("BFRQ", c.bfrq).U32("BFRO", c.bfro).Bool("SWCH", c.swch).I32("UEFR", c.uefr);
  b.End(name);
  return b.data;
}

// A timer as the machine makes it: sound on every channel.
emu::CPitI8253* NewTimer() {
  emu::CPitI8253* pit = new emu::CPitI8253();
  for (int i = 0; i < 3; ++i) pit->GetChannel(i)->SNDG = true;
  return pit;
}

// The golden values as channel fields.
void SetGolden(emu::CPitChannel* c) {
  c->SNDH = 22;
  c->SNDL = 22;
  c->SNDR = -1;
  c->SNDX = true;
  c->ZCR = false;
  c->CR = 1500;
  c->CRT = 0xDC;
  c->CE = 0x0123;
  c->OL = 0x0456;
  c->RSTA = 0x40;
  c->LSTA = 0xB6;
  c->CWR = 0x76;
  c->LTCH = true;
  c->LLTCH = true;
  c->INPT = true;
  c->OUTP = false;
  c->SGNL = true;
  c->DWRS = 4;
  c->DRDS = 6;
  c->CRU = 1500;
  c->CEH = 0.5;
  c->CEL = 0.25;
  c->CEHX = -1.0;
  c->CELX = 0.0;
  c->CER = true;
  c->CES = false;
  c->CECO = true;
  c->LGAT = false;
  c->MNOD = false;
  c->INTC = 7;
  c->CEFF = 3;
  c->STTM = 1000.5;
  c->CETM = 3000.0;
  c->BFRQ = 3000000;
  c->BFRO = 0x100000005ull;  // only the low half is saved
  c->SWCH = true;
  c->UEFR = 44100;
}

Bytes Save(emu::CComponent& component) {
  Bytes bytes;
  EXPECT_TRUE(testsupport::SaveComponentState(component, &bytes));
  return bytes;
}

}  // namespace

TEST(PitState, ChannelItemsInTheirOrder) {
  std::unique_ptr<emu::CPitI8253> pit(NewTimer());
  SetGolden(pit->GetChannel(1));
  EXPECT_EQ(Save(*pit->GetChannel(1)), Encode("PIT Channel 1", ChannelImage()));
  // Without sound the four SND items are left out.
  std::unique_ptr<emu::CPitI8253> quiet(new emu::CPitI8253());
  SetGolden(quiet->GetChannel(0));
  ChannelImage image;
  image.sound = false;
  EXPECT_EQ(Save(*quiet->GetChannel(0)), Encode("PIT Channel 0", image));
}

TEST(PitState, HandWrittenChannelLoadsAndSavesAlike) {
  const Bytes golden = Encode("PIT Channel 2", ChannelImage());
  std::unique_ptr<emu::CPitI8253> pit(NewTimer());
  emu::CPitChannel* c = pit->GetChannel(2);
  ASSERT_TRUE(testsupport::LoadComponentState(*c, golden));
  EXPECT_EQ(c->CR, 1500);
  EXPECT_EQ(c->CWR, 0x76);
  EXPECT_EQ(c->DRDS, 6);
  EXPECT_EQ(c->CEL, 0.25);
  EXPECT_EQ(c->CEHX, -1.0);
  EXPECT_EQ(c->STTM, 1000.5);
  EXPECT_EQ(c->BFRO, 5u);
  EXPECT_EQ(c->SNDR, -1);
  EXPECT_FALSE(c->OUTP);
  EXPECT_EQ(Save(*c), golden);
}

TEST(PitState, TimerSaveLoadSaveIsIdentical) {
  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] { return NewTimer(); },
      [](emu::CComponent* component) {
        emu::CPitI8253* pit = static_cast<emu::CPitI8253*>(component);
        pit->WriteMode(0x36);
        pit->GetChannel(0)->WriteData(0x34);
        pit->GetChannel(0)->WriteData(0x12);
        pit->WriteMode(0x7A);  // channel 1, mode 5
        pit->GetChannel(1)->WriteData(0x10);
        pit->WriteMode(0xC8);  // read-back of channel 2
        SetGolden(pit->GetChannel(2));
        pit->GetChannel(2)->BFRO = 5;
      }));
}

// Each damage is refused and the channel keeps the state it had.
TEST(PitState, OutOfRangeStatesAreRefused) {
  struct Damage {
    const char* what;
    void (*apply)(ChannelImage&);
  };
  const Damage damages[] = {
      {"version 1", [](ChannelImage& c) { c.version = 1; }},
      {"sound off in the state", [](ChannelImage& c) { c.sound = false; }},
      {"CEH not a number", [](ChannelImage& c) { c.ceh = kNaN; }},
      {"CELX infinite", [](ChannelImage& c) { c.celx = kInfinity; }},
      {"STTM infinite", [](ChannelImage& c) { c.sttm = kInfinity; }},
      {"CETM not a number", [](ChannelImage& c) { c.cetm = kNaN; }},
      {"CETM negative", [](ChannelImage& c) { c.cetm = kMinusOne; }},
      {"CEFF negative", [](ChannelImage& c) { c.ceff = -1; }},
      {"write state 5", [](ChannelImage& c) { c.dwrs = 5; }},
      {"read state 8", [](ChannelImage& c) { c.drds = 8; }},
      {"BCD count above 10000", [](ChannelImage& c) {
         c.cwr = 0x77;
         c.ce = 10001;
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::unique_ptr<emu::CPitI8253> pit(NewTimer());
    emu::CPitChannel* c = pit->GetChannel(0);
    c->WriteMode(0x34);
    c->WriteData(0x10);
    c->WriteData(0x00);
    const Bytes before = Save(*c);
    ChannelImage image;
    damage.apply(image);
    EXPECT_FALSE(testsupport::LoadComponentState(*c, Encode("PIT Channel 0", image)));
    EXPECT_EQ(Save(*c), before);
  }
  // A BCD count of 10000 (a zero load) is in range.
  std::unique_ptr<emu::CPitI8253> pit(NewTimer());
  ChannelImage bcd;
  bcd.cwr = 0x77;
  bcd.cr = bcd.ce = bcd.cru = 10000;
  EXPECT_TRUE(testsupport::LoadComponentState(*pit->GetChannel(0), Encode("PIT Channel 0", bcd)));
}

// A channel that fails leaves every channel of the timer as it was.
TEST(PitState, FailedTimerLoadKeepsAllChannels) {
  std::unique_ptr<emu::CPitI8253> source(NewTimer());
  for (int i = 0; i < 3; ++i) SetGolden(source->GetChannel(i));
  Bytes bytes = Save(*source);
  // Damage channel 2's CETM (its last blob of 3000.0) into a NaN.
  const Bytes cetm = {0, 0, 0, 0, 0, 0x70, 0xA7, 0x40};
  size_t at = bytes.size();
  for (size_t i = bytes.size() - cetm.size(); i-- > 0;) {
    if (std::equal(cetm.begin(), cetm.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) {
      at = i;
      break;
    }
  }
  ASSERT_LT(at, bytes.size());
  bytes[at + 6] = 0xF8;
  bytes[at + 7] = 0x7F;
  std::unique_ptr<emu::CPitI8253> target(NewTimer());
  target->WriteMode(0x36);
  target->GetChannel(0)->WriteData(0x22);
  target->GetChannel(0)->WriteData(0x11);
  const Bytes before = Save(*target);
  EXPECT_FALSE(testsupport::LoadComponentState(*target, bytes));
  EXPECT_EQ(Save(*target), before);
  EXPECT_EQ(target->GetChannel(0)->CR, 0x1122);
}

// A loaded mode 6 counts as mode 2.
TEST(PitState, LoadedModeSixCountsAsModeTwo) {
  pittest::CPitRig first;
  first.At(500);
  first.Mode(0x3C);  // channel 0, mode 6
  first.Data(0, 4);
  first.Data(0, 0);
  first.Clocks(1);
  const Bytes saved = Save(*first.pit);
  pittest::CPitRig second;
  second.At(502);
  ASSERT_TRUE(testsupport::LoadComponentState(*second.pit, saved));
  EXPECT_EQ(second.channel(0)->GetMode(), 6);
  second.Clocks(2);
  EXPECT_EQ(second.LatchedCount(0), 1);
  EXPECT_FALSE(second.channel(0)->SGNL);
  second.Clocks(1);
  EXPECT_EQ(second.LatchedCount(0), 4);
  EXPECT_TRUE(second.channel(0)->SGNL);
}

// The whole machine with a running timer: its bus events come back by name
// and the second save is the same.
TEST(PitState, RunningMachineSaveLoadSaveIsIdentical) {
  pittest::CPitRig first;
  first.Mode(0x36);
  first.Data(0, 1500 & 0xFF);
  first.Data(0, 1500 >> 8);
  first.Mode(0x94);
  first.Data(2, 0x40);
  first.RunBus(3 * pittest::CPitRig::kBlockTicks + 77);
  first.Mode(0x80);  // channel 2 latched
  const Bytes saved = Save(first.machine);
  pittest::CPitRig second;
  int64_t consumed = 0;
  common::CAnsiString reason;
  ASSERT_TRUE(testsupport::LoadComponentState(second.machine, saved, &consumed, &reason))
      << reason.GetAnsi();
  EXPECT_EQ(consumed, static_cast<int64_t>(saved.size()));
  EXPECT_EQ(Save(second.machine), saved);
  // The loaded streams go on with the loaded wave.
  second.cpu->time = first.cpu->time;
  second.busTicks = first.busTicks;
  second.RunBus(2 * pittest::CPitRig::kBlockTicks);
  // The load made the streams anew: channel 0's is the first of the last three.
  ASSERT_EQ(second.log.streams.size(), 6u);
  const std::vector<pittest::Block>& loaded = second.log.streams[3];
  ASSERT_EQ(loaded.size(), 2u);
  const pittest::Block& block = loaded.back();
  size_t edge = 1;
  while (edge < block.size() && block[edge] == block[0]) ++edge;
  ASSERT_LT(edge + 44, block.size());
  for (size_t s = edge; s < edge + 44; ++s) {
    EXPECT_EQ(block[s], (s - edge) < 22 ? 255 - block[0] : block[0]) << "sample " << s;
  }
}
