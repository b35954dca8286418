// The Vector-06C's start and boot: the direct boot of model 0 from the
// first floppy image or the ROM image with its fallbacks and error lines,
// the skipped boot of a state load, the boot ROM of model 2 over its pages
// and the HLT that ends it, and the frame interrupt source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/cpu/i8080.h"
#include "emu/devices/external_rom.h"
#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/vector_video.h"
#include "emu/framework/interrupt_service.h"
#include "support/program_folders.h"
#include "vector06c/vector_rig.h"

using vectortest::Bytes;
using vectortest::CVectorRig;
using vectortest::Pattern;
using Lines = std::vector<std::string>;

namespace {

// A floppy image: the three header words, the rest of the header zero,
// then size bytes of program.
Bytes Floppy(uint16_t load, uint16_t start, uint16_t kb, size_t size) {
  // The words lie low byte first at offsets 0, 2 and 4 of a 128 byte header, so a load address of
  // 4000h is stored as 00h, 40h. size is independent of kb, so that an image can be longer or
  // shorter than its header claims.
  Bytes image(128, 0);
  image[0] = static_cast<uint8_t>(load);
  image[1] = static_cast<uint8_t>(load >> 8);
  image[2] = static_cast<uint8_t>(start);
  image[3] = static_cast<uint8_t>(start >> 8);
  image[4] = static_cast<uint8_t>(kb);
  image[5] = static_cast<uint8_t>(kb >> 8);
  const Bytes program = Pattern(size);
  image.insert(image.end(), program.begin(), program.end());
  return image;
}

bool Contains(const Lines& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace

// A zero header stands for load and start address 0100h and 22 KB (22 * 1024 = 22528 bytes). The
// image holds 1000 bytes more, so that a loader that ignored the limit would be caught.
TEST(VectorBoot, AnAllZeroHeaderLoads22KBAt0100hAndStartsThere) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveFdd, Floppy(0, 0, 0, 22528 + 1000), u"game.fdd"));
  ASSERT_TRUE(rig.Start());
  EXPECT_GE(rig.busRate, 2000);
  const Bytes program = Pattern(22528 + 1000);
  EXPECT_TRUE(std::equal(program.begin(), program.begin() + 22528, rig.Ram() + 0x0100));
  EXPECT_EQ(rig.Ram()[0x0100 + 22528], 0);  // the rest of the image is not loaded
  EXPECT_EQ(rig.Cpu()->regs.pc, 0x0100);
  EXPECT_EQ(rig.Cpu()->regs.sp, 0x8000);
  // EI and RET at 0038h, the address RST 7 calls: a frame interrupt that comes before the program
  // has its own handler returns with interrupts enabled again.
  EXPECT_EQ(rig.Ram()[0x0038], 0xFB);
  EXPECT_EQ(rig.Ram()[0x0039], 0xC9);
  const Lines lines = rig.Lines();
  EXPECT_TRUE(Contains(lines,
                       "[INIT] Boot from file \"game.fdd\" with start at 0100h (pos=0100h, "
                       "size=22528)"));
  emu::CDrive* drive = rig.Drive(emu::kDriveFdd);
  // The direct boot marks the drive as read, unlike a start with the boot ROM, which leaves the
  // flag clear.
  EXPECT_TRUE(drive->readActivity);
  EXPECT_TRUE(drive->TakeAccessed());
  EXPECT_FALSE(rig.machine.IsBootRomMapped());
  // The controller is left on drive 0, head 0.
  EXPECT_EQ(rig.machine.GetFdc()->ReadDrive(true), 0x34);
  EXPECT_EQ(rig.In(0x1C, true), 0x34);
}

// Load and start address differ here: 2 KB fill 4000h-47FFh and execution begins 123h bytes into
// them. The bytes on both sides, 3FFFh and 4800h, must stay zero, which catches a load that is
// misplaced or too long.
TEST(VectorBoot, AHeaderPlacesTheProgramAndItsStart) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveFdd, Floppy(0x4000, 0x4123, 2, 2048), u"a.fdd"));
  ASSERT_TRUE(rig.Start());
  const Bytes program = Pattern(2048);
  EXPECT_TRUE(std::equal(program.begin(), program.end(), rig.Ram() + 0x4000));
  EXPECT_EQ(rig.Ram()[0x3FFF], 0);
  EXPECT_EQ(rig.Ram()[0x4800], 0);
  EXPECT_EQ(rig.Cpu()->regs.pc, 0x4123);
  EXPECT_TRUE(Contains(rig.Lines(), "[INIT] Boot from file \"a.fdd\" with start at 4123h "
                                    "(pos=4000h, size=2048)"));
}

