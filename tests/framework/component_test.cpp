/*
 * Checks the component tree of the emulator framework: how a group saves, loads, starts and stops
 * its children, builds path names, finds missing or repeated names and hands a console down, and
 * what a bare component answers. Trees are built through AddChild, and states go through the
 * SaveComponentState and LoadComponentState helpers and are compared with bytes written out by
 * hand or with CBytes. The enabled flag ties many of the tests together: a disabled child is left
 * out of the saved stream, of loading and of starting and stopping. Order of calls is observed
 * through a log of strings that several components share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_console.h"
#include "emu/framework/component_group.h"
#include "framework/archive_bytes.h"
#include "framework/test_doubles.h"
#include "support/state_roundtrip.h"

using emu::CComponent;
using emu::CComponentGroup;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// A component that records its starts and stops in a shared log and asks for
// a bus rate.
class CLoggingComponent : public CComponent {
 public:
  // The log is borrowed, not copied, so one vector collects the calls of several components in the
  // order they happen. A rate of 0 asks for nothing, and startAnswer lets a test make the start
  // fail.
  CLoggingComponent(const char* name, std::vector<std::string>* log, int32_t rate = 0,
                    bool startAnswer = true)
      : log_(log), rate_(rate), startAnswer_(startAnswer) {
    SetName(name);
  }
  // The call is logged and the rate raised before the answer is returned, so a component that
  // refuses to start still leaves its trace in both.
  bool Start(int32_t* busRate) override {
    log_->push_back(std::string("start ") + GetName());
    // The rate is in and out: it is only ever raised. With 100 passed in, a need of 50 leaves 100,
    // a need of 1000 makes it 1000.
    if (*busRate < rate_) *busRate = rate_;
    return startAnswer_;
  }
  void Stop() override { log_->push_back(std::string("stop ") + GetName()); }

 private:
  std::vector<std::string>* log_;
  int32_t rate_;
  bool startAnswer_;
};

// Each child gets its list entry as its name and no short id. The caller owns the returned group.
CComponentGroup* MakeGroup(const char* name, std::vector<const char*> children) {
  CComponentGroup* group = new CComponentGroup();
  group->SetName(name);
  for (const char* child : children) group->AddChild(new CComponent(), child, nullptr);
  return group;
}

}  // namespace

TEST(ComponentGroup, SavedBytesLeaveDisabledChildrenOut) {
  std::unique_ptr<CComponentGroup> group(MakeGroup("G", {"A", "B", "C"}));
  group->FindChild("B")->SetEnabled(false);
  testsupport::Bytes bytes;
  ASSERT_TRUE(testsupport::SaveComponentState(*group, &bytes));
  // Spelled out byte by byte, so that the format is also checked without the CBytes encoder. The
  // third byte of a name is its check: 81h ^ 1 = 80h for "G", 81h ^ 4 = 85h for "_VER", 81h ^ 5 =
  // 84h for "_ENBL".
  const Bytes expected = {
      0xF0, 0x81, 0x80, 0x01, 0x00, 'G',                                   // group "G"
      0xF8, 0x81, 0x85, 0x04, 0x00, '_', 'V', 'E', 'R', 0x00, 0x00,        // "_VER" 0
      0xF8, 0x81, 0x84, 0x05, 0x00, '_', 'E', 'N', 'B', 'L', 0x40, 0x01,   // "_ENBL" 1
      0xF0, 0x81, 0x80, 0x01, 0x00, 'A',                                   // child "A"
      0xF8, 0x81, 0x85, 0x04, 0x00, '_', 'V', 'E', 'R', 0x00, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, '_', 'E', 'N', 'B', 'L', 0x40, 0x01,
      0xFF, 0x81, 0x80, 0x01, 0x00, 'A',
      0xF0, 0x81, 0x80, 0x01, 0x00, 'C',                                   // child "C"; no "B"
      0xF8, 0x81, 0x85, 0x04, 0x00, '_', 'V', 'E', 'R', 0x00, 0x00,
      0xF8, 0x81, 0x84, 0x05, 0x00, '_', 'E', 'N', 'B', 'L', 0x40, 0x01,
      0xFF, 0x81, 0x80, 0x01, 0x00, 'C',
      0xFF, 0x81, 0x80, 0x01, 0x00, 'G',                                   // end of "G"
  };
  EXPECT_EQ(bytes, expected);

  // An empty group with an empty name: begin, "_VER", "_ENBL", end.
  CComponentGroup empty;
  ASSERT_TRUE(testsupport::SaveComponentState(empty, &bytes));
  EXPECT_EQ(bytes, CBytes().ComponentHead("", true).End("").data);
  // A begin or end takes 5 bytes with an empty name: the mark, 81h, the check and two length
  // bytes. A record adds its text, a type and a value: "_VER" is 5 + 4 + 2 = 11, "_ENBL" 5 + 5 + 2
  // = 12, 33 bytes in all.
  EXPECT_EQ(bytes.size(), 4u + 1u + 11u + 12u + 4u + 1u);
}

TEST(ComponentGroup, LoadingFollowsTheEnabledFlags) {
  std::unique_ptr<CComponentGroup> saved(MakeGroup("G", {"A", "B", "C"}));
  // Nothing in the stream tells that "B" was skipped, so the loading tree must have the same child
  // disabled beforehand.
  saved->FindChild("B")->SetEnabled(false);
  testsupport::Bytes bytes;
  ASSERT_TRUE(testsupport::SaveComponentState(*saved, &bytes));

  // A tree that knows "B" is disabled reads the stream back.
  std::unique_ptr<CComponentGroup> same(MakeGroup("G", {"A", "B", "C"}));
  same->FindChild("B")->SetEnabled(false);
  EXPECT_TRUE(testsupport::LoadComponentState(*same, bytes));
  // One that expects "B" finds "C" in its place.
  std::unique_ptr<CComponentGroup> other(MakeGroup("G", {"A", "B", "C"}));
  EXPECT_FALSE(testsupport::LoadComponentState(*other, bytes));

  // A loaded "_ENBL" of 0 disables the component, and its group then skips it.
  const Bytes disabled = CBytes().ComponentHead("G", true).ComponentHead("A", false).End("A")
                             .ComponentHead("B", true).End("B").End("G").data;
  std::unique_ptr<CComponentGroup> group(new CComponentGroup());
  group->SetName("G");
  // Destroyed before the group that is declared above it, so CLoggingComponent must not write to
  // the log from a destructor.
  std::vector<std::string> log;
  group->AddChild(new CLoggingComponent("A", &log), nullptr, nullptr);
  group->AddChild(new CLoggingComponent("B", &log), nullptr, nullptr);
  ASSERT_TRUE(testsupport::LoadComponentState(*group, disabled));
  EXPECT_FALSE(group->FindChild("A")->IsEnabled());
  int32_t rate = 0;
  EXPECT_TRUE(group->Start(&rate));
  group->Stop();
  EXPECT_EQ(log, (std::vector<std::string>{"start B", "stop B"}));
}

TEST(ComponentGroup, LoadingRefusesOtherVersionsAndShapes) {
  // Each case departs from the accepted stream in one respect. The signed-byte case still holds
  // the value 0 but has type 40h instead of 00h, so the type of a record must match as well as its
  // value.
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"_VER 1", CBytes().Begin("G").U8("_VER", 1).Bool("_ENBL", true).End("G").data},
      {"_VER as a signed byte", CBytes().Begin("G").Record("_VER", 0x40).Raw({0})
                                    .Bool("_ENBL", true).End("G").data},
      {"another name", CBytes().ComponentHead("H", true).End("H").data},
      {"a name in other case", CBytes().ComponentHead("g", true).End("g").data},
      {"another end name", CBytes().ComponentHead("G", true).End("H").data},
      {"no end", CBytes().ComponentHead("G", true).data},
      {"a record where the group begins", CBytes().U8("G", 0).data},
  };
  for (const Case& c : cases) {
    CComponentGroup group;
    group.SetName("G");
    EXPECT_FALSE(testsupport::LoadComponentState(group, c.bytes)) << c.what;
  }
  // The counterpart to the cases: the undamaged stream loads into the same kind of group, so the
  // refusals above come from the damage.
  CComponentGroup group;
  group.SetName("G");
  EXPECT_TRUE(testsupport::LoadComponentState(group, CBytes().ComponentHead("G", true).End("G").data));
}

// A failed start does not stop the children that had already started: the log holds three starts
// and no stop. Child "4" is never asked, so its 5000 does not reach the rate.
TEST(ComponentGroup, StartStopsAtTheFirstFailingChild) {
  std::vector<std::string> log;
  CComponentGroup group;
  group.AddChild(new CLoggingComponent("1", &log, 50), nullptr, nullptr);
  group.AddChild(new CLoggingComponent("2", &log, 1000), nullptr, nullptr);
  group.AddChild(new CLoggingComponent("3", &log, 0, false), nullptr, nullptr);
  group.AddChild(new CLoggingComponent("4", &log, 5000), nullptr, nullptr);
  group.AddChild(new CLoggingComponent("5", &log), nullptr, nullptr);
  int32_t rate = 100;
  EXPECT_FALSE(group.Start(&rate));
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "start 2", "start 3"}));
  EXPECT_EQ(rate, 1000);  // raised by the children that started

  // Without the failing child: every child, rate the largest need; stops in
  // reverse order.
  log.clear();
  group.FindChild("3")->SetEnabled(false);
  // Set back by hand, since the failed start left 1000 in it. The needs 50, 1000, 5000 and 0 then
  // raise 100 to 5000.
  rate = 100;
  EXPECT_TRUE(group.Start(&rate));
  EXPECT_EQ(rate, 5000);
  group.Stop();
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "start 2", "start 4", "start 5", "stop 5",
                                           "stop 4", "stop 2", "stop 1"}));
  // An empty group leaves the rate alone.
  CComponentGroup empty;
  rate = 77;
  EXPECT_TRUE(empty.Start(&rate));
  EXPECT_EQ(rate, 77);
}

// A path runs from the component up to the child of the root, joined by dots. The root's name
// appears only when the root itself is asked.
TEST(ComponentGroup, PathNamesLeaveTheRootOut) {
  CComponentGroup root;
  root.SetName("Machine");
  CComponentGroup* device = new CComponentGroup();
  CComponentGroup* channel = new CComponentGroup();
  CComponent* leaf = new CComponent();
  root.AddChild(device, "PIT", nullptr);
  device->AddChild(channel, "CH0", nullptr);
  channel->AddChild(leaf, "Gate", nullptr);
  common::CAnsiString path;
  root.GetPathName(path);
  EXPECT_STREQ(path.GetAnsi(), "Machine");
  device->GetPathName(path);
  EXPECT_STREQ(path.GetAnsi(), "PIT");
  channel->GetPathName(path);
  EXPECT_STREQ(path.GetAnsi(), "CH0.PIT");
  leaf->GetPathName(path);
  EXPECT_STREQ(path.GetAnsi(), "Gate.CH0.PIT");

  // With true the answer also depends on the ancestors; without it only the component's own flag
  // counts. Disabling the root therefore changes the first kind of answer for the whole branch but
  // leaves the flag of the leaf set.
  EXPECT_TRUE(leaf->IsEnabled(true));
  root.SetEnabled(false);
  EXPECT_TRUE(leaf->IsEnabled());
  EXPECT_FALSE(leaf->IsEnabled(true));
  EXPECT_FALSE(channel->IsEnabled(true));
}

TEST(ComponentGroup, InvalidNamesAreFoundInTreeOrder) {
  CComponentGroup root;
  root.SetName("Machine");
  CComponentGroup* a = new CComponentGroup();
  CComponentGroup* b = new CComponentGroup();
  root.AddChild(a, "A", nullptr);
  root.AddChild(b, "B", nullptr);
  a->AddChild(new CComponent(), "X", nullptr);
  CComponent* second = new CComponent();
  b->AddChild(second, "X", nullptr);
  // The first argument asks for empty names, the second for repeated ones. The two "X" sit under
  // different parents, so names are compared across the whole tree, and the later one is reported.
  EXPECT_EQ(root.FindInvalidName(false, true), second);
  EXPECT_EQ(root.FindInvalidName(true, true), second);
  EXPECT_EQ(root.FindInvalidName(false, false), nullptr);
  EXPECT_EQ(root.FindInvalidName(true, false), nullptr);

  second->SetName("Y");
  EXPECT_EQ(root.FindInvalidName(true, true), nullptr);
  CComponent* unnamed = new CComponent();
  b->AddChild(unnamed, nullptr, nullptr);
  EXPECT_EQ(root.FindInvalidName(true, false), unnamed);
  EXPECT_EQ(root.FindInvalidName(true, true), unnamed);
  EXPECT_EQ(root.FindInvalidName(false, true), nullptr);  // one empty name is no repeat
  EXPECT_EQ(root.FindUnnamed(), unnamed);

  // A group without a name is itself the unnamed one.
  CComponentGroup anonymous;
  anonymous.AddChild(new CComponent(), nullptr, nullptr);
  EXPECT_EQ(anonymous.FindUnnamed(), &anonymous);
}

TEST(ComponentGroup, AddChildNamesParentsAndPassesTheConsole) {
  common::CTextConsole console;
  CComponentGroup group;
  group.SetConsole(&console);
  EXPECT_FALSE(group.AddChild(nullptr, "X", "Y"));
  EXPECT_EQ(group.GetChildCount(), 0);

  CComponentGroup* child = new CComponentGroup();
  child->SetName("Own");
  child->SetShortId("OWN");
  CComponent* grandchild = new CComponent();
  child->AddChild(grandchild, "Leaf", nullptr);
  // The subtree is put together before it has a console, so the pointer can only arrive when the
  // child is added to the group.
  EXPECT_EQ(grandchild->GetConsole(), nullptr);
  // Null for name and short id keeps those the child already has.
  ASSERT_TRUE(group.AddChild(child, nullptr, nullptr));
  EXPECT_STREQ(child->GetName(), "Own");
  EXPECT_STREQ(child->GetShortId().GetAnsi(), "OWN");
  EXPECT_EQ(child->GetParent(), &group);
  EXPECT_EQ(child->GetConsole(), &console);
  EXPECT_EQ(grandchild->GetConsole(), &console);  // passed down the subtree

  CComponent* renamed = new CComponent();
  ASSERT_TRUE(group.AddChild(renamed, "PPI_1 I8255", "PPI_1"));
  EXPECT_STREQ(renamed->GetName(), "PPI_1 I8255");
  EXPECT_STREQ(renamed->GetShortId().GetAnsi(), "PPI_1");
  EXPECT_EQ(group.FindChild("PPI_1 I8255"), renamed);
  EXPECT_EQ(group.FindChild("ppi_1 i8255"), nullptr);

  group.DeleteChildren();
  EXPECT_EQ(group.GetChildCount(), 0);
  EXPECT_STREQ(group.GetName(), "");
}

TEST(Component, PrintLines) {
  common::CTextConsole console;
  // Keeps repeated lines, so the missing empty lines below cannot be put down to the filtering of
  // duplicates.
  console.SetIgnoreDuplicates(false);
  CComponent component;
  // Dropped rather than held back: the line does not turn up once a console is set.
  component.Print("lost %d", 1);  // no console yet
  component.SetConsole(&console);
  component.Print("plain %d", 2);
  component.Print("%s", "");
  // An empty text gives a line through Print but none through PrintSuccess or PrintError, so the
  // expected list has a single empty line, in the plain colour.
  component.PrintSuccess("%s", "");
  component.PrintError("%s", "");
  component.PrintSuccess("ok %s", "here");
  component.PrintError("bad %04X", 0xBEEFu);
  using Line = frameworktest::ConsoleLine;
  EXPECT_EQ(frameworktest::ConsoleLines(console),
            (std::vector<Line>{{"plain 2", 0xFFC8C8C8u},
                               {"", 0xFFC8C8C8u},
                               {"ok here", 0xFF32C832u},
                               {"bad BEEF", 0xFFFF3C3Cu}}));
}

TEST(Component, BaseAnswers) {
  CComponent component;
  EXPECT_STREQ(component.GetName(), "");
  EXPECT_EQ(component.FindUnnamed(), &component);
  EXPECT_FALSE(component.BindSettings(nullptr, false));
  EXPECT_TRUE(component.ValidateSettings(true));
  EXPECT_FALSE(component.IsCpu());
  EXPECT_FALSE(component.IsDevice());
  int32_t rate = 9;
  EXPECT_TRUE(component.Start(&rate));
  EXPECT_EQ(rate, 9);
}

TEST(ComponentState, RoundTrips) {
  // The factory names the component the same way each time, which matters because loading refuses
  // a group of another name.
  EXPECT_TRUE(testsupport::StateRoundTrip([] {
    CComponent* component = new CComponent();
    component->SetName("Leaf");
    return component;
  }));
  auto tree = [] { return MakeGroup("G", {"A", "B", "C"}); };
  EXPECT_TRUE(testsupport::StateRoundTrip(tree));
  // Clearing the root's flag gives the round trip a state that a newly made tree does not have.
  EXPECT_TRUE(testsupport::StateRoundTrip(
      tree, [](CComponent* root) { root->SetEnabled(false); }));
}
