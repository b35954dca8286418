// The Vector-06C video: the palette and border registers, the pictures of
// both modes against images built from the pixel rule, the beam (changes in
// the middle of a frame), the line timing and the frame interrupt.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/menu.h"
#include "common/system.h"
#include "common/text_console.h"
#include "common/value_map.h"
#include "devices/video_fixture.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/memory_map.h"
#include "framework/test_doubles.h"

using emu::CVideoDevice;
using videotest::CVideoMachine;
using videotest::kFirstFrameEnd;
using videotest::kFrameCycles;

namespace {

// Sixteen palette values and the colours they give, worked out by hand from
// the levels 0, 36, 74, 112, 144, 178, 220, 255 (red, green) and 0, 84, 162,
// 255 (blue).
const uint8_t kValues[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                             0x08, 0x10, 0x18, 0x20, 0x40, 0x80, 0xC0, 0xFF};
const uint32_t kColours[16] = {0xFF000000, 0xFF240000, 0xFF4A0000, 0xFF700000,
                               0xFF900000, 0xFFB20000, 0xFFDC0000, 0xFFFF0000,
                               0xFF002400, 0xFF004A00, 0xFF007000, 0xFF009000,
                               0xFF000054, 0xFF0000A2, 0xFF0000FF, 0xFFFFFFFF};

// Entry i gets kValues[i] through the border register and the palette port.
void LoadPalette(CVideoDevice* video) {
  for (int i = 0; i < 16; ++i) {
    video->WriteBorderRegister(static_cast<uint8_t>(i));
    video->WritePalette(kValues[i]);
  }
}

// The number of rows of the frame that differ from the reference.
int DifferingRows(const emu::CFrameCopy& frame, const emu::CFrameCopy& reference) {
  if (frame.width != reference.width || frame.height != reference.height) return -1;
  int rows = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (frame.At(x, y) != reference.At(x, y)) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

bool GrantBreak(void*, bool*, bool*, int32_t request) { return request == 0; }

// The status line's view of the video: the graphics mode, read on another
// thread until told to stop.
struct CModeReader {
  const CVideoDevice* video = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> strange{0};
};

uint32_t ReadModes(void* argument) {
  CModeReader* reader = static_cast<CModeReader*>(argument);
  while (!reader->stop.load()) {
    const int32_t mode = reader->video->GetMode512();
    if (mode != 0 && mode != 1) reader->strange.fetch_add(1);
    reader->reads.fetch_add(1);
  }
  return 0;
}

std::string Text(const common::CMenu* item) {
  return common::CAnsiString(item->GetText()).GetAnsi();
}

}  // namespace

TEST(VectorVideo, PaletteWriteGivesTheColourOfItsValue) {
  struct Case {
    uint8_t index, value;
    uint32_t colour;
  };
  const Case cases[] = {{5, 0x2D, 0xFFB2B200}, {0, 0x80, 0xFF0000A2}, {15, 0xFF, 0xFFFFFFFF},
                        {3, 0x00, 0xFF000000}, {7, 0x07, 0xFFFF0000}, {9, 0x38, 0xFF00FF00},
                        {2, 0xC0, 0xFF0000FF}, {4, 0x52, 0xFF4A4A54}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CVideoMachine machine;
    ASSERT_TRUE(machine.StartAll());
    machine.video->WriteBorderRegister(c.index);
    const uint32_t before = machine.video->GetPaletteEntry((c.index + 1) & 15);
    machine.video->WritePalette(c.value);
    EXPECT_EQ(machine.video->GetPaletteEntry(c.index), c.colour);
    EXPECT_EQ(machine.video->GetPaletteEntry((c.index + 1) & 15), before);
  }
}

TEST(VectorVideo, StartPaletteScrollAndIndex) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  for (int i = 0; i < 16; ++i) {
    const bool blue = i == 0 || i == 1 || i == 4 || i == 5 || i == 8 || i == 9 || i == 12 || i == 13;
    EXPECT_EQ(machine.video->GetPaletteEntry(i), blue ? 0xFF0000A2u : 0xFFB2B200u) << i;
  }
  EXPECT_EQ(machine.video->GetPaletteIndex(), 0);
  EXPECT_EQ(machine.video->GetScrollLatch(), 0xFF);
  EXPECT_EQ(machine.video->GetScrollPending(), 0xFF);
  EXPECT_EQ(machine.video->GetMode512(), 0);
  EXPECT_TRUE(machine.video->IsVerticalBlank());
  EXPECT_EQ(machine.video->GetAspect(), 4.0f / 3.0f);
  EXPECT_TRUE(machine.video->IsInterruptEnabled());
  EXPECT_EQ(machine.video->GetInterruptLine(), 7);
  machine.Stop();
  // The video asks the bus for at least 100 Hz.
  int32_t rate = 0;
  ASSERT_TRUE(machine.Start(&rate));
  EXPECT_GE(rate, 100);
}