// A floppy that fails a check is reported with the reason, and the start still succeeds, from the
// ROM image mounted beside it.
TEST(VectorBoot, AnUnbootableFloppyIsNamedAndTheRomDriveIsTried) {
  struct Case {
    const char* what;
    Bytes image;
    const char* line;
  };
  // 17 KB are 17408 or 4400h bytes, so from C000h they would end at 10400h. 2 KB at 0100h end at
  // 08FFh, which makes 0900h the first address outside. The short image has one byte less than the
  // 4 * 1024 its header claims.
  const Case cases[] = {
      {"too large", Floppy(0xC000, 0xC000, 17, 17 * 1024),
       "[ERROR] Can not boot from file \"f.fdd\": 17408 bytes at C000h do not fit below 10000h"},
      {"start outside", Floppy(0x0100, 0x0900, 2, 2048),
       "[ERROR] Can not boot from file \"f.fdd\": the start address 0900h lies outside "
       "0100h-08FFh"},
      {"start below", Floppy(0x0200, 0x0100, 1, 1024),
       "[ERROR] Can not boot from file \"f.fdd\": the start address 0100h lies outside "
       "0200h-05FFh"},
      {"short", Floppy(0x0100, 0x0100, 4, 4095),
       "[ERROR] Can not boot from file \"f.fdd\": 4095 of its 4096 program bytes could be read"},
      {"empty", Bytes(), "[ERROR] Can not boot from file \"f.fdd\": the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh rig for each case, so that neither log lines nor RAM left by an earlier case can
    // satisfy the checks.
    CVectorRig rig;
    ASSERT_TRUE(rig.Mount(emu::kDriveFdd, c.image, u"f.fdd"));
    // A ROM image has no header: its 300 bytes go to 0100h as they are.
    ASSERT_TRUE(rig.Mount(emu::kDriveRom, Pattern(300), u"r.rom"));
    ASSERT_TRUE(rig.Start());
    const Lines lines = rig.Lines();
    EXPECT_TRUE(Contains(lines, c.line)) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines, "[INIT] Boot from file \"r.rom\" with start at 0100h "
                                "(pos=0100h, size=300)"));
    const Bytes program = Pattern(300);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), rig.Ram() + 0x0100));
    EXPECT_EQ(rig.Cpu()->regs.pc, 0x0100);
  }
}

// FF00h is the room from 0100h to the top of the 64 KB address space (10000h - 0100h = 65280). A
// larger ROM image is cut to that size and still boots, whereas a floppy program that does not fit
// is refused.
TEST(VectorBoot, ARomImageLoadsAtMostFF00hBytes) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, Pattern(70000), u"big.rom"));
  ASSERT_TRUE(rig.Start());
  const Bytes program = Pattern(70000);
  EXPECT_TRUE(std::equal(program.begin(), program.begin() + 0xFF00, rig.Ram() + 0x0100));
  EXPECT_EQ(rig.Ram()[0x0038], 0xFB);  // written after the load
  EXPECT_TRUE(Contains(rig.Lines(), "[INIT] Boot from file \"big.rom\" with start at 0100h "
                                    "(pos=0100h, size=65280)"));
  EXPECT_EQ(rig.Cpu()->regs.sp, 0x8000);
  // Too large for the external ROM: that stays empty.
  EXPECT_EQ(rig.machine.GetExternalRom()->GetBufferSize(), -1);
}

