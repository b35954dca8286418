// "No Rendering" and the defaults it takes from the renderer bases.
#include "emu/framework/null_renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// "No Draw" as it stands, with only what it leaves open filled in.
class CPlainNoDraw : public emu::CNoDrawRenderer {
 public:
  bool AttachWindow(void*) override { return true; }
  void RequestClear() override {}
};

}  // namespace

TEST(NullRenderer, DefaultsOfTheBases) {
  emu::CNullRenderer r;
  EXPECT_TRUE(r.IsAvailable());
  EXPECT_FALSE(r.SetFrameSize(256, 256, false));  // nothing is stored
  EXPECT_EQ(r.GetWidth(), 0);
  EXPECT_EQ(r.GetHeight(), 0);
  EXPECT_TRUE(r.HasFrameSize(0, 0));
  int x = 1, y = 2, width = 3, height = 4;
  EXPECT_FALSE(r.GetClientRect(&x, &y, &width, &height));
  EXPECT_EQ(width, 3);  // nothing reported
  EXPECT_FALSE(r.InitDevice());
  r.ReleaseDevice();
  EXPECT_FALSE(r.Clear(0xFF000000u));
  double frameX = 0, frameY = 0;
  EXPECT_TRUE(r.ClientToFrame(10, 20, &frameX, &frameY));
  EXPECT_EQ(frameX, 10.0);
  EXPECT_EQ(frameY, 20.0);
  r.SetVSync(true);
  EXPECT_FALSE(r.GetVSync(true));
  EXPECT_FALSE(r.GetVSync(false));
  r.SetScaleMode(1);
  EXPECT_EQ(r.GetScaleMode(), 1);
  int window = 0;
  EXPECT_FALSE(r.AttachWindow(&window));

  // Its clone is another "No Rendering"; a plain "No Draw" clones nothing.
  std::unique_ptr<emu::CRenderer> clone(r.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone.get(), &r);
  EXPECT_STREQ(clone->GetName(), "No Rendering");
  CPlainNoDraw plain;
  EXPECT_EQ(plain.Clone(), nullptr);
  EXPECT_STREQ(plain.GetName(), "No Draw");
}
