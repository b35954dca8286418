// The native frame window: resolution, window class, placement and show
// states, frame messages, menu commands by position, full screen and the
// native timer that runs the software timers.
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>

#include "gui/menu.h"
#include "gui/windows/menu_backend.h"
#include "gui/windows/win32_util.h"
#include "win32_test_support.h"

using gui::Windows::CNativeFrameWindow;
using wintest::PumpMessages;
using wintest::PumpUntil;
using wintest::TestFrame;

TEST(FrameWindow, TheGuiResolutionScalesTheScreensUp) {
  // The values reported by the device, the screen resolution taken from them, and the GUI
  // resolution computed from that.
  struct Case {
    int deviceX, deviceY;
    int screenX, screenY;
    int guiX, guiY;
  };
  const Case cases[] = {
      {96, 96, 96, 96, 137, 137},     // 137.28
      {120, 120, 120, 120, 138, 138}, // 138.0
      {144, 144, 144, 144, 149, 149}, // 149.49
      {192, 192, 192, 192, 199, 199}, // 199.32
      {110, 110, 110, 110, 157, 157}, // 157.3: still the first band
      {111, 96, 111, 96, 128, 110},   // one value above 110 selects 1.15
      {0, 0, 96, 96, 137, 137},       // a screen that reports nothing
      {120, 0, 120, 120, 138, 138},   // the vertical value follows
  };
  // The result is rounded to the nearest whole number: 111 x 1.15 = 127.65 gives 128, and 96 x
  // 1.15 = 110.4 gives 110. The larger of a pair picks the factor for both, which is why 96 gives
  // 137 when alone but 110 beside 111.
  for (const Case& c : cases) {
    int screenX = 0, screenY = 0, guiX = 0, guiY = 0;
    gui::Windows::ComputeGuiResolution(c.deviceX, c.deviceY, screenX, screenY, guiX, guiY);
    EXPECT_EQ(screenX, c.screenX) << c.deviceX << "x" << c.deviceY;
    EXPECT_EQ(screenY, c.screenY) << c.deviceX << "x" << c.deviceY;
    EXPECT_EQ(guiX, c.guiX) << c.deviceX << "x" << c.deviceY;
    EXPECT_EQ(guiY, c.guiY) << c.deviceX << "x" << c.deviceY;
  }
  // The first frame window measured the screen for the whole toolkit.
  TestFrame frame;
  EXPECT_TRUE(gui::g_guiDpiValid);
  EXPECT_TRUE(gui::g_screenDpiValid);
  int screenX = 0, screenY = 0, guiX = 0, guiY = 0;
  // The resolution of the machine running the test is not known beforehand, so the expected values
  // are computed from the measured ones instead of being written down.
  gui::Windows::ComputeGuiResolution(gui::g_screenDpiX, gui::g_screenDpiY, screenX, screenY, guiX,
                                     guiY);
  EXPECT_EQ(gui::g_guiDpiX, guiX);
  EXPECT_EQ(gui::g_guiDpiY, guiY);
}