TEST(VectorVideo, SettingsKeysAndMenus) {
  CVideoMachine machine;
  common::CValueMap settings;
  ASSERT_TRUE(machine.video->BindSettings(&settings, false));
  for (const char* key : {"TraceScreenRender", "BreakScreenRender", "TraceWritePALETTE",
                          "BreakWritePALETTE", "RenderMode", "AspectIndex", "ColorDisplay"}) {
    EXPECT_NE(settings.FindValue(common::CAnsiString(key)), nullptr) << key;
  }
  EXPECT_EQ(settings.GetValueCount(), 7);

  // The Video menu has the aspect ratios only: the video offers no render
  // modes.
  emu::CEmulatorMenu video;
  machine.video->BuildMenu(&video, emu::CDisplayDevice::kMenuVideo);
  ASSERT_EQ(video.GetChildCount(), 1);
  EXPECT_EQ(video.GetChild(0)->GetTextId(), emu::CDisplayDevice::kTextAspectRatio);

  emu::CEmulatorMenu debug;
  machine.video->BuildMenu(&debug, emu::CDevice::kMenuDebug);
  const char* items[] = {"Trace Registers",    "Trace Events", "Trace All",  "",
                         "Break On Registers", "Break On Events", "Break On All", "",
                         "Select All",         "Clear All"};
  ASSERT_EQ(debug.GetChildCount(), 10);
  for (int i = 0; i < 10; ++i) {
    if (items[i][0] == 0) {
      EXPECT_TRUE(debug.GetChild(i)->IsSeparator()) << i;
    } else {
      EXPECT_EQ(Text(debug.GetChild(i)), items[i]) << i;
    }
  }
  common::CMenu* registers = debug.GetChild(0);
  ASSERT_EQ(registers->GetChildCount(), 5);
  EXPECT_EQ(Text(registers->GetChild(0)), "Write PALETTE");
  EXPECT_EQ(Text(registers->GetChild(1)), "Write SCROLL");
  EXPECT_EQ(Text(debug.GetChild(1)->GetChild(0)), "Render Screen (IRQ)");
  // "Trace All" sets the three trace switches, "Clear All" clears all six.
  ASSERT_TRUE(debug.GetChild(2)->Activate());
  EXPECT_TRUE(machine.video->traceWritePalette);
  EXPECT_TRUE(machine.video->traceWriteScroll);
  EXPECT_TRUE(machine.video->traceScreenRender);
  EXPECT_FALSE(machine.video->breakWritePalette);
  EXPECT_TRUE(registers->IsChecked());
  ASSERT_TRUE(debug.GetChild(8)->Activate());
  EXPECT_TRUE(machine.video->breakScreenRender);
  EXPECT_TRUE(machine.video->breakWriteScroll);
  ASSERT_TRUE(debug.GetChild(9)->Activate());
  EXPECT_FALSE(machine.video->traceWritePalette);
  EXPECT_FALSE(machine.video->breakWritePalette);
  EXPECT_FALSE(registers->IsChecked());
}

