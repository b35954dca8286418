// The Vector-06C's ports as the CPU sees them: the two PPIs and what their
// ports mean on the board (keyboard, border and mode, scroll, external
// ROM), the palette ports by model, the timer, the RAM disk, the port mask,
// the pages of the video and the RAM disk across starts, and the clock text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emu/devices/external_rom.h"
#include "emu/devices/pit_i8253.h"
#include "emu/devices/ppi_i8255.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/speaker.h"
#include "emu/devices/ram_disk.h"
#include "emu/devices/vector_keyboard.h"
#include "emu/devices/vector_video.h"
#include "support/program_folders.h"
#include "vector06c/vector_rig.h"

using vectortest::Bytes;
using vectortest::CVectorRig;
using vectortest::Pattern;
using Lines = std::vector<std::string>;

namespace {

// The data folder of a boot ROM that loops at 0000h.
struct CLoopBootRom {
  CLoopBootRom() {
    folders.Plain();
    EXPECT_TRUE(testsupport::WriteFileBytes(folders.Program() + u"vector06c.rom",
                                            Bytes{0xC3, 0x00, 0x00}));
  }
  testsupport::CProgramFolders folders;
};

// A started machine running a loop: model 0 from a ROM image, model 2 in
// its boot ROM.
struct CStartedRig : CLoopBootRom, CVectorRig {
  explicit CStartedRig(int32_t model = 0) : CVectorRig(model) {
    if (model == 0) {
      EXPECT_TRUE(Mount(emu::kDriveRom, Bytes{0xC3, 0x00, 0x01}, u"loop.rom"));
    }
    EXPECT_TRUE(Start());
    Lines();
  }
};

}  // namespace

TEST(VectorPorts, ThePpisAnswerInReversedRegisterOrder) {
  CStartedRig rig;
  rig.Out(0x03, 0x12);
  rig.Out(0x02, 0x34);
  rig.Out(0x01, 0x56);
  rig.Out(0x00, 0x88);
  EXPECT_EQ(rig.machine.GetPpi1()->GetA(), 0x12);
  EXPECT_EQ(rig.machine.GetPpi1()->GetB(), 0x34);
  EXPECT_EQ(rig.machine.GetPpi1()->GetC(), 0x56);
  EXPECT_EQ(rig.machine.GetPpi1()->GetControl(), 0x88);
  rig.Out(0x07, 0x9A);
  rig.Out(0x04, 0x8B);
  EXPECT_EQ(rig.machine.GetPpi2()->GetA(), 0x9A);
  EXPECT_EQ(rig.machine.GetPpi2()->GetControl(), 0x8B);
  EXPECT_EQ(rig.In(0x00), 0x88);
  EXPECT_EQ(rig.In(0x04), 0x8B);
  // Ports are decoded by their low 8 bits.
  rig.machine.GetPartPortMap()->Write8(0x1203, 0x21);
  EXPECT_EQ(rig.machine.GetPpi1()->GetA(), 0x21);
}

TEST(VectorPorts, PortBWritesTheBorderColourAndTheScreenMode) {
  CStartedRig rig;
  emu::CVideoDevice* video = rig.machine.GetVideo();
  rig.Out(0x02, 0x15);
  EXPECT_EQ(video->GetPaletteIndex(), 5);
  EXPECT_EQ(video->GetMode512(), 1);
  rig.Out(0x02, 0x05);
  EXPECT_EQ(video->GetMode512(), 0);
  EXPECT_EQ(video->GetPaletteIndex(), 5);
  rig.Out(0x02, 0xEA);  // bits 5-7 are not the video's
  EXPECT_EQ(video->GetPaletteIndex(), 0x0A);
  EXPECT_EQ(video->GetMode512(), 0);
}

TEST(VectorPorts, PortAScrollsOnlyWhilePortBIsAnOutput) {
  CStartedRig rig;
  emu::CVideoDevice* video = rig.machine.GetVideo();
  video->traceWriteScroll = true;
  rig.Out(0x03, 0x40);
  EXPECT_EQ(video->GetScrollPending(), 0x40);
  EXPECT_EQ(rig.Lines(), Lines{"[VID] =>SCROLL=40h"});
  rig.Out(0x00, 0x8A);  // port B an input
  rig.Out(0x03, 0x77);
  EXPECT_EQ(video->GetScrollPending(), 0x40);
  EXPECT_EQ(rig.machine.GetPpi1()->GetA(), 0x77);  // the row select moves all the same
  EXPECT_TRUE(rig.Lines().empty());
}

