// The display device base: aspect ratios, settings checks, the Video menu,
// the "_VIDD" chunk, the generic line timing and the pixel unpacking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/menu.h"
#include "common/value_map.h"
#include "devices/video_fixture.h"
#include "emu/devices/display_device.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/memory_map.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using emu::CDisplayDevice;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// A display that records the lines it is asked to draw or skip.
class CTestDisplay : public CDisplayDevice {
 public:
  CTestDisplay() {
    SetName("Display");
    SetShortId("DSP");
  }
  // A skipped line arrives here with width 0, so the width alone tells drawn lines from skipped
  // ones in the tests below. Of the row pointer only its presence is kept, because the tests check
  // whether a line had a row and not what was written there.
  bool RenderLine(int line, int, int width, uint32_t* row, int, int group) override {
    calls.push_back({line, width, row != nullptr, group});
    return width > 0;
  }
  struct Call {
    int line;
    int width;
    bool row;
    int group;
  };
  // Nothing in this class clears the list, so a test that looks at one frame notes the size
  // beforehand and reads from that index on.
  std::vector<Call> calls;
  using CDisplayDevice::frameRenderingAllowed_;
};

// Converts the item's text to ANSI so that it can be compared with plain string literals.
std::string Text(const common::CMenu* item) {
  return common::CAnsiString(item->GetText()).GetAnsi();
}

// The aspect ratio as the chunk stores it.
std::vector<uint8_t> DoubleBytes(double value) {
  // The bits are copied with memcpy because reading a double through an integer pointer is
  // undefined behaviour in C++.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::vector<uint8_t> bytes(8);
  // Shifting puts the low byte first whatever the byte order of the host. 1.25 is
  // 3FF4000000000000h, so the bytes end in F4h, 3Fh after six zeros.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return bytes;
}

// A machine with the test display in place of the video.
struct CDisplayRig {
  // The display is handed to the machine with AddChild; the rig keeps only a plain pointer for the
  // tests and never deletes it itself.
  CDisplayRig() {
    display = new CTestDisplay();
    machine.AddChild(display, nullptr, nullptr);
  }
  bool Start() { return machine.StartAll(); }
  videotest::CVideoMachine machine{false};
  CTestDisplay* display;
};

}  // namespace

