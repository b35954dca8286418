// Native windows: the element in the window's user data, the one window
// procedure, and the messages it turns into element events.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "win32_test_support.h"

using gui::Windows::CNativeWindow;
using wintest::PumpMessages;
using wintest::PumpUntil;
using wintest::TestFrame;

namespace {

// A window class of its own whose procedure counts what reaches it.
int g_plainMessages = 0;
// Only the two messages the tests send are counted. What Windows sends by itself during creation
// and destruction would otherwise make the numbers unpredictable.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 5 || message == WM_KEYDOWN) ++g_plainMessages;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Makes a window that is not shown. Registering a name a second time fails and is ignored, and the
// first registration stays in force, so a class name must be used with the same procedure
// throughout. Returns null if the window can't be created.
HWND MakeWindow(WNDPROC procedure, const wchar_t* className) {
  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = wintest::Instance();
  windowClass.lpszClassName = className;
  RegisterClassExW(&windowClass);
  return CreateWindowExW(0, className, L"plain", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr,
                         nullptr, wintest::Instance(), nullptr);
}

// An element that adopts a window made elsewhere.
class Adopted : public CNativeWindow {
 public:
  // Only hands over the window. The tests call Create afterwards, and that is when they expect the
  // element to be attached to it.
  explicit Adopted(HWND window) { SetHandle(window); }
  // Called here and not left to a base class, because once this destructor has finished, virtual
  // calls no longer reach this class.
  ~Adopted() override { SuppressEvents(); }
  bool Redraw(int, int, int, int, gui::Rect*) override { return true; }
  // There is never a child under the pointer, so mouse events are expected at the element itself.
  gui::CWidget* FindElementAt(int&, int&) override { return nullptr; }
};

// Places an object at the top of the address space, so that on the 64-bit
// build its address does not fit in 32 bits.
template <typename T, typename... Arguments>
T* MakeHigh(Arguments&&... arguments) {
  // The object gets an allocation of its own, taken from the highest free addresses. It must be
  // ended with FreeHigh and not with delete. If there is no memory the result is null and no
  // constructor runs.
  void* memory = VirtualAlloc(nullptr, sizeof(T), MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN,
                              PAGE_READWRITE);
  return memory != nullptr ? new (memory) T(std::forward<Arguments>(arguments)...) : nullptr;
}

template <typename T>
void FreeHigh(T* object) {
  // The destructor has to run while the pages still exist. MEM_RELEASE then requires a size of 0
  // and the exact address VirtualAlloc returned, which is the object's own address because it was
  // built at the very start.
  object->~T();
  VirtualFree(object, 0, MEM_RELEASE);
}

// Compared with what GWLP_WNDPROC returns. The windows here belong to Unicode classes and are
// asked through the W functions, so Windows gives the procedure's address itself and not a
// conversion handle.
const LONG_PTR kStaticProc = reinterpret_cast<LONG_PTR>(&CNativeWindow::StaticWindowProc);

}  // namespace

TEST(NativeWindow, AttachingKeepsTheWholeElementAddressAndSubclassesTheWindow) {
  HWND window = MakeWindow(&CountingProc, L"QelCountingClass");
  ASSERT_NE(window, nullptr);
  Adopted* element = MakeHigh<Adopted>(window);
  ASSERT_NE(element, nullptr);
  // On a 32-bit build no address can exceed this bound, so the check applies only where pointers
  // have 8 bytes.
  if (sizeof(void*) == 8) {
    ASSERT_GT(reinterpret_cast<uintptr_t>(element), uintptr_t{0xFFFFFFFFu});
  }
  ASSERT_TRUE(element->Create());
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA),
            reinterpret_cast<LONG_PTR>(static_cast<CNativeWindow*>(element)));
  // The way back from the handle must give the full address. A pointer cut to 32 bits on the way
  // into or out of the user data would differ here.
  EXPECT_EQ(CNativeWindow::FromHandle(window), element);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), kStaticProc);

  // What the element does not handle reaches the window's own procedure.
  g_plainMessages = 0;
  // SendMessageW to a window of the same thread calls its procedure directly, so the count is
  // final when the call returns.
  SendMessageW(window, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_plainMessages, 1);
  // The element's own events arrive through the same path.
  static gui::CWidget* s_clicked = nullptr;
  element->MouseHandler() = [](gui::CWidget* widget, int, int, gui::MouseEvent) {
    s_clicked = widget;
    return true;
  };
  SendMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
  EXPECT_EQ(s_clicked, static_cast<gui::CWidget*>(element));

  // Destroying the element ends the window too, although the window was made elsewhere. Deleting
  // the element without Destroy leaves the window alive, as a later test shows.
  element->Destroy();
  EXPECT_FALSE(IsWindow(window));
  FreeHigh(element);
}

