// Native controls inside containers: placement in the parent's client
// coordinates, creation with the parent, enabling, tooltips, and what the
// container passes on to its children (cursor, mouse, owner drawing,
// notifications).
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "win32_test_support.h"

using wintest::PumpMessages;
using wintest::PumpUntil;
using wintest::TestControl;
using wintest::TestFrame;
using wintest::TestPanel;
using wintest::TestSwatch;

namespace {

// The window's position in its parent's client area.
POINT PlaceInParent(HWND window) {
  // GetWindowRect answers in screen coordinates, so the top left corner is converted into the
  // client coordinates of the parent. The window must have a parent, and the result includes
  // whatever insets the parent adds.
  RECT rect;
  GetWindowRect(window, &rect);
  POINT corner = {rect.left, rect.top};
  ScreenToClient(GetParent(window), &corner);
  return corner;
}

}  // namespace

TEST(NativeControl, ControlsSitInTheirParentsClientArea) {
  TestFrame frame;
  auto* panel = new TestPanel(10, 10, 200, 100);
  // The first number shifts children to the right and the second shifts them down, as the places
  // checked below show: 5 + 2 = 7 and 6 + 3 = 9.
  const int insets[4] = {2, 3, 2, 2};
  panel->SetInsets(insets);
  auto* control = new TestControl(5, 6, 40, 20);
  // The control joins the panel before the panel has a window. Creating the frame has to create
  // the whole chain, with the panel's window as the control's native parent.
  ASSERT_TRUE(panel->AddChild(control));
  ASSERT_TRUE(frame.AddChild(panel));
  ASSERT_TRUE(frame.CreateHere());
  ASSERT_NE(control->GetHandle(), nullptr);
  EXPECT_EQ(GetParent(control->GetHandle()), panel->GetHandle());

  POINT place = PlaceInParent(control->GetHandle());
  EXPECT_EQ(place.x, 7);
  EXPECT_EQ(place.y, 9);
  int x = 0, y = 0, width = 0, height = 0;
  // The element keeps its bounds without the insets, so it still says 5, 6 while its window sits
  // at 7, 9.
  control->GetBounds(x, y, width, height);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);

  ASSERT_TRUE(control->SetBounds(15, 6, 50, 25, gui::Unit::Pixels));
  place = PlaceInParent(control->GetHandle());
  // The insets are added again on a later move: 15 + 2 = 17, and 6 + 3 = 9.
  EXPECT_EQ(place.x, 17);
  EXPECT_EQ(place.y, 9);
  RECT rect;
  GetWindowRect(control->GetHandle(), &rect);
  EXPECT_EQ(rect.right - rect.left, 50);

  // A move from outside ends up in the element in the same coordinates.
  MoveWindow(control->GetHandle(), 30, 40, 50, 25, TRUE);
  PumpMessages();
  control->GetBounds(x, y, width, height);
  // The way back subtracts the insets: 30 - 2 = 28 and 40 - 3 = 37. If they were not subtracted,
  // the control would creep by 2 and 3 pixels each time its bounds were read and set again.
  EXPECT_EQ(x, 28);
  EXPECT_EQ(y, 37);
  place = PlaceInParent(control->GetHandle());
  EXPECT_EQ(place.x, 30);
  EXPECT_EQ(place.y, 40);
}

TEST(NativeControl, AControlIsCreatedWithItsParent) {
  TestControl lone(0, 0, 10, 10);
  EXPECT_FALSE(lone.Create()) << "no parent";
  EXPECT_FALSE(lone.IsCreated());

  TestFrame frame;
  auto* control = new TestControl(1, 2, 30, 20);
  ASSERT_TRUE(frame.AddChild(control));
  EXPECT_FALSE(control->IsCreated()) << "the parent is not created yet";
  ASSERT_TRUE(frame.CreateHere());
  EXPECT_TRUE(control->IsCreated());
  EXPECT_NE(control->GetHandle(), nullptr);
  EXPECT_EQ(control->GetInstanceHandle(), wintest::Instance()) << "asked up to the frame";
  // Added to a created container: created at once.
  auto* late = new TestControl(40, 2, 30, 20);
  ASSERT_TRUE(frame.AddChild(late));
  EXPECT_TRUE(late->IsCreated());
  // Destroying the frame ends the children's windows but not the child objects, which are still
  // asked for their state below.
  frame.Destroy();
  EXPECT_FALSE(control->IsCreated());
  EXPECT_FALSE(late->IsCreated());
}