TEST(FrameWindow, EachFrameRegistersAClassOfItsOwn) {
  // Both frames exist at the same time, so their classes are registered side by side and the names
  // have to differ.
  TestFrame first, second;
  ASSERT_TRUE(first.CreateHere());
  ASSERT_TRUE(second.CreateHere());
  const std::string a = first.GetWindowClassName().GetAnsi();
  const std::string b = second.GetWindowClassName().GetAnsi();
  EXPECT_NE(a, b);
  // The numbers may have a minus sign, so the pattern allows one before each.
  EXPECT_TRUE(std::regex_match(a, std::regex("test_gui_windows_-?[0-9]+_-?[0-9]+"))) << a;

  WNDCLASSEXW windowClass;
  ZeroMemory(&windowClass, sizeof windowClass);
  // Windows checks the size field, so it is set before the structure is passed in.
  windowClass.cbSize = sizeof windowClass;
  ASSERT_TRUE(GetClassInfoExW(wintest::Instance(),
                              gui::Windows::WideText(first.GetWindowClassName()), &windowClass));
  EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(windowClass.lpfnWndProc, &gui::Windows::CNativeWindow::StaticWindowProc);
  // A system colour stands in for a brush as its index plus one, so that index 0 is not taken for
  // a null brush.
  EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  EXPECT_EQ(windowClass.hCursor, LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(windowClass.cbWndExtra, 0);
  // Created hidden, with the caption and frame of an overlapped window.
  const LONG style = GetWindowLongW(first.GetHandle(), GWL_STYLE);
  EXPECT_EQ(style & WS_VISIBLE, 0);
  // WS_OVERLAPPEDWINDOW is a group of bits. Comparing with the whole group makes sure that none of
  // them is missing; a test against zero would accept a single one.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
}

TEST(FrameWindow, OnCreateRunsOnceBeforeTheWindowExists) {
  TestFrame frame;
  frame.onCreateResult = false;
  // OnCreate refuses, so creation stops before a window is made, as the null handle shows.
  EXPECT_FALSE(frame.CreateHere());
  EXPECT_EQ(frame.GetHandle(), nullptr);
  frame.onCreateResult = true;
  EXPECT_TRUE(frame.CreateHere());
  // The count covers both attempts: the second one succeeds without running OnCreate again, so
  // parts built there are not added twice.
  EXPECT_EQ(frame.onCreateCalls, 1);
  // Without a module instance nothing is made.
  TestFrame orphan;
  EXPECT_FALSE(orphan.Create());
  // The missing instance is noticed before OnCreate would run.
  EXPECT_EQ(orphan.onCreateCalls, 0);
}

TEST(FrameWindow, ShowStatesPlaceAndShowTheWindow) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  {
    TestFrame stored(gui::Windows::kShowAsStored, 30, 50, 300, 200);
    ASSERT_TRUE(stored.CreateHere());
    RECT rect;
    GetWindowRect(stored.GetHandle(), &rect);
    // With kShowAsStored the constructor's position and size are used unchanged as screen
    // coordinates of the outer window.
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(rect.bottom - rect.top, 200);
  }
  {
    TestFrame centred(gui::Windows::kShowCentred, 0, 0, 300, 200);
    ASSERT_TRUE(centred.CreateHere());
    int x = 0, y = 0, width = 0, height = 0;
    centred.GetBounds(x, y, width, height);
    // On a screen without a task bar (as under Xvfb) the centre is exact.
    if (GetSystemMetrics(SM_CXMAXIMIZED) >= screenWidth) {
      // Half the screen less half the width of 300: on a screen 1024 wide, x is 512 - 150 = 362.
      EXPECT_EQ(x, screenWidth / 2 - 150);
    }
    EXPECT_GE(y, 0);
    // Centring is done once, at creation. The state then becomes kShowAsStored, so a later show
    // does not move the window back to the middle.
    EXPECT_EQ(centred.GetShowState(), gui::Windows::kShowAsStored);
  }
  {
    // Too large for the screen: cut to it.
    TestFrame huge(gui::Windows::kShowCentred, 0, 0, screenWidth + 500, screenHeight + 500);
    ASSERT_TRUE(huge.CreateHere());
    int x = 0, y = 0, width = 0, height = 0;
    huge.GetBounds(x, y, width, height);
    // The frame asks for 500 more than the screen in both directions, so an uncut size would fail
    // on a screen of any size.
    EXPECT_LE(width, screenWidth);
    EXPECT_LE(height, screenHeight);
  }
  {
    TestFrame maximised(gui::Windows::kShowCentredMaximised, 0, 0, 300, 200);
    ASSERT_TRUE(maximised.CreateHere());
    // The hidden window has the maximised style from creation on, but its show state is kept until
    // the first show uses it.
    EXPECT_NE(GetWindowLongW(maximised.GetHandle(), GWL_STYLE) & WS_MAXIMIZE, 0);
    EXPECT_EQ(maximised.GetShowState(), gui::Windows::kShowCentredMaximised);
    maximised.SetVisible(true);
    PumpMessages();
    EXPECT_TRUE(IsZoomed(maximised.GetHandle()));
    // Used once: the next show is a plain one.
    EXPECT_EQ(maximised.GetShowState(), gui::Windows::kShowAsStored);
  }
}

