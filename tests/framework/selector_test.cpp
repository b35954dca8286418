/*
 * Exercises a device that holds several alternative children and lets one of them run, by way of
 * its index, its start, its saved settings and its menus. The children write their starts and
 * dumps to a log that the test owns, which tells the test which child was reached. Setting an
 * index rejects nothing by itself; validation, Start, ApplySelection or a menu item then acts on
 * it. Each log is declared before the selector that uses it, because the children keep a bare
 * pointer to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/stream.h"
#include "common/value_map.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/selector_device.h"
#include "support/state_roundtrip.h"

using emu::CDevice;
using emu::CSelectorDevice;

namespace {

std::string Text(const common::CMenu* item) { return common::CAnsiString(item->GetText()).GetAnsi(); }

class CAlternative : public CDevice {
 public:
  CAlternative(const char* name, std::vector<std::string>* log) : log_(log) { SetName(name); }
  // Logged before the base class runs, so the entry records the attempt even when the base start
  // fails.
  bool Start(int32_t* busRate) override {
    log_->push_back(std::string("start ") + GetName());
    return CDevice::Start(busRate);
  }
  void BuildMenu(common::CMenu* menu, int32_t kind) override {
    CDevice::BuildMenu(menu, kind);
    if (kind == 7 || kind == 4) menu->AddItem((std::string(GetName()) + " item").c_str());
  }
  // The arguments are not touched, which is what allows the null list and image passed in by the
  // test. The base class is not called.
  bool DumpState(common::CStringList*, bool, common::CImage**) override {
    log_->push_back(std::string("dump ") + GetName());
    return true;
  }

 private:
  std::vector<std::string>* log_;
};

class CSoundSelector : public CSelectorDevice {
 public:
  // children may be 0 to 3: kNames has three entries and the loop does not check against its end.
  explicit CSoundSelector(std::vector<std::string>* log, int children = 3) {
    SetName("Sound");
    SetMenuKind(4);
    static const char* kNames[] = {"Speaker", "AY", "Covox"};
    for (int i = 0; i < children; ++i) AddChild(new CAlternative(kNames[i], log), nullptr, nullptr);
  }
};

}  // namespace

TEST(SelectorDevice, ValidationCorrectsIndicesThatNameNoChild) {
  std::vector<std::string> log;
  CSoundSelector selector(&log);
  struct Case {
    int32_t index;
    bool valid;
  } cases[] = {{-1, false}, {INT32_MIN, false}, {0, true}, {2, true}, {3, false}, {INT32_MAX, false}};
  for (const Case& c : cases) {
    selector.SetSelectedIndex(c.index);
    EXPECT_EQ(selector.ValidateSettings(false), c.valid) << c.index;
    // A bad index falls back to 0 and not to the nearest child: 3 becomes 0, not 2.
    EXPECT_EQ(selector.GetSelectedIndex(), c.valid ? c.index : 0) << c.index;
  }
}

TEST(SelectorDevice, StartRefusesIndicesThatNameNoChild) {
  for (int32_t index : {-1, 3, INT32_MIN}) {
    std::vector<std::string> log;
    CSoundSelector selector(&log);
    selector.SetSelectedIndex(index);
    int32_t rate = 0;
    EXPECT_FALSE(selector.Start(&rate)) << index;
    // The refusal comes before any child is started, so not even an attempt is logged.
    EXPECT_TRUE(log.empty()) << index;
    EXPECT_FALSE(selector.IsRunning()) << index;
  }
  std::vector<std::string> log;
  CSoundSelector empty(&log, 0);
  int32_t rate = 0;
  EXPECT_FALSE(empty.Start(&rate));
  EXPECT_FALSE(empty.ApplySelection());
}

TEST(SelectorDevice, OnlyTheSelectedChildStarts) {
  std::vector<std::string> log;
  CSoundSelector selector(&log);
  selector.SetSelectedIndex(1);
  int32_t rate = 0;
  ASSERT_TRUE(selector.Start(&rate));
  EXPECT_TRUE(selector.IsRunning());
  EXPECT_EQ(log, (std::vector<std::string>{"start AY"}));
  EXPECT_FALSE(selector.FindChild("Speaker")->IsEnabled());
  EXPECT_TRUE(selector.FindChild("AY")->IsEnabled());
  EXPECT_FALSE(selector.FindChild("Covox")->IsEnabled());
  log.clear();
  EXPECT_TRUE(selector.DumpState(nullptr, false, nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"dump AY"}));
  // The state holds only the selected child; a fresh selector with the same
  // choice reads it back.
  auto factory = [] {
    // Static, because the selectors made here still point to the log after the lambda has
    // returned.
    static std::vector<std::string> sink;
    CSoundSelector* s = new CSoundSelector(&sink);
    s->SetSelectedIndex(1);
    s->ApplySelection();
    return s;
  };
  EXPECT_TRUE(testsupport::StateRoundTrip(factory));
}

TEST(SelectorDevice, SettingsKeyAndCorrection) {
  std::vector<std::string> log;
  CSoundSelector source(&log);
  source.SetSelectedIndex(7);  // out of range in the file
  common::CValueMap settings;
  ASSERT_TRUE(source.BuildSettingsTree(&settings, true));
  ASSERT_NE(settings.FindValue(common::CAnsiString("SelectedIndex")), nullptr);
  common::CMemoryStream stream;
  ASSERT_TRUE(stream.Open(0, -1));
  ASSERT_TRUE(settings.Write(stream, nullptr, nullptr));

  CSoundSelector target(&log);
  // Starts at 2 so that the result tells the outcomes apart: 7 would mean that the stored value
  // was taken as it is, 2 that it was ignored, and 0 that it was corrected.
  target.SetSelectedIndex(2);
  ASSERT_TRUE(stream.Seek(0));
  bool changed = false;
  EXPECT_FALSE(target.ApplySettingsTree(&stream, false, &changed));
  EXPECT_EQ(target.GetSelectedIndex(), 0);
}

TEST(SelectorDevice, MenusOfferTheChoice) {
  std::vector<std::string> log;
  CSoundSelector selector(&log);
  selector.SetLabel(1, "AY-3-8910");
  selector.SetLabel(7, "ignored");
  selector.SetLabel(-1, "ignored");
  emu::CEmulatorMenu menu;
  selector.BuildMenu(&menu, 4);
  ASSERT_EQ(menu.GetChildCount(), 3);
  EXPECT_EQ(Text(menu.GetChild(0)), "Speaker");
  EXPECT_EQ(Text(menu.GetChild(1)), "AY-3-8910");
  EXPECT_EQ(Text(menu.GetChild(2)), "Covox");
  common::CMenu* ay = menu.GetChild(1);
  ASSERT_EQ(ay->GetChildCount(), 3);
  common::CMenu* selected = ay->GetChild(0);
  EXPECT_EQ(Text(selected), "Selected");
  EXPECT_TRUE(selected->IsRadioItem());
  EXPECT_TRUE(ay->GetChild(1)->IsSeparator());
  // The label replaces the name only in the selector's own entry; the child still builds its item
  // from GetName.
  EXPECT_EQ(Text(ay->GetChild(2)), "AY item");
  EXPECT_FALSE(selected->IsChecked());
  EXPECT_TRUE(selected->Activate());
  EXPECT_EQ(selector.GetSelectedIndex(), 1);
  // The same item is asked again without rebuilding the menu, so its check mark follows the
  // current index.
  EXPECT_TRUE(selected->IsChecked());

  // The debugger menu has no choice; the selector's items go straight into
  // its parent's menu.
  CDevice machine;
  CSoundSelector* inner = new CSoundSelector(&log);
  machine.AddChild(inner, nullptr, nullptr);
  emu::CEmulatorMenu debug;
  machine.BuildMenu(&debug, 7);
  ASSERT_EQ(debug.GetChildCount(), 3);
  EXPECT_EQ(Text(debug.GetChild(0)), "Speaker");
  // One entry only: no "Selected" item and no separator in front of the child's own.
  ASSERT_EQ(debug.GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(Text(debug.GetChild(0)->GetChild(0)), "Speaker item");

  // With one child there is nothing to choose.
  CSoundSelector single(&log, 1);
  emu::CEmulatorMenu singleMenu;
  single.BuildMenu(&singleMenu, 4);
  ASSERT_EQ(singleMenu.GetChildCount(), 1);
  ASSERT_EQ(singleMenu.GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(Text(singleMenu.GetChild(0)->GetChild(0)), "Speaker item");
}