TEST(NativeControl, DockedControlsFollowTheirContainer) {
  TestFrame frame(gui::Windows::kShowAsStored, 40, 40, 300, 200);
  // The stored width of 10 is given up for the container's width, while the height of 20 is kept,
  // because docking to the top fixes only the position and the width.
  auto* top = new TestControl(0, 0, 10, 20, gui::DockTop);
  ASSERT_TRUE(frame.AddChild(top));
  ASSERT_TRUE(frame.CreateHere());
  RECT client;
  GetClientRect(frame.GetHandle(), &client);
  int x = 0, y = 0, width = 0, height = 0;
  top->GetBounds(x, y, width, height);
  EXPECT_EQ(width, client.right);
  EXPECT_EQ(height, 20);
  ASSERT_TRUE(frame.SetBounds(40, 40, 400, 220, gui::Unit::Pixels));
  // The client area is read again after the resize, since a window's client width can be smaller
  // than the 400 pixels set for the whole window.
  GetClientRect(frame.GetHandle(), &client);
  top->GetBounds(x, y, width, height);
  EXPECT_EQ(width, client.right);
  // The native window is measured as well, so that bounds updated only in the element would not
  // pass.
  RECT rect;
  GetWindowRect(top->GetHandle(), &rect);
  EXPECT_EQ(rect.right - rect.left, client.right);
}

TEST(NativeControl, EnablingAControlWithAWindowEnablesTheWindow) {
  TestFrame frame;
  auto* control = new TestControl(1, 2, 30, 20);
  ASSERT_TRUE(frame.AddChild(control));
  ASSERT_TRUE(frame.CreateHere());
  control->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(control->GetHandle()));
  EXPECT_FALSE(control->IsEnabled(true));
  control->SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(control->GetHandle()));
}