TEST(VectorPorts, TheKeyboardIsReadThroughPortsBAndC) {
  CStartedRig rig;
  rig.Out(0x00, 0x8A);  // A output, B input, C upper input
  rig.machine.SetHostKey(0x41, true);  // A: row 4, column 1
  rig.machine.SetHostKey(0x50, true);  // P: row 6, column 0
  rig.Out(0x03, 0xEF);
  EXPECT_EQ(rig.In(0x02), 0xFD);
  rig.Out(0x03, 0xBF);
  EXPECT_EQ(rig.In(0x02), 0xFE);
  rig.Out(0x03, 0x00);
  EXPECT_EQ(rig.In(0x02), 0xFC);
  rig.Out(0x03, 0xFE);
  EXPECT_EQ(rig.In(0x02), 0xFF);
  EXPECT_EQ(rig.In(0x01), 0xFF);
  rig.machine.SetHostKey(0xE0, true);  // left Shift
  EXPECT_EQ(rig.In(0x01), 0xDF);
  // A debugger's look reads the same.
  EXPECT_EQ(rig.In(0x01, true), 0xDF);
}

TEST(VectorPorts, ThePaletteByModel) {
  struct Case {
    int32_t model;
    uint8_t port;
    bool palette;
    bool mapping;  // the port moves the boot ROM mapping bit
  };
  const Case cases[] = {
      {0, 0x0C, true, false}, {0, 0x0F, true, false}, {8, 0x0C, true, false},
      {8, 0x0D, false, false}, {8, 0x0E, false, true}, {8, 0x0F, false, false},
      {6, 0x0D, false, true},  {7, 0x0C, false, false}, {7, 0x85, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << int{c.port});
    CVectorRig rig(c.model);
    // Other models than 0 and 2 do not start: their ports are installed
    // before the boot refuses them.
    rig.Start();
    emu::CVideoDevice* video = rig.machine.GetVideo();
    rig.Out(0x02, 0x03);  // palette index 3
    const uint32_t before = video->GetPaletteEntry(3);
    rig.Out(c.port, 0x06);  // bit 0 clear: maps the boot ROM
    EXPECT_EQ(rig.machine.IsBootRomMapped(), c.mapping);
    rig.Out(c.port, 0x07);  // red 7; bit 0 set: unmaps
    EXPECT_FALSE(rig.machine.IsBootRomMapped());
    EXPECT_EQ(video->GetPaletteEntry(3) != before, c.palette);
    if (c.palette) {
      EXPECT_EQ(video->GetPaletteEntry(3), 0xFFFF0000u);
    }
  }
}

TEST(VectorPorts, UnservedPortsReadTheDefault) {
  CStartedRig rig;
  for (uint32_t port : {0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x11u, 0x85u, 0xFFu}) {
    EXPECT_EQ(rig.In(port), 0xFF) << std::hex << port;
  }
  EXPECT_EQ(rig.In(0x05), 0x00);
  EXPECT_EQ(rig.In(0x07), 0x00);
  EXPECT_EQ(rig.In(0x08), 0x00);  // the timer's MODE port reads 0
}

TEST(VectorPorts, TheExternalRomThroughTheSecondPpi) {
  CVectorRig rig;
  Bytes image = Pattern(0x1000);
  image.insert(image.begin(), {0xC3, 0x00, 0x01});  // also the boot program: a loop
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, image, u"ext.rom"));
  ASSERT_TRUE(rig.Start());
  emu::CExternalRom* rom = rig.machine.GetExternalRom();
  ASSERT_EQ(rom->GetBufferSize(), 0x2000);
  rig.Out(0x05, 0x01);
  rig.Out(0x07, 0x02);
  EXPECT_EQ(rom->GetAddress(), 0x0102);
  EXPECT_EQ(rig.In(0x06), image[0x0002]);
  rig.Out(0x05, 0xFF);  // bit 7 is no address bit
  rig.Out(0x07, 0xFF);
  EXPECT_EQ(rom->GetAddress(), 0x7FFF);
  rig.Lines();
  rom->traceReadData = true;
  EXPECT_EQ(rig.In(0x06), 0x00);
  EXPECT_EQ(rig.Lines(), Lines{"[EXTROM] <=DATA[7FFFh] = 00h (address too big)"});
  EXPECT_EQ(rig.In(0x06, true), 0x00);
  EXPECT_TRUE(rig.Lines().empty());
}