TEST(DisplayDevice, DefaultAspectFollowsTheScreenWithinLimits) {
  struct Case {
    int32_t width, height;
    float aspect;
  };
  // The limits are 4/3 and 5/3: 1280x1024 is raised to the lower one and 2560x1080 brought down to
  // the upper one. An empty screen size must still give a usable ratio, 1.4166666, the same as
  // 320x200.
  const Case cases[] = {{1920, 1080, 1.4932977f},
                        {1280, 1024, 1.3333334f},  // 1.2521682 limited
                        {2560, 1080, 1.6666666f},  // 1.7243117 limited
                        {320, 200, 1.4166666f},
                        {0, 0, 1.4166666f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_FLOAT_EQ(CDisplayDevice::DefaultAspectForScreen(c.width, c.height), c.aspect);
  }
}

TEST(DisplayDevice, AspectIndexGivesTheRatioAtStart) {
  // Entry 0 only fills the slot, so that indexes 1 to 5 can be used directly; they stand for
  // 4.0/3, 4.3/3, 4.5/3, 4.7/3 and 4.9/3.
  const float ratios[] = {0.0f, 1.3333334f, 1.4333333f, 1.5f, 1.5666667f, 1.6333333f};
  for (int32_t index = 0; index <= 6; ++index) {
    SCOPED_TRACE(index);
    CDisplayRig rig;
    rig.display->SetAspectIndex(index);
    ASSERT_TRUE(rig.Start());
    // Index 0 means the default ratio, and 6, one past the last fixed ratio, must fall back to it
    // too. The range check also keeps ratios[6] from being read.
    const float expected = index >= 1 && index <= 5 ? ratios[index] : rig.display->GetDefaultAspect();
    EXPECT_EQ(rig.display->GetAspect(), expected);
    rig.machine.Stop();
  }
}

TEST(DisplayDevice, ValidateCorrectsRenderModeAndAspectIndex) {
  struct Case {
    int32_t mode, aspect;
    bool frameAllowed;
    int32_t expectedMode, expectedAspect;
    bool ok;
  };
  // A bad render mode becomes 1 and a bad aspect index becomes 0, each without touching the other
  // value. Mode 0 is valid by itself but is also corrected to 1 when frame rendering is not
  // allowed.
  const Case cases[] = {
      {0, 0, true, 0, 0, true},    {1, 5, true, 1, 5, true},   {2, 0, true, 1, 0, false},
      {-1, 0, true, 1, 0, false},  {0, 0, false, 1, 0, false}, {1, 7, true, 1, 0, false},
      {1, -1, true, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.aspect);
    CTestDisplay display;
    display.frameRenderingAllowed_ = c.frameAllowed;
    display.SetRenderMode(c.mode);
    display.SetAspectIndex(c.aspect);
    // This has to run before the two getters, as it corrects the values in place. It returns false
    // when it had to change something, even though the settings are valid afterwards.
    EXPECT_EQ(display.ValidateSettings(false), c.ok);
    EXPECT_EQ(display.GetRenderMode(), c.expectedMode);
    EXPECT_EQ(display.GetAspectIndex(), c.expectedAspect);
  }
}

TEST(DisplayDevice, BindsItsKeysOnlyForTheFullSetAndOwnValues) {
  CTestDisplay display;
  common::CValueMap all;
  ASSERT_TRUE(display.BindSettings(&all, false));
  EXPECT_NE(all.FindValue(common::CAnsiString("RenderMode")), nullptr);
  EXPECT_NE(all.FindValue(common::CAnsiString("AspectIndex")), nullptr);
  EXPECT_NE(all.FindValue(common::CAnsiString("ColorDisplay")), nullptr);
  common::CValueMap basic;
  // With the second argument true the call still succeeds but binds nothing, so success alone does
  // not mean that there are keys in the map.
  ASSERT_TRUE(display.BindSettings(&basic, true));
  EXPECT_TRUE(basic.IsEmpty());
  // With the values shared elsewhere only "ColorDisplay" is the display's.
  int32_t mode = 1;
  int32_t aspect = 0;
  display.SetSharedSettings(&mode, &aspect);
  common::CValueMap shared;
  ASSERT_TRUE(display.BindSettings(&shared, false));
  // The count matters as much as the key: it shows that "RenderMode" and "AspectIndex" are left
  // out once their values live outside the display.
  EXPECT_EQ(shared.GetValueCount(), 1);
  EXPECT_NE(shared.FindValue(common::CAnsiString("ColorDisplay")), nullptr);
}

TEST(DisplayDevice, VideoMenuOffersRenderModesAndAspectRatios) {
  CDisplayRig rig;
  emu::CEmulatorMenu menu;
  rig.display->BuildMenu(&menu, CDisplayDevice::kMenuVideo);
  ASSERT_EQ(menu.GetChildCount(), 4);
  EXPECT_EQ(menu.GetChild(0)->GetTextId(), CDisplayDevice::kTextFrameRendering);
  EXPECT_EQ(menu.GetChild(1)->GetTextId(), CDisplayDevice::kTextScanlineRendering);
  EXPECT_TRUE(menu.GetChild(2)->IsSeparator());
  common::CMenu* aspect = menu.GetChild(3);
  EXPECT_EQ(aspect->GetTextId(), CDisplayDevice::kTextAspectRatio);
  // The seven are the default item, a separator and five ratios, so the item for aspect index n is
  // child n + 1.
  ASSERT_EQ(aspect->GetChildCount(), 7);
  EXPECT_EQ(aspect->GetChild(0)->GetTextId(), CDisplayDevice::kTextAspectDefault);
  EXPECT_TRUE(aspect->GetChild(1)->IsSeparator());
  const char* ratios[] = {"4.0/3", "4.3/3", "4.5/3", "4.7/3", "4.9/3"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Text(aspect->GetChild(2 + i)), ratios[i]);

  // Radio items on the values; the submenu is checked for a fixed ratio,
  // and the items are enabled only while the display is stopped.
  EXPECT_TRUE(menu.GetChild(1)->IsChecked());
  EXPECT_TRUE(aspect->GetChild(0)->IsChecked());
  EXPECT_FALSE(aspect->IsChecked());
  // Child 4 is the "4.5/3" item, which sets aspect index 3. The submenu itself was unchecked until
  // now because index 0, the default, is not a fixed ratio.
  ASSERT_TRUE(aspect->GetChild(4)->Activate());
  EXPECT_EQ(rig.display->GetAspectIndex(), 3);
  EXPECT_TRUE(aspect->IsChecked());
  EXPECT_TRUE(aspect->GetChild(4)->IsEnabled());
  ASSERT_TRUE(rig.Start());
  // The menu is not built again after the start, so its existing items have to follow the state of
  // the display.
  EXPECT_FALSE(aspect->GetChild(4)->IsEnabled());
  EXPECT_FALSE(menu.GetChild(0)->IsEnabled());
  rig.machine.Stop();

  // Other menu kinds get nothing from the display.
  emu::CEmulatorMenu other;
  // Kind 5 stands for a kind that the display does not serve; the menu must stay empty rather than
  // get the video items.
  rig.display->BuildMenu(&other, 5);
  EXPECT_EQ(other.GetChildCount(), 0);
}

TEST(DisplayDevice, ReadAndWriteByteStayInsideTheBlock) {
  CDisplayRig rig;
  // Size 1 gives a block of 400h bytes, so 3FFh is the last address inside it and 400h the first
  // outside. The mask keeps every address bit, which lets the addresses past the end reach the
  // range check unchanged.
  ASSERT_TRUE(rig.display->SetSize(1, 0xFFFFFFFFu));
  ASSERT_TRUE(rig.Start());
  rig.display->WriteByte(0x3FF, 0x42);
  rig.display->WriteByte(0x400, 0x43);
  rig.display->WriteByte(0xFFFFFFFFu, 0x44);
  EXPECT_EQ(rig.display->ReadByte(0x3FF), 0x42);
  // Outside the block a read gives FFh and not the 43h or 44h written just before, which shows
  // that those writes were dropped. The highest address would expose a check that overflows or
  // treats it as negative.
  EXPECT_EQ(rig.display->ReadByte(0x400), 0xFF);
  EXPECT_EQ(rig.display->ReadByte(0xFFFFFFFFu), 0xFF);
  EXPECT_EQ(rig.display->GetBlock()[0x3FF], 0x42);
  rig.machine.Stop();
}

TEST(DisplayDevice, UnpacksOneTwoAndFourBitPixels) {
  uint32_t palette[16];
  // Each palette entry carries its own index in the low bits, so an output pixel shows directly
  // which index was unpacked.
  for (uint32_t i = 0; i < 16; ++i) palette[i] = 0xFF000000u | i;
  const uint8_t source[] = {0xB4, 0x1E};  // 1011 0100, 0001 1110
  struct Case {
    int bits;
    bool msbFirst;
    int count;
    std::vector<uint32_t> indexes;
  };
  // Every count ends inside the second byte, so the last byte is only partly used. With 2 bits,
  // B4h gives 2, 3, 1, 0 from the high end and 0, 1, 3, 2 from the low end; the fifth pixel then
  // comes from the matching end of 1Eh, 0 or 2.
  const Case cases[] = {
      {1, true, 10, {1, 0, 1, 1, 0, 1, 0, 0, 0, 0}},
      {1, false, 10, {0, 0, 1, 0, 1, 1, 0, 1, 0, 1}},
      {2, true, 5, {2, 3, 1, 0, 0}},
      {2, false, 5, {0, 1, 3, 2, 2}},
      {4, true, 3, {0xB, 0x4, 0x1}},
      {4, false, 3, {0x4, 0xB, 0xE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits * 10 + c.msbFirst);
    // One element more than the count is allocated as a guard, so a write past the end changes a
    // known value instead of foreign memory.
    std::vector<uint32_t> out(c.count + 1, 0x12345678u);
    if (c.bits == 1) CDisplayDevice::UnpackPixels1(source, out.data(), palette, c.count, c.msbFirst);
    if (c.bits == 2) CDisplayDevice::UnpackPixels2(source, out.data(), palette, c.count, c.msbFirst);
    if (c.bits == 4) CDisplayDevice::UnpackPixels4(source, out.data(), palette, c.count, c.msbFirst);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(out[i], 0xFF000000u | c.indexes[i]) << i;
    EXPECT_EQ(out[c.count], 0x12345678u);  // nothing past the count
  }
}

// ---- The "_VIDD" chunk --------------------------------------------------------

namespace {

// The test display's group with a hand-written "_VIDD" chunk.
struct CViddFields {
  // The defaults describe a chunk that loads without error. Tests for damaged data change a single
  // field, so they depend on all the others staying valid.
  uint8_t version = 1;
  uint8_t page = 0;
  int32_t width = 320;
  int32_t height = 200;
  int32_t line = 17;
  int64_t generation = 3;
  double aspect = 1.25;
  int32_t present = 0x105;  // VMOD, ROWC and LINS
  int32_t timing = 0;
  int32_t frameSize = 3;
};

// Writes the fields in the order in which the display saves them, since one test compares the
// saved bytes with these one by one. A change to the order, the tags or the presence rules of the
// saved chunk has to be repeated here.
Bytes ViddGroup(const CViddFields& f) {
  CBytes bytes;
  bytes.ComponentHead("Display", true).DeviceChunks();
  bytes.Begin("_VIDP").U8("VER", 1).I32("MSZ", 0).I32("MSK", -1).End("_VIDP");
  bytes.Begin("_VIDD").U8("VER", f.version).U8("PID", f.page).I32("SCSW", f.width);
  bytes.I32("SCSH", f.height).I32("SCLN", f.line).I64("RNDT", f.generation);
  const std::vector<uint8_t> aspect = DoubleBytes(f.aspect);
  bytes.Blob("APCT", aspect.data(), 8).Bool("ENBL", true).Bool("GMOD", true);
  bytes.I32("VPAR", f.present);
  const char* tags[] = {"VMOD", "COLC", "ROWC", "COLS", "ROWS", "CHRW", "CHRH", "PIXS", "LINS"};
  for (int i = 0; i < 9; ++i) {
    // Only parameters whose bit is set get a tag. The value is 10 plus the bit number, so 105h
    // writes VMOD 10, ROWC 12 and LINS 18, and a mix-up between parameters would show.
    if (f.present & (1 << i)) bytes.I32(tags[i], 10 + i);
  }
  bytes.I32("TMOD", f.timing);
  // These four values belong to timing mode 0 and are left out for any other mode.
  if (f.timing == 0) bytes.I32("T0SC", 312).I32("T0FR", 50).I32("T0SP", -4).I32("T0SZ", 1000);
  bytes.I32("FSIZ", f.frameSize);
  const uint8_t data[] = {0xAA, 0xBB, 0xCC};
  // The data is written only for sizes 1 to 3. For a negative or huge size the chunk just claims
  // the length, which is what the tests for damaged data need.
  if (f.frameSize > 0 && f.frameSize <= 3) bytes.Blob("FDAT", data, static_cast<uint32_t>(f.frameSize));
  bytes.I32("LGRI", 5).End("_VIDD").End("Display");
  return bytes.data;
}

}  // namespace

TEST(DisplayDevice, ChunkLoadsItsFieldsAndSavesThemAgain) {
  CDisplayRig rig;
  ASSERT_TRUE(rig.Start());
  const Bytes chunk = ViddGroup(CViddFields());
  ASSERT_TRUE(testsupport::LoadComponentState(*rig.display, chunk));
  CTestDisplay* d = rig.display;
  EXPECT_EQ(d->GetScreenWidth(), 320);
  EXPECT_EQ(d->GetScreenHeight(), 200);
  EXPECT_EQ(d->GetCurrentLine(), 17);
  EXPECT_EQ(d->GetTimingGeneration(), 3);
  EXPECT_EQ(d->GetAspect(), 1.25f);  // aspect index 0
  EXPECT_FALSE(d->IsTextMode());
  // A parameter without a tag in the chunk reads as -1, not 0.
  const int32_t expected[9] = {10, -1, 12, -1, -1, -1, -1, -1, 18};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d->GetParameter(i), expected[i]) << i;
  EXPECT_EQ(d->GetTimingMode(), 0);
  EXPECT_EQ(d->GetLinesPerFrame(), 312);
  EXPECT_EQ(d->GetFramesPerSecond(), 50);
  EXPECT_EQ(d->GetStepSize(), 1000);
  ASSERT_EQ(d->GetFrameData().GetSize(), 3);
  EXPECT_EQ(d->GetFrameData().GetBuffer()[2], 0xCC);
  EXPECT_EQ(d->GetLineGroup(), 5);
  EXPECT_EQ(d->GetDisplayedPage(), 0);
  // The last variable starts at 1 so that the 0 expected below proves that the call wrote it.
  int mode = 0, width = 0, height = 0, columns = 0, rows = 0, colours = 0, a = 0, b = 0, c = 1;
  EXPECT_TRUE(d->GetDisplayInfo(&mode, &width, &height, &columns, &rows, &colours, &a, &b, &c));
  EXPECT_EQ(mode, 10);
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(colours, 0);  // no pixel width set
  EXPECT_EQ(a, -1);
  EXPECT_EQ(c, 0);
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*d, &saved));
  // Loading and saving must lose nothing and add nothing, including tags for parameters that were
  // absent.
  EXPECT_EQ(saved, chunk);
  rig.machine.Stop();
}