namespace {

int ToolCount(HWND tooltip) {
  return static_cast<int>(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
}

// Asks the tooltip for the text of the tool registered under the given window handle. The buffer
// starts zeroed, so an unknown tool gives an empty string and the comparison fails instead of
// reading leftovers.
std::u16string ToolText(HWND tooltip, HWND tool) {
  wchar_t text[80] = {};
  TTTOOLINFOW info;
  ZeroMemory(&info, sizeof info);
  // The V2 size leaves out the structure's last field, which older versions of the common controls
  // do not accept.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = text;
  // For this message wParam is the room in the buffer, counted in characters, and has to match the
  // array of 80.
  SendMessageW(tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

}  // namespace

TEST(NativeControl, AControlHasOneToolWhoseTextChanges) {
  TestFrame frame;
  auto* control = new TestControl(1, 2, 30, 20);
  auto* silent = new TestControl(40, 2, 30, 20);
  ASSERT_TRUE(frame.AddChild(control));
  ASSERT_TRUE(frame.AddChild(silent));
  ASSERT_TRUE(frame.CreateHere());

  silent->SetTooltip(u"");
  EXPECT_EQ(silent->GetTooltipWindow(), nullptr) << "no text, no tooltip";

  control->SetTooltip(u"Start the machine");
  HWND tooltip = control->GetTooltipWindow();
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(ToolCount(tooltip), 1);
  EXPECT_EQ(ToolText(tooltip, control->GetHandle()), u"Start the machine");

  control->SetTooltip(u"Stop the machine");
  EXPECT_EQ(ToolCount(tooltip), 1) << "the new text replaces the old tool";
  EXPECT_EQ(ToolText(tooltip, control->GetHandle()), u"Stop the machine");

  control->SetTooltip(u"");
  // An empty text removes the tool but keeps the tooltip window, so the count can be asked from
  // the same handle and the next text only has to add a tool again.
  EXPECT_EQ(ToolCount(tooltip), 0);
  EXPECT_EQ(control->GetTooltipWindow(), tooltip) << "the window stays";
  control->SetTooltip(u"Again");
  EXPECT_EQ(ToolCount(tooltip), 1);

  // A text given before the control exists is shown once it does.
  auto* early = new TestControl(80, 2, 30, 20);
  early->SetTooltip(u"Early");
  ASSERT_TRUE(frame.AddChild(early));
  // This control is added to a frame that already exists, so its window is made during AddChild,
  // and the stored text must have become a tool by then.
  ASSERT_NE(early->GetTooltipWindow(), nullptr);
  EXPECT_EQ(ToolText(early->GetTooltipWindow(), early->GetHandle()), u"Early");
}

TEST(NativeControl, MouseEventsReachWindowlessChildrenInTheirOwnCoordinates) {
  struct Seen {
    gui::CWidget* element = nullptr;
    int x = 0, y = 0;
  };
  // Static, so that the handler can write to it without capturing anything. The same handler
  // serves the swatch, the frame and the inner swatch, and the element pointer tells which one was
  // called.
  static Seen s_seen;
  TestFrame frame;
  auto* swatch = new TestSwatch(20, 30, 40, 20, 0xFF00FF00);
  ASSERT_TRUE(frame.AddChild(swatch));
  ASSERT_TRUE(frame.CreateHere());
  auto record = [](gui::CWidget* element, int x, int y, gui::MouseEvent) {
    s_seen.element = element;
    s_seen.x = x;
    s_seen.y = y;
    return true;
  };
  swatch->MouseHandler() = record;
  frame.MouseHandler() = record;

  SendMessageW(frame.GetHandle(), WM_LBUTTONDOWN, 0, MAKELPARAM(25, 37));
  EXPECT_EQ(s_seen.element, static_cast<gui::CWidget*>(swatch));
  // The swatch starts at 20, 30, so the client point 25, 37 becomes 25 - 20 = 5 and 37 - 30 = 7 in
  // its own coordinates.
  EXPECT_EQ(s_seen.x, 5);
  EXPECT_EQ(s_seen.y, 7);
  // The point 5, 7 lies outside the swatch, so the frame itself gets the event. The numbers equal
  // the swatch's earlier ones, and only the element pointer proves that the receiver changed.
  SendMessageW(frame.GetHandle(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 7));
  EXPECT_EQ(s_seen.element, static_cast<gui::CWidget*>(&frame));
  EXPECT_EQ(s_seen.x, 5);

  // Inside a panel the children are placed after its insets.
  auto* panel = new TestPanel(100, 10, 120, 80);
  const int insets[4] = {2, 3, 2, 2};
  panel->SetInsets(insets);
  auto* inner = new TestSwatch(10, 5, 30, 20, 0xFF0000FF);
  ASSERT_TRUE(panel->AddChild(inner));
  ASSERT_TRUE(frame.AddChild(panel));
  inner->MouseHandler() = record;
  // The sums are inset, child position and offset in the child: 2 + 10 + 4 = 16 and 3 + 5 + 6 =
  // 14. Taking off the first two parts must leave 4, 6.
  SendMessageW(panel->GetHandle(), WM_LBUTTONDOWN, 0, MAKELPARAM(2 + 10 + 4, 3 + 5 + 6));
  EXPECT_EQ(s_seen.element, static_cast<gui::CWidget*>(inner));
  EXPECT_EQ(s_seen.x, 4);
  EXPECT_EQ(s_seen.y, 6);
}

TEST(NativeControl, OwnerDrawingIsReflectedToTheControlAndNotifiesReachTheSender) {
  TestFrame frame;
  auto* button = new TestControl(1, 2, 30, 20, gui::NoLayout, L"BUTTON", BS_OWNERDRAW);
  ASSERT_TRUE(frame.AddChild(button));
  ASSERT_TRUE(frame.CreateHere());
  // Counts the WM_DRAWITEM messages the button has recorded so far. The list is captured by
  // reference, so each call sees the current state.
  auto drawItems = [&] {
    int count = 0;
    for (UINT message : button->messages) count += message == WM_DRAWITEM;
    return count;
  };
  // Creating the window may already have led to drawing, so the checks compare with this count and
  // not with zero.
  const int before = drawItems();
  DRAWITEMSTRUCT item;
  ZeroMemory(&item, sizeof item);
  item.CtlType = ODT_BUTTON;
  item.hwndItem = button->GetHandle();
  EXPECT_EQ(SendMessageW(frame.GetHandle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item)), TRUE);
  EXPECT_EQ(drawItems(), before + 1);
  item.CtlType = ODT_MENU;
  // The item still names the button's window. Only the type has changed, so it must be the type
  // that stops the message from being passed on.
  SendMessageW(frame.GetHandle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(drawItems(), before + 1) << "menu items are not reflected";

  NMHDR header;
  ZeroMemory(&header, sizeof header);
  header.hwndFrom = button->GetHandle();
  header.code = NM_CLICK;
  // The message's result and the button's counter are both checked: the control must be told
  // exactly once, and its answer must come back as the frame's own result.
  EXPECT_EQ(SendMessageW(frame.GetHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), 42);
  EXPECT_EQ(button->notifications, 1);
}

TEST(NativeControl, AWindowlessChildsCursorShowsOverIt) {
  TestFrame frame;
  auto* swatch = new TestSwatch(20, 30, 40, 20, 0xFF00FF00);
  ASSERT_TRUE(frame.AddChild(swatch));
  ASSERT_TRUE(frame.ShowHere());
  ASSERT_TRUE(swatch->EnsureCursor()->SetSystemCursor(gui::kCursorHand));
  HWND window = frame.GetHandle();
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // WM_SETCURSOR carries no coordinates, so the real pointer has to be moved before the message is
  // sent. The arrow is set first, so that a hand left over from the previous call cannot make the
  // check pass.
  auto cursorAt = [&](int x, int y) {
    POINT point = {x, y};
    ClientToScreen(window, &point);
    wintest::MoveCursorTo(point);
    SetCursor(arrow);
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(30, 35), hand);
  // The swatch ends at x = 59 and y = 49, so 100, 100 is over the bare frame, which must not take
  // over its child's cursor.
  EXPECT_NE(cursorAt(100, 100), hand);
}

TEST(NativeControl, AWindowlessControlIsPaintedThroughItsParent) {
  TestFrame frame;
  auto* swatch = new TestSwatch(20, 30, 40, 20, 0xFF2080C0);
  ASSERT_TRUE(frame.AddChild(swatch));
  ASSERT_TRUE(frame.ShowHere());
  // Painting arrives through the message queue, so the pixels may be read only after the swatch
  // has painted at least once.
  ASSERT_TRUE(PumpUntil([&] { return swatch->paints > 0; }));
  EXPECT_EQ(wintest::ClientPixel(frame.GetHandle(), 30, 35), 0x2080C0u);
  // 59, 49 is the last pixel inside, from 20 + 40 - 1 and 30 + 20 - 1. The point 60, 50 is the
  // first one past that corner and must keep another colour.
  EXPECT_EQ(wintest::ClientPixel(frame.GetHandle(), 59, 49), 0x2080C0u);
  EXPECT_NE(wintest::ClientPixel(frame.GetHandle(), 60, 50), 0x2080C0u);
  // Disabling it repaints it.
  const int before = swatch->paints;
  swatch->SetEnabled(false);
  // No messages are pumped after SetEnabled, so the repaint must already have happened by the time
  // that call returns.
  EXPECT_GT(swatch->paints, before);
}
