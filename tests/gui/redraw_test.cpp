/*
 * Checks what Redraw paints and what it leaves behind: the element's rectangle, the part asked
 * for, the clip in force and the dirty rectangle given back. The fixture's window holds the
 * painter, and windowless controls reach it through their parent, so their rectangles are in
 * window coordinates. Paint calls are collected in the shared paints vector, which shows their
 * order and has to be cleared before a second redraw is examined. Rectangles include their right
 * and bottom edges: a control at x 10 with width 50 ends at 10 + 50 - 1 = 59.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_elements.h"

namespace {

void ExpectRect(const gui::Rect& r, int left, int top, int right, int bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

// A window that owns the painter, with windowless controls inside that
// draw through it.
class RedrawTest : public testing::Test {
 protected:
  void SetUp() override {
    window.ownPainter = &painter;
    window.paints = &paints;
    window.SetBounds(0, 0, 200, 100, gui::Unit::Pixels);
    window.SetVisible(true);
  }
  // The control has to be in the window before it is redrawn, since it has no painter without a
  // parent. The pointer is returned so that a test can hide, lock or redraw the control later.
  fake::Control* AddControl(const char* name, gui::Bounds bounds) {
    fake::Control* control = new fake::Control(name, gui::NoLayout, bounds);
    control->MakeWindowless(true);
    control->paints = &paints;
    EXPECT_TRUE(window.AddChild(control));
    return control;
  }

  // The window keeps pointers to the painter and to the paint list. Members are destroyed in
  // reverse order, so declaring the window last makes it go first, while both still exist.
  fake::Painter painter;
  std::vector<fake::PaintCall> paints;
  fake::Container window{"window"};
};

}  // namespace

TEST_F(RedrawTest, AControlPaintsItsWholeRectangleAtItsOffset) {
  fake::Control* control = AddControl("c", gui::Bounds{10, 5, 50, 20});
  gui::Rect dirty;
  // The position is relative to the control, and a width or height of -1 asks for all of it.
  EXPECT_TRUE(control->Redraw(0, 0, -1, -1, &dirty));
  ASSERT_EQ(paints.size(), 1u);
  ExpectRect(paints[0].element, 10, 5, 59, 24);
  ExpectRect(paints[0].area, 10, 5, 59, 24);
  ExpectRect(paints[0].clip, 10, 5, 59, 24);
  ExpectRect(dirty, 10, 5, 59, 24);
  EXPECT_EQ(painter.begins, 1);
  EXPECT_EQ(painter.ends, 1);
  // Without a clip before, the element's clip stays set.
  gui::Rect clip;
  ASSERT_TRUE(painter.GetClip(clip));
  ExpectRect(clip, 10, 5, 59, 24);
}

TEST_F(RedrawTest, TheRequestedAreaIsCutToTheControl) {
  fake::Control* control = AddControl("c", gui::Bounds{10, 5, 50, 20});
  struct Case {
    int x, y, width, height;
    bool painted;
    gui::Rect area;
  };
  // The request is in the control's own coordinates and the expected area in the window's. In the
  // first case 5 of the 20 columns lie left of the control, so 15 remain and the area runs from 10
  // to 10 + 15 - 1 = 24. In the third, y -25 with height 30 leaves 5 rows, from 5 to 9.
  const Case cases[] = {
      {-5, 0, 20, 10, true, {10, 5, 24, 14}},    // from x 0 with width 15
      {40, 15, 30, 30, true, {50, 20, 59, 24}},  // not past the right and bottom edges
      {0, -25, -1, 30, true, {10, 5, 59, 9}},
      {50, 0, 10, 10, false, {}},                // starts past the right edge
      {0, 20, 10, 10, false, {}},
      {-20, 0, 20, 10, false, {}},               // nothing left
      {0, 0, 0, 10, false, {}},
  };
  for (const Case& c : cases) {
    paints.clear();
    // The -1 values show whether Redraw wrote the rectangle: it must stay untouched when nothing
    // was painted.
    gui::Rect dirty{-1, -1, -1, -1};
    EXPECT_EQ(control->Redraw(c.x, c.y, c.width, c.height, &dirty), c.painted) << c.x << "," << c.y;
    if (c.painted) {
      ASSERT_EQ(paints.size(), 1u);
      ExpectRect(paints[0].area, c.area.left, c.area.top, c.area.right, c.area.bottom);
      ExpectRect(dirty, c.area.left, c.area.top, c.area.right, c.area.bottom);
    } else {
      EXPECT_TRUE(paints.empty());
      ExpectRect(dirty, -1, -1, -1, -1);
    }
  }
}

TEST_F(RedrawTest, AControlKeepsAnOuterClipAndGivesItBack) {
  fake::Control* control = AddControl("c", gui::Bounds{10, 5, 50, 20});
  painter.SetClip(gui::Rect{0, 0, 30, 10});
  EXPECT_TRUE(control->Redraw(0, 0, -1, -1, nullptr));
  ASSERT_EQ(paints.size(), 1u);
  // The clip in force is the overlap of the outer clip and the control: left and top come from the
  // control, right and bottom from the outer clip.
  ExpectRect(paints[0].clip, 10, 5, 30, 10);
  gui::Rect clip;
  ASSERT_TRUE(painter.GetClip(clip));
  ExpectRect(clip, 0, 0, 30, 10);
  // A clip that misses the control entirely: the control's own rectangle.
  paints.clear();
  painter.SetClip(gui::Rect{100, 50, 120, 60});
  EXPECT_TRUE(control->Redraw(0, 0, -1, -1, nullptr));
  ExpectRect(paints[0].clip, 10, 5, 59, 24);
}

TEST_F(RedrawTest, NothingIsPaintedWhileHiddenLockedOrWithoutDrawing) {
  fake::Control* control = AddControl("c", gui::Bounds{10, 5, 50, 20});
  gui::Rect dirty{-1, -1, -1, -1};
  control->LockUpdates(true);
  EXPECT_FALSE(control->Redraw(0, 0, -1, -1, &dirty));
  control->LockUpdates(false);
  control->SetVisible(false);
  EXPECT_FALSE(control->Redraw(0, 0, -1, -1, &dirty));
  control->SetVisible(true);
  // When the painter refuses to begin, the redraw stops before painting, and the count of begins
  // stays at 0.
  painter.canBegin = false;
  EXPECT_FALSE(control->Redraw(0, 0, -1, -1, &dirty));
  EXPECT_TRUE(paints.empty());
  EXPECT_EQ(painter.begins, 0);
  painter.canBegin = true;
  // Here drawing has begun before the control reports that it drew nothing, so the painter must
  // still be ended once, although Redraw returns false and leaves dirty alone.
  control->paintResult = false;  // drew nothing
  EXPECT_FALSE(control->Redraw(0, 0, -1, -1, &dirty));
  EXPECT_EQ(painter.ends, 1);
  ExpectRect(dirty, -1, -1, -1, -1);
  fake::Control loose("loose", gui::NoLayout, gui::Bounds{0, 0, 10, 10});
  EXPECT_FALSE(loose.Redraw(0, 0, -1, -1, &dirty));  // no painter without a parent
}

TEST_F(RedrawTest, AContainerPaintsItselfThenTheChildrenInTheArea) {
  // The left and top insets shift the children: b at (100, 50) with size 30 x 10 lands on (104,
  // 52)-(133, 61).
  const int insets[4] = {4, 2, 0, 0};
  window.SetInsets(insets);
  AddControl("a", gui::Bounds{0, 0, 20, 20});
  AddControl("b", gui::Bounds{100, 50, 30, 10});
  fake::Control* hidden = AddControl("hidden", gui::Bounds{0, 0, 200, 100});
  hidden->SetVisible(false);
  AddControl("empty", gui::Bounds{5, 5, 0, 10});
  AddControl("far", gui::Bounds{150, 80, 10, 10});
  gui::Rect dirty;
  // The area (0, 0)-(139, 69) holds a (at 4, 2) and b (at 104, 52) but not far.
  EXPECT_TRUE(window.Redraw(0, 0, 140, 70, &dirty));
  std::vector<std::string> names;
  for (const fake::PaintCall& call : paints) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"window", "a", "b"}));
  ExpectRect(paints[0].element, 0, 0, 199, 99);
  ExpectRect(paints[0].area, 0, 0, 139, 69);
  ExpectRect(paints[1].element, 4, 2, 23, 21);
  ExpectRect(paints[2].element, 104, 52, 133, 61);
  ExpectRect(paints[2].area, 104, 52, 133, 61);
  // The children paint inside the client area only.
  ExpectRect(paints[1].clip, 4, 2, 23, 21);
  ExpectRect(dirty, 0, 0, 139, 69);

  // An area on b's right half: only b, and only that part.
  paints.clear();
  // The request covers x 119 to 218 and y 55 to 57, and b ends at x 133. The window paints itself
  // first as before, hence two calls, while a ends at x 23 and is skipped.
  EXPECT_TRUE(window.Redraw(119, 55, 100, 3, &dirty));
  ASSERT_EQ(paints.size(), 2u);
  ExpectRect(paints[1].area, 119, 55, 133, 57);
}

TEST_F(RedrawTest, TheContainersDirtyRectangleJoinsTheChildren) {
  window.paintResult = false;  // the window itself draws nothing
  AddControl("a", gui::Bounds{10, 10, 20, 20});
  AddControl("b", gui::Bounds{100, 50, 30, 10});
  gui::Rect dirty;
  EXPECT_TRUE(window.Redraw(0, 0, -1, -1, &dirty));
  // The union of a, (10, 10)-(29, 29), and b, (100, 50)-(129, 59), including the gap between them.
  // The window adds nothing because it drew nothing.
  ExpectRect(dirty, 10, 10, 129, 59);
  // Only children that paint count.
  dynamic_cast<fake::Control*>(window.GetChild(0))->paintResult = false;
  EXPECT_TRUE(window.Redraw(0, 0, -1, -1, &dirty));
  ExpectRect(dirty, 100, 50, 129, 59);
  dynamic_cast<fake::Control*>(window.GetChild(1))->paintResult = false;
  // The redraw before has filled dirty, so it is marked again to show that a redraw without any
  // painting leaves it alone.
  dirty = gui::Rect{-1, -1, -1, -1};
  EXPECT_FALSE(window.Redraw(0, 0, -1, -1, &dirty));
  ExpectRect(dirty, -1, -1, -1, -1);
}

TEST_F(RedrawTest, AHiddenContainerPaintsNothingAndTheClipComesBack) {
  AddControl("a", gui::Bounds{10, 10, 20, 20});
  painter.SetClip(gui::Rect{0, 0, 50, 50});
  EXPECT_TRUE(window.Redraw(0, 0, -1, -1, nullptr));
  // The window is larger than the outer clip and paints with that clip unchanged, while the
  // child's clip narrows to its own rectangle.
  ExpectRect(paints[0].clip, 0, 0, 50, 50);
  ExpectRect(paints[1].clip, 10, 10, 29, 29);
  gui::Rect clip;
  ASSERT_TRUE(painter.GetClip(clip));
  ExpectRect(clip, 0, 0, 50, 50);
  paints.clear();
  window.SetVisible(false);
  EXPECT_FALSE(window.Redraw(0, 0, -1, -1, nullptr));
  EXPECT_TRUE(paints.empty());
}

// Offsets add up through the levels: the inner control at (5, 5) in a panel at (20, 10) is painted
// from (25, 15).
TEST_F(RedrawTest, APanelIsRepaintedAsAContainer) {
  fake::ControlContainer* panel =
      new fake::ControlContainer("panel", gui::NoLayout, gui::Bounds{20, 10, 100, 50});
  panel->MakeWindowless(true);
  panel->paints = &paints;
  ASSERT_TRUE(window.AddChild(panel));
  fake::Control* inside = new fake::Control("inside", gui::NoLayout, gui::Bounds{5, 5, 10, 10});
  inside->MakeWindowless(true);
  inside->paints = &paints;
  ASSERT_TRUE(panel->AddChild(inside));
  // Locked updates stop a control but not a container.
  panel->LockUpdates(true);
  EXPECT_TRUE(panel->Redraw(0, 0, -1, -1, nullptr));
  ASSERT_EQ(paints.size(), 2u);
  ExpectRect(paints[0].element, 20, 10, 119, 59);
  ExpectRect(paints[1].element, 25, 15, 34, 24);
}

TEST_F(RedrawTest, AContainerThatCannotDrawLeavesTheClipAsItWas) {
  // With these insets the children's area starts at (10, 10), so a clip narrowed for the children
  // and not put back would differ from the one set below.
  const int insets[4] = {10, 10, 0, 0};
  window.SetInsets(insets);
  AddControl("a", gui::Bounds{0, 0, 20, 20});
  painter.canBegin = false;
  painter.SetClip(gui::Rect{0, 0, 50, 50});
  EXPECT_FALSE(window.Redraw(0, 0, -1, -1, nullptr));
  EXPECT_TRUE(paints.empty());
  gui::Rect clip;
  ASSERT_TRUE(painter.GetClip(clip));
  ExpectRect(clip, 0, 0, 50, 50);
}