TEST(VectorPorts, TheTimerAndTheRamDisk) {
  CStartedRig rig(2);
  // Channel 1: a count latched and read back through 0Ah.
  rig.Out(0x08, 0x74);  // channel 1, both bytes, mode 2
  rig.Out(0x0A, 0x34);
  rig.Out(0x0A, 0x12);
  rig.Out(0x08, 0x40);  // latch channel 1
  const uint8_t low = rig.In(0x0A);
  const uint8_t high = rig.In(0x0A);
  EXPECT_EQ(high, 0x12);
  EXPECT_LE(low, 0x34);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rig.machine.GetPit()->GetChannel(i)->SNDG);
  rig.Out(0x10, 0x21);
  EXPECT_EQ(rig.machine.GetRamDisk()->GetMode(), 0x21);
  EXPECT_TRUE(rig.machine.GetRamDisk()->IsWindowEnabled());
  EXPECT_EQ(rig.Read(0xA000), 0xE5);
}

TEST(VectorPorts, TheVideoAndTheRamDiskKeepTheirPagesAcrossStartsAndStops) {
  CStartedRig rig(2);
  emu::CVideoDevice* video = rig.machine.GetVideo();
  emu::ICpu* cpu = rig.machine.GetCpu();
  auto redrawAfterWrite = [&](uint32_t address) {
    rig.renderer.SetRedrawCountdown(0);
    rig.Write(address, 0x5A);
    // The video takes the write into account at its next line event.
    video->OnRenderEvent(video, nullptr, nullptr, cpu);
    return rig.renderer.GetRedrawCountdown() > 0;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(rig.renderer.SetFrameSize(256, 256, false));
    rig.Out(0x10, 0x00);
    EXPECT_TRUE(redrawAfterWrite(0x8000));
    EXPECT_TRUE(redrawAfterWrite(0xA000));  // the window shows main memory
    EXPECT_TRUE(redrawAfterWrite(0xDFFF));
    EXPECT_TRUE(redrawAfterWrite(0xE000));
    EXPECT_FALSE(redrawAfterWrite(0x7FFF));
    rig.Out(0x10, 0x20);
    EXPECT_FALSE(redrawAfterWrite(0xA000));  // the RAM disk's page now
    EXPECT_TRUE(redrawAfterWrite(0xE000));
    rig.Stop();
    ASSERT_TRUE(rig.Start());
  }
}

TEST(VectorPorts, TheClockTextNamesTheGraphicsModeWhileTheVideoRuns) {
  CVectorRig rig;
  common::CAnsiString text;
  rig.machine.GetClockText(text, false);
  EXPECT_STREQ(text.GetAnsi(), "CPU I8080=3.00 MHz");
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, Bytes{0xC3, 0x00, 0x01}, u"loop.rom"));
  ASSERT_TRUE(rig.Start());
  rig.machine.GetClockText(text, false);
  EXPECT_STREQ(text.GetAnsi(), "CPU I8080=3.00 MHz, GRAPH=256x256x16");
  rig.Out(0x02, 0x10);
  rig.machine.GetClockText(text, false);
  EXPECT_STREQ(text.GetAnsi(), "CPU I8080=3.00 MHz, GRAPH=512x256x4");
}

TEST(VectorPorts, TheAyBehindItsIndexAndDataPorts) {
  CStartedRig rig;
  emu::CPsgAy3891x* ay = rig.machine.GetAy();
  EXPECT_EQ(ay->GetBaseFrequency(), 110838);  // 1,773,400 Hz / 16, rounded
  rig.Out(0x15, 0x01);
  rig.Out(0x14, 0x0A);
  rig.Out(0x15, 0x08);
  rig.Out(0x14, 0x1F);
  EXPECT_EQ(ay->GetRegister(1), 0x0A);
  EXPECT_EQ(ay->GetRegister(8), 0x1F);
  EXPECT_EQ(ay->GetRegisterIndex(), 8);
  // Both ports read the data register.
  EXPECT_EQ(rig.In(0x14), 0x1F);
  EXPECT_EQ(rig.In(0x15), 0x1F);
  rig.Out(0x15, 0x01);
  EXPECT_EQ(rig.In(0x14), 0x0A);
}

TEST(VectorPorts, PortCBit0IsTheSpeakerLow) {
  CStartedRig rig;
  emu::CSpeaker* speaker = rig.machine.GetSpeaker();
  rig.Out(0x01, 0x00);
  EXPECT_TRUE(speaker->GetLevel());
  rig.Out(0x01, 0xFE);  // bits 1-7 are not the speaker's
  EXPECT_TRUE(speaker->GetLevel());
  rig.Out(0x01, 0x01);
  EXPECT_FALSE(speaker->GetLevel());
  // Through the bit set/reset of port C as well.
  rig.Out(0x00, 0x00);  // bit 0 of C := 0
  EXPECT_TRUE(speaker->GetLevel());
  rig.Out(0x00, 0x01);
  EXPECT_FALSE(speaker->GetLevel());
}
