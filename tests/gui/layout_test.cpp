/*
 * Checks how a container arranges its children inside its free area, and how it owns, finds and
 * removes them. Most tests describe children by mode, design rectangle and parameter, add them,
 * and compare the resulting rectangles and visibility. Adding a child arranges the container at
 * once, whereas a new container size does not move the children until Arrange runs. Docked
 * children cut strips off the free area in child order, so the order of adding decides the result.
 * Later tests cover what a control takes from its ancestors: the enabled state and the font.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_elements.h"

namespace {

using fake::Control;

// Input for one child. The mode is a plain int so that a value without a layout, such as 16, can
// be passed too. For docked children the design rectangle supplies a size: DockLeft uses its
// width, DockTop its height. The parameter is the priority for hiding: 0 keeps the child, and 1 is
// given up before 2.
struct Child {
  const char* name;
  int mode;
  gui::Bounds design;
  int parameter;
};

struct Placed {
  const char* name;
  gui::Bounds bounds;
  bool visible;
};

class LayoutTest : public testing::Test {
 protected:
  void SetUp() override { container.SetBounds(0, 0, 200, 100, gui::Unit::Pixels); }

  // Sets the parameter before adding, because AddChild already arranges and must see the priority.
  // The container then owns the control, so the returned pointer dangles once the container
  // deletes the child.
  Control* Add(const Child& child) {
    Control* control = new Control(child.name, child.mode, child.design);
    control->deaths = &deaths;
    control->SetLayoutParameter(child.parameter);
    EXPECT_TRUE(container.AddChild(control));
    return control;
  }
  void AddAll(const std::vector<Child>& children) {
    for (const Child& child : children) Add(child);
  }
  void Expect(const std::vector<Placed>& placed) {
    ASSERT_EQ(container.GetChildCount(), static_cast<int>(placed.size()));
    for (size_t i = 0; i < placed.size(); ++i) {
      gui::CControlBase* child = container.GetChild(static_cast<int>(i));
      gui::Bounds b;
      child->GetBounds(b.x, b.y, b.width, b.height);
      EXPECT_EQ(b.x, placed[i].bounds.x) << placed[i].name;
      EXPECT_EQ(b.y, placed[i].bounds.y) << placed[i].name;
      EXPECT_EQ(b.width, placed[i].bounds.width) << placed[i].name;
      EXPECT_EQ(b.height, placed[i].bounds.height) << placed[i].name;
      EXPECT_EQ(child->IsVisible(false), placed[i].visible) << placed[i].name;
    }
  }

  // Declared before the container and so destroyed after it: children that the container deletes
  // at the end still write their names here.
  std::vector<std::string> deaths;
  fake::Container container{"container"};
};

}  // namespace

TEST_F(LayoutTest, DockedChildrenAndFill) {
  // A takes 20 off the top and B 10 off the bottom, both at the full width of 200. C then finds
  // 100 - 20 - 10 = 70 of height and takes 30 of the width, which leaves 170 x 70 for D.
  AddAll({{"A", gui::DockTop, {0, 0, 5, 20}, 0},
          {"B", gui::DockBottom, {0, 0, 5, 10}, 0},
          {"C", gui::DockLeft, {0, 0, 30, 5}, 0},
          {"D", gui::Fill, {0, 0, 1, 1}, 0}});
  Expect({{"A", {0, 0, 200, 20}, true},
          {"B", {0, 90, 200, 10}, true},
          {"C", {0, 20, 30, 70}, true},
          {"D", {30, 20, 170, 70}, true}});
}

TEST_F(LayoutTest, EveryPlacementMode) {
  struct Case {
    const char* what;
    std::vector<Child> children;
    std::vector<Placed> placed;
  };
  // Halves are rounded down: the 21 high centred child gets y = (100 - 21) / 2 = 39. Centred docks
  // use what is still free, so after 20 on the left and 30 on the right, TC gets x = 20 + (150 -
  // 51) / 2 = 69. A bottom-right corner of 20 moves the free right edge to 180 but leaves the
  // height alone, so R lies at 150 and is still 100 high.
  const Case cases[] = {
      {"right and bottom stack inwards",
       {{"R1", gui::DockRight, {0, 0, 30, 5}, 0}, {"R2", gui::DockRight, {0, 0, 40, 5}, 0},
        {"B1", gui::DockBottom, {0, 0, 5, 10}, 0}, {"B2", gui::DockBottom, {0, 0, 5, 20}, 0}},
       {{"R1", {170, 0, 30, 100}, true}, {"R2", {130, 0, 40, 100}, true},
        {"B1", {0, 90, 130, 10}, true}, {"B2", {0, 70, 130, 20}, true}}},
      {"centre uses the whole area and takes nothing",
       {{"L", gui::DockLeft, {0, 0, 30, 5}, 0}, {"C", gui::Centre, {9, 9, 50, 21}, 0},
        {"L2", gui::DockLeft, {0, 0, 20, 5}, 0}},
       {{"L", {0, 0, 30, 100}, true}, {"C", {75, 39, 50, 21}, true},
        {"L2", {30, 0, 20, 100}, true}}},
      {"bottom-right corner moves only the right edge",
       {{"BR", gui::BottomRight, {0, 0, 20, 10}, 0}, {"R", gui::DockRight, {0, 0, 30, 5}, 0},
        {"B", gui::DockBottom, {0, 0, 5, 5}, 0}},
       {{"BR", {180, 90, 20, 10}, true}, {"R", {150, 0, 30, 100}, true},
        {"B", {0, 95, 150, 5}, true}}},
      {"bottom-left corner moves only the left edge",
       {{"BL", gui::BottomLeft, {0, 0, 20, 10}, 0}, {"L", gui::DockLeft, {0, 0, 30, 5}, 0},
        {"T", gui::DockTop, {0, 0, 5, 5}, 0}},
       {{"BL", {0, 90, 20, 10}, true}, {"L", {20, 0, 30, 100}, true},
        {"T", {50, 0, 150, 5}, true}}},
      {"top corners",
       {{"TL", gui::TopLeft, {0, 0, 20, 10}, 0}, {"TR", gui::TopRight, {0, 0, 30, 15}, 0},
        {"F", gui::Fill, {0, 0, 1, 1}, 0}},
       {{"TL", {0, 0, 20, 10}, true}, {"TR", {170, 0, 30, 15}, true},
        {"F", {20, 0, 150, 100}, true}}},
      {"centred docks",
       {{"LC", gui::LeftCentred, {0, 0, 20, 11}, 0}, {"RC", gui::RightCentred, {0, 0, 30, 50}, 0},
        {"TC", gui::TopCentred, {0, 0, 51, 10}, 0}, {"BC", gui::BottomCentred, {0, 0, 40, 20}, 0}},
       {{"LC", {0, 44, 20, 11}, true}, {"RC", {170, 25, 30, 50}, true},
        {"TC", {69, 0, 51, 10}, true}, {"BC", {75, 80, 40, 20}, true}}},
      {"no layout and unknown modes stay put",
       {{"N", gui::NoLayout, {3, 4, 5, 6}, 0}, {"U", 16, {7, 8, 9, 10}, 0},
        {"L", gui::DockLeft, {0, 0, 30, 5}, 0}},
       {{"N", {3, 4, 5, 6}, true}, {"U", {7, 8, 9, 10}, true}, {"L", {0, 0, 30, 100}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container.DeleteAllChildren();
    AddAll(c.children);
    Expect(c.placed);
  }
}

TEST_F(LayoutTest, ChildrenAreHiddenByPriorityAndShownAgain) {
  container.SetBounds(0, 0, 150, 100, gui::Unit::Pixels);
  AddAll({{"P0", gui::DockLeft, {0, 0, 60, 5}, 0},
          {"P2", gui::DockLeft, {0, 0, 60, 5}, 2},
          {"P1", gui::DockLeft, {0, 0, 60, 5}, 1}});
  // Three strips need 180 of 150. Hiding P1, the lowest priority above 0, leaves 120, which fits.
  // P1 keeps the rectangle it was given before it was hidden.
  Expect({{"P0", {0, 0, 60, 100}, true},
          {"P2", {60, 0, 60, 100}, true},
          {"P1", {120, 0, 60, 100}, false}});
  // Still too narrow: the next pass hides priority 2 as well.
  container.SetBounds(0, 0, 100, 100, gui::Unit::Pixels);
  container.Arrange();
  Expect({{"P0", {0, 0, 60, 100}, true},
          {"P2", {60, 0, 60, 100}, false},
          {"P1", {120, 0, 60, 100}, false}});
  // Room again: every Arrange shows the managed children before placing.
  container.SetBounds(0, 0, 180, 100, gui::Unit::Pixels);
  container.Arrange();
  // 180 in 180 fits: an exact fit hides nothing.
  Expect({{"P0", {0, 0, 60, 100}, true},
          {"P2", {60, 0, 60, 100}, true},
          {"P1", {120, 0, 60, 100}, true}});
}

TEST_F(LayoutTest, AllFourSidesAreTriedInOrder) {
  container.SetBounds(0, 0, 100, 100, gui::Unit::Pixels);
  // The priorities run against the child order, so the test tells hiding by number from hiding by
  // position.
  AddAll({{"S4", gui::DockLeft, {0, 0, 30, 5}, 4},
          {"S3", gui::DockLeft, {0, 0, 30, 5}, 3},
          {"S2", gui::DockLeft, {0, 0, 30, 5}, 2},
          {"S1", gui::DockLeft, {0, 0, 30, 5}, 1},
          {"K", gui::DockLeft, {0, 0, 30, 5}, 0}});
  // 150 wide in 100: sides 1 and 2 go; 90 fits.
  EXPECT_FALSE(container.GetChild(3)->IsVisible(false));
  EXPECT_FALSE(container.GetChild(2)->IsVisible(false));
  EXPECT_TRUE(container.GetChild(1)->IsVisible(false));
  EXPECT_TRUE(container.GetChild(0)->IsVisible(false));
  // 30 wide: everything with a priority goes; K never does.
  container.SetBounds(0, 0, 30, 100, gui::Unit::Pixels);
  container.Arrange();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(container.GetChild(i)->IsVisible(false)) << i;
  EXPECT_TRUE(container.GetChild(4)->IsVisible(false));
  int x = 0, y = 0, w = 0, h = 0;
  container.GetChild(4)->GetBounds(x, y, w, h);
  EXPECT_EQ(x, 0);
}

TEST_F(LayoutTest, OnlyVisibleFillChildrenTakePart) {
  container.SetBounds(0, 0, 100, 100, gui::Unit::Pixels);
  Control* hidden = new Control("hidden fill", gui::Fill, gui::Bounds{1, 2, 3, 4});
  hidden->SetVisible(false);
  ASSERT_TRUE(container.AddChild(hidden));
  Add({"fill", gui::Fill, {0, 0, 1, 1}, 0});
  // Added after the fill child but placed before it: Fill gets what the others leave, 100 - 40 =
  // 60, whatever its index.
  Add({"side", gui::DockLeft, {0, 0, 40, 5}, 1});
  container.Arrange();
  // One visible fill child: it takes the rest and the children fit, so the
  // child with a priority stays.
  Expect({{"hidden fill", {1, 2, 3, 4}, false},
          {"fill", {40, 0, 60, 100}, true},
          {"side", {0, 0, 40, 100}, true}});
}

// Two visible fill children both get the whole rest, one on top of the other, and the result
// counts as not fitting. Children with a priority are therefore hidden although there is room: the
// 10 high side goes, and the fill children then get the full height.
TEST_F(LayoutTest, TwoVisibleFillChildrenShareTheRestAndNeverFit) {
  container.SetBounds(0, 0, 100, 100, gui::Unit::Pixels);
  Add({"F1", gui::Fill, {0, 0, 1, 1}, 0});
  Add({"F2", gui::Fill, {0, 0, 1, 1}, 0});
  Add({"side", gui::DockTop, {0, 0, 5, 10}, 1});
  Expect({{"F1", {0, 0, 100, 100}, true},
          {"F2", {0, 0, 100, 100}, true},
          {"side", {0, 0, 100, 10}, false}});
}

TEST_F(LayoutTest, AutoWidthChildrenShrinkToTheirMeasuredWidths) {
  fake::Painter painter;
  container.ownPainter = &painter;
  container.SetBounds(0, 0, 200, 50, gui::Unit::Pixels);
  Add({"L", gui::DockLeft, {0, 0, 60, 5}, 0});
  // With AutoWidthLeft the design x is not a position but a lower bound for the width: A's least
  // width is max(25, 20) = 25, B's is max(0, 10) = 10.
  Control* a = new Control("A", gui::AutoWidthLeft, gui::Bounds{25, 0, 30, 5});
  a->minimumWidth = 20;
  a->preferredWidth = 50;
  ASSERT_TRUE(container.AddChild(a));
  Control* b = new Control("B", gui::AutoWidthLeft, gui::Bounds{0, 0, 70, 5});
  b->minimumWidth = 10;
  b->preferredWidth = 40;
  ASSERT_TRUE(container.AddChild(b));
  // Room enough: the larger of the design width and the preferred width.
  Expect({{"L", {0, 0, 60, 50}, true}, {"A", {60, 0, 50, 50}, true}, {"B", {110, 0, 70, 50}, true}});

  // 150 wide: the preferred widths (50 + 40) win back 30 and fit.
  container.SetBounds(0, 0, 150, 50, gui::Unit::Pixels);
  container.Arrange();
  // A already stands at its preferred 50, so the whole 30 comes from B, which goes from 70 to 40.
  Expect({{"L", {0, 0, 60, 50}, true}, {"A", {60, 0, 50, 50}, true}, {"B", {110, 0, 40, 50}, true}});

  // 100 wide: the least widths; A's is its design x (25), more than 20.
  container.SetBounds(0, 0, 100, 50, gui::Unit::Pixels);
  container.Arrange();
  // 60 + 25 + 10 = 95. B drops to its least width and not just far enough to fill the 100, so 5
  // stay unused.
  Expect({{"L", {0, 0, 60, 50}, true}, {"A", {60, 0, 25, 50}, true}, {"B", {85, 0, 10, 50}, true}});
}

// Children give up width in child order, and shrinking stops as soon as the overrun is covered.
// Shrinking both would leave only 80 in 120.
TEST_F(LayoutTest, WidthIsWonBackOnlyUntilTheChildrenFit) {
  fake::Painter painter;
  container.ownPainter = &painter;
  container.SetBounds(0, 0, 120, 50, gui::Unit::Pixels);
  Control* a = new Control("A", gui::AutoWidthLeft, gui::Bounds{0, 0, 80, 5});
  a->minimumWidth = 10;
  a->preferredWidth = 40;
  ASSERT_TRUE(container.AddChild(a));
  Control* b = new Control("B", gui::AutoWidthLeft, gui::Bounds{0, 0, 80, 5});
  b->minimumWidth = 10;
  b->preferredWidth = 40;
  ASSERT_TRUE(container.AddChild(b));
  // 160 in 120: shrinking A to 40 wins back the 40, so B keeps its width.
  Expect({{"A", {0, 0, 40, 50}, true}, {"B", {40, 0, 80, 50}, true}});
}

TEST_F(LayoutTest, WithoutAPainterNothingIsMeasured) {
  container.SetBounds(0, 0, 50, 50, gui::Unit::Pixels);
  Control* a = new Control("A", gui::AutoWidthLeft, gui::Bounds{0, 0, 80, 5});
  a->preferredWidth = 10;
  ASSERT_TRUE(container.AddChild(a));
  // The 80 wide child overruns the 50 and stays as it is: its preferred width of 10 is not used,
  // and with parameter 0 it is not hidden.
  Expect({{"A", {0, 0, 80, 50}, true}});
}

namespace {

// The resize callback receives only the widget, so it reaches the container and its counter
// through globals.
fake::Container* g_container = nullptr;
int g_nestedCalls = 0;
void ArrangeAgain(gui::CWidget*) {
  ++g_nestedCalls;
  g_container->Arrange();
}

}  // namespace

TEST_F(LayoutTest, AnArrangeInsideAnArrangeDoesNothing) {
  Control* child = Add({"A", gui::DockLeft, {0, 0, 30, 5}, 0});
  g_container = &container;
  g_nestedCalls = 0;
  child->ResizeHandler() = ArrangeAgain;
  container.painterRequests = 0;
  // The height changes from 100 to 60, so the docked child really gets a new size and its callback
  // has a reason to run.
  container.SetBounds(0, 0, 200, 60, gui::Unit::Pixels);
  container.Arrange();  // resizes the child, whose callback arranges again
  EXPECT_EQ(g_nestedCalls, 1);
  EXPECT_EQ(container.painterRequests, 1);  // only the outer Arrange got this far
  EXPECT_FALSE(container.IsUpdateLocked(false));
  EXPECT_FALSE(child->IsUpdateLocked(false));
  g_container = nullptr;
}

TEST_F(LayoutTest, WithoutAClientAreaNothingMoves) {
  Control* child = Add({"A", gui::DockLeft, {3, 3, 30, 5}, 0});
  container.hasClientArea = false;
  container.SetBounds(0, 0, 300, 300, gui::Unit::Pixels);
  // Adding the child docked it at 0, 0 with a height of 100, so it is put back to bounds that a
  // working arrange would change.
  child->SetBounds(3, 3, 30, 5, gui::Unit::Pixels);
  container.Arrange();
  Expect({{"A", {3, 3, 30, 5}, true}});
}

TEST_F(LayoutTest, ChildrenArePlacedInTheClientAreaLessTheInsets) {
  // Left, top, right, bottom: 200 - 3 - 5 = 192 and 100 - 4 - 6 = 90.
  const int insets[4] = {3, 4, 5, 6};
  container.SetInsets(insets);
  Add({"F", gui::Fill, {0, 0, 1, 1}, 0});
  // Client coordinates: the free area starts at 0, 0 whatever the origin.
  Expect({{"F", {0, 0, 192, 90}, true}});
}

TEST_F(LayoutTest, NoLayoutChildrenAreOnlyReapplied) {
  Control* child = Add({"N", gui::NoLayout, {3, 4, 5, 6}, 0});
  // The first limit is the least width, 8. The width of 2 stored next bypasses it, and the arrange
  // brings it back to 8 without placing the child; the zero limits leave the height at 6.
  child->SetSizeLimits(8, 0, 0, 0);
  child->StoreBounds(3, 4, 2, 6, true);  // past the limits
  container.Arrange();  // UpdateBounds applies them again
  Expect({{"N", {3, 4, 8, 6}, true}});
}

TEST_F(LayoutTest, LayoutModeAndParameterRules) {
  Control* child = Add({"A", gui::DockLeft, {0, 0, 30, 5}, 3});
  EXPECT_EQ(child->GetLayoutParameter(), 3);
  child->SetLayoutMode(gui::Centre);
  EXPECT_EQ(child->GetLayoutParameter(), 0);
  child->SetLayoutParameter(2);  // ignored for centred, fill and unplaced children
  EXPECT_EQ(child->GetLayoutParameter(), 0);
  child->SetLayoutMode(gui::Fill);
  child->SetLayoutParameter(2);
  EXPECT_EQ(child->GetLayoutParameter(), 0);
  child->SetLayoutMode(gui::DockTop);
  child->SetLayoutParameter(2);
  EXPECT_EQ(child->GetLayoutParameter(), 2);
  // A change of mode arranges the parent at once.
  child->SetBounds(0, 0, 30, 5, gui::Unit::Pixels);
  child->SetLayoutMode(gui::DockRight);
  Expect({{"A", {170, 0, 30, 100}, true}});
  // The child is moved off its place again, so only an arrange triggered by SetLayoutParameter can
  // bring it back to 170.
  child->SetBounds(0, 0, 30, 5, gui::Unit::Pixels);
  child->SetLayoutParameter(1);
  Expect({{"A", {170, 0, 30, 100}, true}});
}

TEST_F(LayoutTest, AddingChildren) {
  Control* a = Add({"A", gui::NoLayout, {0, 0, 1, 1}, 0});
  EXPECT_FALSE(container.AddChild(nullptr));
  EXPECT_TRUE(container.AddChild(a));  // already ours, container not created
  EXPECT_EQ(container.GetChildCount(), 1);
  EXPECT_EQ(a->creates, 0);
  EXPECT_EQ(a->GetParent(), static_cast<gui::CWidget*>(static_cast<gui::CWidgetImpl*>(&container)));

  fake::Container other("other");
  EXPECT_FALSE(other.AddChild(a));
  EXPECT_EQ(other.GetChildCount(), 0);

  fake::ControlContainer panel("panel");
  EXPECT_FALSE(panel.AddChild(&panel));

  // A created container creates what it takes, and gives back what fails.
  ASSERT_TRUE(container.Create());
  EXPECT_TRUE(container.AddChild(a));
  EXPECT_EQ(a->creates, 1);
  // AddChild undoes its work when the child cannot be created: it is not counted and has no
  // parent. The control stays with the caller, which is why the test deletes it.
  Control* failing = new Control("failing");
  failing->failCreate = true;
  EXPECT_FALSE(container.AddChild(failing));
  EXPECT_EQ(container.GetChildCount(), 1);
  EXPECT_EQ(failing->GetParent(), nullptr);
  EXPECT_FALSE(failing->IsCreated());
  delete failing;
  Control* b = new Control("B");
  EXPECT_TRUE(container.AddChild(b));
  EXPECT_TRUE(b->IsCreated());
  // A created control keeps its parent.
  b->SetParent(nullptr);
  EXPECT_EQ(b->GetParentContainer(), static_cast<gui::CContainerBase*>(&container));
}

TEST_F(LayoutTest, RemovingAndDeletingChildren) {
  Control* a = Add({"A", gui::DockLeft, {0, 0, 10, 5}, 0});
  Control* b = Add({"B", gui::DockLeft, {0, 0, 20, 5}, 0});
  Add({"C", gui::DockLeft, {0, 0, 30, 5}, 0});
  EXPECT_FALSE(container.RemoveChild(nullptr));
  // RemoveChild calls Destroy on the child, even though it was not created, and leaves the object
  // to the caller, who must delete it. DeleteChild further down deletes the object itself.
  EXPECT_TRUE(container.RemoveChild(b));
  EXPECT_FALSE(container.RemoveChild(b));
  EXPECT_EQ(b->GetParent(), nullptr);
  EXPECT_EQ(b->destroys, 1);
  Expect({{"A", {0, 0, 10, 100}, true}, {"C", {10, 0, 30, 100}, true}});
  EXPECT_TRUE(deaths.empty());
  delete b;
  EXPECT_EQ(deaths, std::vector<std::string>{"B"});

  EXPECT_TRUE(container.DeleteChild(a));
  EXPECT_FALSE(container.DeleteChild(nullptr));
  EXPECT_EQ(deaths, (std::vector<std::string>{"B", "A"}));
  Expect({{"C", {0, 0, 30, 100}, true}});

  Add({"D", gui::NoLayout, {0, 0, 1, 1}, 0});
  container.DeleteAllChildren();
  EXPECT_EQ(container.GetChildCount(), 0);
  EXPECT_EQ(deaths, (std::vector<std::string>{"B", "A", "C", "D"}));
  container.DeleteAllChildren();
}

TEST(Container, TheDestructorDestroysAndDeletesEveryChild) {
  std::vector<std::string> deaths;
  {
    fake::Container container("c");
    ASSERT_TRUE(container.Create());
    Control* a = new Control("A");
    a->deaths = &deaths;
    Control* b = new Control("B");
    b->deaths = &deaths;
    ASSERT_TRUE(container.AddChild(a));
    ASSERT_TRUE(container.AddChild(b));
  }
  // The destructor goes from last to first, unlike DeleteAllChildren, which starts with the first
  // child.
  EXPECT_EQ(deaths, (std::vector<std::string>{"B", "A"}));
}

TEST_F(LayoutTest, FindingChildrenByPoint) {
  const int insets[4] = {10, 5, 0, 0};
  container.SetInsets(insets);
  container.SetBounds(100, 50, 200, 100, gui::Unit::Pixels);
  container.SetVisible(true);
  // Where children overlap, the one added last wins, so 30, 30 gives over. The hidden child covers
  // the whole area on top of both and must not be found.
  Control* under = Add({"under", gui::NoLayout, {0, 0, 50, 50}, 0});
  Control* over = Add({"over", gui::NoLayout, {20, 20, 50, 50}, 0});
  Control* hidden = Add({"hidden", gui::NoLayout, {0, 0, 200, 100}, 0});
  hidden->SetVisible(false);

  EXPECT_EQ(container.ChildAt(30, 30), over);
  EXPECT_EQ(container.ChildAt(10, 10), under);
  EXPECT_EQ(container.ChildAt(50, 0), nullptr);  // x < 50 fails for under, y < 20 for over
  EXPECT_EQ(container.ChildAt(70, 70), nullptr);  // right and bottom are exclusive

  // The point is in the parent's coordinates; the found child gets its own.
  int x = 100 + 10 + 25, y = 50 + 5 + 30;
  // Of x = 135, 100 is the container's origin and 10 the left inset; the remaining 25 less over's
  // own 20 gives 5. For y, 85 - 50 - 5 - 20 = 10.
  EXPECT_EQ(container.FindElementAt(x, y), static_cast<gui::CWidget*>(over));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 10);
  // Between the children: the container, with container coordinates.
  x = 100 + 150;
  y = 50 + 90;
  EXPECT_EQ(container.FindElementAt(x, y),
            static_cast<gui::CWidget*>(static_cast<gui::CWidgetImpl*>(&container)));
  // Only the origin is taken off here: 250 - 100 = 150. The insets count for the children, not for
  // the container's own coordinates.
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 90);
  x = 99;
  y = 60;
  EXPECT_EQ(container.FindElementAt(x, y), nullptr);
  container.SetVisible(false);
  x = 150;
  y = 60;
  EXPECT_EQ(container.FindElementAt(x, y), nullptr);
}

// IsEnabled(true) also asks the ancestors, IsEnabled(false) only the control's own flag. Disabling
// outer thus blocks the button two levels down without changing its flag, and enabling the panel
// does not enable a button that was disabled itself.
TEST(Control, EnabledWithItsAncestors) {
  fake::TitledWindow window("window");
  fake::ControlContainer* outer = new fake::ControlContainer("outer");
  fake::ControlContainer* panel = new fake::ControlContainer("panel");
  Control* button = new Control("button");
  ASSERT_TRUE(window.AddChild(outer));
  ASSERT_TRUE(outer->AddChild(panel));
  ASSERT_TRUE(panel->AddChild(button));
  EXPECT_TRUE(button->IsEnabled(true));
  outer->SetEnabled(false);
  EXPECT_FALSE(button->IsEnabled(true));
  EXPECT_TRUE(button->IsEnabled(false));
  outer->SetEnabled(true);
  panel->SetEnabled(false);
  EXPECT_FALSE(button->IsEnabled(true));
  button->SetEnabled(false);
  panel->SetEnabled(true);
  EXPECT_FALSE(button->IsEnabled(false));
}

// A font counts as set once it differs from the default, here by a size or a face. The search goes
// up to the nearest such font and returns a pointer to that very object, or null if there is none.
TEST(Control, InheritedFontIsTheNearestThatIsSet) {
  fake::TitledWindow window("window");
  fake::ControlContainer* panel = new fake::ControlContainer("panel");
  Control* label = new Control("label");
  ASSERT_TRUE(window.AddChild(panel));
  ASSERT_TRUE(panel->AddChild(label));
  EXPECT_EQ(label->GetInheritedFont(), nullptr);  // every font is the default
  window.font.SetSize(12);
  EXPECT_EQ(label->GetInheritedFont(), &window.font);
  panel->font.SetFace(gui::FaceArial);
  EXPECT_EQ(label->GetInheritedFont(), &panel->font);
  Control loose("loose");
  EXPECT_EQ(loose.GetInheritedFont(), nullptr);
}

TEST(Control, TooltipAndRefresh) {
  Control control("c");
  control.SetTooltip(common::CWideString(u"tip"));
  EXPECT_EQ(control.GetTooltip().CompareAnsi("tip"), 0);
  control.Refresh();
  fake::Container container("c");
  ASSERT_TRUE(container.AddChild(new Control("a")));
  container.RefreshChildren();
  container.NotifyParent(7);  // no parent: nothing
}