// The line asking for a disk or ROM image closes the search through the drives: it must come both
// when nothing is mounted and, after the image's own error, when the one image present is
// unusable.
TEST(VectorBoot, WithoutMediaTheStartFailsWithTheErrorLine) {
  CVectorRig rig;
  EXPECT_FALSE(rig.Start());
  EXPECT_TRUE(Contains(rig.Lines(),
                       "[ERROR] Insert bootable floppy disk or ROM image and restart computer..."));
  // An empty ROM image is named as well.
  CVectorRig empty;
  ASSERT_TRUE(empty.Mount(emu::kDriveRom, Bytes(), u"e.rom"));
  EXPECT_FALSE(empty.Start());
  const Lines lines = empty.Lines();
  EXPECT_TRUE(Contains(lines, "[ERROR] Can not boot from file \"e.rom\": the file is empty"));
  EXPECT_TRUE(Contains(lines,
                       "[ERROR] Insert bootable floppy disk or ROM image and restart computer..."));
}

// This start succeeds without media, which a normal one does not. The zeros show that the steps of
// the boot were left out: no EI at 0038h, no stack at 8000h, and a drive register of 00h instead
// of the 34h a floppy boot leaves.
TEST(VectorBoot, AStateLoadSkipsTheBoot) {
  CVectorRig rig;
  rig.machine.SetLoadingStateFile(true);
  EXPECT_TRUE(rig.Start());
  EXPECT_EQ(rig.Ram()[0x0038], 0x00);
  EXPECT_EQ(rig.Cpu()->regs.sp, 0x0000);
  EXPECT_EQ(rig.Cpu()->regs.pc, 0x0000);
  EXPECT_EQ(rig.machine.GetFdc()->ReadDrive(true), 0x00);
}

TEST(VectorBoot, EveryStartIsAColdBoot) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, Pattern(16), u"r.rom"));
  ASSERT_TRUE(rig.Start());
  // 5000h lies far outside the 16 byte program, so the mark can vanish only if the second start
  // clears the RAM, not by being overwritten with the image.
  rig.Ram()[0x5000] = 0x77;
  rig.Stop();
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(rig.Ram()[0x5000], 0x00);
  EXPECT_EQ(rig.Ram()[0x0100], Pattern(16)[0]);
}

// ---- The boot ROM -----------------------------------------------------------------

namespace {

// Declare this before the CVectorRig: the ROM file must exist when the machine starts, and the
// redirected folders then outlive the machine.
struct CBootRomRig {
  CBootRomRig() {
    // Plain() must come first, because it sets the path that Program() returns.
    folders.Plain();
    rom = Pattern(1500);
    EXPECT_TRUE(testsupport::WriteFileBytes(folders.Program() + u"vector06c.rom", rom));
  }
  testsupport::CProgramFolders folders;
  Bytes rom;
};

}  // namespace

TEST(VectorBootRom, TheRomOverlaysItsPagesAndWritesGoToRam) {
  CBootRomRig data;
  CVectorRig rig(2);
  ASSERT_TRUE(rig.Start());
  EXPECT_TRUE(rig.machine.IsBootRomMapped());
  EXPECT_EQ(rig.machine.GetBootRom().GetSize(), 1500);
  for (uint32_t address : {0x0000u, 0x0123u, 0x05DBu}) {
    EXPECT_EQ(rig.Read(address), data.rom[address]) << address;
  }
  // 1500 is 05DCh, so 05DBh is the last byte of the ROM. The rest of the overlay, up to 07FFh,
  // reads FFh and not the RAM beneath.
  for (uint32_t address : {0x05DCu, 0x0600u, 0x07FFu}) {
    EXPECT_EQ(rig.Read(address), 0xFF) << address;
  }
  // 0800h is the first address past the overlay, so a byte put straight into the RAM can be read
  // there at once.
  rig.Ram()[0x0800] = 0x42;
  EXPECT_EQ(rig.Read(0x0800), 0x42);
  // Writes fill the RAM below the ROM.
  rig.Write(0x0010, 0x99);
  rig.Write(0x07FF, 0x98);
  EXPECT_EQ(rig.Ram()[0x0010], 0x99);
  EXPECT_EQ(rig.Ram()[0x07FF], 0x98);
  // Reads and writes part ways here: the 99h just written is in the RAM, yet a read of the same
  // address still gives the ROM's byte.
  EXPECT_EQ(rig.Read(0x0010), data.rom[0x10]);
  EXPECT_EQ(rig.Cpu()->regs.pc, 0x0000);
  // Without a disk the first SECTOR read answers FFh, the next ones the register.
  EXPECT_EQ(rig.In(0x19), 0xFF);
  // The order of these reads matters: a read of port 19h added before them would use up the single
  // FFh.
  EXPECT_EQ(rig.In(0x19), 0x01);
  EXPECT_EQ(rig.In(0x19), 0x01);
  const Lines lines = rig.Lines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           // The log has to say which file supplied the ROM, since other names
                           // serve too (vector.epr below). Searching for two parts in one line
                           // leaves the rest of the wording free.
                           return line.find("vector06c.rom") != std::string::npos &&
                                  line.find("Boot Loader") != std::string::npos;
                         }),
            lines.end())
      << testing::PrintToString(lines);
}

