// The display selector: one render mode and aspect index for its displays,
// its settings keys, its check and its Video menu.
#include <gtest/gtest.h>

#include "common/value_map.h"
#include "devices/video_fixture.h"
#include "emu/devices/display_selector.h"
#include "emu/framework/emulator_menu.h"

using emu::CDisplayDevice;
using emu::CDisplaySelector;

namespace {

// Checks how a display selector governs the displays added to it as children. The selector holds
// one render mode and one aspect index, and its displays report those values instead of their own,
// while just the selected display runs. The cases follow the shared values through the start, the
// settings map, the range check and the Video menu, and in the last two the selector must act for
// its displays. A bare named display is enough here, since nothing is drawn.
class CPlainDisplay : public CDisplayDevice {
 public:
  explicit CPlainDisplay(const char* name) { SetName(name); }
};

}  // namespace

TEST(DisplaySelector, DisplaysTakeTheSelectorsValuesAtTheirStart) {
  videotest::CVideoMachine machine(false);
  CDisplaySelector* selector = new CDisplaySelector();
  ASSERT_TRUE(machine.AddChild(selector, nullptr, nullptr));
  CPlainDisplay* first = new CPlainDisplay("First");
  CPlainDisplay* second = new CPlainDisplay("Second");
  ASSERT_TRUE(selector->AddChild(first, nullptr, nullptr));
  ASSERT_TRUE(selector->AddChild(second, nullptr, nullptr));
  first->SetAspectIndex(1);  // its own value is no longer used
  selector->SetAspectIndex(3);
  selector->SetRenderMode(0);
  // The index counts from 0 in the order of AddChild, so 1 picks "Second".
  selector->SetSelectedIndex(1);
  ASSERT_TRUE(machine.StartAll());
  EXPECT_FALSE(first->IsRunning());
  EXPECT_TRUE(second->IsRunning());
  EXPECT_EQ(second->GetAspect(), 1.5f);
  EXPECT_EQ(second->GetRenderMode(), 0);
  // The display that was not started reports the selector's 3 too, not the 1 set on it above.
  EXPECT_EQ(first->GetAspectIndex(), 3);
  machine.Stop();
}

TEST(DisplaySelector, TakesOnlyDisplays) {
  CDisplaySelector selector;
  emu::CDevice* plain = new emu::CDevice();
  EXPECT_FALSE(selector.AddChild(plain, "Plain", nullptr));
  EXPECT_EQ(selector.GetChildCount(), 0);
  delete plain;  // refused: still the caller's
}

TEST(DisplaySelector, BindsTheSharedKeysInPlaceOfItsDisplays) {
  CDisplaySelector selector;
  CPlainDisplay* display = new CPlainDisplay("Only");
  ASSERT_TRUE(selector.AddChild(display, nullptr, nullptr));
  common::CValueMap settings;
  ASSERT_TRUE(selector.BindSettings(&settings, false));
  EXPECT_NE(settings.FindValue(common::CAnsiString("RenderMode")), nullptr);
  EXPECT_NE(settings.FindValue(common::CAnsiString("AspectIndex")), nullptr);
  EXPECT_NE(settings.FindValue(common::CAnsiString("SelectedIndex")), nullptr);
  // A separate map for the display: in the selector's map the shared keys already exist, and a
  // lookup could not tell who bound them.
  common::CValueMap own;
  ASSERT_TRUE(display->BindSettings(&own, false));
  EXPECT_EQ(own.FindValue(common::CAnsiString("RenderMode")), nullptr);
  EXPECT_EQ(own.FindValue(common::CAnsiString("AspectIndex")), nullptr);
}

TEST(DisplaySelector, CheckKeepsValidValuesAndCorrectsOthers) {
  struct Case {
    int32_t mode, aspect, expectedMode, expectedAspect;
    bool ok;
  };
  // Modes 0 and 1 and aspect indexes 0 to 5 pass. A bad mode becomes 1 and a bad aspect becomes 0,
  // each on its own: {-1, 2} gives mode 1, keeps aspect 2 and returns false.
  const Case cases[] = {{0, 5, 0, 5, true}, {1, 0, 1, 0, true}, {2, 0, 1, 0, false},
                        {-1, 2, 1, 2, false}, {0, 6, 0, 0, false}, {1, -1, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.aspect);
    CDisplaySelector selector;
    ASSERT_TRUE(selector.AddChild(new CPlainDisplay("Only"), nullptr, nullptr));
    selector.SetRenderMode(c.mode);
    selector.SetAspectIndex(c.aspect);
    EXPECT_EQ(selector.ValidateSettings(false), c.ok);
    EXPECT_EQ(selector.GetRenderMode(), c.expectedMode);
    EXPECT_EQ(selector.GetAspectIndex(), c.expectedAspect);
  }
}

TEST(DisplaySelector, VideoMenuHasTheSelectorsItemsAndNoneOfItsDisplays) {
  CDisplaySelector selector;
  ASSERT_TRUE(selector.AddChild(new CPlainDisplay("Only"), nullptr, nullptr));
  emu::CEmulatorMenu menu;
  selector.BuildMenu(&menu, CDisplayDevice::kMenuVideo);
  ASSERT_EQ(menu.GetChildCount(), 4);
  EXPECT_EQ(menu.GetChild(0)->GetTextId(), CDisplayDevice::kTextFrameRendering);
  EXPECT_EQ(menu.GetChild(1)->GetTextId(), CDisplayDevice::kTextScanlineRendering);
  EXPECT_TRUE(menu.GetChild(2)->IsSeparator());
  EXPECT_EQ(menu.GetChild(3)->GetTextId(), CDisplayDevice::kTextAspectRatio);
  ASSERT_TRUE(menu.GetChild(0)->Activate());
  EXPECT_EQ(selector.GetRenderMode(), 0);
  // Child 6 sets index 5, the highest the check accepts: the position in the submenu is one more
  // than the index.
  ASSERT_TRUE(menu.GetChild(3)->GetChild(6)->Activate());
  EXPECT_EQ(selector.GetAspectIndex(), 5);
}