TEST(FrameWindow, FrameMessages) {
  TestFrame frame;
  ASSERT_TRUE(frame.CreateHere());
  HWND window = frame.GetHandle();
  // The keyboard never opens the menu bar.
  EXPECT_EQ(SendMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
  // A window that paints its whole area counts its background as erased.
  HDC dc = GetDC(window);
  frame.SetEraseBackground(false);
  // A result other than 0 tells Windows that nothing is left to erase.
  EXPECT_NE(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
  ReleaseDC(window, dc);

  // Losing the activation makes the cursor visible again.
  int count = 0;
  // ShowCursor keeps a count and hides the cursor while it is below 0. Starting from 0, three
  // calls lead to -3, so showing it again takes more than one step.
  for (int i = 0; i < 3; ++i) count = ShowCursor(FALSE);
  ASSERT_EQ(count, -3);
  SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
  // The call returns the count after adding one, so 1 means that the deactivation had brought it
  // to exactly 0.
  EXPECT_EQ(ShowCursor(TRUE), 1) << "the count was 0";
  // Takes back the step of the check above, leaving the count at 0 for the tests that follow.
  ShowCursor(FALSE);
}

TEST(FrameWindow, SystemColoursComeFromTheSystem) {
  TestFrame frame;
  // The position in this array is the role number passed to GetSystemColour, so the order matters.
  const int indices[] = {COLOR_BTNTEXT, COLOR_GRAYTEXT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  for (int role = 0; role < 4; ++role) {
    const COLORREF system = GetSysColor(indices[role]);
    const gui::Colour colour = frame.GetSystemColour(role);
    EXPECT_FALSE(colour.useDefault);
    // A COLORREF has red in its lowest byte, while argb has blue there, so the channels are taken
    // apart and put together again: 0x00C08020 becomes 0xFF2080C0.
    EXPECT_EQ(colour.argb, 0xFF000000u | (GetRValue(system) << 16) | (GetGValue(system) << 8) |
                               GetBValue(system))
        << role;
  }
  // A role past the four known ones gives opaque black.
  EXPECT_EQ(frame.GetSystemColour(4).argb, 0xFF000000u);
  // Elements inside the frame ask it.
  auto* swatch = new wintest::TestSwatch(0, 0, 10, 10, 0);
  ASSERT_TRUE(frame.AddChild(swatch));
  // The swatch gives the same answer as its frame, although the frame has no native window yet.
  EXPECT_EQ(swatch->GetSystemColour(1).argb, frame.GetSystemColour(1).argb);
}

// ---- Menu commands ----------------------------------------------------------

namespace {

std::vector<std::string> g_commands;
// Records the text of executed entries and ignores other kinds of call, so the list shows both
// which entries ran and in which order.
bool Remember(gui::CMenuItem* entry, int, int kind, int) {
  if (kind == gui::kMenuExecute) g_commands.push_back(entry->GetText().GetAnsi());
  return true;
}

}  // namespace

TEST(FrameWindow, MenuCommandsRunTheEntryAtTheirPosition) {
  // Done before the bar is made, since the test needs native menus behind the toolkit's ones.
  gui::Windows::InstallWin32MenuBackend();
  TestFrame frame;
  auto* bar = new gui::CMenuBar(&frame);
  ASSERT_TRUE(frame.SetMenuBar(bar));
  gui::CMenu* popup = bar->AddSubmenu(u"Demo", true, false, false);
  ASSERT_NE(popup, nullptr);
  for (const char16_t* text : {u"First", u"Second", u"Third"}) {
    popup->AddItem(text, true)->CommandHandler() = &Remember;
  }
  ASSERT_TRUE(frame.CreateHere());
  EXPECT_EQ(GetMenu(frame.GetHandle()), static_cast<HMENU>(bar->GetNativeMenu()));

  g_commands.clear();
  HMENU native = static_cast<HMENU>(popup->GetNativeMenu());
  // WM_MENUCOMMAND carries the zero-based position and the menu's handle, not a command
  // identifier. Position 2 is sent before 0, so the result can't come from simply running the
  // entries in order.
  SendMessageW(frame.GetHandle(), WM_MENUCOMMAND, 2, reinterpret_cast<LPARAM>(native));
  SendMessageW(frame.GetHandle(), WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(native));
  const std::vector<std::string> expected = {"Third", "First"};
  EXPECT_EQ(g_commands, expected);

  // A menu without menu data is only passed on.
  HMENU foreign = CreatePopupMenu();
  // The entry exists natively, so the position is valid; what the menu lacks is a toolkit menu
  // behind it.
  AppendMenuW(foreign, MF_STRING, 0, L"x");
  g_commands.clear();
  SendMessageW(frame.GetHandle(), WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(foreign));
  EXPECT_TRUE(g_commands.empty());
  // The menu was never attached to a window, so no window destroys it.
  DestroyMenu(foreign);
}

// ---- Full screen ------------------------------------------------------------

TEST(FrameWindow, FullScreenCoversTheMonitorAndGivesTheWindowBack) {
  gui::Windows::InstallWin32MenuBackend();
  TestFrame frame(gui::Windows::kShowAsStored, 60, 70, 400, 300);
  auto* bar = new gui::CMenuBar(&frame);
  ASSERT_TRUE(frame.SetMenuBar(bar));
  bar->AddSubmenu(u"Menu", true, false, false);
  EXPECT_FALSE(frame.ToggleFullScreen(true, false)) << "no window yet";
  ASSERT_TRUE(frame.ShowHere());
  HWND window = frame.GetHandle();
  RECT before;
  GetWindowRect(window, &before);
  // Style, menu and rectangle are all taken before the switch, because leaving full screen must
  // bring back each of them.
  const LONG styleBefore = GetWindowLongW(window, GWL_STYLE);
  HMENU menuBefore = GetMenu(window);

  // A call with noChange succeeds but leaves the window alone, so the real switch below still
  // starts from the normal state.
  EXPECT_TRUE(frame.ToggleFullScreen(true, true));
  EXPECT_FALSE(frame.IsFullScreen()) << "noChange changes nothing";

  ASSERT_TRUE(frame.ToggleFullScreen(true, false));
  PumpMessages();
  MONITORINFO monitor;
  ZeroMemory(&monitor, sizeof monitor);
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT full;
  GetWindowRect(window, &full);
  EXPECT_EQ(full.left, monitor.rcMonitor.left);
  EXPECT_EQ(full.top, monitor.rcMonitor.top);
  // The window is one pixel wider than the monitor: on one that ends at 1024, its right edge is at
  // 1025. The height fits exactly.
  EXPECT_EQ(full.right, monitor.rcMonitor.right + 1);
  EXPECT_EQ(full.bottom, monitor.rcMonitor.bottom);
  // No caption, no frame (Windows adds the clipping bits itself).
  const LONG fullStyle = GetWindowLongW(window, GWL_STYLE);
  EXPECT_NE(fullStyle & WS_VISIBLE, 0);
  EXPECT_EQ(fullStyle & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), 0);
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  int x = 0, y = 0, width = 0, height = 0;
  frame.GetBounds(x, y, width, height);
  // The toolkit's own bounds have to follow the native window, the extra pixel included.
  EXPECT_EQ(width, full.right - full.left);
  EXPECT_TRUE(frame.ToggleFullScreen(true, false)) << "already on";

  ASSERT_TRUE(frame.ToggleFullScreen(false, false));
  PumpMessages();
  RECT after;
  GetWindowRect(window, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  // The full style is compared, not just the caption and frame bits, so a show state that got lost
  // would be noticed too.
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE), styleBefore);
  EXPECT_EQ(GetMenu(window), menuBefore);
  EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  frame.GetBounds(x, y, width, height);
  // The bounds kept by the toolkit return to the old place as well, not just the native rectangle.
  EXPECT_EQ(x, before.left);
  EXPECT_EQ(width, before.right - before.left);
}

// ---- Native timer -----------------------------------------------------------

TEST(FrameWindow, TheNativeTimerRunsTheSoftwareTimersOnceTheWindowExists) {
  // Static, so that the lambdas can use the count without capturing anything; a lambda with a
  // capture does not convert to a plain function pointer.
  static int s_ticks = 0;
  s_ticks = 0;
  TestFrame frame;
  ASSERT_TRUE(frame.AddTimer(1, [](gui::CWidget*, void*) { return ++s_ticks < 1000000; }, nullptr));
  PumpMessages();
  // Even with messages pumped nothing ticks, because the timer was added while the frame had no
  // window.
  EXPECT_EQ(s_ticks, 0);
  ASSERT_TRUE(frame.CreateHere());
  // Waits for several ticks, which shows that the timer repeats and does not fire just once.
  EXPECT_TRUE(PumpUntil([] { return s_ticks >= 5; }));
  // Destroyed: the native timer stops, and the message loop is told to end.
  frame.Destroy();
  MSG message;
  // Removes the quit message as well as checking for it. Left in the queue, it would end the
  // message loop of a later test.
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  const int stopped = s_ticks;
  PumpMessages();
  // Pumping after the destruction must not add to the count: no late timer message may reach the
  // frame.
  EXPECT_EQ(s_ticks, stopped);
}

TEST(FrameWindow, ATimerCallbackThatThrowsStopsNothing) {
  static int s_throwing = 0, s_other = 0;
  s_throwing = s_other = 0;
  TestFrame frame;
  // The return type is written out because the body only throws; the compiler would deduce void
  // from it.
  ASSERT_TRUE(frame.AddTimer(1, [](gui::CWidget*, void*) -> bool {
    ++s_throwing;
    throw std::runtime_error("timer failed");
  }, nullptr));
  ASSERT_TRUE(frame.AddTimer(1, [](gui::CWidget*, void*) { return ++s_other > 0; }, nullptr));
  ASSERT_TRUE(frame.CreateHere());
  // Both counts must reach 3: the throwing timer is called again after a failure, and the one
  // added after it still gets its turn.
  EXPECT_TRUE(PumpUntil([] { return s_throwing >= 3 && s_other >= 3; }));
  // The exception must not leave the dispatching mark set.
  EXPECT_FALSE(frame.IsDispatching());
}

TEST(FrameWindow, ATimerCallbackThatRunsAMessageLoopIsNotEnteredAgain) {
  // depth is the number of calls now running, deepest its highest value. A callback entered again
  // from its own message loop would raise deepest to 2.
  struct State {
    int depth = 0;
    int deepest = 0;
    int calls = 0;
  };
  static State s_state;
  // The object is static and would keep its values if the test ran again in the same process.
  s_state = State();
  TestFrame frame;
  ASSERT_TRUE(frame.AddTimer(
      1,
      [](gui::CWidget*, void*) {
        ++s_state.calls;
        ++s_state.depth;
        s_state.deepest = std::max(s_state.deepest, s_state.depth);
        // Just the first call holds up the loop; the later ones return at once and show that the
        // timer goes on afterwards.
        if (s_state.calls == 1) {
          // A modal loop inside the callback: the native timer keeps
          // arriving, and its dispatch must neither nest nor wait for itself.
          const ULONGLONG end = GetTickCount64() + 100;
          while (GetTickCount64() < end) {
            PumpMessages();
            // Sleeps for up to 2 ms or until input arrives, so the loop does not keep a processor
            // busy, yet goes round many times within its 100 ms.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
          }
        }
        --s_state.depth;
        return true;
      },
      nullptr));
  ASSERT_TRUE(frame.CreateHere());
  // Reaching three calls shows that the blocked dispatch during the first call did not stop the
  // timer for good.
  EXPECT_TRUE(PumpUntil([] { return s_state.calls >= 3; }));
  EXPECT_EQ(s_state.deepest, 1);
}