TEST(VectorVideo, BorderRegisterSetsIndexAndModeAndAModeChangeRedraws) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  machine.RunTo(kFirstFrameEnd + 2 * kFrameCycles + 192);  // just after a frame end
  ASSERT_EQ(machine.renderer.GetRedrawCountdown(), 0);
  struct Case {
    uint8_t value;
    uint8_t index;
    int32_t mode;
    bool redraw;
  };
  const Case cases[] = {{0x0B, 0x0B, 0, false}, {0x1B, 0x0B, 1, true}, {0x33, 0x03, 1, false},
                        {0xE4, 0x04, 0, true}, {0x0F, 0x0F, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    machine.video->WriteBorderRegister(c.value);
    EXPECT_EQ(machine.video->GetPaletteIndex(), c.index);
    EXPECT_EQ(machine.video->GetMode512(), c.mode);
    // Within the blank no line is drawn: the request shows whole.
    machine.RunFor(192);
    EXPECT_EQ(machine.renderer.GetRedrawCountdown(), c.redraw ? 256 : 0);
    machine.renderer.SetRedrawCountdown(0);
  }
}

TEST(VectorVideo, PaletteWriteIsTracedAndAGrantedBreakKeepsTheEntry) {
  common::CTextConsole console;
  CVideoMachine machine;
  machine.SetConsole(&console);
  ASSERT_TRUE(machine.StartAll());
  machine.video->traceWritePalette = true;
  machine.video->WriteBorderRegister(5);
  machine.video->WritePalette(0x2D);
  std::vector<frameworktest::ConsoleLine> lines = frameworktest::ConsoleLines(console);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "[VID] =>PALETTE[5]=2Dh = RGB(178,178,0)");
  EXPECT_EQ(lines.back().colour, emu::CDevice::kColorTrace);

  machine.SetBreakCallback(GrantBreak, nullptr);
  machine.video->breakWritePalette = true;
  machine.video->WritePalette(0x80);
  EXPECT_EQ(machine.video->GetPaletteEntry(5), 0xFFB2B200u);
  lines = frameworktest::ConsoleLines(console);
  EXPECT_EQ(lines.back().text, "[VID BREAK] =>PALETTE[5]=80h = RGB(0,0,162)");
  // A granted break on the scroll register keeps it too.
  machine.video->breakWriteScroll = true;
  machine.video->WriteScroll(0x12);
  EXPECT_EQ(machine.video->GetScrollPending(), 0xFF);
  EXPECT_EQ(frameworktest::ConsoleLines(console).back().text, "[VID BREAK] =>SCROLL=12h");
  machine.video->breakWriteScroll = false;
  machine.video->WriteScroll(0x12);
  EXPECT_EQ(machine.video->GetScrollPending(), 0x12);
}

TEST(VectorVideo, FramesOfBothModesEqualTheirReferenceImages) {
  struct Case {
    bool mode512;
    uint8_t scroll;
  };
  const Case cases[] = {{false, 0xFF}, {false, 0x00}, {true, 0xFF}, {true, 0x00}, {false, 0x5C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode512 * 1000 + c.scroll);
    CVideoMachine machine;
    ASSERT_TRUE(machine.StartAll());
    videotest::FillPlanes(machine.Ram());
    LoadPalette(machine.video);
    // The border colour register names entry 6 (and the mode): no border
    // is drawn from it.
    machine.video->WriteBorderRegister(static_cast<uint8_t>((c.mode512 ? 0x10 : 0x00) | 0x06));
    machine.video->WriteScroll(c.scroll);
    // The first frame end takes the scroll and the frame size over; the
    // second frame is the picture.
    machine.RunTo(kFirstFrameEnd + kFrameCycles + 1);
    EXPECT_EQ(machine.renderer.GetFrameEnds(), 2u);
    const emu::CFrameCopy frame = machine.LastFrame();
    EXPECT_EQ(DifferingRows(frame, videotest::ReferenceFrame(machine.Ram(), c.scroll, c.mode512,
                                                              kColours)),
              0);
  }
}

