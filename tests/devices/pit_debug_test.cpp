// The timer's settings keys and debugger menus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/menu.h"
#include "common/value_map.h"
#include "emu/devices/pit_i8253.h"
#include "emu/framework/emulator_menu.h"

using Texts = std::vector<std::string>;

namespace {

// Tests the separator first, then the two text ids, so the expected lists hold fixed markers for
// those items and don't depend on their wording. Any other item is compared by its own text.
std::string Text(const common::CMenu* item) {
  if (item->IsSeparator()) return "-";
  if (item->GetTextId() == 86) return "<Select All>";
  if (item->GetTextId() == 87) return "<Clear All>";
  return common::CAnsiString(item->GetText()).GetAnsi();
}

// Keeps menu order and includes separators, so comparing the result checks grouping as well as
// names. The menu must not be null.
Texts Children(const common::CMenu* menu) {
  Texts texts;
  for (int i = 0; i < menu->GetChildCount(); ++i) texts.push_back(Text(menu->GetChild(i)));
  return texts;
}

// Returns the first direct child whose text matches, without searching submenus, or null if there
// is none. The menu keeps ownership of the result.
common::CMenu* Child(common::CMenu* menu, const std::string& text) {
  for (int i = 0; i < menu->GetChildCount(); ++i) {
    if (Text(menu->GetChild(i)) == text) return menu->GetChild(i);
  }
  return nullptr;
}

// The sound flag goes to all three channels before any menu or settings are built, because the
// expected entries depend on it. The timer stands alone here, with no machine around it.
std::unique_ptr<emu::CPitI8253> NewTimer(bool sound) {
  std::unique_ptr<emu::CPitI8253> pit(new emu::CPitI8253());
  for (int i = 0; i < 3; ++i) pit->GetChannel(i)->SNDG = sound;
  return pit;
}

// Counts the switches that are on, out of 30: the 14 listed plus 8 trace and 8 break mode slots.
// Slots 6 and 7 have no menu item, so one set by mistake would push a total above the expected 12
// or 24.
int CountOn(const emu::CPitChannel* c) {
  const common::CAtomicBool* all[] = {
      &c->traceWriteMode, &c->breakWriteMode, &c->traceReadMode, &c->breakReadMode,
      &c->traceWriteData, &c->breakWriteData, &c->traceReadData, &c->breakReadData,
      &c->traceEnableSound, &c->breakEnableSound, &c->traceDisableSound,
      &c->breakDisableSound, &c->traceRaiseIrq, &c->breakRaiseIrq};
  int on = 0;
  for (const common::CAtomicBool* s : all) on += s->Get();
  for (int i = 0; i < 8; ++i) on += c->traceModes[i].Get() + c->breakModes[i].Get();
  return on;
}

}  // namespace

// Keys come in trace and break pairs: 4 port accesses and 6 modes give 20, sound adds 2 pairs for
// 24, and an interrupt line adds 1 pair for 26.
TEST(PitDebug, SettingsKeysFollowSoundAndInterruptLine) {
  struct Case {
    bool sound;
    // A negative value means that no line is added; 0 would count as a real line.
    int32_t irq;
    int keys;
  };
  for (const Case& c : {Case{true, -1, 24}, Case{false, -1, 20}, Case{true, 2, 26}}) {
    SCOPED_TRACE(testing::Message() << c.sound << " " << c.irq);
    std::unique_ptr<emu::CPitI8253> pit = NewTimer(c.sound);
    emu::CPitChannel* channel = pit->GetChannel(0);
    if (c.irq >= 0) {
      ASSERT_TRUE(channel->AddIrq(c.irq));
    }
    common::CValueMap settings;
    EXPECT_TRUE(channel->BindSettings(&settings, false));
    EXPECT_EQ(settings.GetValueCount(), c.keys);
    for (const char* key : {"TraceModes0", "BreakModes5", "TraceWriteMODE", "BreakReadMODE",
                            "TraceReadDATA", "BreakWriteDATA"}) {
      EXPECT_NE(settings.FindValue(common::CAnsiString(key)), nullptr) << key;
    }
    // Only modes 0 to 5 get keys, although the channel's mode arrays have 8 slots.
    EXPECT_EQ(settings.FindValue(common::CAnsiString("TraceModes6")), nullptr);
    EXPECT_EQ(settings.FindValue(common::CAnsiString("TraceEnableSOUND")) != nullptr, c.sound);
    EXPECT_EQ(settings.FindValue(common::CAnsiString("BreakRaiseIRQ")) != nullptr, c.irq >= 0);
    // With the second argument true, binding still succeeds but adds no keys.
    common::CValueMap basic;
    EXPECT_TRUE(channel->BindSettings(&basic, true));
    EXPECT_EQ(basic.GetValueCount(), 0);
  }
}

