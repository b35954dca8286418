/*
 * Checks the unit conversion and the state that an element keeps for itself: bounds, size limits,
 * visibility, update locks, colour and callbacks. SetBounds converts units, applies the limits,
 * stores the result and then reports a move, a resize or both, while StoreBounds stores values as
 * given and reports nothing. The callbacks receive only the element and the event's values, so
 * they count through the globals g_events and g_inputs, which must point at live objects whenever
 * a callback can run. Tests therefore set them before the first event and move them off local
 * counters before those go away.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fake_elements.h"
#include "gui/types.h"
#include "gui/widget.h"

namespace {

using gui::Unit;

// Counts the reported moves and resizes and keeps the element passed with each, in the order of
// the calls.
struct Events {
  int moves = 0;
  int resizes = 0;
  std::vector<gui::CWidget*> elements;
};
Events* g_events = nullptr;

void CountMove(gui::CWidget* element) {
  ++g_events->moves;
  g_events->elements.push_back(element);
}
void CountResize(gui::CWidget* element) {
  ++g_events->resizes;
  g_events->elements.push_back(element);
}

class WidgetTest : public testing::Test {
 protected:
  // The counters are connected before the handlers, because CountMove and CountResize write
  // through g_events without checking it.
  void SetUp() override {
    g_events = &events;
    element.MoveHandler() = CountMove;
    element.ResizeHandler() = CountResize;
  }
  // The counters die with the fixture, so the global must not keep pointing at them.
  void TearDown() override { g_events = nullptr; }
  gui::Bounds BoundsOf(const gui::CWidget& widget) {
    gui::Bounds b;
    widget.GetBounds(b.x, b.y, b.width, b.height);
    return b;
  }

  Events events;
  fake::Element element;
};

void ExpectBounds(const gui::CWidget& widget, int x, int y, int width, int height) {
  int bx = 0, by = 0, bw = 0, bh = 0;
  widget.GetBounds(bx, by, bw, bh);
  EXPECT_EQ(bx, x);
  EXPECT_EQ(by, y);
  EXPECT_EQ(bw, width);
  EXPECT_EQ(bh, height);
}

}  // namespace

// A length becomes pixels as (tenths of a millimetre * dpi + 127) / 254, in whole numbers. The 127
// rounds positive lengths to the nearest pixel, but the division drops the fraction toward zero,
// so small negative lengths become 0.
TEST(Units, MillimetresAndTenthsAtTheGuiResolution) {
  struct Case {
    int value;
    Unit unit;
    int dpi;
    int pixels;
  };
  const Case cases[] = {
      {10, Unit::Pixels, 96, 10},
      {-7, Unit::Pixels, 96, -7},
      {10, Unit::Millimetres, 96, 38},         // (10 * 96 * 10 + 127) / 254
      {10, Unit::TenthsOfMillimetre, 96, 4},   // (960 + 127) / 254
      {-1, Unit::TenthsOfMillimetre, 96, 0},   // 31 / 254, toward zero
      {-2, Unit::TenthsOfMillimetre, 96, 0},   // -65 / 254
      {-3, Unit::TenthsOfMillimetre, 96, -0},  // -161 / 254
      {-4, Unit::TenthsOfMillimetre, 96, -1},  // -257 / 254
      {-10, Unit::Millimetres, 96, -37},       // (-9600 + 127) / 254
      {1, Unit::Millimetres, 137, 5},          // (1370 + 127) / 254
      {100, Unit::Millimetres, 137, 539},
      {25, Unit::TenthsOfMillimetre, 200, 20},  // (5000 + 127) / 254
      {10, static_cast<Unit>(3), 96, 10},       // unknown units are pixels
      {10, static_cast<Unit>(-1), 96, 10},
  };
  // The resolutions are globals that other tests rely on, so they are put back at the end. The
  // loop uses EXPECT rather than ASSERT, so a failed case does not skip that.
  const int savedX = gui::g_guiDpiX, savedY = gui::g_guiDpiY;
  for (const Case& c : cases) {
    gui::g_guiDpiX = c.dpi;
    gui::g_guiDpiY = 96;
    int horizontal = c.value, vertical = c.value;
    gui::ConvertToPixels(horizontal, vertical, c.unit);
    EXPECT_EQ(horizontal, c.pixels) << c.value << " unit " << static_cast<int>(c.unit);
    // The second value always takes the vertical resolution.
    int h2 = 0, v2 = c.value;
    // The horizontal resolution is set far off so that using it for the vertical value would show:
    // 10 millimetres would give 394 pixels instead of 38 at 96.
    gui::g_guiDpiX = 1000;
    gui::g_guiDpiY = c.dpi;
    gui::ConvertToPixels(h2, v2, c.unit);
    EXPECT_EQ(v2, c.pixels) << c.value;
  }
  gui::g_guiDpiX = savedX;
  gui::g_guiDpiY = savedY;
}

// This holds only while nothing in the process has changed the resolutions, so tests that change
// them must restore them.
TEST(Units, TheResolutionStartsAt96) {
  EXPECT_EQ(gui::g_screenDpiX, 96);
  EXPECT_EQ(gui::g_screenDpiY, 96);
  EXPECT_EQ(gui::g_guiDpiX, 96);
  EXPECT_EQ(gui::g_guiDpiY, 96);
  EXPECT_FALSE(gui::g_screenDpiValid);
  EXPECT_FALSE(gui::g_guiDpiValid);
}

TEST_F(WidgetTest, StartValues) {
  ExpectBounds(element, 0, 0, 0, 0);
  EXPECT_FALSE(element.IsCreated());
  EXPECT_FALSE(element.IsVisible(false));
  EXPECT_FALSE(element.IsDialog());
  EXPECT_FALSE(element.IsUpdateLocked(false));
  EXPECT_EQ(element.UserValue(), 0);
  EXPECT_EQ(element.UserData(), nullptr);
  EXPECT_TRUE(element.GetEraseBackground());
  // GetColour returns false while the default colour is in use and must then leave its argument as
  // it was, which a recognisable value makes visible.
  gui::Colour colour{false, 0x12345678u};
  EXPECT_FALSE(element.GetColour(colour));
  EXPECT_EQ(colour.argb, 0x12345678u);  // untouched
  int a = -1, b = -1, c = -1, d = -1;
  element.GetSizeLimits(a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_EQ(element.GetParent(), nullptr);
  EXPECT_EQ(element.GetTopLevelWindow(), nullptr);
  EXPECT_EQ(element.GetFrameWindow(), nullptr);
}

TEST_F(WidgetTest, SetBoundsTable) {
  struct Case {
    const char* what;
    gui::Bounds start;
    // The order is minimum width, minimum height, maximum width, maximum height, and 0 means no
    // limit.
    int limits[4];
    gui::Bounds request;
    Unit unit;
    gui::Bounds result;
    int moves, resizes;
    bool changed;
  };
  // Units are converted before the size is judged. In the tenths case -1 gives (-96 + 127) / 254 =
  // 0, a real width that the minimum raises to 20, while -5 gives (-480 + 127) / 254 = -1, which
  // is negative and keeps the height of 30.
  const Case cases[] = {
      {"negative size keeps the size", {5, 5, 10, 10}, {0, 0, 0, 0}, {0, 0, -1, -1},
       Unit::Pixels, {0, 0, 10, 10}, 1, 0, true},
      {"nothing changes", {5, 5, 10, 10}, {0, 0, 0, 0}, {5, 5, 10, 10}, Unit::Pixels,
       {5, 5, 10, 10}, 0, 0, false},
      {"size only", {5, 5, 10, 10}, {0, 0, 0, 0}, {5, 5, 11, 10}, Unit::Pixels, {5, 5, 11, 10},
       0, 1, true},
      {"negative positions are taken", {5, 5, 10, 10}, {0, 0, 0, 0}, {-3, -4, 10, 10},
       Unit::Pixels, {-3, -4, 10, 10}, 1, 0, true},
      {"millimetres", {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 10, 20}, Unit::Millimetres,
       {4, 8, 38, 76}, 1, 1, true},
      {"tenths: -1 becomes 0 and then the minimum", {0, 0, 30, 30}, {20, 0, 0, 0},
       {0, 0, -1, -5}, Unit::TenthsOfMillimetre, {0, 0, 20, 30}, 0, 1, true},
      {"raised to the minimum", {0, 0, 0, 0}, {50, 20, 0, 0}, {0, 0, 30, 10}, Unit::Pixels,
       {0, 0, 50, 20}, 0, 1, true},
      {"lowered to the maximum, any height", {0, 0, 0, 0}, {0, 0, 40, 0}, {0, 0, 100, 5000},
       Unit::Pixels, {0, 0, 40, 5000}, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Element e;
    e.StoreBounds(c.start.x, c.start.y, c.start.width, c.start.height, false);
    e.SetSizeLimits(c.limits[0], c.limits[1], c.limits[2], c.limits[3]);
    // SetSizeLimits may have resized the element to fit, so the start bounds are stored again. The
    // handlers are attached after this, so only the SetBounds call under test is counted.
    e.StoreBounds(c.start.x, c.start.y, c.start.width, c.start.height, false);
    Events seen;
    g_events = &seen;
    e.MoveHandler() = CountMove;
    e.ResizeHandler() = CountResize;
    EXPECT_EQ(e.SetBounds(c.request.x, c.request.y, c.request.width, c.request.height, c.unit),
              c.changed);
    ExpectBounds(e, c.result.x, c.result.y, c.result.width, c.result.height);
    EXPECT_EQ(seen.moves, c.moves);
    EXPECT_EQ(seen.resizes, c.resizes);
    // The move is reported before the resize, both with the element's widget part.
    for (gui::CWidget* reported : seen.elements) EXPECT_EQ(reported, static_cast<gui::CWidget*>(&e));
    // The local counter ends with this pass, so the global goes back to the fixture's counters
    // first.
    g_events = &events;
  }
}

TEST_F(WidgetTest, MoveBeforeResize) {
  std::vector<int> order;
  // A lambda without captures cannot use a local variable but can use a static one, so the static
  // pointer leads it to the vector of this run.
  static std::vector<int>* s_order;
  s_order = &order;
  element.MoveHandler() = [](gui::CWidget*) { s_order->push_back(1); };
  element.ResizeHandler() = [](gui::CWidget*) { s_order->push_back(2); };
  element.SetBounds(1, 1, 1, 1, Unit::Pixels);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(WidgetTest, SizeLimitsSwapClampAndResize) {
  struct Case {
    int limits[4];
    bool result;
    int stored[4];
    int width, height;  // from a start of 80 x 30
  };
  // A minimum above a maximum other than 0 is swapped with it, so 100 and 60 become 60 and 100. A
  // negative limit is stored as 0 and makes the call return false, but the other limits still take
  // effect: 90 with -1 widens the element from 80 to 90.
  const Case cases[] = {
      {{100, 0, 60, 0}, true, {60, 0, 100, 0}, 80, 30},
      {{-5, 0, 0, 0}, false, {0, 0, 0, 0}, 80, 30},
      {{0, 40, 0, 0}, true, {0, 40, 0, 0}, 80, 40},
      {{0, 0, 50, 20}, true, {0, 0, 50, 20}, 50, 20},
      {{90, 0, 0, -1}, false, {90, 0, 0, 0}, 90, 30},
      {{0, 50, 0, 10}, true, {0, 10, 0, 50}, 80, 30},
  };
  for (const Case& c : cases) {
    fake::Element e;
    e.StoreBounds(0, 0, 80, 30, false);
    EXPECT_EQ(e.SetSizeLimits(c.limits[0], c.limits[1], c.limits[2], c.limits[3]), c.result);
    int stored[4];
    e.GetSizeLimits(stored[0], stored[1], stored[2], stored[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stored[i], c.stored[i]) << c.limits[0] << " " << i;
    ExpectBounds(e, 0, 0, c.width, c.height);
  }
}

TEST_F(WidgetTest, PositionAndSizeHelpersReportTheirOwnPart) {
  element.StoreBounds(1, 2, 3, 4, false);
  EXPECT_FALSE(element.SetPosition(1, 2));
  EXPECT_TRUE(element.SetPosition(1, 9));
  EXPECT_FALSE(element.SetSize(3, 4));
  EXPECT_TRUE(element.SetSize(3, 8));
  element.SetSizeLimits(10, 0, 0, 0);  // raises the width to 10
  ExpectBounds(element, 1, 9, 10, 8);
  // The result tells whether the stored size changed, not whether the request was met: 5 is raised
  // to 10, which is already the width, so there is no event either.
  EXPECT_FALSE(element.SetSize(5, 8));  // the minimum keeps it at 10
  EXPECT_EQ(events.moves, 1);
  EXPECT_EQ(events.resizes, 2);
}

TEST_F(WidgetTest, PreferredBoundsAreTheBounds) {
  element.SetBounds(1, 2, 3, 4, Unit::Pixels);
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_FALSE(element.GetPreferredBounds(x, y, w, h));
  // The weights give each value its own decimal digit, so swapped values would change the sum: 1 +
  // 20 + 300 + 4000 = 4321.
  EXPECT_EQ(x + y * 10 + w * 100 + h * 1000, 4321);
}

TEST_F(WidgetTest, StoreBoundsReportsAnyDifferenceWithoutEvents) {
  element.SetSizeLimits(50, 50, 0, 0);
  EXPECT_TRUE(element.StoreBounds(1, 2, 3, 4, false));  // no limits applied
  ExpectBounds(element, 1, 2, 3, 4);
  EXPECT_FALSE(element.StoreBounds(1, 2, 3, 4, false));
  // The bounds are the same and only the visible flag differs, which is enough for a result of
  // true.
  EXPECT_TRUE(element.StoreBounds(1, 2, 3, 4, true));
  EXPECT_TRUE(element.IsVisible(false));
  EXPECT_EQ(events.moves + events.resizes, 1);  // from SetSizeLimits only
}

TEST_F(WidgetTest, CreateAppliesTheStoredBoundsOnlyWithAWindow) {
  element.SetSizeLimits(20, 0, 0, 0);
  element.StoreBounds(7, 8, 9, 10, true);  // stored as given
  // Setting the limits has already widened the element from 0 to 20 and reported it, so the counts
  // start again here.
  events = Events();
  EXPECT_TRUE(element.Create());
  EXPECT_TRUE(element.IsCreated());
  ExpectBounds(element, 7, 8, 20, 10);  // applied through SetBounds: limits hold
  EXPECT_EQ(events.moves, 0);
  // The position is the same as stored, so there is no move. The minimum raises the width from 9
  // to 20, which is the one resize.
  EXPECT_EQ(events.resizes, 1);
  EXPECT_TRUE(element.IsVisible(false));
  element.Destroy();
  EXPECT_FALSE(element.IsCreated());

  // Without a window to read back, the stored values are left as they are.
  fake::Element windowless;
  windowless.hasWindow = false;
  // The same limit and bounds as above, but Create does not pass them through SetBounds here, so
  // the width stays at 9, below the minimum.
  windowless.SetSizeLimits(20, 0, 0, 0);
  windowless.StoreBounds(7, 8, 9, 10, true);
  EXPECT_TRUE(windowless.Create());
  EXPECT_TRUE(windowless.IsCreated());
  ExpectBounds(windowless, 7, 8, 9, 10);
}

TEST_F(WidgetTest, UpdateLocksNest) {
  element.LockUpdates(false);
  EXPECT_FALSE(element.IsUpdateLocked(false));
  element.LockUpdates(true);
  element.LockUpdates(true);
  element.LockUpdates(false);
  EXPECT_TRUE(element.IsUpdateLocked(true));
  element.LockUpdates(false);
  EXPECT_FALSE(element.IsUpdateLocked(false));
  // An unlock without a matching lock is ignored. If the count could fall below zero, the single
  // lock that follows would not lock the element.
  element.LockUpdates(false);
  element.LockUpdates(true);
  EXPECT_TRUE(element.IsUpdateLocked(false));
}

// Two colours that both use the default count as equal whatever their values. A change of the flag
// counts as a change even when the value stays the same, so the last SetColour repaints.
TEST_F(WidgetTest, ColourRepaintsOnlyOnARealChange) {
  element.SetColour(gui::Colour{true, 0xFF000000u});  // the start value
  EXPECT_EQ(element.invalidations, 0);
  element.SetColour(gui::Colour{true, 0xFF123456u});  // default either way
  EXPECT_EQ(element.invalidations, 0);
  element.SetColour(gui::Colour{false, 0xFF123456u});
  element.SetColour(gui::Colour{false, 0xFF123456u});
  EXPECT_EQ(element.invalidations, 1);
  gui::Colour read;
  EXPECT_TRUE(element.GetColour(read));
  EXPECT_FALSE(read.useDefault);
  EXPECT_EQ(read.argb, 0xFF123456u);
  element.SetColour(gui::Colour{true, 0xFF123456u});  // default on, same value
  EXPECT_EQ(element.invalidations, 2);
  EXPECT_FALSE(element.GetColour(read));
}

namespace {

struct Inputs {
  int keys = 0;
  int mice = 0;
};
Inputs* g_inputs = nullptr;

// Returns true for one particular input only, so that a test can tell the callback's answer being
// passed on from a fixed result. OnMouse does the same with x 3 and the left button.
bool OnKey(gui::CWidget*, gui::KeyCode key, bool pressed) {
  ++g_inputs->keys;
  return key == gui::KeyA && pressed;
}
bool OnMouse(gui::CWidget*, int x, int, gui::MouseEvent event) {
  ++g_inputs->mice;
  return x == 3 && event == gui::MouseEvent::LeftDown;
}

// Delivers input while it is taken apart, as a late window message would.
class DyingElement : public fake::Element {
 public:
  // The result goes through a pointer because it is read after the element is gone, so the flag
  // must outlive the element.
  explicit DyingElement(bool* handled) : handled_(handled) {}
  ~DyingElement() override {
    // Suppression has to come first, since the handlers are still attached and would otherwise run
    // for the input and the move and resize below. Inside the class, OnKey and OnMouse are the
    // element's own methods, not the free functions above.
    SuppressEvents();
    *handled_ = OnKey(gui::KeyA, true) || OnMouse(3, 0, gui::MouseEvent::LeftDown);
    OnMoved();
    OnResized();
  }

 private:
  bool* handled_;
};

}  // namespace

TEST_F(WidgetTest, KeyAndMouseCallbacks) {
  Inputs inputs;
  g_inputs = &inputs;
  EXPECT_FALSE(element.OnKey(gui::KeyA, true));  // no callback
  element.KeyHandler() = OnKey;
  element.MouseHandler() = OnMouse;
  EXPECT_TRUE(element.OnKey(gui::KeyA, true));
  EXPECT_FALSE(element.OnKey(gui::KeyA, false));
  EXPECT_TRUE(element.OnMouse(3, 4, gui::MouseEvent::LeftDown));
  EXPECT_FALSE(element.OnMouse(3, 4, gui::MouseEvent::Move));
  // The very first key call came before a handler was attached, so it is not counted.
  EXPECT_EQ(inputs.keys, 2);
  EXPECT_EQ(inputs.mice, 2);
  g_inputs = nullptr;
}

TEST_F(WidgetTest, NoCallbackRunsWhileTheElementIsTakenApart) {
  Inputs inputs;
  g_inputs = &inputs;
  // Starts as true so that the false expected below proves that the destructor ran and stored its
  // answer. The inner block ends the element's life before the checks.
  bool handled = true;
  {
    DyingElement dying(&handled);
    dying.KeyHandler() = OnKey;
    dying.MouseHandler() = OnMouse;
    dying.MoveHandler() = CountMove;
    dying.ResizeHandler() = CountResize;
  }
  EXPECT_FALSE(handled);
  EXPECT_EQ(inputs.keys + inputs.mice, 0);
  EXPECT_EQ(events.moves + events.resizes, 0);
  g_inputs = nullptr;
}

// The accessors return references to the element's own storage, so assigning to the call's result
// sets the value. The handlers are attached in the same way throughout these tests.
TEST_F(WidgetTest, UserValuesAndHandlersAreReferences) {
  element.UserValue() = 42;
  int data = 0;
  element.UserData() = &data;
  EXPECT_EQ(element.UserValue(), 42);
  EXPECT_EQ(element.UserData(), &data);
  element.SetEraseBackground(false);
  EXPECT_FALSE(element.GetEraseBackground());
  element.InvalidateAll();
  EXPECT_EQ(element.invalidations, 1);
  EXPECT_EQ(element.EnsureCursor(), &element.cursor);
}
