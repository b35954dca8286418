// The headless runner: its command line, the files it refuses with one line
// that names them (and exit code 2, nothing written), the summary lines, and
// the BMP and WAV files it writes, from bytes written by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emu/devices/ram_disk.h"
#include "support/file_helpers.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"
#include "tools/vector_run/headless_run.h"

using Bytes = std::vector<uint8_t>;
using Arguments = std::vector<std::string>;

namespace {

// Gives a test a temporary folder and the paths in it as the narrow strings the command line
// takes. Put creates the file before it returns the path. Name only builds the path, so it serves
// for files that must be missing and for outputs the runner is to create.
struct CRunnerFiles {
  std::string Put(const char16_t* name, const Bytes& bytes) {
    const std::u16string path = folder.Join(name);
    EXPECT_TRUE(testsupport::WriteFileBytes(path, bytes));
    return testsupport::Narrow(path);
  }
  std::string Name(const char16_t* name) { return testsupport::Narrow(folder.Join(name)); }
  bool Exists(const char16_t* name) {
    return common::FileExists(common::CPath(folder.Join(name).c_str()));
  }
  testsupport::CTempFolder folder;
};

// A ROM image that loops at 0100h.
const Bytes kLoop = {0xC3, 0x00, 0x01};

}  // namespace

TEST(VectorRunner, AProblemWithAFileNamesItAndWritesNothing) {
  CRunnerFiles files;
  const std::string rom = files.Put(u"loop.rom", kLoop);
  const std::string empty = files.Put(u"empty.fdd", Bytes());
  // One byte short of the 262144 (256 * 1024) that a RAM disk image must hold, so the size test
  // has to be exact.
  const std::string shortDisk = files.Put(u"short.edd", Bytes(262143, 0));
  // A header asking for 17 KB at C000h: more than fits below 10000h.
  Bytes tooLarge(128 + 17 * 1024, 0);
  // The header takes 128 bytes and the 17 KB after it are the program: 17 * 1024 = 17408 = 4400h.
  // From C000h that would end at 10400h, 1 KB too far, while 16 KB would just fit.
  tooLarge[1] = 0xC0;
  tooLarge[3] = 0xC0;
  tooLarge[4] = 17;
  const std::string unbootable = files.Put(u"large.fdd", tooLarge);
  // An existing folder given as the ROM must get the same "cannot find" line as a missing file.
  const std::string folder = testsupport::Narrow(files.folder.Path());
  const std::string missing = files.Name(u"missing.rom");
  struct Case {
    Arguments arguments;
    std::string line;
  };
  // Each line is the whole of the error text, newline included. The short disk comes twice: with
  // the model 02 its size is refused, without it the model is, although the size is just as wrong,
  // so the model is checked first.
  const Case cases[] = {
      {{"--rom", missing}, "vector-run: cannot find \"" + missing + "\"\n"},
      {{"--rom", folder}, "vector-run: cannot find \"" + folder + "\"\n"},
      {{"--rom", rom, "--fdd", empty}, "vector-run: \"" + empty + "\" is empty\n"},
      {{"--model", "02", "--edd", shortDisk},
       "vector-run: \"" + shortDisk + "\" is no RAM disk image: it holds 262143 bytes, not "
       "262144\n"},
      {{"--rom", rom, "--edd", shortDisk},
       "vector-run: the RAM disk image \"" + shortDisk + "\" needs the model 02\n"},
      {{"--data", missing, "--rom", rom},
       "vector-run: cannot find the data folder \"" + missing + "\"\n"},
      {{}, "vector-run: [ERROR] Insert bootable floppy disk or ROM image and restart "
           "computer...\n"},
      // The line names the image the boot refused before it gave up.
      {{"--fdd", unbootable},
       "vector-run: [ERROR] Can not boot from file \"large.fdd\": 17408 bytes at C000h do not "
       "fit below 10000h; [ERROR] Insert bootable floppy disk or ROM image and restart "
       "computer...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Arguments arguments = c.arguments;
    // Builds "--bmp out.bmp --wav out.wav" behind the case's own arguments. The loop appends both
    // option names, the insert puts the BMP name before the last element, which is "--wav", and
    // the final push gives "--wav" its name. Both outputs are asked for in every case, so the
    // checks that neither exists mean something.
    for (const char* option : {"--bmp", "--wav"}) arguments.push_back(option);
    arguments.insert(arguments.end() - 1, files.Name(u"out.bmp"));
    arguments.push_back(files.Name(u"out.wav"));
    std::string out;
    std::string err;
    EXPECT_EQ(vectorrun::RunCommandLine(arguments, &out, &err), 2);
    EXPECT_EQ(err, c.line);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(files.Exists(u"out.bmp"));
    EXPECT_FALSE(files.Exists(u"out.wav"));
  }
}

TEST(VectorRunner, AnOutputThatCannotBeWrittenLeavesTheOtherUnwritten) {
  CRunnerFiles files;
  const std::string rom = files.Put(u"loop.rom", kLoop);
  // The folder "missing" is never created, so the WAV cannot be opened although the run itself
  // goes well.
  const std::string nowhere = files.Name(u"missing") + "/s.wav";
  // There before the run: a run that fails to write the WAV leaves it so.
  files.Put(u"f.bmp", Bytes{'o', 'l', 'd'});
  std::string out;
  std::string err;
  EXPECT_EQ(vectorrun::RunCommandLine({"--rom", rom, "--seconds", "0.1", "--bmp",
                                       files.Name(u"f.bmp"), "--wav", nowhere},
                                      &out, &err),
            2);
  // The line names the WAV alone, as the BMP had no problem of its own.
  EXPECT_EQ(err, "vector-run: cannot write \"" + nowhere + "\"\n");
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(testsupport::ReadFileBytes(files.folder.Join(u"f.bmp")), (Bytes{'o', 'l', 'd'}));
  // A BMP prepared under a temporary name must be removed again when the WAV fails, not just kept
  // from replacing the old file.
  EXPECT_FALSE(files.Exists(u"f.bmp.tmp"));
}

TEST(VectorRunner, AnOutputNamingAnImageOrTheOtherOutputIsRefused) {
  CRunnerFiles files;
  const std::string rom = files.Put(u"loop.rom", kLoop);
  // Put is not used here: the file does not exist yet, so the runner must see that the two outputs
  // are one from their paths alone.
  const std::string same = files.Name(u"same.out");
  struct Case {
    Arguments arguments;
    std::string line;
  };
  const Case cases[] = {
      {{"--rom", rom, "--bmp", rom},
       "vector-run: the output \"" + rom + "\" is an image of the run\n"},
      {{"--rom", rom, "--wav", rom},
       "vector-run: the output \"" + rom + "\" is an image of the run\n"},
      {{"--rom", rom, "--bmp", same, "--wav", same},
       "vector-run: the BMP and the WAV are the same file \"" + same + "\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Arguments arguments = c.arguments;
    arguments.insert(arguments.end(), {"--seconds", "0.1"});
    std::string out;
    std::string err;
    EXPECT_EQ(vectorrun::RunCommandLine(arguments, &out, &err), 2);
    EXPECT_EQ(err, c.line);
    EXPECT_TRUE(out.empty());
    // The image is as it was, and nothing else was written.
    EXPECT_EQ(testsupport::ReadFileBytes(files.folder.Join(u"loop.rom")), kLoop);
    // These two checks concern the third case, the only one that names same.out. The first two are
    // covered by the ROM still holding its three bytes.
    EXPECT_FALSE(files.Exists(u"same.out"));
    EXPECT_FALSE(files.Exists(u"same.out.tmp"));
  }
}

TEST(VectorRunner, ABreakOfTheStoredDebuggerSwitchesEndsTheRunAsAProblem) {
  testsupport::CProgramFolders folders;
  folders.Plain();
  CRunnerFiles files;
  // MVI A,21h; OUT 10h (the RAM disk's mode); JMP 0100h
  const std::string rom = files.Put(u"mode.rom", Bytes{0x3E, 0x21, 0xD3, 0x10, 0xC3, 0x00, 0x01});
  {
    // The debugger's "Break On Write MODE", stored as the emulator stores it.
    vectorrun::CRunOptions options;
    // This machine is opened but not started, and it is gone at the end of the block. The switch
    // therefore reaches the run below only through the saved settings, which both machines find in
    // the folders set up above.
    vectorrun::CHeadlessMachine setup;
    std::string error;
    ASSERT_TRUE(setup.Open(options, &error)) << error;
    setup.Machine().GetRamDisk()->breakWriteMode = true;
    ASSERT_TRUE(setup.Machine().SaveSettings());
  }
  std::string out;
  std::string err;
  // No RAM disk image is given: the program's first OUT to port 10h is enough to hit the break,
  // long before the second is over.
  EXPECT_EQ(vectorrun::RunCommandLine({"--rom", rom, "--seconds", "1", "--bmp",
                                       files.Name(u"f.bmp"), "--wav", files.Name(u"s.wav")},
                                      &out, &err),
            2);
  EXPECT_EQ(err,
            "vector-run: the run stopped at a debugger break: [EDD BREAK] =>MODE = 21h (VRAM "
            "zone=1 ON, STACK zone=0 OFF)\n");
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(files.Exists(u"f.bmp"));
  EXPECT_FALSE(files.Exists(u"s.wav"));
}

TEST(VectorRunner, NamesOfAnyScriptReachTheFilesAsUtf8) {
  CRunnerFiles files;
  // "игра" (Cyrillic), its file written by its UTF-16 name.
  const std::u16string game = u"\u0438\u0433\u0440\u0430";
  files.Put((game + u".rom").c_str(), kLoop);
  const std::string folder = testsupport::Narrow(files.folder.Path() + testsupport::Separator());
  // The same four letters in UTF-8, two bytes each: 0438h gives D0 B8 and 0440h gives D1 80.
  const std::string utf8 = "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0";
  std::string out;
  std::string err;
  EXPECT_EQ(vectorrun::RunCommandLine({"--rom", folder + utf8 + ".rom", "--seconds", "0.1",
                                       "--bmp", folder + utf8 + ".bmp"},
                                      &out, &err),
            0)
      << err;
  // Looked up by the UTF-16 name, so an output created under wrongly converted bytes would not be
  // found.
  EXPECT_TRUE(files.Exists((game + u".bmp").c_str()));
  // A missing one is named as it was given.
  EXPECT_EQ(vectorrun::RunCommandLine({"--fdd", folder + utf8 + ".fdd"}, &out, &err), 2);
  // err is the string the first run used, so equality also requires that nothing else is left in
  // it.
  EXPECT_EQ(err, "vector-run: cannot find \"" + folder + utf8 + ".fdd\"\n");
}

TEST(VectorRunner, TheBootRomModelWithoutItsFileNamesTheFile) {
  testsupport::CProgramFolders folders;
  // No boot ROM is written into these folders, and the model 02 starts from one.
  folders.Plain();
  std::string out;
  std::string err;
  EXPECT_EQ(vectorrun::RunCommandLine({"--model", "02", "--seconds", "1"}, &out, &err), 2);
  // rfind with position 0 matches only at the very start, so this tests the prefix. The wording
  // after it is left open except for the file name.
  EXPECT_EQ(err.rfind("vector-run: [ERROR] ", 0), 0u) << err;
  EXPECT_NE(err.find("vector06c.rom"), std::string::npos) << err;
}

TEST(VectorRunner, BadOptionsGiveTheUsage) {
  // None of these names an image, yet the usage must come and not the boot's "Insert bootable
  // floppy disk" error: options are judged before a machine starts. The times cover zero, a
  // negative, a non-number and 601, which is over the limit.
  for (const Arguments& arguments :
       {Arguments{"--model"}, Arguments{"--model", "03"}, Arguments{"--seconds", "0"},
        Arguments{"--seconds", "x"}, Arguments{"--seconds", "-1"},
        Arguments{"--seconds", "601"}, Arguments{"--frames", "1"},
        Arguments{"--bmp", ""}}) {
    std::string out;
    std::string err;
    EXPECT_EQ(vectorrun::RunCommandLine(arguments, &out, &err), 2);
    EXPECT_EQ(err.rfind("usage: vector-run [--model w|02]", 0), 0u) << err;
  }
}

TEST(VectorRunner, ARunWritesItsFilesAndEndsWithTheSummary) {
  CRunnerFiles files;
  const std::string rom = files.Put(u"loop.rom", kLoop);
  std::string out;
  std::string err;
  ASSERT_EQ(vectorrun::RunCommandLine({"--model", "w", "--rom", rom, "--seconds", "0.5", "--bmp",
                                       files.Name(u"f.bmp"), "--wav", files.Name(u"s.wav")},
                                      &out, &err),
            0)
      << err;
  EXPECT_TRUE(err.empty());
  // Half a second is 25 frames at 50 a second and 1,500,000 cycles at 3 MHz. The comparison stops
  // at the host time, which differs from run to run.
  EXPECT_EQ(out.rfind("frames: 25\ncycles: 1500000\nemulated seconds: 0.500\nhost seconds: ", 0),
            0u)
      << out;
  EXPECT_NE(out.find("\nspeed: "), std::string::npos);
  const Bytes bmp = testsupport::ReadFileBytes(files.folder.Join(u"f.bmp"));
  // A 54-byte header and four bytes for each of 256 x 256 pixels, 262198 in all.
  ASSERT_EQ(bmp.size(), 54u + 256 * 256 * 4);
  const Bytes wav = testsupport::ReadFileBytes(files.folder.Join(u"s.wav"));
  // More than 22,000 two-byte samples after the 44-byte header, for half a second of sound.
  ASSERT_GT(wav.size(), 44u + 2 * 22000);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
}

TEST(VectorRunner, SummaryLines) {
  // The speed is emulated time over host time: 10.0 / 0.04 = 250.0.
  EXPECT_EQ(vectorrun::SummaryLines(500, 30000000, 10.0, 0.04),
            "frames: 500\ncycles: 30000000\nemulated seconds: 10.000\nhost seconds: 0.040\n"
            "speed: 250.0\n");
}

TEST(VectorRunner, TheFrameAsA32BitBmpFromTheBottomRowUp) {
  CRunnerFiles files;
  emu::CFrameCopy frame;
  frame.width = 2;
  frame.height = 2;
  // Each pixel is FFRRGGBBh, and its low byte goes to the file first: FF778899h becomes 99 88 77
  // FF.
  frame.pixels = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu};  // rows from the top
  ASSERT_TRUE(vectorrun::WriteFrameBmp(frame, common::CPath(files.folder.Join(u"a.bmp").c_str())));
  const Bytes expected = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header: size 54 + 16, pixels at 54
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0,  // 2 x 2, one plane, 32 bits
      0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,  // BI_RGB, 16 bytes, 72 dpi
      0, 0, 0, 0, 0, 0, 0, 0,                                       // no palette
      0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0xFF,  // the bottom row first: B, G, R, A
      0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF,
  };
  EXPECT_EQ(testsupport::ReadFileBytes(files.folder.Join(u"a.bmp")), expected);
  // A folder that does not exist: nothing is written, no temporary stays.
  EXPECT_FALSE(vectorrun::WriteFrameBmp(
      frame, common::CPath(files.folder.Join(u"none/a.bmp").c_str())));
  // A frame without pixels is refused and leaves no file behind.
  emu::CFrameCopy none;
  EXPECT_FALSE(vectorrun::WriteFrameBmp(none, common::CPath(files.folder.Join(u"b.bmp").c_str())));
  EXPECT_FALSE(files.Exists(u"b.bmp"));
}

