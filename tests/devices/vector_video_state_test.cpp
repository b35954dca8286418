// The Vector-06C video's state: its group's bytes written by hand, loading
// them, refused states, the picture drawn at once after a load, and the
// whole machine saved, loaded and saved again.
#include <gtest/gtest.h>

#include <vector>

#include "devices/video_fixture.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::Bytes;
using frameworktest::CBytes;
using videotest::CVideoMachine;
using videotest::kFirstFrameEnd;
using videotest::kFrameCycles;

namespace {

// The items a test can vary in the video's group. The defaults are the state of a video just
// started, so a test sets only what it changes; an empty palette stands for the start palette,
// which VideoGroup fills in.
struct CVideoFields {
  uint8_t version = 0;
  int32_t mode = 0;
  std::vector<uint8_t> palette;
  uint8_t index = 0;
  uint8_t latch = 0xFF;
  uint8_t pending = 0xFF;
  int32_t counter = 0;
  uint8_t model = 0;
  bool blank = true;
};

// The start palette: entries 0, 1 (mod 4) blue FF0000A2h, 2, 3 yellow
// FFB2B200h, each little-endian.
std::vector<uint8_t> StartPalette() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 16; ++i) {
    // Bit 1 of the entry number picks the colour, so the pattern repeats every four entries: entry
    // 5 (0101b) is blue, entry 6 (0110b) yellow.
    if ((i & 3) < 2) {
      bytes.insert(bytes.end(), {0xA2, 0x00, 0x00, 0xFF});
    } else {
      bytes.insert(bytes.end(), {0x00, 0xB2, 0xB2, 0xFF});
    }
  }
  return bytes;
}

// The video's whole group right after a start, with the own items given.
Bytes VideoGroup(const CVideoFields& f) {
  // The aspect ratio 4/3 (as a float, 3FAAAAABh) as a double: 3FF5555560000000h.
  const uint8_t aspect[8] = {0x00, 0x00, 0x00, 0x60, 0x55, 0x55, 0xF5, 0x3F};
  // Saved states are compared with these bytes whole, so the order, names and widths of the items
  // matter here.
  CBytes bytes;
  bytes.ComponentHead("Video Device", true).DeviceChunks();
  bytes.Begin("_VIDP").U8("VER", 1).I32("MSZ", 0).I32("MSK", -1).End("_VIDP");
  bytes.Begin("_VIDD").U8("VER", 1).U8("PID", 0).I32("SCSW", 0).I32("SCSH", 0).I32("SCLN", 0);
  bytes.I64("RNDT", 0).Blob("APCT", aspect, 8).Bool("ENBL", true).Bool("GMOD", false);
  bytes.I32("VPAR", 0).I32("TMOD", -1).I32("FSIZ", 0).I32("LGRI", -1).End("_VIDD");
  bytes.U8("VER", f.version).I32("SMOD", f.mode);
  const std::vector<uint8_t> palette = f.palette.empty() ? StartPalette() : f.palette;
  bytes.Blob("PALD", palette.data(), static_cast<uint32_t>(palette.size()));
  bytes.U8("BCID", f.index).U8("SCRA", f.latch).U8("SCRN", f.pending).I32("RDRS", f.counter);
  bytes.U8("MODL", f.model).Bool("VBLK", f.blank).End("Video Device");
  return bytes.data;
}

}  // namespace

TEST(VectorVideoState, GroupBytesAfterStartAndAfterChanges) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*machine.video, &saved));
  EXPECT_EQ(saved, VideoGroup(CVideoFields()));

  // Entry 3 white, the 512-pixel mode, a pending scroll, 100 line events.
  machine.video->WriteBorderRegister(0x13);
  machine.video->WritePalette(0xFF);
  machine.video->WriteScroll(0x42);
  // One line event comes every 192 cycles, so the counter stands at 100. That is past the blank
  // but short of the frame end at 296, so the scroll is still pending and the latch keeps FFh.
  machine.RunTo(100 * 192);
  CVideoFields changed;
  changed.mode = 1;
  changed.palette = StartPalette();
  for (int b = 0; b < 4; ++b) changed.palette[12 + b] = 0xFF;
  changed.index = 3;
  changed.pending = 0x42;
  changed.counter = 100;
  changed.blank = false;
  ASSERT_TRUE(testsupport::SaveComponentState(*machine.video, &saved));
  EXPECT_EQ(saved, VideoGroup(changed));
}

TEST(VectorVideoState, LoadedItemsTakeEffect) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  CVideoFields f;
  f.mode = 7;  // any value other than 0 is the 512-pixel mode
  f.palette.assign(64, 0);
  // Only the lowest byte of each little-endian entry is set, so entry 9 reads back as the number
  // 9.
  for (int i = 0; i < 16; ++i) f.palette[i * 4] = static_cast<uint8_t>(i);  // 000000i0h
  f.index = 9;
  f.latch = 0x10;
  f.pending = 0x20;
  f.counter = 250;
  f.blank = false;
  ASSERT_TRUE(testsupport::LoadComponentState(*machine.video, VideoGroup(f)));
  EXPECT_EQ(machine.video->GetMode512(), 7);
  EXPECT_EQ(machine.video->GetPaletteEntry(9), 9u);
  EXPECT_EQ(machine.video->GetPaletteIndex(), 9);
  EXPECT_EQ(machine.video->GetScrollLatch(), 0x10);
  EXPECT_EQ(machine.video->GetScrollPending(), 0x20);
  EXPECT_EQ(machine.video->GetLineCounter(), 250);
  EXPECT_FALSE(machine.video->IsVerticalBlank());
  // The counter goes on from the loaded line: the frame end comes after 46
  // more line events.
  const int64_t now = machine.cpu->GetCycles();
  // 250 + 46 = 296, the count at which the frame ends. The limits below allow the first event to
  // come less than a full line after the load. The same frame end moves the pending 20h to the
  // latch.
  machine.RunFor(46 * 192);
  ASSERT_EQ(machine.interrupts.size(), 1u);
  EXPECT_LE(machine.interrupts[0] - now, 46 * 192);
  EXPECT_GT(machine.interrupts[0] - now, 45 * 192);
  EXPECT_EQ(machine.video->GetScrollLatch(), 0x20);
}