TEST(DisplayDevice, ChunkKeepsTheAspectOfAFixedIndex) {
  CDisplayRig rig;
  rig.display->SetAspectIndex(3);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(testsupport::LoadComponentState(*rig.display, ViddGroup(CViddFields())));
  // The chunk holds 1.25, but aspect index 3 is a fixed ratio and wins with 4.5/3 = 1.5. Only with
  // the default index is the stored ratio taken over.
  EXPECT_EQ(rig.display->GetAspect(), 1.5f);
  rig.machine.Stop();
}

TEST(DisplayDevice, DamagedChunksAreRefused) {
  struct Case {
    const char* what;
    CViddFields fields;
  };
  std::vector<Case> cases;
  // Each case starts from fresh valid fields and changes one of them, so a refusal can only come
  // from that field.
  auto add = [&cases](const char* what, auto change) {
    CViddFields fields;
    change(fields);
    cases.push_back({what, fields});
  };
  add("version 2", [](CViddFields& f) { f.version = 2; });
  add("page 1 without a second page", [](CViddFields& f) { f.page = 1; });
  add("negative width", [](CViddFields& f) { f.width = -1; });
  add("negative line", [](CViddFields& f) { f.line = -5; });
  add("aspect 0", [](CViddFields& f) { f.aspect = 0.0; });
  // Every ordered comparison with NaN is false, so a test for "zero or less" alone would let it
  // through; infinity would pass such a test as well.
  add("aspect not a number", [](CViddFields& f) { f.aspect = std::nan(""); });
  add("aspect infinite", [](CViddFields& f) { f.aspect = HUGE_VAL; });
  // 1e300 is finite as a double but above the largest float, about 3.4e38, so it would turn
  // infinite when narrowed.
  add("aspect beyond a float", [](CViddFields& f) { f.aspect = 1e300; });
  // Bits 0 to 8 cover the nine known parameters; 200h is bit 9, the first without a tag.
  add("parameter bit 9", [](CViddFields& f) { f.present = 0x200; });
  add("negative frame size", [](CViddFields& f) { f.frameSize = -1; });
  // Frame data longer than the rest of the stream: refused before anything
  // is allocated for it.
  add("frame data past the end", [](CViddFields& f) { f.frameSize = 0x7FFFFFF0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case keeps anything left by a half-finished load out of the next one.
    CDisplayRig rig;
    ASSERT_TRUE(rig.Start());
    EXPECT_FALSE(testsupport::LoadComponentState(*rig.display, ViddGroup(c.fields)));
    // Besides the refusal, the frame buffer must not have grown to the length that the chunk
    // claimed.
    EXPECT_LT(rig.display->GetFrameData().GetSize(), 0x1000);
    rig.machine.Stop();
  }
}

TEST(DisplayDevice, SaveLoadSaveGivesTheSameBytes) {
  CDisplayRig first;
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(testsupport::LoadComponentState(*first.display, ViddGroup(CViddFields())));
  Bytes bytes1;
  ASSERT_TRUE(testsupport::SaveComponentState(*first.display, &bytes1));
  // The second display starts fresh, so a value that is saved but not restored would show up as a
  // difference in its bytes.
  CDisplayRig second;
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(testsupport::LoadComponentState(*second.display, bytes1));
  Bytes bytes2;
  ASSERT_TRUE(testsupport::SaveComponentState(*second.display, &bytes2));
  EXPECT_EQ(bytes1, bytes2);
  first.machine.Stop();
  second.machine.Stop();
}

// ---- The generic line timing ----------------------------------------------------

namespace {

// A display that also records its four-per-frame hook.
class CTimedDisplay : public CTestDisplay {
 public:
  // Packs both arguments into one number: phase 2 of 4 is recorded as 24.
  void OnFrameEvent(int phase, int phases) override { phasesSeen.push_back(phase * 10 + phases); }
  std::vector<int> phasesSeen;
};

struct CTimingRig {
  CTimingRig() {
    display = new CTimedDisplay();
    machine.AddChild(display, nullptr, nullptr);
  }
  // Ticks the bus until the named event fired count more times.
  void Fire(const char* name, int count) {
    // Events form a linked list and may have no name, hence the null check before the comparison.
    emu::CBusEvent* event = machine.GetPartEventBus()->GetFirstEvent();
    while (event && !(event->name && std::string(event->name) == name)) event = event->next;
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_NE(event, nullptr);
    const uint64_t target = event->fireCount + static_cast<uint64_t>(count);
    // The limit on ticks makes an event that has stopped firing fail the test instead of hanging
    // it.
    for (int i = 0; i < 100000 && event->fireCount < target; ++i) {
      machine.GetPartEventBus()->Tick();
    }
    // Equality also catches an event that fires more than once in a tick and jumps past the
    // target.
    ASSERT_EQ(event->fireCount, target);
  }
  int Drawn(size_t from = 0) const {
    int n = 0;
    for (size_t i = from; i < display->calls.size(); ++i) n += display->calls[i].width > 0;
    return n;
  }
  videotest::CVideoMachine machine{false};
  CTimedDisplay* display;
};

}  // namespace

TEST(DisplayTiming, CpuLineEventDrawsTheLinesThatNeedItAndEndsFrames) {
  CTimingRig rig;
  ASSERT_TRUE(rig.machine.StartAll());
  // 3,000,000 / (312 * 50) is 192.3, rounded to 192 cycles a line, so 312 * 192 cycles make one
  // whole frame.
  ASSERT_TRUE(rig.display->SetTiming(320, 200, 312, 50, 2));
  EXPECT_EQ(rig.display->GetTimingMode(), 0);
  EXPECT_EQ(rig.display->GetTimingGeneration(), 1);
  // 192 cycles a line at 3 MHz: the first frame only makes the frame.
  rig.machine.RunFor(312 * 192);
  EXPECT_EQ(rig.Drawn(), 0);
  EXPECT_EQ(rig.machine.renderer.GetWidth(), 320);
  EXPECT_EQ(rig.machine.renderer.GetHeight(), 200);
  EXPECT_EQ(rig.machine.renderer.GetFrameEnds(), 1u);
  // The second draws lines 0..199 into their rows and skips the rest.
  const size_t second = rig.display->calls.size();
  rig.machine.RunFor(312 * 192);
  // Skipped lines are reported too, so a frame gives one call for each of its 312 lines, not just
  // for the 200 visible ones.
  ASSERT_EQ(rig.display->calls.size() - second, 312u);
  for (size_t i = second; i < rig.display->calls.size(); ++i) {
    const CTestDisplay::Call& call = rig.display->calls[i];
    const int line = static_cast<int>(i - second);
    EXPECT_EQ(call.line, line);
    EXPECT_EQ(call.width, line < 200 ? 320 : 0) << line;
    EXPECT_EQ(call.row, line < 200) << line;
  }
  // The third has nothing to draw.
  const size_t third = rig.display->calls.size();
  rig.machine.RunFor(312 * 192);
  // The picture has not changed since the second frame, so no line is drawn again, yet the frame
  // is still counted as ended.
  EXPECT_EQ(rig.Drawn(third), 0);
  EXPECT_EQ(rig.machine.renderer.GetFrameEnds(), 3u);
}

TEST(DisplayTiming, EventOfAnOldGenerationEndsAtItsFirstFiring) {
  CTimingRig rig;
  ASSERT_TRUE(rig.machine.StartAll());
  ASSERT_TRUE(rig.display->SetTiming(320, 200, 312, 50, 2));  // 192 cycles a line
  // The same timing again changes nothing.
  ASSERT_TRUE(rig.display->SetTiming(320, 200, -1, -1, 2));
  EXPECT_EQ(rig.display->GetTimingGeneration(), 1);
  // 3,000,000 / (156 * 50) is 384.6, rounded up to 385. The event of the first timing is still
  // pending at this point with its 192 cycles.
  ASSERT_TRUE(rig.display->SetTiming(320, 200, 156, 50, 2));  // 385 cycles a line
  EXPECT_EQ(rig.display->GetTimingGeneration(), 2);
  rig.machine.RunFor(385 * 10);
  // Exactly ten calls come from the new event. Had the old one kept running, it would have added
  // about twenty more in the same 3,850 cycles, and it must not draw at its last firing either.
  EXPECT_EQ(rig.display->calls.size(), 10u);
}

TEST(DisplayTiming, BusEventsFourAndTwoTimesAFrame) {
  {
    CTimingRig rig;
    ASSERT_TRUE(rig.machine.StartAll());
    ASSERT_TRUE(rig.display->SetTiming(64, 8, 10, 50, 0));  // 200 Hz
    // Four firings at 200 Hz are one frame at 50 Hz, so each phase is seen once, in order.
    rig.Fire("_FrRenderEvent0", 4);
    EXPECT_EQ(rig.display->phasesSeen, (std::vector<int>{4, 14, 24, 34}));
    // Phase 0 ended a frame: the frame was made, its 8 lines drawn, the two
    // below it skipped, and the frame handed over.
    EXPECT_EQ(rig.Drawn(), 8);
    EXPECT_EQ(rig.display->calls.size(), 10u);
    EXPECT_EQ(rig.machine.renderer.GetFrameEnds(), 1u);
  }
  {
    CTimingRig rig;
    ASSERT_TRUE(rig.machine.StartAll());
    ASSERT_TRUE(rig.display->SetTiming(64, 8, 10, 50, 3));  // 100 Hz
    rig.Fire("_PsRenderEvent0", 1);
    // Phase 0: lines 9 and then 0 skipped.
    ASSERT_EQ(rig.display->calls.size(), 2u);
    // The frame has ten lines, so 9 is its last and 0 the first of the next; both come from a
    // single firing.
    EXPECT_EQ(rig.display->calls[0].line, 9);
    EXPECT_EQ(rig.display->calls[1].line, 0);
    rig.Fire("_PsRenderEvent0", 1);
    // Phase 1: the frame drawn and handed over, line 8 skipped.
    EXPECT_EQ(rig.Drawn(), 8);
    EXPECT_EQ(rig.display->calls.back().line, 8);
    EXPECT_EQ(rig.display->calls.back().width, 0);
    EXPECT_EQ(rig.machine.renderer.GetFrameEnds(), 1u);
  }
}

TEST(DisplayTiming, StepEventCarriesTheRemainderOfItsRate) {
  CTimingRig rig;
  ASSERT_TRUE(rig.machine.StartAll());
  // 100,000 lines a second from an 88,200 Hz bus: 1.133 lines a firing.
  ASSERT_TRUE(rig.display->SetTiming(64, 8, 2000, 50, 1));
  // The step is kept in thousandths of a line: 100,000 / 88,200 is 1.1337, cut to 1133.
  EXPECT_EQ(rig.display->GetStepSize(), 1133);
  EXPECT_EQ(rig.display->GetLineGroup(), 0);
  // Seven steps add up to 7 * 1133 = 7931, which is 7 whole lines with 931 left over.
  rig.Fire("_LoRenderEvent0", 7);
  EXPECT_EQ(rig.display->GetCurrentLine(), 7);
  EXPECT_EQ(rig.display->GetLineGroup(), 7);
  // The eighth firing brings the remainder past a whole line.
  rig.Fire("_LoRenderEvent0", 1);
  // With the remainder, 931 + 1133 = 2064, so this firing advances two lines, from 7 to 9, and
  // leaves 64.
  EXPECT_EQ(rig.display->GetCurrentLine(), 9);
  EXPECT_EQ(rig.display->GetLineGroup(), 8);
  // The group counts firings, not lines. It goes up after the lines are drawn, so those of the
  // eighth firing still carry 7.
  EXPECT_EQ(rig.display->calls.back().group, 7);
}

TEST(DisplayTiming, RefusedTimings) {
  CTimingRig rig;
  ASSERT_TRUE(rig.machine.StartAll());
  EXPECT_FALSE(rig.display->SetTiming(-1, 8, 10, 50, 0));
  EXPECT_FALSE(rig.display->SetTiming(64, 8, 10, 50, 4));
  // A refused call leaves the display without a timing; -1 is the mode before any was accepted.
  EXPECT_EQ(rig.display->GetTimingMode(), -1);
  // A display that has no timing yet keeps no line count to fall back on.
  EXPECT_TRUE(rig.display->SetTiming(64, 8, -1, -1, 0));
}

TEST(DisplayDevice, WriteToTheDisplayedPageRequestsAFullRedraw) {
  CDisplayRig rig;
  ASSERT_TRUE(rig.display->SetSize(1, 0x3FF));
  ASSERT_TRUE(rig.display->SetMemoryMapping(16, 1, true, 1));  // 4000h-43FFh
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.display->GetRedrawOnWrite());
  EXPECT_EQ(rig.display->GetDisplayedPage(), 0);
  EXPECT_EQ(rig.display->GetDisplayedData(), rig.display->GetBlock());
  // The frame needs its size before the write, because the redraw countdown expected below equals
  // its 200 lines.
  ASSERT_TRUE(rig.machine.renderer.SetFrameSize(320, 200, false));
  // The write goes through the memory map as a program's would, not through the display's own
  // WriteByte. Address 4010h lies 10h into the mapped range and so lands at offset 10h of the
  // block.
  rig.machine.GetPartMemoryMap()->WriteByte(0x4010, 0x77);
  EXPECT_EQ(rig.display->GetBlock()[0x10], 0x77);
  EXPECT_EQ(rig.machine.renderer.GetRedrawCountdown(), 200);
  rig.machine.Stop();
}