// Frames whose lines come from plane rows drawn before (scrolls back and
// forth, rows partly rewritten, palette and mode changes in between) equal
// their reference images, frame after frame.
TEST(VectorVideo, FramesAfterScrollsWritesPaletteAndModeChangesEqualTheirReferences) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  videotest::FillPlanes(machine.Ram());
  LoadPalette(machine.video);
  emu::CMemoryMap* memory = machine.GetPartMemoryMap();
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = kColours[i];
  const uint8_t kScrolls[] = {0x10, 0x10, 0x80, 0x10, 0xFF, 0x11, 0x80, 0x80, 0x10, 0x00};
  bool mode512 = false;
  uint8_t latched = 0xFF;  // the scroll the coming frame shows
  machine.RunTo(kFirstFrameEnd + 1);
  for (int k = 0; k < 48; ++k) {
    SCOPED_TRACE(k);
    // In the blank after a frame end: the scroll written now shows in the
    // frame after the coming one.
    const uint8_t next = kScrolls[k % 10];
    machine.video->WriteScroll(next);
    if (k % 3 == 1) {
      // A few bytes of one column of plane 1 and the last byte of plane 3,
      // written by the CPU (the frame is drawn again).
      for (uint32_t row = 0x0F; row < 0x14; ++row) {
        memory->WriteByte(0xA000 + (static_cast<uint32_t>(k % 32) << 8) + row,
                          static_cast<uint8_t>(k * 29 + row));
      }
      memory->WriteByte(0xFFFF, static_cast<uint8_t>(k));
    }
    if (k % 11 == 5) {
      const int entry = k % 16;
      colours[entry] = kColours[(k * 7) % 16];
      machine.video->WriteBorderRegister(static_cast<uint8_t>((mode512 ? 0x10 : 0) | entry));
      machine.video->WritePalette(kValues[(k * 7) % 16]);
    }
    // The frame after a mode change is resized at its end and drawn in the next.
    const bool modeChange = k == 16 || k == 30 || k == 31 || k == 40;
    if (modeChange) {
      mode512 = !mode512;
      machine.video->WriteBorderRegister(static_cast<uint8_t>(mode512 ? 0x10 : 0));
    }
    machine.RunFor(kFrameCycles);
    if (!modeChange) {
      EXPECT_EQ(DifferingRows(machine.LastFrame(),
                              videotest::ReferenceFrame(machine.Ram(), latched, mode512, colours)),
                0);
    }
    latched = next;
  }
}

TEST(VectorVideo, PlaneBitsGiveThePaletteEntryOfTheirPosition) {
  // Plane bytes 80h, 00h, 00h, 00h at column 0 of every row: in the
  // 256-pixel mode pixel 0 shows entry 8 and pixels 1-7 entry 0; in the
  // 512-pixel mode pixel 0 shows entry 0 and pixel 1 entry 8.
  for (const bool mode512 : {false, true}) {
    SCOPED_TRACE(mode512);
    CVideoMachine machine;
    ASSERT_TRUE(machine.StartAll());
    for (int row = 0; row < 256; ++row) machine.Ram()[0x8000 + row] = 0x80;
    LoadPalette(machine.video);
    machine.video->WriteBorderRegister(mode512 ? 0x10 : 0x00);
    machine.RunTo(kFirstFrameEnd + kFrameCycles + 1);
    const emu::CFrameCopy frame = machine.LastFrame();
    ASSERT_EQ(frame.width, mode512 ? 512 : 256);
    for (int y : {0, 100, 255}) {
      if (!mode512) {
        EXPECT_EQ(frame.At(0, y), kColours[8]);
        for (int x = 1; x < 8; ++x) EXPECT_EQ(frame.At(x, y), kColours[0]) << x;
      } else {
        EXPECT_EQ(frame.At(0, y), kColours[0]);
        EXPECT_EQ(frame.At(1, y), kColours[8]);
        for (int x = 2; x < 16; ++x) EXPECT_EQ(frame.At(x, y), kColours[0]) << x;
      }
    }
  }
}