TEST(NativeWindow, AWindowOfTheToolkitsOwnProcedureIsNotSubclassedTwice) {
  HWND window = MakeWindow(&CNativeWindow::StaticWindowProc, L"QelOwnProcClass");
  ASSERT_NE(window, nullptr);
  Adopted element(window);
  ASSERT_TRUE(element.Create());
  // The class already uses the toolkit's procedure. Saving that procedure as the one to pass
  // messages on to would make unhandled messages come back to the same element.
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), kStaticProc);
  static int s_keys = 0;
  s_keys = 0;
  element.KeyHandler() = [](gui::CWidget*, gui::KeyCode, bool) {
    ++s_keys;
    // The key is reported as not handled on purpose, so that the message is passed on. If it were
    // passed to the toolkit's own procedure again, the handler would be called more than once.
    return false;
  };
  SendMessageW(window, WM_KEYDOWN, VK_F5, 0);
  EXPECT_EQ(s_keys, 1);
  element.Destroy();
}

TEST(NativeWindow, TheWindowsEndDetachesTheElementWhoeverEndsIt) {
  // The first pass ends the window behind the element's back, the second through the element. Both
  // must leave the same state.
  for (bool bySystem : {true, false}) {
    HWND window = MakeWindow(&CountingProc, L"QelCountingClass");
    Adopted element(window);
    ASSERT_TRUE(element.Create());
    if (bySystem) {
      DestroyWindow(window);
    } else {
      element.Destroy();
    }
    EXPECT_FALSE(IsWindow(window)) << bySystem;
    EXPECT_FALSE(element.IsCreated()) << bySystem;
    EXPECT_EQ(element.GetHandle(), nullptr) << bySystem;
    // The handle is dead by now, so the lookup must cope with a handle that no longer names a
    // window.
    EXPECT_EQ(CNativeWindow::FromHandle(window), nullptr) << bySystem;
  }
}

TEST(NativeWindow, DeletingTheElementLetsGoOfAWindowThatLivesOn) {
  HWND window = MakeWindow(&CountingProc, L"QelCountingClass");
  Adopted* element = new Adopted(window);
  ASSERT_TRUE(element->Create());
  // Deleted without Destroy, so the element must undo its own changes: clear the user data and put
  // the earlier procedure back. Otherwise the next message would be sent to an object that no
  // longer exists.
  delete element;
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CountingProc));
  g_plainMessages = 0;
  SendMessageW(window, WM_USER + 5, 0, 0);
  // Shows that the window still works with its own procedure, beyond the stored values being
  // right.
  EXPECT_EQ(g_plainMessages, 1);
  DestroyWindow(window);
}

TEST(NativeWindow, ForeignUserDataIsNeverTakenForAnElement) {
  HWND window = MakeWindow(&CountingProc, L"QelCountingClass");
  int notAnElement = 0;
  // The user data is a valid address that is not null, so a test for null alone would take it for
  // an element. The lookup has to recognise its own windows in some other way.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&notAnElement));
  EXPECT_EQ(CNativeWindow::FromHandle(window), nullptr);
  // A message the toolkit's procedure gets for such a window goes to the
  // default procedure.
  EXPECT_EQ(CNativeWindow::StaticWindowProc(window, WM_USER + 5, 0, 0), 0);
  DestroyWindow(window);
}

