// The element classes are joined by virtual inheritance: however an element
// is reached, it has one CWidget part, and with it one set of element data.
#include <gtest/gtest.h>

#include "fake_elements.h"

namespace {

gui::CWidget* g_moved = nullptr;
void RememberMove(gui::CWidget* element) { g_moved = element; }

gui::CWidget* g_timerWindow = nullptr;
bool RememberTimer(gui::CWidget* window, void*) {
  g_timerWindow = window;
  return false;
}

}  // namespace

TEST(ElementStructure, TheDeepestFrameWindowHasOneWidgetPart) {
  fake::FrameWindow frame;
  gui::CWidget* widget = static_cast<gui::CWidgetImpl*>(&frame);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CContainerBase*>(&frame)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CContainerImpl*>(&frame)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CWindowBase*>(&frame)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CTitledWindowImpl*>(&frame)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CFrameWindowBase*>(&frame)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CFrameWindowImpl*>(&frame)), widget);
  EXPECT_EQ(dynamic_cast<gui::CWidget*>(static_cast<gui::CFrameWindowBase*>(&frame)), widget);

  // The frame reports itself as its own top-level and frame window.
  EXPECT_EQ(static_cast<gui::CWidget*>(frame.GetTopLevelWindow()), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(frame.GetFrameWindow()), widget);

  // One set of element data behind every interface.
  static_cast<gui::CWindowBase*>(&frame)->SetBounds(1, 2, 3, 4, gui::Unit::Pixels);
  int x = 0, y = 0, w = 0, h = 0;
  static_cast<gui::CFrameWindowImpl*>(&frame)->GetBounds(x, y, w, h);
  EXPECT_EQ(x + y + w + h, 10);

  // Callbacks receive that part.
  frame.MoveHandler() = RememberMove;
  frame.SetPosition(5, 5);
  EXPECT_EQ(g_moved, widget);
  common::CTimerList& timers = frame.TimerList();
  static int64_t s_counter = 0;
  timers.SetCounterSource(
      [](void*, int64_t* frequency, int64_t* counter) {
        *frequency = 1000;
        *counter = s_counter;
        return true;
      },
      nullptr);
  ASSERT_TRUE(frame.AddTimer(1, RememberTimer, nullptr));
  s_counter += 5;
  frame.DispatchTimers();
  EXPECT_EQ(g_timerWindow, widget);
}

TEST(ElementStructure, TheDeepestControlContainerHasOneWidgetPart) {
  fake::ControlContainer panel("panel", gui::DockTop, gui::Bounds{0, 0, 10, 20});
  gui::CWidget* widget = static_cast<gui::CWidgetImpl*>(&panel);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CControlBase*>(&panel)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CControlImpl*>(&panel)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CContainerBase*>(&panel)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CContainerImpl*>(&panel)), widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CControlContainerBase*>(&panel)),
            widget);
  EXPECT_EQ(static_cast<gui::CWidget*>(static_cast<gui::CControlContainerImpl*>(&panel)),
            widget);
  // The window part is shared by the container and the control side.
  EXPECT_EQ(static_cast<fake::Window*>(static_cast<fake::Container*>(&panel)),
            static_cast<fake::Window*>(static_cast<fake::Control*>(&panel)));
  // The control side sees the size the container side was given.
  static_cast<gui::CContainerBase*>(&panel)->SetBounds(0, 0, 70, 30, gui::Unit::Pixels);
  int x = 0, y = 0, w = 0, h = 0;
  static_cast<gui::CControlBase*>(&panel)->GetBounds(x, y, w, h);
  EXPECT_EQ(w, 70);
  EXPECT_EQ(h, 30);

  // Placed in a frame, it finds the frame through either side.
  fake::FrameWindow frame;
  frame.SetBounds(0, 0, 100, 100, gui::Unit::Pixels);
  fake::ControlContainer* inner = new fake::ControlContainer("inner", gui::Fill);
  ASSERT_TRUE(frame.AddChild(inner));
  EXPECT_EQ(static_cast<gui::CWidget*>(inner->GetFrameWindow()),
            static_cast<gui::CWidget*>(static_cast<gui::CWidgetImpl*>(&frame)));
  EXPECT_EQ(static_cast<gui::CContainerBase*>(inner)->GetParent(),
            static_cast<gui::CWidget*>(static_cast<gui::CWidgetImpl*>(&frame)));
}