TEST(VectorVideo, PaletteWriteInTheMiddleOfAFrameShowsFromTheBeamsLineOn) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  // The planes are all 0: every pixel shows entry 0, blue at first.
  machine.video->WriteBorderRegister(0);
  machine.video->WritePalette(0x80);
  const int64_t frame2 = kFirstFrameEnd + kFrameCycles;  // end of the second frame
  // Into the third frame until screen line 99 is drawn (at the 139th event
  // after the second frame's end, whose count went on from 296).
  const int64_t line99Drawn = frame2 + (312 - 296 + 39 + 100) * 192;
  machine.RunTo(line99Drawn);
  machine.video->WritePalette(0x07);  // entry 0 becomes red
  machine.RunTo(frame2 + kFrameCycles + 1);
  emu::CFrameCopy frame = machine.LastFrame();
  ASSERT_EQ(frame.width, 256);
  for (int y = 0; y < 256; ++y) {
    const uint32_t expected = y < 100 ? 0xFF0000A2u : 0xFFFF0000u;
    EXPECT_EQ(frame.At(0, y), expected) << y;
    EXPECT_EQ(frame.At(255, y), expected) << y;
  }
  // The next frame is red throughout.
  machine.RunFor(kFrameCycles);
  frame = machine.LastFrame();
  EXPECT_EQ(frame.At(7, 0), 0xFFFF0000u);
  EXPECT_EQ(frame.At(7, 99), 0xFFFF0000u);
}

TEST(VectorVideo, ScrollWrittenDuringAFrameTakesEffectForTheNextOne) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  videotest::FillPlanes(machine.Ram());
  LoadPalette(machine.video);
  const int64_t frame2 = kFirstFrameEnd + kFrameCycles;
  machine.RunTo(frame2 + 150 * 192);  // in the middle of the third frame
  machine.video->WriteScroll(0x00);
  EXPECT_EQ(machine.video->GetScrollLatch(), 0xFF);
  machine.RunTo(frame2 + kFrameCycles + 1);
  EXPECT_EQ(DifferingRows(machine.LastFrame(),
                          videotest::ReferenceFrame(machine.Ram(), 0xFF, false, kColours)),
            0);
  EXPECT_EQ(machine.video->GetScrollLatch(), 0x00);
  machine.RunFor(kFrameCycles);
  EXPECT_EQ(DifferingRows(machine.LastFrame(),
                          videotest::ReferenceFrame(machine.Ram(), 0x00, false, kColours)),
            0);
}

TEST(VectorVideo, ModeChangeResizesAtTheFrameEndAndTheNextFrameDrawsAll) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  videotest::FillPlanes(machine.Ram());
  LoadPalette(machine.video);
  const int64_t frame2 = kFirstFrameEnd + kFrameCycles;
  machine.RunTo(frame2 + 150 * 192);
  machine.video->WriteBorderRegister(0x10);
  machine.RunTo(frame2 + kFrameCycles + 1);
  // The frame handed over at the change is 512 wide with nothing drawn.
  emu::CFrameCopy frame = machine.LastFrame();
  ASSERT_EQ(frame.width, 512);
  EXPECT_EQ(frame.At(0, 0), 0xFF000000u);
  EXPECT_EQ(frame.At(511, 255), 0xFF000000u);
  machine.RunFor(kFrameCycles);
  EXPECT_EQ(DifferingRows(machine.LastFrame(),
                          videotest::ReferenceFrame(machine.Ram(), 0xFF, true, kColours)),
            0);
}