// ---- Keys -------------------------------------------------------------------

namespace {

std::vector<std::pair<int, bool>> g_keys;
// Keeps the events in the order they arrive and reports each as handled, so the message goes no
// further.
bool RecordKey(gui::CWidget*, gui::KeyCode key, bool pressed) {
  g_keys.emplace_back(static_cast<int>(key), pressed);
  return true;
}

// Replaces the calling thread's whole key table, in which the high bit 0x80 means that a key is
// down. No real key press is needed. A key index is used only if its side is down, so zeros with
// false clear the table.
void SetSides(int leftKey, bool leftDown, int rightKey, bool rightDown) {
  BYTE state[256];
  ZeroMemory(state, sizeof state);
  if (leftDown) state[leftKey] = 0x80;
  if (rightDown) state[rightKey] = 0x80;
  SetKeyboardState(state);
}

}  // namespace

TEST(NativeWindowKeys, ModifierKeysReportEverySideThatChangedAndNoOther) {
  using gui::KeyCode;
  // One key message together with the state of both sides at that moment, and the events that must
  // follow, the left side before the right.
  struct Case {
    const char* name;
    UINT message;
    int virtualKey;
    bool leftDown;
    bool rightDown;
    std::vector<std::pair<int, bool>> expected;
  };
  const int ls = gui::KeyLeftShift, rs = gui::KeyRightShift;
  const int lc = gui::KeyLeftControl, rc = gui::KeyRightControl;
  const int la = gui::KeyLeftAlt, ra = gui::KeyRightAlt;
  // Windows reports both sides under one virtual key, so the sides come from the key table. A
  // press reports the sides that are down, a release those that are up. With the right Shift held,
  // releasing the left one gives only left, false. If a press finds neither side down, nothing is
  // reported.
  const Case cases[] = {
      {"left Shift pressed", WM_KEYDOWN, VK_SHIFT, true, false, {{ls, true}}},
      {"right Shift pressed alone", WM_KEYDOWN, VK_SHIFT, false, true, {{rs, true}}},
      {"left Shift pressed with right held", WM_KEYDOWN, VK_SHIFT, true, true,
       {{ls, true}, {rs, true}}},
      {"Shift released, neither down", WM_KEYUP, VK_SHIFT, false, false,
       {{ls, false}, {rs, false}}},
      {"left Shift released, right held", WM_KEYUP, VK_SHIFT, false, true, {{ls, false}}},
      {"right Shift released, left held", WM_KEYUP, VK_SHIFT, true, false, {{rs, false}}},
      {"right Control pressed alone", WM_KEYDOWN, VK_CONTROL, false, true, {{rc, true}}},
      {"Control released, neither down", WM_KEYUP, VK_CONTROL, false, false,
       {{lc, false}, {rc, false}}},
      {"right Alt pressed alone", WM_SYSKEYDOWN, VK_MENU, false, true, {{ra, true}}},
      {"left Alt pressed", WM_SYSKEYDOWN, VK_MENU, true, false, {{la, true}}},
      {"Alt released, neither down", WM_SYSKEYUP, VK_MENU, false, false,
       {{la, false}, {ra, false}}},
      {"Shift pressed but no side down", WM_KEYDOWN, VK_SHIFT, false, false, {}},
  };
  TestFrame frame;
  ASSERT_TRUE(frame.CreateHere());
  frame.KeyHandler() = &RecordKey;
  for (const Case& c : cases) {
    // Picks the left key of the pair. The right one directly follows it in the virtual key codes,
    // for example VK_LSHIFT 0xA0 and VK_RSHIFT 0xA1, so left + 1 serves for Shift, Control and Alt
    // alike.
    const int left = c.virtualKey == VK_SHIFT ? VK_LSHIFT : c.virtualKey == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    SetSides(left, c.leftDown, left + 1, c.rightDown);
    g_keys.clear();
    // A real release has bits 30 and 31 set, for a key that was down and is now going up. The low
    // word is the repeat count, 1 in both cases.
    const LPARAM lParam = (c.message == WM_KEYUP || c.message == WM_SYSKEYUP) ? 0xC0000001 : 1;
    SendMessageW(frame.GetHandle(), c.message, static_cast<WPARAM>(c.virtualKey), lParam);
    // The whole lists are compared, so an extra event, a missing one or a wrong order fails as
    // well.
    EXPECT_EQ(g_keys, c.expected) << c.name;
  }
  // Clears the table, so that no modifier seems to be held in the tests that follow in this
  // thread.
  SetSides(0, false, 0, false);
}

