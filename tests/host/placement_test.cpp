#include "emu/host/placement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
  const char* name;
  int32_t width, height;
  int32_t clientLeft, clientTop, clientRight, clientBottom;
  float aspect;
  int32_t mode;
  int32_t left, top, right, bottom;
  double factorX, factorY;
};

const float kFourThirds = 4.0f / 3.0f;

// Expected values worked out by hand from the placement rule.
const PlacementCase kCases[] = {
    // Integer mode: lines doubled for 4:3 (512 x 512), then 2 x 2 in 1280 x 1024.
    {"integer 4:3 in 1280x1024", 512, 256, 0, 0, 1280, 1024, kFourThirds, 1, 128, 0, 1152, 1024, 0.5, 0.5},
    // Integer mode without aspect: 2.5 rounds to 3, which does not fit: 2.
    {"integer no aspect", 512, 256, 0, 0, 1280, 1024, 0.0f, 1, 128, 256, 1152, 768, 0.5, 0.5},
    // The base size fits once only: factor 1, centred.
    {"integer factor 1", 512, 256, 0, 0, 700, 600, kFourThirds, 1, 94, 44, 606, 556, 1, 1},
    // The client is narrower than the frame: aspect fit instead.
    {"integer falls back to fit", 512, 256, 0, 0, 500, 400, kFourThirds, 1, 0, 12, 500, 387,
     512.0 / 500, 384.0 / 375},
    // Aspect fit, a tie of both scales: the whole client.
    {"fit 4:3 in 800x600", 512, 256, 0, 0, 800, 600, kFourThirds, 0, 0, 0, 800, 600, 0.64, 0.64},
    // 512 / (4/3f) is 384 (a double division would give 383.99.. and 383):
    // 2 x 384 = 768 high, centred.
    {"fit 4:3 single precision", 512, 256, 0, 0, 1024, 1024, kFourThirds, 0, 0, 128, 1024, 896, 0.5,
     0.5},
    // The height limits: centred horizontally.
    {"fit height limited", 512, 256, 0, 0, 1600, 600, kFourThirds, 0, 400, 0, 1200, 600, 0.64, 0.64},
    // Aspect 0: the frame's own proportions.
    {"fit no aspect", 512, 256, 0, 0, 800, 600, 0.0f, 0, 0, 100, 800, 500, 0.64, 0.64},
    // A client exactly proportional to the frame: all of it.
    {"fit proportional", 512, 256, 0, 0, 1024, 512, 0.0f, 0, 0, 0, 1024, 512, 0.5, 0.5},
    // A frame taller than wide widens to the aspect: 256 x 512 at 1:1 is 512 x 512.
    {"fit tall frame", 256, 512, 0, 0, 1000, 500, 1.0f, 0, 250, 0, 750, 500, 1.024, 1.024},
    // Integer mode of a tall frame: columns doubled (1:1 gives 512 x 512), factor 1.
    {"integer tall frame", 256, 512, 0, 0, 1000, 600, 1.0f, 1, 244, 44, 756, 556, 1, 1},
    // The client rectangle's origin moves the picture.
    {"client origin", 512, 256, 10, 20, 810, 620, kFourThirds, 0, 10, 20, 810, 620, 0.64, 0.64},
    {"integer client origin", 512, 256, 100, 50, 1380, 1074, kFourThirds, 1, 228, 50, 1252, 1074, 0.5, 0.5},
    // Other scale modes are the aspect fit.
    {"mode 2 is fit", 512, 256, 0, 0, 800, 600, kFourThirds, 2, 0, 0, 800, 600, 0.64, 0.64},
    // A collapsed (minimised) client: nothing to draw, no division by zero.
    {"empty client", 512, 256, 0, 0, 0, 0, kFourThirds, 0, 0, 0, 0, 0, 1, 1},
    // No frame: an empty rectangle at the client's origin.
    {"empty frame", 0, 0, 5, 6, 800, 600, kFourThirds, 1, 5, 6, 5, 6, 1, 1},
};

TEST(Placement, Table) {
  for (const PlacementCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const emu::CPlacement p = emu::ComputePlacement(c.width, c.height, c.clientLeft, c.clientTop,
                                                    c.clientRight, c.clientBottom, c.aspect, c.mode);
    EXPECT_EQ(c.left, p.left);
    EXPECT_EQ(c.top, p.top);
    EXPECT_EQ(c.right, p.right);
    EXPECT_EQ(c.bottom, p.bottom);
    EXPECT_NEAR(c.factorX, p.factorX, 1e-9);
    EXPECT_NEAR(c.factorY, p.factorY, 1e-9);
  }
}

// A client a pixel too small for the doubled lines keeps whole factors: the
// lines are not doubled, never fractionally scaled.
TEST(Placement, IntegerModeNeverScalesFractionally) {
  for (int32_t ch = 256; ch <= 1100; ch += 37) {
    SCOPED_TRACE(ch);
    const emu::CPlacement p = emu::ComputePlacement(512, 256, 0, 0, 1280, ch, kFourThirds, 1);
    EXPECT_EQ(0, p.Width() % 512);
    EXPECT_EQ(0, p.Height() % 256);
    EXPECT_LE(p.Height(), ch);
    EXPECT_LE(p.Width(), 1280);
  }
}

}  // namespace