TEST(VectorVideo, FrameMadeAnewIsDrawnWholeAgain) {
  // Unchanged plane bytes are not drawn again into a line that shows them
  // already; a frame that was made anew (by the video, by a reset, or
  // behind its back) is drawn whole.
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  videotest::FillPlanes(machine.Ram());
  LoadPalette(machine.video);
  machine.RunTo(kFirstFrameEnd + kFrameCycles + 192);
  const emu::CFrameCopy reference =
      videotest::ReferenceFrame(machine.Ram(), 0xFF, false, kColours);
  ASSERT_EQ(DifferingRows(machine.LastFrame(), reference), 0);
  struct Case {
    const char* what;
    bool notify;
  };
  for (const Case& c : {Case{"silently", false}, Case{"with the size callback", true}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(machine.renderer.SetFrameSize(256, 256, c.notify));
    machine.renderer.RequestFullRedraw();
    machine.RunFor(kFrameCycles);
    EXPECT_EQ(DifferingRows(machine.LastFrame(), reference), 0);
  }
  // A full redraw with the same bytes leaves the picture as it is.
  machine.GetPartMemoryMap()->WriteByte(0x7000, 1);
  machine.GetPartMemoryMap()->WriteByte(0x8000, machine.Ram()[0x8000]);
  machine.RunFor(kFrameCycles);
  EXPECT_EQ(DifferingRows(machine.LastFrame(), reference), 0);
}

TEST(VectorVideo, CpuWritesToThePictureRedrawAndOthersDoNot) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  machine.RunTo(kFirstFrameEnd + 2 * kFrameCycles + 192);  // in the blank
  emu::CMemoryMap* memory = machine.GetPartMemoryMap();
  struct Case {
    uint32_t address;
    bool redraw;
  };
  const Case cases[] = {{0x7FFF, false}, {0x8000, true}, {0xC123, true}, {0xFFFF, true},
                        {0x0100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    memory->WriteByte(c.address, 0x81);
    EXPECT_EQ(machine.Ram()[c.address], 0x81);  // the byte is stored all the same
    machine.RunFor(192);
    EXPECT_EQ(machine.renderer.GetRedrawCountdown(), c.redraw ? 256 : 0);
    machine.renderer.SetRedrawCountdown(0);
  }
  // The next frame shows a written byte: C123h is row 23h of column 1 of
  // plane 2 (line DCh with the scroll at FFh), bits 7 and 0 give pixels 8
  // and 15 entry 2 of the start palette, the others keep entry 0.
  memory->WriteByte(0xC123, 0x81);
  machine.RunFor(kFrameCycles);
  const emu::CFrameCopy frame = machine.LastFrame();
  EXPECT_EQ(frame.At(8, 0xDC), 0xFFB2B200u);
  EXPECT_EQ(frame.At(9, 0xDC), 0xFF0000A2u);
  EXPECT_EQ(frame.At(15, 0xDC), 0xFFB2B200u);
  EXPECT_EQ(frame.At(8, 0xDB), 0xFF0000A2u);
}

TEST(VectorVideo, RamBelowThePictureDrawsNothingButFramesGoOn) {
  CVideoMachine machine;
  machine.ramSize = 0x8000;
  ASSERT_TRUE(machine.StartAll());
  EXPECT_EQ(machine.video->GetVideoData(), nullptr);
  machine.RunTo(kFirstFrameEnd + kFrameCycles + 1);
  EXPECT_EQ(machine.interrupts.size(), 2u);
  const emu::CFrameCopy frame = machine.LastFrame();
  ASSERT_EQ(frame.width, 256);
  EXPECT_EQ(frame.At(0, 0), 0xFF000000u);
  EXPECT_EQ(frame.At(255, 255), 0xFF000000u);
}

TEST(VectorVideo, LineTimingAndFrameInterrupts) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  // 192 cycles per line event: the counter after n events.
  machine.RunTo(191);
  EXPECT_EQ(machine.video->GetLineCounter(), 0);
  machine.RunTo(192);
  EXPECT_EQ(machine.video->GetLineCounter(), 1);
  machine.RunTo(40 * 192);
  EXPECT_EQ(machine.video->GetLineCounter(), 40);
  EXPECT_FALSE(machine.video->IsVerticalBlank());
  machine.RunTo(kFirstFrameEnd - 1);
  EXPECT_TRUE(machine.interrupts.empty());
  machine.RunTo(kFirstFrameEnd);
  ASSERT_EQ(machine.interrupts.size(), 1u);
  EXPECT_EQ(machine.interrupts[0], 56832);
  EXPECT_EQ(machine.lastLine, 7);
  EXPECT_TRUE(machine.video->IsVerticalBlank());
  machine.RunTo(312 * 192);
  EXPECT_EQ(machine.video->GetLineCounter(), 0);
  machine.RunTo(kFirstFrameEnd + 3 * kFrameCycles);
  ASSERT_EQ(machine.interrupts.size(), 4u);
  for (size_t i = 0; i < machine.interrupts.size(); ++i) {
    EXPECT_EQ(machine.interrupts[i], 56832 + static_cast<int64_t>(i) * 59904) << i;
  }
  EXPECT_EQ(machine.renderer.GetFrameEnds(), 4u);
}