TEST(NativeWindowKeys, OtherKeysAreTranslatedWithTheirExtendedFlag) {
  struct Case {
    int virtualKey;
    bool extended;
    int expected;
  };
  // Both Enter keys send VK_RETURN, and only the extended flag tells the one on the number pad
  // from the main one.
  const Case cases[] = {
      {VK_RETURN, false, gui::KeyEnter},
      {VK_RETURN, true, gui::KeyNumpadEnter},
      {VK_F5, false, gui::KeyF5},
      {'A', false, gui::KeyA},
      {VK_OEM_MINUS, false, gui::KeyMinus},
      // A key without a code is still delivered, as the no-key code.
      {0xE1, false, gui::KeyNone},
  };
  TestFrame frame;
  ASSERT_TRUE(frame.CreateHere());
  frame.KeyHandler() = &RecordKey;
  for (const Case& c : cases) {
    g_keys.clear();
    // Bit 24 of lParam is the extended key flag, and the 1 is the repeat count.
    const LPARAM lParam = 1 | (c.extended ? 0x01000000 : 0);
    EXPECT_EQ(SendMessageW(frame.GetHandle(), WM_KEYDOWN, static_cast<WPARAM>(c.virtualKey), lParam), 0);
    // Exactly one press is expected for each message, also for the key that has no code.
    std::vector<std::pair<int, bool>> expected = {{c.expected, true}};
    EXPECT_EQ(g_keys, expected) << c.virtualKey << (c.extended ? " extended" : "");
  }
}

TEST(NativeWindowKeys, AKeyTheElementDoesNotHandleReachesTheWindowsOwnProcedure) {
  HWND window = MakeWindow(&CountingProc, L"QelCountingClass");
  Adopted element(window);
  ASSERT_TRUE(element.Create());
  for (bool handled : {false, true}) {
    element.KeyHandler() = handled ? [](gui::CWidget*, gui::KeyCode, bool) { return true; }
                                   : [](gui::CWidget*, gui::KeyCode, bool) { return false; };
    g_plainMessages = 0;
    SendMessageW(window, WM_KEYDOWN, VK_F7, 1);
    // A handled key stops at the element, so the count stays 0. One that is not handled goes on to
    // the window's own procedure exactly once.
    EXPECT_EQ(g_plainMessages, handled ? 0 : 1) << handled;
  }
  element.Destroy();
}

// ---- Mouse ------------------------------------------------------------------