// The first read gives 01h already, so the single FFh of the test above depends on the drive being
// empty.
TEST(VectorBootRom, WithADiskTheSectorRegisterReadsAsItIs) {
  CBootRomRig data;
  CVectorRig rig(2);
  ASSERT_TRUE(rig.Mount(emu::kDriveFdd, Bytes(819200, 0xE5), u"disk.fdd"));
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(rig.In(0x19), 0x01);
  // The boot ROM does not touch the disk.
  EXPECT_FALSE(rig.Drive(emu::kDriveFdd)->readActivity);
}

// Where the HLT lies decides whether it ends the boot. A0h and EFh are the limits of the range,
// 9Fh and F0h their neighbours just outside.
TEST(VectorBootRom, AHaltInsideA0hToEFhEndsTheBootAt0100h) {
  struct Case {
    uint16_t address;
    bool ends;
  };
  for (const Case& c : {Case{0x00A0, true}, Case{0x00EF, true}, Case{0x00C3, true},
                        Case{0x009F, false}, Case{0x00F0, false}}) {
    SCOPED_TRACE(c.address);
    testsupport::CProgramFolders folders;
    folders.Plain();
    // EI, then NOPs up to the HLT.
    Bytes rom(0x400, 0x00);
    // EI runs first so that interrupts are enabled when the HLT is reached; finding them disabled
    // later then proves that the end of the boot turned them off.
    rom[0] = 0xFB;
    rom[c.address] = 0x76;
    ASSERT_TRUE(testsupport::WriteFileBytes(folders.Program() + u"vector.epr", rom));
    CVectorRig rig(2);
    ASSERT_TRUE(rig.Start());
    // The program the loader left below it: an endless loop at 0100h.
    rig.Ram()[0x0100] = 0xC3;
    // C3h 00h 01h is JMP 0100h, which keeps the CPU in a known place for the cycles left over
    // after the boot ends.
    rig.Ram()[0x0101] = 0x00;
    rig.Ram()[0x0102] = 0x01;
    emu::CCpuI8080* cpu = static_cast<emu::CCpuI8080*>(rig.Cpu());
    // The disassembler's look at the HLT changes nothing.
    cpu->regs.pc = c.address;
    common::CAnsiString texts[7];
    int32_t numbers[8] = {};
    // pc points at the HLT, so the disassembler reads the very byte that can end the boot.
    // Unmapping the ROM on a mere read of it would fail here.
    cpu->Disassemble(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                     &numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4],
                     &numbers[5], &numbers[6], &numbers[7]);
    EXPECT_TRUE(rig.machine.IsBootRomMapped());
    EXPECT_EQ(cpu->regs.pc, c.address);
    cpu->regs.pc = 0;
    // At 4 cycles an instruction the EI and the NOPs take 4 * address cycles; the 200 more cover
    // the HLT and some turns of the loop. For A0h that is 4 * 160 + 200 = 840.
    cpu->Execute(4 * c.address + 200);
    EXPECT_EQ(rig.machine.IsBootRomMapped(), !c.ends);
    if (c.ends) {
      EXPECT_GE(cpu->regs.pc, 0x0100);
      EXPECT_LE(cpu->regs.pc, 0x0103);
      EXPECT_FALSE(cpu->AreInterruptsEnabled());
      EXPECT_FALSE(cpu->IsHalted());
      // The pages read RAM again.
      EXPECT_EQ(rig.Read(0x0000), 0x00);
      // The ROM holds 00h at 0005h, as cleared RAM does, so a mark is needed to tell the two apart
      // at this address.
      rig.Ram()[0x0005] = 0x5A;
      EXPECT_EQ(rig.Read(0x0005), 0x5A);
    } else {
      EXPECT_TRUE(cpu->IsHalted());
      // A halted CPU keeps pc on the HLT itself, not behind it, and the EI read at 0000h shows the
      // ROM still in place.
      EXPECT_EQ(cpu->regs.pc, c.address);
      EXPECT_EQ(rig.Read(0x0000), 0xFB);
    }
  }
}