TEST(VectorRunner, TheTrackAs16BitMonoWav) {
  CRunnerFiles files;
  // Samples are stored low byte first: -2 is FFFEh, so FE FF, and 1234h becomes 34 12.
  ASSERT_TRUE(vectorrun::WriteWav({0, -2, 0x1234}, 44100,
                                  common::CPath(files.folder.Join(u"a.wav").c_str())));
  const Bytes expected = {
      'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E',  // 36 + 6 data bytes
      'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,          // PCM, mono
      0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,                // 44,100 Hz, 88,200 bytes a second
      2, 0, 16, 0,                                          // 2 bytes a frame, 16 bits
      'd', 'a', 't', 'a', 6, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0x34, 0x12,
  };
  EXPECT_EQ(testsupport::ReadFileBytes(files.folder.Join(u"a.wav")), expected);
  // Writing again replaces the file whole.
  ASSERT_TRUE(vectorrun::WriteWav({}, 44100, common::CPath(files.folder.Join(u"a.wav").c_str())));
  // The first file had 50 bytes. Overwriting it in place without cutting it would leave 50, not
  // the 44 of a bare header. An empty track, unlike an empty frame, is a valid file.
  EXPECT_EQ(testsupport::ReadFileBytes(files.folder.Join(u"a.wav")).size(), 44u);
}