TEST(NativeWindowMouse, ButtonMessagesBecomeMouseEventsWithSignedClientCoordinates) {
  using gui::MouseEvent;
  const std::pair<UINT, MouseEvent> cases[] = {
      {WM_MOUSEMOVE, MouseEvent::Move},
      {WM_LBUTTONDOWN, MouseEvent::LeftDown},
      {WM_LBUTTONUP, MouseEvent::LeftUp},
      {WM_LBUTTONDBLCLK, MouseEvent::LeftDoubleClick},
      {WM_RBUTTONDOWN, MouseEvent::RightDown},
      {WM_RBUTTONUP, MouseEvent::RightUp},
      {WM_RBUTTONDBLCLK, MouseEvent::RightDoubleClick},
      {WM_MBUTTONDOWN, MouseEvent::MiddleDown},
      {WM_MBUTTONUP, MouseEvent::MiddleUp},
      {WM_MBUTTONDBLCLK, MouseEvent::MiddleDoubleClick},
  };
  struct Seen {
    int x = 0, y = 0;
    MouseEvent event = MouseEvent::Move;
    // The count is needed because the event starts out as Move, which is also the first case.
    // Without it, that part of the check would pass even if no event arrived.
    int count = 0;
  };
  static Seen s_seen;
  TestFrame frame;
  ASSERT_TRUE(frame.CreateHere());
  frame.MouseHandler() = [](gui::CWidget*, int x, int y, MouseEvent event) {
    s_seen.x = x;
    s_seen.y = y;
    s_seen.event = event;
    ++s_seen.count;
    return true;
  };
  for (const auto& c : cases) {
    s_seen = Seen();
    // -5 is stored in the low word as 0xFFFB. Read without a sign it would become 65531, so the
    // procedure must extend the sign. Such coordinates occur when the pointer is left of the
    // client area, for example while the mouse is captured.
    SendMessageW(frame.GetHandle(), c.first, 0, MAKELPARAM(static_cast<WORD>(-5), 7));
    EXPECT_EQ(s_seen.count, 1) << c.first;
    EXPECT_EQ(s_seen.event, c.second) << c.first;
    EXPECT_EQ(s_seen.x, -5) << c.first;
    EXPECT_EQ(s_seen.y, 7) << c.first;
  }
}

// ---- Painting, size limits, moves -------------------------------------------

namespace {

// With no rectangle and no erasing this only asks whether a part of the window still waits for
// painting. It leaves that region as it is.
bool HasUpdateRegion(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

}  // namespace

TEST(NativeWindowPaint, ALockedWindowCountsItsPaintAsDoneAndRepaintsOnceWhenUnlocked) {
  TestFrame frame;
  ASSERT_TRUE(frame.ShowHere());
  HWND window = frame.GetHandle();

  frame.LockUpdates(true);
  // Locks are counted: two locks need two unlocks before painting starts again.
  frame.LockUpdates(true);
  const int before = frame.redraws;
  InvalidateRect(window, nullptr, FALSE);
  // One WM_PAINT, then the region is valid: no storm of paints.
  EXPECT_TRUE(PumpUntil([&] { return !HasUpdateRegion(window); }));
  // The region has become valid although Redraw was not called, so the paint was taken off the
  // list without drawing.
  EXPECT_EQ(frame.redraws, before);
  frame.LockUpdates(false);
  PumpMessages();
  EXPECT_FALSE(HasUpdateRegion(window)) << "still locked once";
  EXPECT_EQ(frame.redraws, before);

  frame.LockUpdates(false);
  // The last unlock marks the window for painting again, because a paint was missed in the
  // meantime. The drawing itself comes later, through the queue.
  EXPECT_TRUE(HasUpdateRegion(window));
  EXPECT_TRUE(PumpUntil([&] { return frame.redraws == before + 1; }));
  // Pumps once more after the expected paint, so that a second one would be noticed.
  PumpMessages();
  EXPECT_EQ(frame.redraws, before + 1);
  // A lock that missed no paint asks for none.
  frame.LockUpdates(true);
  frame.LockUpdates(false);
  EXPECT_FALSE(HasUpdateRegion(window));
}

TEST(NativeWindow, SizeLimitsCanOnlyRaiseTheProposedTrackingSizes) {
  struct Case {
    int minWidth, minHeight, maxWidth, maxHeight;
    POINT expectedMin, expectedMax;
  };
  // A limit counts only where it exceeds the proposed size. A minimum width of 60 stays at the
  // proposed 100, while 200 replaces it. A maximum of 1000 by 2048 against 1300 by 1100 gives 1300
  // by 2048. A limit of 0 changes nothing.
  const Case cases[] = {
      {0, 0, 0, 0, {100, 50}, {1300, 1100}},
      {200, 80, 0, 0, {200, 80}, {1300, 1100}},
      {60, 20, 0, 0, {100, 50}, {1300, 1100}},
      {0, 0, 1000, 2048, {100, 50}, {1300, 2048}},
      {0, 0, 1400, 900, {100, 50}, {1400, 1100}},
  };
  TestFrame frame;
  ASSERT_TRUE(frame.CreateHere());
  for (const Case& c : cases) {
    frame.SetSizeLimits(c.minWidth, c.minHeight, c.maxWidth, c.maxHeight);
    MINMAXINFO info;
    ZeroMemory(&info, sizeof info);
    info.ptMinTrackSize = {100, 50};
    info.ptMaxTrackSize = {1300, 1100};
    CNativeWindow& element = frame;
    // The procedure is called directly, so it works on exactly the proposed sizes set above. The
    // result 0 says that the message was dealt with.
    EXPECT_EQ(element.WindowProc(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMinTrackSize.x, c.expectedMin.x);
    EXPECT_EQ(info.ptMinTrackSize.y, c.expectedMin.y);
    EXPECT_EQ(info.ptMaxTrackSize.x, c.expectedMax.x);
    EXPECT_EQ(info.ptMaxTrackSize.y, c.expectedMax.y);
  }
}

TEST(NativeWindow, ItsOwnMovesAreNotFedBackAndOuterMovesAreFollowed) {
  static int s_moves = 0, s_resizes = 0;
  TestFrame frame;
  frame.MoveHandler() = [](gui::CWidget*) { ++s_moves; };
  frame.ResizeHandler() = [](gui::CWidget*) { ++s_resizes; };
  ASSERT_TRUE(frame.CreateHere());
  HWND window = frame.GetHandle();

  // Creation may already have reported a move or a resize, so counting starts here.
  s_moves = s_resizes = 0;
  EXPECT_TRUE(frame.SetBounds(100, 120, 300, 200, gui::Unit::Pixels));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 120);
  EXPECT_EQ(rect.right - rect.left, 300);
  EXPECT_EQ(rect.bottom - rect.top, 200);
  // Windows answers the element's own SetBounds with move and size messages. If those were fed
  // back into the element, the counters would go past 1.
  EXPECT_EQ(s_moves, 1);
  EXPECT_EQ(s_resizes, 1);

  s_moves = s_resizes = 0;
  MoveWindow(window, 150, 160, 310, 210, TRUE);
  PumpMessages();
  int x = 0, y = 0, width = 0, height = 0;
  // This move came from outside, so the element can know the new bounds only through the window's
  // messages. Each handler must still run just once.
  frame.GetBounds(x, y, width, height);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 160);
  EXPECT_EQ(width, 310);
  EXPECT_EQ(height, 210);
  EXPECT_EQ(s_moves, 1);
  EXPECT_EQ(s_resizes, 1);
}

