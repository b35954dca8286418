// The whole-number proportions and roundings of the sound devices.
#include <gtest/gtest.h>

#include <cstdint>

#include "emu/devices/sound_math.h"

// Both proportion helpers are checked against small tables. The signed one goes to the nearest
// whole number: 1773400 / 16 is 110837.5 and becomes 110838, while -5 / 10 becomes -1.
TEST(SoundMath, RoundedRatioRoundsHalvesAwayFromZero) {
  const struct {
    int64_t numerator, denominator, rounded;
  } cases[] = {{3, 2, 2},   {-3, 2, -2}, {1, 3, 0},         {2, 3, 1},   {5, 10, 1},
               {-5, 10, -1}, {4, 10, 0}, {-4, 10, 0},       {0, 7, 0},   {1773400, 16, 110838},
               {24, 16, 2},  {-24, 16, -2}, {255 * 836, 65535, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(emu::soundmath::RoundedRatio(c.numerator, c.denominator), c.rounded)
        << c.numerator << "/" << c.denominator;
  }
}

// Here the fraction is dropped instead: 29999 x 882 / 60000 is about 440.99 and gives 440, and
// only 30000 reaches 441.
TEST(SoundMath, ScaleDownIsTheExactFloor) {
  const struct {
    uint64_t value, numerator, denominator, scaled;
  } cases[] = {{30000, 882, 60000, 441},
               {29999, 882, 60000, 440},
               {10000, 100, 10000, 100},
               {0, 882, 1, 0},
               {5, 0, 3, 0},
               {1ull << 40, 960, 1ull << 41, 480}};
  for (const auto& c : cases) {
    EXPECT_EQ(emu::soundmath::ScaleDown(c.value, c.numerator, c.denominator), c.scaled)
        << c.value << " x " << c.numerator << " / " << c.denominator;
  }
  // A product beyond 64 bits still comes out near its value.
  const uint64_t big = emu::soundmath::ScaleDown(1ull << 62, 64, 1ull << 63);
  // 2^62 x 64 is 2^68, too large for 64 bits, yet dividing by 2^63 leaves 32.
  EXPECT_EQ(big, 32u);
}