TEST(VectorBootRom, WithoutTheRomFileModel2DoesNotStart) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  CVectorRig rig(2);
  EXPECT_FALSE(rig.Start());
  const Lines lines = rig.Lines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           // rfind from position 0 can match at the start of the line alone, so
                           // this tests the prefix.
                           return line.rfind("[ERROR]", 0) == 0 &&
                                  line.find("Boot Loader") != std::string::npos;
                         }),
            lines.end())
      << testing::PrintToString(lines);
  // Larger than 32 KB is refused as well.
  ASSERT_TRUE(testsupport::WriteFileOfSize(folders.Program() + u"kish2.bin", 0x8001));
  // The file is one byte over the limit of 8000h (32768) bytes.
  CVectorRig big(2);
  EXPECT_FALSE(big.Start());
}

// A usable ROM image is mounted, so that the start fails because of the model and not for want of
// media.
TEST(VectorBootRom, OtherModelsDoNotStart) {
  for (int32_t model : {1, 6, 7, 8, 10}) {
    CVectorRig rig(model);
    ASSERT_TRUE(rig.Mount(emu::kDriveRom, Pattern(16), u"r.rom"));
    EXPECT_FALSE(rig.Start()) << model;
  }
}

// ---- The frame interrupt -----------------------------------------------------------

TEST(VectorInterrupt, FrameInterruptsArePendingOnceAndTakenAsRst7) {
  CVectorRig rig;
  ASSERT_TRUE(rig.Mount(emu::kDriveRom, Pattern(16), u"r.rom"));
  ASSERT_TRUE(rig.Start());
  emu::CInterruptService* service = rig.machine.GetPartInterruptService();
  EXPECT_EQ(service->GetSourceCount(), 1);
  int32_t values[3] = {-1, -1, -1};
  // A refused Acknowledge must leave its outputs alone, which the -1 makes visible.
  EXPECT_FALSE(service->Acknowledge(1, &values[0], &values[1], &values[2]));
  EXPECT_EQ(values[0], -1);
  // Raising the line twice leaves one pending interrupt, not two.
  service->SetLine(7, true);
  service->SetLine(7, true);
  EXPECT_EQ(rig.machine.GetPendingInterrupts(), 1);
  // With 0 as first argument Acknowledge tells what is pending but leaves it so; with 1 it also
  // takes it, and the next call finds nothing.
  EXPECT_TRUE(service->Acknowledge(0, &values[0], &values[1], &values[2]));
  EXPECT_EQ(values[0], 7);
  EXPECT_EQ(values[1], 7);
  // RST n calls address n * 8, and 7 * 8 = 56 = 38h.
  EXPECT_EQ(values[2], 0x38);
  EXPECT_EQ(rig.machine.GetPendingInterrupts(), 1);  // asked, not taken
  EXPECT_TRUE(service->Acknowledge(1, &values[0], &values[1], &values[2]));
  EXPECT_EQ(rig.machine.GetPendingInterrupts(), 0);
  EXPECT_FALSE(service->Acknowledge(1, &values[0], &values[1], &values[2]));
  // The video raises it once per frame: 312 lines of 192 cycles.
  EXPECT_TRUE(rig.machine.GetVideo()->IsInterruptEnabled());
  // The stop drops the source, the next start registers it again.
  rig.Stop();
  // A source left registered by the stop would be counted twice after the next start.
  EXPECT_EQ(service->GetSourceCount(), 0);
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(service->GetSourceCount(), 1);
}
