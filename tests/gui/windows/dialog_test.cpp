// Modal template dialogs and message boxes over a frame window. The system's
// modal loop goes on dispatching the owner's timers; a polling timer of the
// owner finds the dialog window once it shows and acts on it from there.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "gui/windows/button.h"
#include "gui/windows/dialog.h"
#include "win32_test_support.h"

using wintest::TestControl;
using wintest::TestFrame;

namespace {

// Input and output of the enumeration in one object, because the callback gets a single LPARAM.
struct PopupSearch {
  HWND owner;
  HWND found;
};

// Returning TRUE goes on to the next window and FALSE ends the search, so the first visible match
// wins. A dialog that is created but still hidden is passed over.
BOOL CALLBACK FindOwnedPopup(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<PopupSearch*>(data);
  if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// The visible window of this thread that the owner owns: the running dialog.
HWND OwnedPopup(HWND owner) {
  PopupSearch search = {owner, nullptr};
  // The search is over before the call returns, so a pointer to the local object is enough.
  EnumThreadWindows(GetCurrentThreadId(), &FindOwnedPopup, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A frame that runs an action on the dialog window once the dialog shows.
// Past the deadline a dialog that is still up is ended, so that no test
// waits for ever.
class OwnerFrame : public TestFrame {
 public:
  OwnerFrame(int x = 40, int y = 40, int width = 320, int height = 240)
      : TestFrame(gui::Windows::kShowAsStored, x, y, width, height) {}
  ~OwnerFrame() override {
    // The handle is null when the window was never created or is gone already; there is no timer
    // to stop then.
    if (GetHandle() != nullptr) KillTimer(GetHandle(), kPollTimer);
    SuppressEvents();
  }

  // Runs once, when the dialog window is first seen.
  std::function<void(HWND dialog)> onShown;
  // Set when a dialog had to be ended at the deadline. Tests check it to tell that from an ending
  // they caused themselves.
  bool guardFired = false;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Other timers fall through to TestFrame, so the frame's own timer handling goes on during the
    // modal loop.
    if (message == WM_TIMER && wParam == kPollTimer) {
      HWND dialog = OwnedPopup(GetHandle());
      if (dialog != nullptr && onShown) {
        // Taken out and cleared before it runs. The action may dispatch messages itself, and a
        // further poll would otherwise enter it a second time. The explicit null is needed because
        // a moved-from std::function has no specified content.
        auto action = std::move(onShown);
        onShown = nullptr;
        action(dialog);
      } else if (GetTickCount() - armedAt_ > kDeadlineMs) {
        KillTimer(GetHandle(), kPollTimer);
        if (dialog != nullptr) {
          // A deadline that passes with no dialog up merely stops the polling and does not count
          // as a failure.
          guardFired = true;
          EndDialog(dialog, IDCANCEL);
        }
      }
      return 0;
    }
    return TestFrame::WindowProc(message, wParam, lParam);
  }

  // Polls from now on until the deadline.
  void ArmGuard() {
    // Needs a created window, so ShowHere() comes first. Arming again sets the same timer anew and
    // starts a new deadline, which lets one owner serve several dialogs in turn.
    guardFired = false;
    armedAt_ = GetTickCount();
    SetTimer(GetHandle(), kPollTimer, 10, nullptr);
  }

 private:
  static constexpr UINT_PTR kPollTimer = 77;
  static constexpr DWORD kDeadlineMs = 20000;
  DWORD armedAt_ = 0;
};

// A dialog that remembers where its window was when it was shown.
class TestDialog : public gui::Windows::CDialog {
 public:
  TestDialog(int width = 200, int height = 120) : CDialog(width, height) {}
  ~TestDialog() override { SuppressEvents(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // WM_SHOWWINDOW arrives before the window appears, so the rectangle recorded is the one the
    // dialog first shows with. Later shows do not overwrite it.
    if (message == WM_SHOWWINDOW && wParam != FALSE && !shown) {
      shown = true;
      GetWindowRect(GetHandle(), &shownAt);
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

  bool shown = false;
  RECT shownAt = {0, 0, 0, 0};
};

// The dialog takes the button as a child, and the returned pointer lets a test click or change it.
// In a dialog without other children it is child 0.
gui::Windows::CButton* AddButton(gui::Windows::CDialog& dialog, int action, int custom = 0) {
  auto* button = new gui::Windows::CButton(gui::Bounds{10, 10, 60, 24}, common::CWideString("Go"),
                                           action, gui::NoLayout, true, gui::Unit::Pixels);
  button->CustomResult() = custom;
  dialog.AddChild(button);
  return button;
}

// Sends the press and the release directly to the button, without moving the real cursor. The
// point 5,5 is in client coordinates and lies inside the 60 by 24 button. Both messages are
// handled before the call returns, so a test can look at the effect at once.
void Click(HWND button) {
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// The callbacks are plain functions without a context argument, so they report through globals.
// Tests that expect a count set it to 0 first.
int g_closedCalls = 0;
gui::CWidget* g_closedWith = nullptr;

void OnClosed(gui::CWidget* dialog) {
  ++g_closedCalls;
  g_closedWith = dialog;
}

int g_buttonCallbacks = 0;
void CountClick(gui::CButtonBase*) { ++g_buttonCallbacks; }

}  // namespace

TEST(Dialog, ADialogRunsOnlyOverACreatedNativeOwner) {
  OwnerFrame created;
  ASSERT_TRUE(created.ShowHere());
  TestFrame notCreated;
  TestDialog dialog;
  gui::Windows::CMessageBox box;
  struct Case {
    const char* name;
    gui::CWidget* owner;
  };
  const Case cases[] = {{"no owner", nullptr}, {"an owner without a window", &notCreated}};
  for (const Case& c : cases) {
    // Stores a result beforehand, so that kDialogNone afterwards shows that the refused run
    // cleared it and did not just leave an initial value.
    dialog.EndDialog(gui::kDialogNo);
    EXPECT_FALSE(dialog.DoModal(c.owner)) << c.name;
    EXPECT_EQ(dialog.GetResult(), gui::kDialogNone) << c.name;
    box.EndDialog(gui::kDialogNo);
    EXPECT_FALSE(box.Run(c.owner)) << c.name;
    EXPECT_EQ(box.GetResult(), gui::kDialogNone) << c.name;
  }
  // Open shows nothing without a callback or when it is not modal.
  EXPECT_FALSE(dialog.Open(&created, nullptr, true));
  // The owner is good here, so the refusal comes from the missing callback or the false modal
  // argument alone. The count below confirms that a refused Open does not call back either.
  EXPECT_FALSE(dialog.Open(&created, &OnClosed, false));
  EXPECT_FALSE(box.Open(&created, &OnClosed, false));
  EXPECT_FALSE(box.Open(&created, nullptr, true));
  EXPECT_EQ(g_closedCalls, 0);
  EXPECT_TRUE(dialog.IsDialog());
  EXPECT_TRUE(box.IsDialog());
}

TEST(Dialog, TheDialogIsCentredOverItsOwnerBeforeItShows) {
  OwnerFrame owner(100, 50, 970, 728);
  ASSERT_TRUE(owner.ShowHere());
  TestDialog dialog(392, 236);
  owner.onShown = [&](HWND window) { EndDialog(window, IDOK); };
  owner.ArmGuard();
  ASSERT_TRUE(dialog.DoModal(&owner));
  EXPECT_FALSE(owner.guardFired);
  ASSERT_TRUE(dialog.shown);
  // Left is the owner's middle less half the dialog: 100 + 970 / 2 - 392 / 2 = 389. Top is 50 +
  // 728 / 2 - 236 / 2 = 296.
  EXPECT_EQ(dialog.shownAt.left, 389);
  EXPECT_EQ(dialog.shownAt.top, 296);
  EXPECT_EQ(dialog.shownAt.right - dialog.shownAt.left, 392);
  EXPECT_EQ(dialog.shownAt.bottom - dialog.shownAt.top, 236);
}

TEST(Dialog, WhatEndsTheDialogGivesItsResult) {
  OwnerFrame owner;
  ASSERT_TRUE(owner.ShowHere());
  // One way to end a dialog, and the result expected from it. The function gets both the dialog
  // object and its window, since some cases work through the toolkit and others through messages
  // as Windows sends them.
  struct Case {
    const char* name;
    std::function<void(TestDialog&, HWND)> end;
    int result;
  };
  const Case cases[] = {
      {"a code of its own", [](TestDialog& d, HWND) { d.EndDialog(gui::kDialogNo); }, 3},
      {"IDOK", [](TestDialog&, HWND w) { SendMessageW(w, WM_COMMAND, IDOK, 0); }, 1},
      {"the close box", [](TestDialog&, HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); }, 2},
      {"Escape", [](TestDialog&, HWND w) { PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0); }, 2},
      // Destroyed while it runs, it ends with the code stored last (none).
      {"Destroy", [](TestDialog& d, HWND) { d.Destroy(); }, 0},
      {"a button ending it with 1",
       [](TestDialog& d, HWND) { Click(dynamic_cast<gui::Windows::CButton*>(d.GetChild(0))->GetHandle()); },
       1},
  };
  // A new dialog each time, so no result or window is left over from the case before. The owner is
  // reused, which also shows that each run gives it back in a usable state.
  for (const Case& c : cases) {
    TestDialog dialog;
    AddButton(dialog, gui::kButtonEndsOk);
    // Captures the dialog and the case by reference. That holds because the action is consumed
    // within DoModal, before either goes out of scope.
    owner.onShown = [&](HWND window) { c.end(dialog, window); };
    owner.ArmGuard();
    // True means that the dialog ran. How it ended is in GetResult(), so the Destroy case returns
    // true as well, with result 0.
    EXPECT_TRUE(dialog.DoModal(&owner)) << c.name;
    EXPECT_FALSE(owner.guardFired) << c.name;
    EXPECT_EQ(dialog.GetResult(), c.result) << c.name;
    // Idle again: no window, no owner, and its controls have let go too.
    EXPECT_FALSE(dialog.IsCreated()) << c.name;
    EXPECT_EQ(dialog.GetHandle(), nullptr) << c.name;
    EXPECT_EQ(dialog.GetParent(), nullptr) << c.name;
    EXPECT_FALSE(dialog.IsInModalLoop()) << c.name;
    // The button object outlives the run as a child of the dialog; it is its native window that is
    // gone.
    EXPECT_FALSE(dialog.GetChild(0)->IsCreated()) << c.name;
    // The modal loop disables the owner; left disabled, it would take no more input.
    EXPECT_TRUE(IsWindowEnabled(owner.GetHandle())) << c.name;
  }
}

TEST(Dialog, WhileItRunsTheDialogBelongsToItsOwnerAndRunsAgainAfterwards) {
  OwnerFrame owner;
  ASSERT_TRUE(owner.ShowHere());
  TestDialog dialog;
  dialog.SetTitle(common::CWideString("Settings"));
  gui::Windows::CButton* button = AddButton(dialog, gui::kButtonNoAction);
  // Collects what holds inside the loop as words in one string. A failed comparison then shows at
  // a glance which of the states was wrong.
  std::string seen;
  owner.onShown = [&](HWND window) {
    wchar_t title[32] = {0};
    GetWindowTextW(window, title, 32);
    seen += std::string(dialog.GetParent() == &owner ? "owner " : "no-owner ") +
            (dialog.GetInstanceHandle() == wintest::Instance() ? "instance " : "no-instance ") +
            (dialog.IsVisible(false) ? "visible " : "hidden ") +
            (IsWindowEnabled(owner.GetHandle()) ? "owner-enabled " : "owner-disabled ") +
            (button->GetTopLevelWindow() == &dialog ? "top " : "no-top ") +
            (button->GetFrameWindow() == &owner ? "frame " : "no-frame ") +
            (GetParent(button->GetHandle()) == window ? "child " : "no-child ") +
            (lstrcmpW(title, L"Settings") == 0 ? "titled" : "untitled");
    // Comes last, because the states above are true only while the dialog is running.
    dialog.EndDialog(gui::kDialogCancel);
  };
  owner.ArmGuard();
  ASSERT_TRUE(dialog.DoModal(&owner));
  EXPECT_EQ(seen, "owner instance visible owner-disabled top frame child titled");
  EXPECT_EQ(dialog.GetResult(), gui::kDialogCancel);
  EXPECT_FALSE(dialog.IsVisible(false));

  // The same object runs again, through Open this time.
  owner.onShown = [&](HWND) { dialog.EndDialog(gui::kDialogOk); };
  owner.ArmGuard();
  // Earlier tests may have counted calls, so the count starts again before Open.
  g_closedCalls = 0;
  EXPECT_TRUE(dialog.Open(&owner, &OnClosed, true));
  EXPECT_EQ(g_closedCalls, 1);
  // The cast makes both sides the same base pointer, as the callback received it.
  EXPECT_EQ(g_closedWith, static_cast<gui::CWidget*>(&dialog));
  EXPECT_EQ(dialog.GetResult(), gui::kDialogOk);
}

TEST(Dialog, AButtonEndsItsDialogWithItsCustomResultUnlessItHasACallback) {
  OwnerFrame owner;
  ASSERT_TRUE(owner.ShowHere());
  TestDialog dialog;
  gui::Windows::CButton* button = AddButton(dialog, gui::kButtonEndsCustom, 9);
  bool stayedOpen = false;
  owner.onShown = [&](HWND window) {
    // The first click happens with a callback in place: it is counted, and the dialog must stay
    // open although the button has an ending action.
    button->ClickCallback = &CountClick;
    Click(button->GetHandle());
    // Read between the two clicks, since the second one ends the dialog.
    stayedOpen = IsWindow(window) && dialog.IsInModalLoop();
    // Without the callback the same button falls back to its action and ends the dialog with its
    // custom result, 9.
    button->ClickCallback = nullptr;
    Click(button->GetHandle());
  };
  owner.ArmGuard();
  g_buttonCallbacks = 0;
  ASSERT_TRUE(dialog.DoModal(&owner));
  EXPECT_FALSE(owner.guardFired);
  EXPECT_EQ(g_buttonCallbacks, 1);
  EXPECT_TRUE(stayedOpen) << "the callback runs instead";
  EXPECT_EQ(dialog.GetResult(), 9);
}

TEST(Dialog, AChildThatCannotBeCreatedEndsTheDialogWithoutAResult) {
  OwnerFrame owner;
  ASSERT_TRUE(owner.ShowHere());
  TestDialog dialog;
  // No window class of this name is registered, so creating the child's window fails while the
  // dialog is being set up.
  dialog.AddChild(new TestControl(0, 0, 10, 10, gui::NoLayout, L"NoSuchWindowClass"));
  // No action is set: the dialog has to end by itself. If it stayed up, the guard would end it
  // after 20 seconds and the check below would fail.
  owner.ArmGuard();
  EXPECT_TRUE(dialog.DoModal(&owner));
  EXPECT_FALSE(owner.guardFired);
  EXPECT_EQ(dialog.GetResult(), gui::kDialogNone);
  EXPECT_FALSE(dialog.IsCreated());
  EXPECT_FALSE(dialog.IsInModalLoop());
}

namespace {

// Looks for a visible static control of the icon type that really holds an icon. The style is
// masked first, because the type is a value in the low bits and not a single flag.
BOOL CALLBACK FindIcon(HWND child, LPARAM data) {
  wchar_t name[16] = {0};
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Static") == 0 && IsWindowVisible(child) &&
      (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (icon != nullptr) *reinterpret_cast<HICON*>(data) = icon;
  }
  // The search goes through the remaining children too, so the last match would be the one kept.
  return TRUE;
}

// The icon the message box shows, or null.
HICON ShownIcon(HWND box) {
  HICON shown = nullptr;
  EnumChildWindows(box, &FindIcon, reinterpret_cast<LPARAM>(&shown));
  return shown;
}

}  // namespace

TEST(MessageBoxDialog, TheBoxAsksYesOrNoWithTheIconOfItsStyle) {
  OwnerFrame owner;
  ASSERT_TRUE(owner.ShowHere());
  struct Case {
    int style;
    int button;
    const wchar_t* icon;
    int result;
  };
  // Yes is expected to give kDialogOk and No kDialogNo. Style 7 checks that a value without an
  // icon of its own still shows a working box.
  const Case cases[] = {
      {gui::kMessageNoIcon, IDYES, nullptr, gui::kDialogOk},
      {gui::kMessageQuestion, IDNO, IDI_QUESTION, gui::kDialogNo},
      {gui::kMessageInformation, IDYES, IDI_INFORMATION, gui::kDialogOk},
      {7, IDNO, nullptr, gui::kDialogNo},
  };
  for (const Case& c : cases) {
    gui::Windows::CMessageBox box;
    box.SetStyle(c.style);
    std::string seen;
    HICON icon = nullptr;
    owner.onShown = [&](HWND window) {
      wchar_t caption[32] = {0};
      GetWindowTextW(window, caption, 32);
      // The words for the buttons appear only when the button exists. The expected text has no
      // "cancel", so a box with a third button would fail.
      seen = std::string(lstrcmpW(caption, L"Save") == 0 ? "caption " : "no-caption ") +
             (GetWindow(window, GW_OWNER) == owner.GetHandle() ? "owned " : "not-owned ") +
             (GetDlgItem(window, IDYES) != nullptr ? "yes " : "") +
             (GetDlgItem(window, IDNO) != nullptr ? "no " : "") +
             (GetDlgItem(window, IDCANCEL) != nullptr ? "cancel" : "") +
             (box.IsVisible(false) && box.GetParent() == &owner ? "running" : "idle");
      // Has to be read while the box is up; its controls are gone once it closes.
      icon = ShownIcon(window);
      // Posted and not sent, so that this action has returned before the box handles the click and
      // closes.
      PostMessageW(GetDlgItem(window, c.button), BM_CLICK, 0, 0);
    };
    owner.ArmGuard();
    EXPECT_TRUE(box.Show(&owner, common::CWideString("Save the state?"), common::CWideString("Save")))
        << c.style;
    EXPECT_FALSE(owner.guardFired) << c.style;
    EXPECT_EQ(seen, "caption owned yes no running") << c.style;
    // System icons are shared, so loading one again gives the same handle and the handles can be
    // compared directly.
    EXPECT_EQ(icon, c.icon != nullptr ? LoadIconW(nullptr, c.icon) : nullptr) << c.style;
    EXPECT_EQ(box.GetResult(), c.result) << c.style;
    EXPECT_FALSE(box.IsVisible(false)) << c.style;
    EXPECT_EQ(box.GetParent(), nullptr) << c.style;
  }
}

TEST(MessageBoxDialog, OpenRunsTheBoxAndThenTellsTheCaller) {
  OwnerFrame owner;
  ASSERT_TRUE(owner.ShowHere());
  gui::Windows::CMessageBox box;
  owner.onShown = [&](HWND window) { PostMessageW(GetDlgItem(window, IDNO), BM_CLICK, 0, 0); };
  owner.ArmGuard();
  g_closedCalls = 0;
  g_closedWith = nullptr;
  // This overload takes the text and the caption as well. The call returns after the box has
  // closed, so the callback has already run when the count is checked.
  EXPECT_TRUE(box.Open(&owner, &OnClosed, common::CWideString("Load?"), common::CWideString("Load")));
  EXPECT_EQ(g_closedCalls, 1);
  EXPECT_EQ(g_closedWith, static_cast<gui::CWidget*>(&box));
  EXPECT_EQ(box.GetResult(), gui::kDialogNo);
  // The box keeps its text and title after it has closed.
  EXPECT_EQ(box.GetText().CompareAnsi("Load?"), 0);
  EXPECT_EQ(box.GetTitle().CompareAnsi("Load"), 0);
}
