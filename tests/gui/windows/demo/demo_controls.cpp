// The demo's controls: a toolbar of flat buttons with the built-in icons, a
// state image with the floppy indicator strip, a double-buffered canvas and
// a label; F5 steps the state image, F6 asks a message box, F7 runs a
// template dialog. Every place and result goes to the log.
#include <cstdio>
#include <string>

#include "common/image.h"
#include "demo_window.h"
#include "gui/builtin_bitmaps.h"
#include "gui/windows/button.h"
#include "gui/windows/dialog.h"
#include "gui/windows/gdi_painter.h"
#include "gui/windows/panel.h"

namespace demo {

namespace {

constexpr int kKeyStepImage = gui::KeyF5;
// Counted from F1, five further on is F6; this relies on the function keys having consecutive
// codes.
constexpr int kKeyMessageBox = gui::KeyF1 + 5;
constexpr int kKeyDialog = gui::KeyF7;

// Both colours are ARGB with full alpha. LogCanvas masks the alpha off and prints six digits, here
// 3050A0.
constexpr uint32_t kCanvasGround = 0xFF3050A0u;
constexpr uint32_t kCanvasBlock = 0xFFE0C020u;

// The pointers are kept for the log and key actions and are never deleted through here. They
// belong to one demo window at a time: building the parts again would overwrite them.
gui::Windows::CButton* g_buttons[3] = {nullptr, nullptr, nullptr};
const char* const kButtonNames[3] = {"Start", "Pause", "Stop"};
gui::Windows::CStateImage* g_indicator = nullptr;
gui::Windows::CCanvas* g_canvas = nullptr;

// Gives null for a null element, for one without a top-level window, and for one whose top-level
// window is not a CDemoWindow, so callers test the result before logging.
CDemoWindow* WindowOf(gui::CWidget* element) {
  gui::CWidget* top = element != nullptr ? element->GetTopLevelWindow() : nullptr;
  return dynamic_cast<CDemoWindow*>(top);
}

// The element's rectangle on the screen: "x y width height".
std::string ScreenRect(gui::Windows::CNativeWindow* element) {
  // Without a native handle the rectangle stays at zero and the text reads "0 0 0 0".
  RECT rect = {0, 0, 0, 0};
  if (element != nullptr && element->GetHandle() != nullptr) {
    GetWindowRect(element->GetHandle(), &rect);
  }
  char text[64];
  snprintf(text, sizeof text, "%ld %ld %ld %ld", static_cast<long>(rect.left),
           static_cast<long>(rect.top), static_cast<long>(rect.right - rect.left),
           static_cast<long>(rect.bottom - rect.top));
  return text;
}

// A COLORREF holds red in its lowest byte, so it is converted before the alpha is masked off; the
// result prints as RRGGBB with %06X.
unsigned Rgb(int index) { return static_cast<unsigned>(gui::Windows::FromColorRef(GetSysColor(index)) & 0xFFFFFF); }

// ---- The toolbar ------------------------------------------------------------

void OnButtonClick(gui::CButtonBase* button) {
  gui::CWidget* element = button;
  if (CDemoWindow* window = WindowOf(element)) {
    window->Log().Line("click %s", kButtonNames[element->UserValue()]);
  }
}

// The index must be 0 to 2: it picks the slot in g_buttons and is stored as the user value, from
// which OnButtonClick finds the name. The height is 0 because docking to the left leaves only the
// width of 28 to be chosen.
gui::Windows::CButton* MakeToolbarButton(int index, common::CImage* image) {
  auto* button = new gui::Windows::CButton(gui::Bounds{0, 0, 28, 0}, common::CWideString(),
                                           gui::kButtonNoAction, gui::DockLeft, true,
                                           gui::Unit::Pixels);
  button->ClickCallback = &OnButtonClick;
  button->UserValue() = index;
  button->SetFlat(true);
  button->SetFocusable(false);
  button->SetImage(image);
  g_buttons[index] = button;
  return button;
}

void LogToolbar(CDemoWindow& window) {
  window.Log().Line("colours %06X %06X %06X %06X", Rgb(COLOR_BTNFACE), Rgb(COLOR_BTNHIGHLIGHT),
                    Rgb(COLOR_BTNSHADOW), Rgb(COLOR_GRAYTEXT));
  for (int i = 0; i < 3; ++i) {
    window.Log().Line("button %s %s", kButtonNames[i], ScreenRect(g_buttons[i]).c_str());
  }
}

// The children dock to the left in the order they are added, which gives Start, separator, Pause,
// Stop.
void BuildToolbarPart(CDemoWindow& window) {
  auto* toolbar = new gui::Windows::CPanel(110, 8, 130, 32, gui::NoLayout, gui::kEdgeEtched, true);
  window.AddChild(toolbar);
  toolbar->AddChild(MakeToolbarButton(0, gui::LoadStartButtonImage()));
  auto* separator = new gui::Windows::CPanel(0, 0, 2, 0, gui::DockLeft, gui::kEdgeEtched, true);
  // One border out of four stays on, so the 2 pixel wide panel shows a single line and not a
  // frame.
  separator->SetBorders(true, false, false, false);
  toolbar->AddChild(separator);
  toolbar->AddChild(MakeToolbarButton(1, gui::LoadPauseButtonImage()));
  toolbar->AddChild(MakeToolbarButton(2, gui::LoadStopButtonImage()));
  // These slots are filled by MakeToolbarButton, so the states can be set only after the buttons
  // are made.
  g_buttons[1]->SetLatched(true);
  g_buttons[2]->SetEnabled(false);
  // Logging waits for the window to be ready, because ScreenRect needs native handles.
  window.AddReadyAction(&LogToolbar);
}

// ---- A drive indicator ------------------------------------------------------

void LogIndicator(CDemoWindow& window) {
  window.Log().Line("stateimage %s %d", ScreenRect(g_indicator).c_str(),
                    g_indicator->GetCurrentIndex());
}

// Returns false for a foreign key and true for its own, on press and release alike, but only the
// press steps the image. The index wraps at the end: with four images, 3 is followed by (3 + 1) %
// 4 = 0.
bool StepIndicator(CDemoWindow& window, gui::KeyCode key, bool pressed) {
  if (key != kKeyStepImage) return false;
  if (pressed) {
    const int next = (g_indicator->GetCurrentIndex() + 1) % g_indicator->GetImageCount();
    g_indicator->SetCurrentIndex(next);
    window.Log().Line("stateimage-index %d", g_indicator->GetCurrentIndex());
  }
  return true;
}

void BuildIndicatorPart(CDemoWindow& window) {
  g_indicator = new gui::Windows::CStateImage(gui::Bounds{260, 10, 52, 25}, nullptr,
                                              gui::NoLayout, true, gui::Unit::Pixels);
  // The number of frames is not known here; the loader's first null ends the loop.
  for (int frame = 0;; ++frame) {
    common::CImage* image = gui::LoadFloppyIndicatorImages(frame);
    if (image == nullptr) break;
    // A negative index means the image was not taken, so it is still owned here and has to be
    // deleted.
    if (g_indicator->AddImage(image) < 0) delete image;
  }
  window.AddChild(g_indicator);
  window.AddKeyAction(&StepIndicator);
  window.AddReadyAction(&LogIndicator);
}

// ---- A double-buffered canvas and a label -------------------------------------

void FillArgb(gui::CPainter* painter, uint32_t argb, int left, int top, int right, int bottom) {
  gui::Colour colour;
  // With the default left on, the brush would not go by the argb value.
  colour.useDefault = false;
  colour.argb = argb;
  painter->GetBrush()->SetSolidColour(colour);
  painter->FillRect(left, top, right, bottom);
}

// Right and bottom are passed as the last pixel inside: a canvas of 120 by 80 is filled to 119 and
// 79, and the block from 10,10 to 59,39 is 50 by 30.
void PaintCanvas(gui::CWidget* element, gui::CPainter* painter) {
  int x = 0, y = 0, width = 0, height = 0;
  element->GetBounds(x, y, width, height);
  FillArgb(painter, kCanvasGround, 0, 0, width - 1, height - 1);
  FillArgb(painter, kCanvasBlock, 10, 10, 59, 39);
  auto* gdi = dynamic_cast<gui::Windows::CPainter*>(painter);
  HDC dc = gdi != nullptr ? gdi->GetDeviceContext() : nullptr;
  // A memory device context means that the painting goes to a bitmap first, as double buffering
  // does. A painter of another kind, or one without a context, is logged as "window".
  const bool offScreen = dc != nullptr && GetObjectType(dc) == OBJ_MEMDC;
  if (CDemoWindow* window = WindowOf(element)) {
    window->Log().Line("canvas-paint %s %d %d", offScreen ? "offscreen" : "window", width, height);
  }
}

void LogCanvas(CDemoWindow& window) {
  window.Log().Line("canvas %s %06X %06X", ScreenRect(g_canvas).c_str(),
                    static_cast<unsigned>(kCanvasGround & 0xFFFFFF),
                    static_cast<unsigned>(kCanvasBlock & 0xFFFFFF));
}

void BuildCanvasPart(CDemoWindow& window) {
  g_canvas = new gui::Windows::CCanvas(110, 60, 120, 80, gui::NoLayout, true);
  g_canvas->DoubleBuffered() = true;
  g_canvas->PaintCallback = &PaintCanvas;
  window.AddChild(g_canvas);
  window.AddChild(new gui::Windows::CLabel(260, 60, 160, 20, common::CWideString("A label"),
                                           gui::NoLayout, true));
  window.AddReadyAction(&LogCanvas);
}

// ---- A message box ----------------------------------------------------------

bool AskQuestion(CDemoWindow& window, gui::KeyCode key, bool pressed) {
  if (key != kKeyMessageBox) return false;
  // The release is taken as well but opens nothing, so one key stroke asks one question.
  if (!pressed) return true;
  gui::Windows::CMessageBox box;
  box.SetStyle(gui::kMessageQuestion);
  const bool ran =
      box.Show(&window, common::CWideString("Go on with the demo?"), common::CWideString("Demo question"));
  // Whether the box could be shown is logged apart from its result, so a failed call can be told
  // from an answer.
  window.Log().Line("messagebox %d %d", ran ? 1 : 0, box.GetResult());
  return true;
}

// ---- A template dialog ------------------------------------------------------

class CDemoDialog : public gui::Windows::CDialog {
 public:
  // The owner is held by reference and must outlive the dialog; RunDialog meets this with a local
  // dialog.
  CDemoDialog(CDemoWindow& owner) : CDialog(240, 140), owner_(owner) {}
  ~CDemoDialog() override { SuppressEvents(); }