// ---- Cursor -----------------------------------------------------------------

TEST(NativeWindowCursor, TheCursorShownIsAlwaysARealOne) {
  TestFrame frame;
  ASSERT_TRUE(frame.ShowHere());
  HWND window = frame.GetHandle();
  RECT client;
  GetClientRect(window, &client);
  POINT centre = {client.right / 2, client.bottom / 2};
  ClientToScreen(window, &centre);
  // The pointer has to be over the client area, because the next checks expect a new cursor to
  // show at once.
  ASSERT_TRUE(wintest::MoveCursorTo(centre));

  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  gui::Windows::CCursor* cursor = static_cast<gui::Windows::CCursor*>(frame.EnsureCursor());
  ASSERT_TRUE(cursor->SetSystemCursor(gui::kCursorHand));
  // No message is sent between setting the cursor and this check, so the change must take effect
  // directly.
  EXPECT_EQ(GetCursor(), hand);
  // Over the client area the element's cursor wins, elsewhere it does not.
  SetCursor(arrow);
  // The result TRUE tells Windows that the cursor has been set and ends further processing of the
  // message.
  EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(GetCursor(), hand);
  SetCursor(arrow);
  // The pointer has not moved. Only the hit test code now says caption, and that alone must keep
  // the element's cursor away.
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
  EXPECT_NE(GetCursor(), hand);

  // While a cursor changes its handle the window's class cursor shows.
  SetCursor(hand);
  CNativeWindow::ApplyCursor(&frame, cursor, 1);
  EXPECT_EQ(GetCursor(), arrow);
  // After Reset the cursor has no handle. Passing null to SetCursor would hide the pointer, so the
  // arrow must stay visible.
  cursor->Reset();
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(cursor->GetHandle(), nullptr);
}

