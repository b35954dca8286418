/*
 * Checks what a device adds to a component by building small trees of devices and walking them
 * from the root. The tests cover the bytes of a saved state, menus, settings, reset and commands,
 * signal bindings and trace lines. Three test devices stand in the trees: one fills menus, one
 * binds settings and notes its validations, one records calls and gives fixed answers. Settings
 * travel from a tree into a map, through WriteSettings into bytes, and through ApplySettings into
 * a second tree. Children are created with new and handed to AddChild, and no test deletes them
 * itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/text_console.h"
#include "common/value_map.h"
#include "emu/framework/device.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/resource_bindings.h"
#include "framework/archive_bytes.h"
#include "framework/test_doubles.h"
#include "support/state_roundtrip.h"

using emu::CDevice;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

std::string Text(const common::CMenu* item) { return common::CAnsiString(item->GetText()).GetAnsi(); }

// A device with debugger switches: kind 7 adds one check item per switch to
// the menu it is given (a sub-menu named after it), kind 8 adds items
// straight into its parent's menu, any other kind one item named after it.
class CMenuDevice : public CDevice {
 public:
  // The empty parentheses after the array set all switches to false. The array never changes size,
  // so the addresses given to menu items stay valid as long as the device lives.
  CMenuDevice(const char* name, int switches, int directItems = 0, bool transparent = false)
      : switches_(new bool[static_cast<size_t>(switches)]()), count_(switches),
        directItems_(directItems), transparent_(transparent) {
    SetName(name);
  }
  // The base class runs first and adds the children's items, so these stand before the device's
  // own. The order expected by the menu tests depends on it.
  void BuildMenu(common::CMenu* menu, int32_t kind) override {
    CDevice::BuildMenu(menu, kind);
    const std::string name = GetName();
    if (kind == kMenuDebug) {
      for (int i = 0; i < count_; ++i) {
        // The item gets the address of the switch and not its value, so a later SetSwitch shows in
        // a menu that is already built.
        common::CMenu* item =
            menu->AddCheckItem(("Trace " + name + std::to_string(i)).c_str(), &switches_[i]);
        // Ties the check mark of the menu to this item. Without it a switch that is on would not
        // show on the submenu's own entry.
        menu->BindCheckToItem(item, true);
      }
    } else if (kind == kMenuDebugItems) {
      for (int i = 0; i < directItems_; ++i) menu->AddItem(("Direct " + name).c_str());
    } else {
      menu->AddItem((name + " kind " + std::to_string(kind)).c_str());
    }
  }
  bool IsMenuTransparent() override { return transparent_; }
  // The index is not checked and must be below the number of switches given to the constructor.
  void SetSwitch(size_t index, bool on) { switches_[index] = on; }

 private:
  // A plain array is needed because std::vector<bool> packs its elements and cannot give out a
  // bool* to one of them.
  std::unique_ptr<bool[]> switches_;
  int count_;
  int directItems_;
  bool transparent_;
};

// A device with settings keys: "Value" always, a trace switch unless the
// settings are limited to the state.
class CSettingsDevice : public CDevice {
 public:
  // The parameter hides the member of the same name: value(value) sets the member from the
  // parameter.
  explicit CSettingsDevice(const char* name, int32_t value = 0) : value(value) { SetName(name); }
  // The keys are bound to the addresses of the members, which is how applying settings reaches
  // value and trace. A missing map is refused before anything is bound.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override {
    if (!settings) return false;
    settings->BindInt32(common::CAnsiString("Value"), &value);
    if (!stateOnly) settings->BindBool(common::CAnsiString("TraceWriteX"), &trace);
    return CDevice::BindSettings(settings, stateOnly);
  }
  bool ValidateSettings(bool stateOnly) override {
    // Noted before the correction below, so the list shows the value as it was read. After reading
    // -3 it holds -3 while value becomes 0.
    validations.push_back(value);
    if (value < 0) {
      value = 0;
      // The base class still gets its turn, but its answer is dropped because a correction has to
      // be reported as false in any case.
      CDevice::ValidateSettings(stateOnly);
      return false;
    }
    return CDevice::ValidateSettings(stateOnly);
  }
  int32_t value;
  bool trace = false;
  std::vector<int32_t> validations;
};

class CAnsweringDevice : public frameworktest::CRecordingDevice {
 public:
  CAnsweringDevice(const char* name, uint32_t answer, bool resetAnswer = true)
      : CRecordingDevice(name), answer_(answer), resetAnswer_(resetAnswer) {}
  // The answer does not depend on the command. In the walk over the children 0 lets the next child
  // try, and any other answer used here ends it.
  uint32_t ExecuteCommand(const common::CString& command, common::CTokenIterator*, bool,
                          bool*) override {
    commands.push_back(command.GetAnsi());
    return answer_;
  }
  bool Reset(uint32_t flags) override {
    // Recorded before answering, so a device that refuses the reset still shows that it was asked.
    CRecordingDevice::Reset(flags);
    return resetAnswer_;
  }
  std::vector<std::string> commands;

 private:
  uint32_t answer_;
  bool resetAnswer_;
};

// Uses EXPECT_TRUE because the ASSERT macros return without a value and cannot stand in a function
// that returns bytes. After a failure the test goes on with whatever the stream holds.
Bytes WriteSettings(common::CValueMap& settings) {
  common::CMemoryStream stream;
  EXPECT_TRUE(stream.Open(0, -1));
  EXPECT_TRUE(settings.Write(stream, nullptr, nullptr));
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

bool ApplySettings(CDevice& device, const Bytes& bytes, bool stateOnly, bool* changed) {
  common::CMemoryStream stream;
  // The stream is opened at exactly the size of the data. A false from here looks to the caller
  // like a refusal by the device.
  if (!stream.Open(static_cast<int64_t>(bytes.size()), 0)) return false;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without this the device would find nothing to read.
  stream.Seek(0);
  return device.ApplySettingsTree(&stream, stateOnly, changed);
}

}  // namespace

TEST(DeviceState, ChunksAndBareDeviceBytes) {
  const Bytes cfp = {
      0xF0, 0x81, 0x85, 0x04, 0x00, '_', 'C', 'F', 'P',             // group "_CFP"
      0xF8, 0x81, 0x82, 0x03, 0x00, 'V', 'E', 'R', 0x00, 0x00,       // "VER" 0
      0xFF, 0x81, 0x85, 0x04, 0x00, '_', 'C', 'F', 'P',             // end
  };
  const Bytes dev = {
      0xF0, 0x81, 0x85, 0x04, 0x00, '_', 'D', 'E', 'V',
      0xF8, 0x81, 0x82, 0x03, 0x00, 'V', 'E', 'R', 0x00, 0x00,
      0xFF, 0x81, 0x85, 0x04, 0x00, '_', 'D', 'E', 'V',
  };
  // Guards the tables typed by hand: 9 bytes to open, 10 for the version and 9 to close make 28.
  ASSERT_EQ(cfp.size(), 28u);
  ASSERT_EQ(dev.size(), 28u);
  CDevice device;
  device.SetName("D");
  testsupport::Bytes bytes;
  ASSERT_TRUE(testsupport::SaveComponentState(device, &bytes));
  Bytes expected = {0xF0, 0x81, 0x80, 0x01, 0x00, 'D',
                    0xF8, 0x81, 0x85, 0x04, 0x00, '_', 'V', 'E', 'R', 0x00, 0x00,
                    0xF8, 0x81, 0x84, 0x05, 0x00, '_', 'E', 'N', 'B', 'L', 0x40, 0x01};
  expected.insert(expected.end(), cfp.begin(), cfp.end());
  expected.insert(expected.end(), dev.begin(), dev.end());
  expected.insert(expected.end(), {0xFF, 0x81, 0x80, 0x01, 0x00, 'D'});
  // The opening lines take 6 + 11 + 12 = 29 bytes, the two chunks 28 each and the closing entry 6,
  // together 91. A mismatch here points to the table and not to the device.
  ASSERT_EQ(expected.size(), 91u);
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(testsupport::LoadComponentState(device, expected));
}

TEST(DeviceState, DamagedChunksAreRefused) {
  // Each case departs from the layout of the test above in one point and keeps the component's
  // head intact, so the refusal must come from the chunks. Their versions, their order and their
  // closing entries all count.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"_CFP version 1", CBytes().ComponentHead("D", true).Begin("_CFP").U8("VER", 1).End("_CFP")
                             .Begin("_DEV").U8("VER", 0).End("_DEV").End("D").data},
      {"_DEV version 1", CBytes().ComponentHead("D", true).Begin("_CFP").U8("VER", 0).End("_CFP")
                             .Begin("_DEV").U8("VER", 1).End("_DEV").End("D").data},
      {"chunks swapped", CBytes().ComponentHead("D", true).Begin("_DEV").U8("VER", 0).End("_DEV")
                             .Begin("_CFP").U8("VER", 0).End("_CFP").End("D").data},
      {"_DEV missing", CBytes().ComponentHead("D", true).Begin("_CFP").U8("VER", 0).End("_CFP")
                           .End("D").data},
      {"_DEV not closed", CBytes().ComponentHead("D", true).Begin("_CFP").U8("VER", 0).End("_CFP")
                              .Begin("_DEV").U8("VER", 0).End("D").data},
  };
  for (const Case& c : cases) {
    // A new device for each case, so nothing left over from a refused load can influence the next
    // one.
    CDevice device;
    device.SetName("D");
    EXPECT_FALSE(testsupport::LoadComponentState(device, c.bytes)) << c.what;
  }
}

TEST(DeviceState, TreesRoundTrip) {
  // Builds a new tree on each call, because the round trip takes a factory and not a finished
  // tree.
  auto tree = [](bool speaker) {
    CDevice* root = new CDevice();
    root->SetName("Machine");
    CDevice* timer = new CDevice();
    root->AddChild(timer, "PIT I8253", "PIT");
    // These devices have no name of their own and get it from AddChild. Elsewhere nullptr is
    // passed as the name, and the child keeps the one it already has.
    for (const char* channel : {"CH0", "CH1", "CH2"}) timer->AddChild(new CDevice(), channel, nullptr);
    root->AddChild(new CDevice(), "Speaker", nullptr);
    root->FindChild("Speaker")->SetEnabled(speaker);
    return root;
  };
  EXPECT_TRUE(testsupport::StateRoundTrip([&] { return tree(true); }));
  testsupport::Bytes withoutSpeaker;
  // The last argument receives the saved bytes. The speaker is disabled in this tree, and the
  // check below relies on its absence from them.
  EXPECT_TRUE(testsupport::StateRoundTrip([&] { return tree(false); }, nullptr, &withoutSpeaker));
  // A tree that expects the speaker finds the end of the machine instead.
  std::unique_ptr<CDevice> other(tree(true));
  EXPECT_FALSE(testsupport::LoadComponentState(*other, withoutSpeaker));
}

TEST(DeviceMenu, DebuggerMenuGivesEachDeviceASubmenu) {
  CDevice root;
  root.SetName("Machine");
  CMenuDevice* a = new CMenuDevice("A", 2);
  a->AddChild(new CMenuDevice("A1", 1), nullptr, nullptr);
  root.AddChild(a, nullptr, nullptr);
  root.AddChild(new CMenuDevice("E", 0), nullptr, nullptr);               // nothing: no submenu
  root.AddChild(new CMenuDevice("T", 1, 0, true), nullptr, nullptr);      // transparent
  root.AddChild(new CMenuDevice("B", 1, 1), nullptr, nullptr);            // plus a direct item
  root.AddChild(new emu::CComponent(), "Plain", nullptr);                 // no items at all
  emu::CEmulatorMenu menu;
  root.BuildMenu(&menu, CDevice::kMenuDebug);

  // A gives a submenu, T puts its item straight into this menu, and B gives a submenu and a direct
  // item behind it. E and Plain add nothing, which makes four entries.
  ASSERT_EQ(menu.GetChildCount(), 4);
  EXPECT_EQ(Text(menu.GetChild(0)), "A");
  EXPECT_EQ(Text(menu.GetChild(1)), "Trace T0");
  EXPECT_EQ(Text(menu.GetChild(2)), "B");
  EXPECT_EQ(Text(menu.GetChild(3)), "Direct B");
  const common::CMenu* subA = menu.GetChild(0);
  // One submenu for the child A1 and two trace items for A's own switches, the child first.
  ASSERT_EQ(subA->GetChildCount(), 3);
  EXPECT_EQ(Text(subA->GetChild(0)), "A1");  // the child device's own submenu inside
  EXPECT_EQ(subA->GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(Text(subA->GetChild(1)), "Trace A0");
  EXPECT_EQ(Text(subA->GetChild(2)), "Trace A1");
  ASSERT_EQ(menu.GetChild(2)->GetChildCount(), 1);

  // The menu shows checked while a switch below it is on.
  EXPECT_FALSE(menu.IsChecked());
  // The menu is not built again. The change passes from the switch to A's submenu and from there
  // to the top menu.
  a->SetSwitch(1, true);
  EXPECT_TRUE(subA->IsChecked());
  EXPECT_TRUE(menu.IsChecked());

  // A device without children adds nothing and makes no submenu.
  CDevice lonely;
  emu::CEmulatorMenu empty;
  lonely.BuildMenu(&empty, CDevice::kMenuDebug);
  EXPECT_EQ(empty.GetChildCount(), 0);
}

TEST(DeviceMenu, OtherKindsReachEveryChild) {
  CDevice root;
  CMenuDevice* a = new CMenuDevice("A", 1);
  CMenuDevice* b = new CMenuDevice("B", 1);
  b->AddChild(new CMenuDevice("B1", 0), nullptr, nullptr);
  root.AddChild(a, nullptr, nullptr);
  root.AddChild(b, nullptr, nullptr);
  a->SetEnabled(false);  // disabled devices still add their items
  emu::CEmulatorMenu menu;
  // Kind 4 is not a debugger menu, so all items land in one flat list without submenus. B1 comes
  // before B because a device adds its children's items before its own.
  root.BuildMenu(&menu, 4);
  ASSERT_EQ(menu.GetChildCount(), 3);
  EXPECT_EQ(Text(menu.GetChild(0)), "A kind 4");
  EXPECT_EQ(Text(menu.GetChild(1)), "B1 kind 4");
  EXPECT_EQ(Text(menu.GetChild(2)), "B kind 4");
}

TEST(DeviceSettings, TreeOfNestedDictionaries) {
  // Each device gets its own offset from the base: the root +0, P +1, S +2 and S1 +3. With base 10
  // the values are 10 to 13, so a value that reaches the wrong device is noticed.
  auto makeTree = [](int32_t base) {
    CSettingsDevice* root = new CSettingsDevice("Machine", base);
    root->AddChild(new CSettingsDevice("P", base + 1), nullptr, nullptr);
    CDevice* quiet = new CDevice();
    root->AddChild(quiet, "Q", nullptr);  // no keys: no dictionary
    CSettingsDevice* s = new CSettingsDevice("S", base + 2);
    s->AddChild(new CSettingsDevice("S1", base + 3), nullptr, nullptr);
    root->AddChild(s, nullptr, nullptr);
    root->AddChild(new emu::CComponent(), "NotADevice", nullptr);
    return std::unique_ptr<CSettingsDevice>(root);
  };
  std::unique_ptr<CSettingsDevice> source = makeTree(10);
  // The switch is off by default, so finding it on in the target proves that it travelled through
  // the file.
  static_cast<CSettingsDevice*>(source->FindChild("P"))->trace = true;
  common::CValueMap settings;
  ASSERT_TRUE(source->BuildSettingsTree(&settings, false));
  // Only P and S count. Q binds no keys, the plain component is not a device, and S1 lies one
  // level down inside S.
  EXPECT_EQ(settings.GetSubMapCount(), 2);
  EXPECT_NE(settings.FindSubMap(common::CAnsiString("P")), nullptr);
  EXPECT_EQ(settings.FindSubMap(common::CAnsiString("Q")), nullptr);
  ASSERT_NE(settings.FindSubMap(common::CAnsiString("S")), nullptr);
  EXPECT_NE(settings.FindSubMap(common::CAnsiString("S"))->FindSubMap(common::CAnsiString("S1")),
            nullptr);
  const Bytes file = WriteSettings(settings);

  // Starts with the values 0 to 3, none of which equals its counterpart in the source, so the
  // checks below cannot pass by accident.
  std::unique_ptr<CSettingsDevice> target = makeTree(0);
  bool changed = false;
  ASSERT_TRUE(ApplySettings(*target, file, false, &changed));
  EXPECT_EQ(target->value, 10);
  auto* p = static_cast<CSettingsDevice*>(target->FindChild("P"));
  auto* s = static_cast<CSettingsDevice*>(target->FindChild("S"));
  auto* s1 = static_cast<CSettingsDevice*>(s->FindChild("S1"));
  EXPECT_EQ(p->value, 11);
  EXPECT_TRUE(p->trace);
  EXPECT_EQ(s->value, 12);
  EXPECT_EQ(s1->value, 13);
  // A device's own values are validated after they are read, before its children's.
  EXPECT_EQ(target->validations.front(), 10);

  // The state-only tree leaves the debugging switches out and reports changes.
  common::CValueMap stateSettings;
  ASSERT_TRUE(source->BuildSettingsTree(&stateSettings, true));
  EXPECT_EQ(stateSettings.FindSubMap(common::CAnsiString("P"))->FindValue(common::CAnsiString("TraceWriteX")),
            nullptr);
  const Bytes state = WriteSettings(stateSettings);
  // Has the same values as the source. Its trace switch differs from the source's, but the state
  // does not carry that key, so applying it must report no change.
  std::unique_ptr<CSettingsDevice> fresh = makeTree(10);
  changed = false;
  ASSERT_TRUE(ApplySettings(*fresh, state, true, &changed));
  EXPECT_FALSE(changed);
  // Moves one value of a child away from the state. The second apply has to bring 99 back to 11
  // and report the change, although the root's own value is unchanged.
  static_cast<CSettingsDevice*>(fresh->FindChild("P"))->value = 99;
  ASSERT_TRUE(ApplySettings(*fresh, state, true, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(static_cast<CSettingsDevice*>(fresh->FindChild("P"))->value, 11);
}

TEST(DeviceSettings, RepeatedChildNamesAreRefused) {
  CSettingsDevice root("Machine");
  root.AddChild(new CSettingsDevice("P"), nullptr, nullptr);
  root.AddChild(new CSettingsDevice("P"), nullptr, nullptr);
  common::CValueMap settings;
  // At the top level a repeated name fails the whole build, since both children would need the
  // same dictionary name.
  EXPECT_FALSE(root.BuildSettingsTree(&settings, false));
  EXPECT_FALSE(root.BuildSettingsTree(nullptr, false));

  // Below the top level the repetition fails only that child's own tree: it
  // keeps what it had before the repeated name, and the devices after it are
  // still in the tree.
  CSettingsDevice deep("Machine");
  CSettingsDevice* child = new CSettingsDevice("C");
  child->AddChild(new CSettingsDevice("X", 1), nullptr, nullptr);
  child->AddChild(new CSettingsDevice("X", 2), nullptr, nullptr);
  child->AddChild(new CSettingsDevice("Y", 3), nullptr, nullptr);
  deep.AddChild(child, nullptr, nullptr);
  deep.AddChild(new CSettingsDevice("After", 4), nullptr, nullptr);
  common::CValueMap deepSettings;
  EXPECT_TRUE(deep.BuildSettingsTree(&deepSettings, false));
  const common::CValueMap* c = deepSettings.FindSubMap(common::CAnsiString("C"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetSubMapCount(), 1);
  const common::CValueMap* x = c->FindSubMap(common::CAnsiString("X"));
  ASSERT_NE(x, nullptr);
  const common::CValue* value = x->FindValue(common::CAnsiString("Value"));
  ASSERT_NE(value, nullptr);
  int32_t first = 0;
  EXPECT_TRUE(value->GetInt32(first));
  // The two X devices hold 1 and 2, so reading 1 shows that the first one was kept and not
  // overwritten by the second.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(c->FindSubMap(common::CAnsiString("Y")), nullptr);
  EXPECT_NE(deepSettings.FindSubMap(common::CAnsiString("After")), nullptr);
}

TEST(DeviceSettings, UnknownChildrenAreSkippedAndCorrectionsFail) {
  CSettingsDevice source("Machine", 5);
  // Added ahead of "Real" and without a counterpart in the target, so the reader has to get past
  // its whole dictionary before it can read the next one.
  source.AddChild(new CSettingsDevice("Ghost", 6), nullptr, nullptr);
  source.AddChild(new CSettingsDevice("Real", 7), nullptr, nullptr);
  common::CValueMap settings;
  ASSERT_TRUE(source.BuildSettingsTree(&settings, false));
  const Bytes file = WriteSettings(settings);

  CSettingsDevice target("Machine");
  CSettingsDevice* real = new CSettingsDevice("Real");
  target.AddChild(real, nullptr, nullptr);
  bool changed = false;
  EXPECT_TRUE(ApplySettings(target, file, false, &changed));
  EXPECT_EQ(target.value, 5);
  EXPECT_EQ(real->value, 7);  // read after the skipped "Ghost"

  // A value that validation corrects makes the apply answer false.
  CSettingsDevice negative("Machine", -3);
  common::CValueMap negativeSettings;
  ASSERT_TRUE(negative.BuildSettingsTree(&negativeSettings, false));
  CSettingsDevice corrected("Machine", 1);
  EXPECT_FALSE(ApplySettings(corrected, WriteSettings(negativeSettings), false, &changed));
  // The value went from 1 to the -3 that was read and then to 0. The false answer therefore does
  // not mean that the device was left as it was.
  EXPECT_EQ(corrected.value, 0);
  // Not a dictionary at all.
  EXPECT_FALSE(ApplySettings(corrected, Bytes{0x01, 0x00}, false, &changed));
}

TEST(Device, ResetAndCommandsWalkTheChildren) {
  CDevice root;
  auto* first = new CAnsweringDevice("First", 0);
  auto* off = new CAnsweringDevice("Off", 0);
  auto* taker = new CAnsweringDevice("Taker", 300);
  auto* after = new CAnsweringDevice("After", 5);
  root.AddChild(first, nullptr, nullptr);
  root.AddChild(new emu::CComponent(), "Plain", nullptr);
  root.AddChild(off, nullptr, nullptr);
  root.AddChild(taker, nullptr, nullptr);
  root.AddChild(after, nullptr, nullptr);
  off->SetEnabled(false);

  // The reset passes over the plain component and the disabled device, hands the flags on
  // unchanged and still reaches the last child.
  EXPECT_TRUE(root.Reset(0x140));
  EXPECT_EQ(first->resets, (std::vector<uint32_t>{0x140}));
  EXPECT_TRUE(off->resets.empty());  // disabled: not reset
  EXPECT_EQ(after->resets, (std::vector<uint32_t>{0x140}));

  bool wrongState = false;
  // First and Off answer 0, so the walk goes on to Taker. Its 300 comes back unchanged and ends
  // the walk, so After is never asked.
  EXPECT_EQ(root.ExecuteCommand(common::CAnsiString("DUMP"), nullptr, false, &wrongState), 300u);
  EXPECT_EQ(off->commands.size(), 1u);  // disabled: still offered
  EXPECT_TRUE(after->commands.empty());

  CDevice failing;
  auto* refuses = new CAnsweringDevice("Refuses", 0, false);
  auto* later = new CAnsweringDevice("Later", 0);
  failing.AddChild(refuses, nullptr, nullptr);
  failing.AddChild(later, nullptr, nullptr);
  // One refusal makes the whole reset fail and ends the walk, so children behind it are not reset.
  EXPECT_FALSE(failing.Reset(2));
  EXPECT_TRUE(later->resets.empty());

  CDevice lonely;
  // Without children nothing can refuse a reset, so it succeeds, and nothing can take a command,
  // so the answer is 0.
  EXPECT_TRUE(lonely.Reset(0xFFFF));
  EXPECT_EQ(lonely.ExecuteCommand(common::CAnsiString("X"), nullptr, false, &wrongState), 0u);
  EXPECT_FALSE(lonely.DumpState(nullptr, false, nullptr));
  EXPECT_FALSE(lonely.IsMenuTransparent());
  EXPECT_TRUE(lonely.IsDevice());
}

TEST(Device, StartStopAndBindings) {
  frameworktest::CFakeMachine machine;
  CDevice device;
  device.SetName("Dev");
  device.Bind(&machine, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(device.GetMachine(), &machine);
  EXPECT_EQ(device.GetBindings()->GetMachine(), &machine);

  bool installed = false;
  int64_t line = 3;
  // The binding gets the addresses of both variables. The line holds 3 at this moment, and that is
  // the value it must have again at the end.
  ASSERT_TRUE(device.GetBindings()->AddSignal("IRQ", 1, &installed, &line));
  EXPECT_EQ(machine.rebinds, 1);  // the list knows its machine
  // Set by hand, so that Stop has an installed signal and a changed line to undo.
  installed = true;
  line = 9;
  int32_t rate = 0;
  EXPECT_TRUE(device.Start(&rate));
  EXPECT_TRUE(device.IsRunning());
  device.Stop();
  EXPECT_FALSE(device.IsRunning());
  EXPECT_FALSE(installed);  // every binding removed
  // Back to the 3 from before the binding, neither the 9 set above nor the 1 passed to AddSignal.
  EXPECT_EQ(line, 3);
}

TEST(Device, TraceAndBreakLines) {
  common::CTextConsole console;
  console.SetIgnoreDuplicates(false);
  frameworktest::CFakeMachine machine;
  machine.console = &console;
  CDevice ppi;
  ppi.SetName("PPI_1 I8255");
  // Where a short id is set it becomes the prefix of the trace lines; the device without one is
  // shown by its name. Hence "[PPI_1]" and "[Speaker]" in the expected lines.
  ppi.SetShortId("PPI_1");
  CDevice unnamed;
  unnamed.SetName("Speaker");

  // The first flag asks for a trace line and the second for a break. Without a machine both are
  // ignored: the answer is false and no line appears in the list below.
  EXPECT_FALSE(ppi.Trace(true, true, "=>A=%02Xh", 5));  // no machine
  ppi.Bind(&machine, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  unnamed.Bind(&machine, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(ppi.Trace(false, false, "nothing"));
  EXPECT_EQ(machine.breakRequests, 0);
  EXPECT_FALSE(ppi.Trace(true, false, "=>A=%02Xh", 0x3C));
  EXPECT_FALSE(unnamed.Trace(true, false, "=>SCROLL=%Xh", 0xFF));
  // Only a break is asked for and the machine does not grant it. The answer is false, but the line
  // is printed in the break colour without the word BREAK.
  EXPECT_FALSE(ppi.Trace(false, true, "<=B"));  // no break handler: traced anyway
  machine.grantBreaks = true;
  // Once the break is granted the answer turns true and the prefix gains BREAK. This is the second
  // request counted, as calls without the break flag do not ask the machine.
  EXPECT_TRUE(ppi.Trace(true, true, "<=C"));
  EXPECT_EQ(machine.breakRequests, 2);
  ppi.PrintInfo("info %d", 7);

  using Line = frameworktest::ConsoleLine;
  // Seven calls give five lines, because the call without a machine and the one with both flags
  // off print nothing. PrintInfo uses the trace colour but puts no device prefix in front.
  EXPECT_EQ(frameworktest::ConsoleLines(console),
            (std::vector<Line>{{"[PPI_1] =>A=3Ch", 0xFF9696FFu},
                               {"[Speaker] =>SCROLL=FFh", 0xFF9696FFu},
                               {"[PPI_1] <=B", 0xFFFF4B4Bu},
                               {"[PPI_1 BREAK] <=C", 0xFFFF4B4Bu},
                               {"info 7", 0xFF9696FFu}}));
}