TEST(PitDebug, MenusOfTheTimerAndItsChannels) {
  std::unique_ptr<emu::CPitI8253> pit = NewTimer(true);
  // Declared after the timer, so it is destroyed first, while the switches its items act on still
  // exist.
  emu::CEmulatorMenu root;
  pit->BuildMenu(&root, emu::CDevice::kMenuDebug);
  EXPECT_EQ(Children(&root), (Texts{"PIT Channel 0", "PIT Channel 1", "PIT Channel 2", "-",
                                    "Trace All", "Break On All", "-", "<Select All>",
                                    "<Clear All>"}));
  common::CMenu* channel = Child(&root, "PIT Channel 1");
  // Stops the test here, since the lines below dereference the pointer.
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(Children(channel),
            (Texts{"Trace Ports", "Trace Modes", "Trace Sound", "Trace All", "-",
                   "Break On Ports", "Break On Modes", "Break On Sound", "Break On All", "-",
                   "<Select All>", "<Clear All>"}));
  EXPECT_EQ(Children(Child(channel, "Trace Ports")),
            (Texts{"Write MODE", "Read MODE", "Write DATA", "Read DATA", "-", "<Select All>",
                   "<Clear All>"}));
  EXPECT_EQ(Children(Child(channel, "Break On Modes")),
            (Texts{"0 - terminal counting", "1 - waiting multivibrator",
                   "2 - impulse frequency generator", "3 - square wave generator",
                   "4 - software strobe", "5 - hardware strobe", "-", "<Select All>",
                   "<Clear All>"}));
  EXPECT_EQ(Children(Child(channel, "Trace Sound")),
            (Texts{"Enable SOUND", "Disable SOUND", "-", "<Select All>", "<Clear All>"}));
  // A switch lights its item, its submenu and the channel's entry.
  EXPECT_FALSE(channel->IsChecked());
  // Set directly on the channel after the menu was built, so the check marks must follow the
  // current switch and not a state stored at build time.
  pit->GetChannel(1)->traceReadData = true;
  EXPECT_TRUE(Child(channel, "Trace Ports")->IsChecked());
  EXPECT_TRUE(channel->IsChecked());
  EXPECT_FALSE(Child(&root, "PIT Channel 0")->IsChecked());
  // The timer's items act on every channel.
  EXPECT_TRUE(Child(&root, "Trace All")->Activate());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CountOn(pit->GetChannel(i)), 12);
  // Adds the 12 break switches to the 12 trace ones already on.
  EXPECT_TRUE(Child(&root, "<Select All>")->Activate());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CountOn(pit->GetChannel(i)), 24);
  // Clears channel 1 alone; the timer's own item then has the other two channels left to clear.
  EXPECT_TRUE(Child(channel, "<Clear All>")->Activate());
  EXPECT_EQ(CountOn(pit->GetChannel(1)), 0);
  EXPECT_TRUE(Child(&root, "<Clear All>")->Activate());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CountOn(pit->GetChannel(i)), 0);
  EXPECT_TRUE(Child(channel, "Break On All")->Activate());
  EXPECT_EQ(CountOn(pit->GetChannel(1)), 12);
  // Mode 5 is the last one with a menu item, so this checks the upper end of the range.
  EXPECT_TRUE(pit->GetChannel(1)->breakModes[5].Get());
}

TEST(PitDebug, SoundAndInterruptMenuNamesFollowWhatTheChannelHas) {
  struct Case {
    bool sound;
    int32_t irq;
    const char* trace;
    const char* brk;
    Texts items;
  };
  const Case cases[] = {
      {true, 0, "Trace Sound/IRQ", "Break On Sound/IRQ",
       {"Enable SOUND", "Disable SOUND", "Raise IRQ", "-", "<Select All>", "<Clear All>"}},
      {false, 4, "Trace IRQ", "Break On IRQ", {"Raise IRQ", "-", "<Select All>", "<Clear All>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    std::unique_ptr<emu::CPitI8253> pit = NewTimer(c.sound);
    ASSERT_TRUE(pit->GetChannel(2)->AddIrq(c.irq));
    emu::CEmulatorMenu root;
    pit->BuildMenu(&root, emu::CDevice::kMenuDebug);
    common::CMenu* channel = Child(&root, "PIT Channel 2");
    ASSERT_NE(Child(channel, c.trace), nullptr);
    ASSERT_NE(Child(channel, c.brk), nullptr);
    // Children needs a non-null menu, which the two assertions above ensure. The trace submenu is
    // checked by name only.
    EXPECT_EQ(Children(Child(channel, c.brk)), c.items);
  }
  // Without either there is no such submenu.
  std::unique_ptr<emu::CPitI8253> pit = NewTimer(false);
  emu::CEmulatorMenu root;
  pit->BuildMenu(&root, emu::CDevice::kMenuDebug);
  EXPECT_EQ(Children(Child(&root, "PIT Channel 0")),
            (Texts{"Trace Ports", "Trace Modes", "Trace All", "-", "Break On Ports",
                   "Break On Modes", "Break On All", "-", "<Select All>", "<Clear All>"}));
}
