// Programs of our own (tests/vector06c/programs, assembled by the build) run
// on the whole machine through the headless runner's machine session: the
// last frame of a drawing and scrolling program against a picture built by
// hand from the pixel rule, and the pitch of tones in the mixed sound track.
// Without the assembler they report themselves skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/testdata.h"
#include "support/temp_folder.h"
#include "tools/vector_run/headless_run.h"

namespace {

#ifdef QEL_ASM_SCROLL
const char* const kScroll = QEL_ASM_SCROLL;
#else
const char* const kScroll = nullptr;
#endif
#ifdef QEL_ASM_AY_TONE
const char* const kAyTone = QEL_ASM_AY_TONE;
#else
const char* const kAyTone = nullptr;
#endif
#ifdef QEL_ASM_DEMO
const char* const kDemo = QEL_ASM_DEMO;
#else
const char* const kDemo = nullptr;
#endif
#ifdef QEL_ASM_TIMER_TONE
const char* const kTimerTone = QEL_ASM_TIMER_TONE;
#else
const char* const kTimerTone = nullptr;
#endif

// The machine running a program file as its ROM image for some fiftieths.
struct CProgramRun {
  bool Run(const char* program, int fiftieths) {
    options.rom = common::CPath(testsupport::HostPath(program).c_str());
    std::string error;
    if (!session.Open(options, &error) || !session.Start(&error)) {
      ADD_FAILURE() << error;
      return false;
    }
    session.RunFiftieths(fiftieths);
    return true;
  }
  vectorrun::CRunOptions options;
  vectorrun::CHeadlessMachine session;
};

// The colour of a palette byte: bits 0-2 red, 3-5 green, 6-7 blue, through
// the DAC levels.
uint32_t Colour(uint8_t value) {
  static const uint32_t kLevel3[8] = {0, 36, 74, 112, 144, 178, 220, 255};
  static const uint32_t kLevel2[4] = {0, 84, 162, 255};
  return 0xFF000000u | kLevel3[value & 7] << 16 | kLevel3[(value >> 3) & 7] << 8 |
         kLevel2[value >> 6];
}

// Rising crossings of the track's mean per second over its second half.
double Pitch(const std::vector<int16_t>& track, int32_t rate) {
  const size_t from = track.size() / 2;
  double mean = 0;
  for (size_t i = from; i < track.size(); ++i) mean += track[i];
  mean /= static_cast<double>(track.size() - from);
  int crossings = 0;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = from + 1; i < track.size(); ++i) {
    if (track[i - 1] < mean && track[i] >= mean) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

// The power of one frequency in a stretch of the track (Goertzel), as the
// square of the amplitude of the sine it holds.
double PowerAt(const std::vector<int16_t>& track, size_t from, size_t to, double frequency,
               int32_t rate) {
  const double pi = 3.14159265358979323846;
  const double k = 2 * std::cos(2 * pi * frequency / rate);
  double p = 0, q = 0;
  for (size_t i = from; i < to; ++i) {
    const double next = track[i] + k * p - q;
    q = p;
    p = next;
  }
  const double n = static_cast<double>(to - from);
  return 4 * (p * p + q * q - k * p * q) / (n * n);
}

}  // namespace

TEST(VectorPrograms, TheScrolledPictureIsTheOneThePixelRuleGives) {
  if (!kScroll) GTEST_SKIP() << "scroll.asm was not assembled (no pasmo)";
  CProgramRun run;
  ASSERT_TRUE(run.Run(kScroll, 100));
  emu::CFrameCopy frame;
  ASSERT_TRUE(run.session.Renderer().GetLastFrame(&frame));
  ASSERT_EQ(frame.width, 256);
  ASSERT_EQ(frame.height, 256);
  EXPECT_GE(run.session.GetFrames(), 99u);

  // What the program draws: the byte of column c, row r in each plane.
  const uint8_t palette[16] = {0x00, 0x07, 0x38, 0x3F, 0xC0, 0xC7, 0xF8, 0xFF,
                               0x12, 0x25, 0x49, 0x92, 0xA4, 0x6D, 0xDB, 0x5A};
  auto plane = [](int p, int c, int r) -> uint8_t {
    switch (p) {
      case 0:
        return static_cast<uint8_t>(r);
      case 1:
        return static_cast<uint8_t>(c * 8);
      case 2:
        return static_cast<uint8_t>(r ^ c);
      default:
        return (r & 8) ? 0x0F : 0xF0;
    }
  };
  const int scroll = 40;
  int wrong = 0;
  for (int y = 0; y < 256 && wrong < 10; ++y) {
    const int row = (scroll - y) & 0xFF;  // screen line y shows row (scroll - y)
    for (int x = 0; x < 256; ++x) {
      const int column = x / 8;
      const int bit = 7 - x % 8;  // bit 7 is the leftmost pixel
      int index = 0;
      for (int p = 0; p < 4; ++p) index |= ((plane(p, column, row) >> bit) & 1) << (3 - p);
      const uint32_t expected = Colour(palette[index]);
      if (frame.At(x, y) != expected && ++wrong <= 10) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << frame.At(x, y)
                      << " instead of " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(VectorPrograms, TheTimerPlaysItsToneAtTheProgrammedPitch) {
  if (!kTimerTone) GTEST_SKIP() << "timer_tone.asm was not assembled (no pasmo)";
  CProgramRun run;
  ASSERT_TRUE(run.Run(kTimerTone, 100));
  const std::vector<int16_t> track = run.session.Capture().GetTrack();
  ASSERT_GT(track.size(), 40000u);
  // Count 1500 of the 1.5 MHz channel clock in mode 3: 1000 Hz.
  EXPECT_NEAR(Pitch(track, emu::CSoundCapture::kTrackRate), 1000.0, 5.0);
}

TEST(VectorPrograms, TheAyPlaysItsToneAtTheProgrammedPitch) {
  if (!kAyTone) GTEST_SKIP() << "ay_tone.asm was not assembled (no pasmo)";
  CProgramRun run;
  ASSERT_TRUE(run.Run(kAyTone, 100));
  const std::vector<int16_t> track = run.session.Capture().GetTrack();
  ASSERT_GT(track.size(), 40000u);
  // Tone period 111 at 1,773,400 Hz / 16: 998.5 Hz.
  const double expected = 1773400.0 / 16 / 111;
  EXPECT_NEAR(Pitch(track, emu::CSoundCapture::kTrackRate), expected, expected * 0.005);
}

// The demonstration program of the front end: sixteen stripes in the
// sixteen colours of its palette, a band of whole-row colours that the
// scroll register moves on by a line a frame, and the tune's opening chord
// of A4 on the timer and A3 on the AY.
TEST(VectorPrograms, TheDemonstrationProgramDrawsScrollsAndPlaysItsOpeningChord) {
  if (!kDemo) GTEST_SKIP() << "demo.asm was not assembled (no pasmo)";
  const uint8_t palette[16] = {0x07, 0x1F, 0x3F, 0x3C, 0x38, 0x78, 0xB8, 0xF8,
                               0xE0, 0xC0, 0xC3, 0xC7, 0x87, 0xFF, 0x92, 0x49};
  const int band[32] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                        15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // Where each frame shows picture row 224, the band's first row: found
  // from the picture, which must be the program's at that scroll.
  auto bandStart = [&](const emu::CFrameCopy& frame) {
    int found = -1;
    for (int scroll = 0; scroll < 256 && found < 0; ++scroll) {
      bool same = true;
      for (int y = 0; y < 256 && same; ++y) {
        const int row = (scroll - y) & 0xFF;
        for (int x = 0; x < 256 && same; x += 8) {
          const int index = row < 224 ? x / 16 : band[row - 224];
          same = frame.At(x, y) == Colour(palette[index]) &&
                 frame.At(x + 7, y) == Colour(palette[index]);
        }
      }
      if (same) found = scroll;
    }
    return found;
  };
  CProgramRun run;
  ASSERT_TRUE(run.Run(kDemo, 100));
  emu::CFrameCopy first;
  ASSERT_TRUE(run.session.Renderer().GetLastFrame(&first));
  ASSERT_EQ(first.width, 256);
  ASSERT_EQ(first.height, 256);
  const int firstScroll = bandStart(first);
  ASSERT_GE(firstScroll, 0) << "the picture is not the program's at any scroll";
  run.session.RunFiftieths(30);
  emu::CFrameCopy second;
  ASSERT_TRUE(run.session.Renderer().GetLastFrame(&second));
  EXPECT_EQ(bandStart(second), (firstScroll + 30) & 0xFF);

  // The chord starts once the picture is drawn; it lasts a second.
  const std::vector<int16_t> track = run.session.Capture().GetTrack();
  const int32_t rate = emu::CSoundCapture::kTrackRate;
  size_t onset = 1;
  while (onset < track.size() && track[onset] == track[onset - 1]) ++onset;
  ASSERT_LT(onset + rate, track.size()) << "no sound within the first second";
  const size_t from = onset + rate / 10;
  const size_t to = onset + rate * 9 / 10;
  for (double note : {440.0, 220.0}) {
    const double power = PowerAt(track, from, to, note, rate);
    // A semitone off either way holds next to nothing of it.
    for (double off : {note * 0.9439, note * 1.0595}) {
      EXPECT_GT(power, 20 * PowerAt(track, from, to, off, rate)) << note << " Hz against " << off;
    }
  }
}