TEST(VectorVideoState, RefusedStates) {
  struct Case {
    const char* what;
    CVideoFields fields;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* what, auto change) {
    // The defaults load, as the last case below shows apart from its counter, so a refusal can be
    // put down to the one item changed.
    CVideoFields fields;
    change(fields);
    cases.push_back({what, fields});
  };
  add("version 1", [](CVideoFields& f) { f.version = 1; });
  add("a palette of 63 bytes", [](CVideoFields& f) { f.palette.assign(63, 0); });
  add("a palette of 65 bytes", [](CVideoFields& f) { f.palette.assign(65, 0); });
  add("another model", [](CVideoFields& f) { f.model = 1; });
  add("palette index 16", [](CVideoFields& f) { f.index = 16; });
  // The line counter runs 0..311.
  add("line counter 312", [](CVideoFields& f) { f.counter = 312; });
  add("line counter -1", [](CVideoFields& f) { f.counter = -1; });
  add("line counter 7FFFFFFFh", [](CVideoFields& f) { f.counter = 0x7FFFFFFF; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVideoMachine machine;
    ASSERT_TRUE(machine.StartAll());
    EXPECT_FALSE(testsupport::LoadComponentState(*machine.video, VideoGroup(c.fields)));
  }
  // The last line of the frame is a line counter like any other.
  {
    CVideoMachine machine;
    ASSERT_TRUE(machine.StartAll());
    CVideoFields last;
    last.counter = 311;
    ASSERT_TRUE(testsupport::LoadComponentState(*machine.video, VideoGroup(last)));
    // One line event takes the counter from 311 back to 0, not to 312.
    machine.RunFor(192);
    EXPECT_EQ(machine.video->GetLineCounter(), 0);
  }
  // A state of model 1 loads into a video of model 1.
  CVideoMachine machine;
  // The model number refused above loads here, so the check compares the state's model with the
  // video's own.
  machine.video->SetModel(1);
  ASSERT_TRUE(machine.StartAll());
  CVideoFields model1;
  model1.model = 1;
  EXPECT_TRUE(testsupport::LoadComponentState(*machine.video, VideoGroup(model1)));
}

TEST(VectorVideoState, MachineSaveLoadSaveGivesTheSameBytes) {
  EXPECT_TRUE(testsupport::StateRoundTrip(
      [] {
        CVideoMachine* machine = new CVideoMachine();
        // ASSERT_TRUE would return without a value, which a function with a result does not allow.
        EXPECT_TRUE(machine->StartAll());
        return static_cast<emu::CComponent*>(machine);
      },
      [](emu::CComponent* component) {
        CVideoMachine* machine = static_cast<CVideoMachine*>(component);
        videotest::FillPlanes(machine->Ram());
        machine->video->WriteBorderRegister(0x17);
        machine->video->WritePalette(0x5A);
        machine->video->WriteScroll(0x33);
        // Half a frame is 156 lines, so the counter is at 296 + 156 - 312 = 140: in mid-picture,
        // after the first frame end has moved the scroll 33h to the latch.
        machine->RunTo(kFirstFrameEnd + kFrameCycles / 2);
      }));
}

TEST(VectorVideoState, LoadedPictureIsDrawnAndHandedOverAtOnce) {
  CVideoMachine first;
  ASSERT_TRUE(first.StartAll());
  videotest::FillPlanes(first.Ram());
  first.video->WriteScroll(0x80);
  // The counter is at 296 + 100 - 312 = 84, so the beam is part way down the picture, and 80h has
  // been the latch since the frame end.
  first.RunTo(kFirstFrameEnd + 100 * 192);
  Bytes state;
  ASSERT_TRUE(testsupport::SaveComponentState(first, &state));

  CVideoMachine second;
  ASSERT_TRUE(second.StartAll());
  ASSERT_TRUE(testsupport::LoadComponentState(second, state));
  // The second machine never runs, so this one frame end can only come from the load.
  EXPECT_EQ(second.renderer.GetFrameEnds(), 1u);
  uint32_t palette[16];
  // Palette and RAM are read from the second machine but the scroll 80h is given by hand, so the
  // comparison also covers the loaded latch.
  for (int i = 0; i < 16; ++i) palette[i] = second.video->GetPaletteEntry(i);
  const emu::CFrameCopy frame = second.LastFrame();
  const emu::CFrameCopy reference = videotest::ReferenceFrame(second.Ram(), 0x80, false, palette);
  ASSERT_EQ(frame.width, 256);
  EXPECT_EQ(frame.pixels, reference.pixels);
}