  // Logs the layout between creation and the user's first input, when the buttons have handles and
  // so real screen positions. A repeated call returns early and logs nothing twice.
  bool Create() override {
    if (IsCreated()) return true;
    const bool created = CDialog::Create();
    int x = 0, y = 0, width = 0, height = 0;
    GetBounds(x, y, width, height);
    owner_.Log().Line("dialog-created %d %d %d %d", x, y, width, height);
    for (int i = 0; i < GetChildCount(); ++i) {
      // The cast picks out the buttons; the label fails it and is skipped.
      if (auto* button = dynamic_cast<gui::Windows::CButton*>(GetChild(i))) {
        owner_.Log().Line("dialog-button %s %s", button->GetText().GetAnsi(),
                          ScreenRect(button).c_str());
      }
    }
    return created;
  }

 private:
  CDemoWindow& owner_;
};

bool RunDialog(CDemoWindow& window, gui::KeyCode key, bool pressed) {
  if (key != kKeyDialog) return false;
  if (!pressed) return true;
  CDemoDialog dialog(window);
  dialog.SetTitle(common::CWideString("Demo dialog"));
  dialog.AddChild(new gui::Windows::CLabel(0, 0, 0, 40, common::CWideString("A template dialog"),
                                           gui::DockTop, true));
  auto* ok = new gui::Windows::CButton(gui::Bounds{20, 60, 80, 26}, common::CWideString("OK"),
                                       gui::kButtonEndsOk, gui::NoLayout, true, gui::Unit::Pixels);
  dialog.AddChild(ok);
  auto* custom = new gui::Windows::CButton(gui::Bounds{130, 60, 80, 26},
                                           common::CWideString("Custom"), gui::kButtonEndsCustom,
                                           gui::NoLayout, true, gui::Unit::Pixels);
  // The button ends the dialog with a result of its own choosing, so pressing it makes GetResult
  // return 7.
  custom->CustomResult() = 7;
  dialog.AddChild(custom);
  // Logged beforehand because DoModal returns only once the dialog has closed; the dialog's own
  // lines therefore fall between this one and the result.
  window.Log().Line("dialog-open %s", window.WindowRect().c_str());
  const bool ran = dialog.DoModal(&window);
  window.Log().Line("dialog %d %d", ran ? 1 : 0, dialog.GetResult());
  return true;
}

void BuildDialogPart(CDemoWindow& window) {
  window.AddKeyAction(&AskQuestion);
  window.AddKeyAction(&RunDialog);
}

}  // namespace

// Each part adds its controls and registers its own actions. The key actions each answer to a
// different key, so their order does not matter.
void BuildControlParts(CDemoWindow& window) {
  BuildToolbarPart(window);
  BuildIndicatorPart(window);
  BuildCanvasPart(window);
  BuildDialogPart(window);
}

}  // namespace demo