TEST(NativeWindowCursor, CenterCursorGivesTheOffsetAndPutsTheCursorBack) {
  TestFrame frame;
  ASSERT_TRUE(frame.ShowHere());
  HWND window = frame.GetHandle();
  RECT rect;
  GetWindowRect(window, &rect);
  // This is the middle of the whole window with its borders, not of the client area. It is turned
  // into client coordinates because CenterCursor takes those.
  const POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  POINT clientCentre = centre;
  ScreenToClient(window, &clientCentre);

  int x = clientCentre.x, y = clientCentre.y;
  // The two arguments go in as the pointer's client position and come back as its distance from
  // the centre.
  EXPECT_TRUE(frame.CenterCursor(x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  ASSERT_TRUE(SetCursorPos(centre.x + 10, centre.y - 5));
  x = clientCentre.x + 10;
  y = clientCentre.y - 5;
  EXPECT_TRUE(frame.CenterCursor(x, y));
  // The pointer is 10 to the right of the centre and 5 above it, so the offsets are 10 and -5. The
  // sign of y shows that it grows downwards.
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -5);
  // Asks the system for the real pointer position, because the returned offsets alone would not
  // show that the pointer was put back.
  EXPECT_TRUE(PumpUntil([&] {
    POINT now;
    return GetCursorPos(&now) && now.x == centre.x && now.y == centre.y;
  }));
}

// ---- Exceptions -------------------------------------------------------------

namespace {

class ThrowingFrame : public TestFrame {
 public:
  ~ThrowingFrame() override { SuppressEvents(); }
  bool Redraw(int x, int y, int width, int height, gui::Rect* dirty) override {
    // Throws before the base class is reached, and only once the flag is set, so the window can
    // first be shown and painted normally.
    if (throwOnPaint) throw std::runtime_error("paint failed");
    return TestFrame::Redraw(x, y, width, height, dirty);
  }
  bool throwOnPaint = false;
};

}  // namespace

TEST(NativeWindow, NoExceptionLeavesTheWindowProcedure) {
  ThrowingFrame frame;
  ASSERT_TRUE(frame.ShowHere());
  HWND window = frame.GetHandle();
  static int s_calls = 0;
  s_calls = 0;
  // The return type has to be written out. The body has no return statement, so the lambda would
  // otherwise have the type void and not fit the handler.
  frame.KeyHandler() = [](gui::CWidget*, gui::KeyCode, bool) -> bool {
    ++s_calls;
    throw std::runtime_error("key failed");
  };
  frame.MouseHandler() = [](gui::CWidget*, int, int, gui::MouseEvent) -> bool {
    ++s_calls;
    // A different type of exception from the key handler's, so that catching only
    // std::runtime_error would not be enough.
    throw std::bad_alloc();
  };
  // The window procedure is called by Windows, and an exception must not travel through the
  // system's own frames. The message therefore ends with the result 0.
  EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_F5, 1), 0);
  EXPECT_EQ(SendMessageW(window, WM_LBUTTONDOWN, 0, 0), 0);
  // Proves that both handlers really ran and threw. The result 0 alone could also come from a
  // message nobody handled.
  EXPECT_EQ(s_calls, 2);
  // The window goes on working, and a paint that failed is not asked again
  // and again.
  frame.throwOnPaint = true;
  InvalidateRect(window, nullptr, FALSE);
  // Windows keeps sending WM_PAINT while the region is invalid, so it must become valid even
  // though Redraw threw.
  EXPECT_TRUE(PumpUntil([&] { return !HasUpdateRegion(window); }));
  SendMessageW(window, WM_KEYDOWN, VK_F5, 1);
  // One more key reaches the handler, so neither the earlier exceptions nor the failed paint have
  // detached the element from its window.
  EXPECT_EQ(s_calls, 3);
}