TEST(VectorVideo, FrameInterruptsWhileTheCpuHasThemOffGiveOneRst7) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  uint8_t* ram = machine.Ram();
  // 0000h: DI; 0001h: NOP; 0002h: JMP 0001h. 0038h: JMP 0038h.
  const uint8_t program[] = {0xF3, 0x00, 0xC3, 0x01, 0x00};
  for (size_t i = 0; i < sizeof program; ++i) ram[i] = program[i];
  ram[0x38] = 0xC3;
  ram[0x39] = 0x38;
  ram[0x3A] = 0x00;
  machine.RunTo(kFirstFrameEnd + 2 * kFrameCycles + 10);
  EXPECT_EQ(machine.interrupts.size(), 3u);
  EXPECT_EQ(machine.acknowledged, 0);
  ram[0x0001] = 0xFB;  // EI
  machine.RunFor(1000);
  EXPECT_EQ(machine.acknowledged, 1);
  EXPECT_EQ(machine.cpu->GetPc(), 0x38);
}

TEST(VectorVideo, TracesEveryFrameEndWithItsCycles) {
  common::CTextConsole console;
  CVideoMachine machine;
  machine.SetConsole(&console);
  ASSERT_TRUE(machine.StartAll());
  machine.video->traceScreenRender = true;
  machine.RunTo(kFirstFrameEnd + kFrameCycles);
  std::vector<std::string> lines;
  for (const frameworktest::ConsoleLine& line : frameworktest::ConsoleLines(console)) {
    if (line.text.find("Screen rendered") != std::string::npos) lines.push_back(line.text);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[VID] Screen rendered after 56832 cycles (with IRQ)");
  EXPECT_EQ(lines[1], "[VID] Screen rendered after 59904 cycles (with IRQ)");
}

TEST(VectorVideo, RenderModeZeroDrawsTheFrameAtOnceAndAnUnknownModeIsCorrected) {
  {
    CVideoMachine machine;
    machine.video->SetRenderMode(0);
    ASSERT_TRUE(machine.video->ValidateSettings(false));
    ASSERT_TRUE(machine.StartAll());
    videotest::FillPlanes(machine.Ram());
    LoadPalette(machine.video);
    machine.RunTo(2 * kFrameCycles);
    EXPECT_EQ(machine.interrupts, (std::vector<int64_t>{kFrameCycles, 2 * kFrameCycles}));
    EXPECT_EQ(DifferingRows(machine.LastFrame(),
                            videotest::ReferenceFrame(machine.Ram(), 0xFF, false, kColours)),
              0);
  }
  {
    // An edited settings file with render mode 5: the check makes it 1, so
    // that frames and frame interrupts keep coming.
    CVideoMachine machine;
    machine.video->SetRenderMode(5);
    EXPECT_FALSE(machine.video->ValidateSettings(false));
    EXPECT_EQ(machine.video->GetRenderMode(), 1);
    ASSERT_TRUE(machine.StartAll());
    machine.RunTo(kFirstFrameEnd);
    EXPECT_EQ(machine.interrupts.size(), 1u);
  }
  {
    // Without the check the line event ends at once: no frame, no interrupt.
    CVideoMachine machine;
    machine.video->SetRenderMode(5);
    ASSERT_TRUE(machine.StartAll());
    machine.RunTo(2 * kFrameCycles);
    EXPECT_TRUE(machine.interrupts.empty());
    EXPECT_EQ(machine.renderer.GetFrameEnds(), 0u);
  }
}

// The status line asks for the graphics mode on the GUI thread while the
// emulation thread's port writes change it (run under ThreadSanitizer).
TEST(VectorVideo, GraphicsModeCanBeReadWhileThePortsChangeIt) {
  CVideoMachine machine;
  ASSERT_TRUE(machine.StartAll());
  CModeReader reader;
  reader.video = machine.video;
  common::sys::Thread* thread = common::sys::ThreadStart(ReadModes, &reader);
  ASSERT_NE(thread, nullptr);
  for (int i = 0; i < 400; ++i) {
    machine.video->WriteBorderRegister(i & 1 ? 0x10 : 0x00);
    machine.RunFor(3 * 192);
    // Let the reader in now and then.
    const int seen = reader.reads.load();
    for (int n = 0; n < 1000 && reader.reads.load() == seen; ++n) common::sys::SleepMs(0);
  }
  reader.stop.store(true);
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  EXPECT_EQ(reader.strange.load(), 0);
  EXPECT_GT(reader.reads.load(), 0);
}
