/*
 * Lets the generic toolkit code run without a native window and keeps a record of what it asks
 * for. A test sets public fields before a call to choose the answers, then reads counters and logs
 * afterwards. Window is a virtual base, so a class that is both container and control has one
 * name, one size and one paint log, and the most derived class must initialise it. Where two bases
 * supply the same method, the joined class names the one to use. Painting ends in Window::Paint,
 * which logs the call, while drawing steps end in Painter.
 */
#pragma once
// Stand-ins for the native partners of the toolkit, joined to the generic
// classes in the same shape as the Win32 classes: a window part over the
// generic element, a container and a control that share it, a control
// container that is both, a titled window and a frame window. They keep no
// native window: the client area is the element's own size less the insets,
// and a top-level element draws through a painter the test gives it.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gui/container.h"
#include "gui/painter.h"
#include "gui/widget.h"
#include "gui/window.h"

namespace fake {

// Every drawing call, in order, as text.
class Painter : public gui::CPainter {
 public:
  ~Painter() override = default;

  void ReselectFont(int flags) override { log.push_back("font " + std::to_string(flags)); }
  void ReselectPen(int flags) override { log.push_back("pen " + std::to_string(flags)); }
  void ReselectBrush(int flags) override { log.push_back("brush " + std::to_string(flags)); }
  // The font, pen and brush are made on first request and the same object is returned afterwards.
  gui::CFontBase* GetFont() override { return Make<gui::CFont>(font_); }
  gui::CPenBase* GetPen() override { return Make<gui::CPen>(pen_); }
  gui::CBrushBase* GetBrush() override { return Make<gui::CBrush>(brush_); }
  // A refused Begin changes neither the count nor the drawing state, so begins and ends can be
  // compared to see whether each successful Begin was closed.
  bool Begin() override {
    if (!canBegin) return false;
    ++begins;
    drawing = true;
    return true;
  }
  void End() override {
    ++ends;
    drawing = false;
  }
  bool IsDrawing() const override { return drawing; }
  bool MoveTo(int x, int y) override { return Step("move", x, y); }
  bool LineTo(int x, int y) override { return Step("line", x, y); }
  // Text takes no room here, so sizes that depend on it do not vary with a real font.
  bool GetTextExtent(const common::CWideString&, int& width, int& height) override {
    width = height = 0;
    return true;
  }
  int DrawTextAt(const common::CWideString&, int, int) override { return 0; }
  int DrawTextInRect(const common::CWideString&, int, int, int, int, int) override { return 0; }
  bool Rectangle(int, int, int, int) override { return true; }
  bool FrameRect(int, int, int, int) override { return true; }
  bool FillRect(int, int, int, int) override { return true; }
  bool DrawImage(common::CImage*, const gui::Rect*, const gui::Rect*, common::CImage*) override {
    return true;
  }

  // Holds the reselect calls and the MoveTo and LineTo steps; the other drawing calls only return
  // a fixed answer.
  std::vector<std::string> log;
  int begins = 0;
  int ends = 0;
  bool drawing = false;
  bool canBegin = true;
  // Moves and lines share one count over the painter's whole life. With 1, a first MoveTo succeeds
  // and the LineTo after it fails; at -1 no step fails.
  int failStep = -1;  // the step (0 first) of MoveTo / LineTo that fails

 private:
  template <typename Description, typename Base>
  Base* Make(Base*& slot) {
    // The slot is a reference to the field of the generic painter, so storing the new object there
    // makes it the one found next time. The owner is set at once, before any caller sees the
    // object.
    if (slot == nullptr) {
      slot = new Description();
      slot->SetOwner(this);
    }
    return slot;
  }
  // The step is logged before its result is decided, so a failing step appears in the log too.
  bool Step(const char* what, int x, int y) {
    const int step = steps_++;
    log.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    return step != failStep;
  }
  int steps_ = 0;
};

class Cursor : public gui::CCursor {
 public:
  void Reset() override { kind_ = gui::kCursorOwn; }
  // An unsupported kind is refused and the current one stays.
  bool SetSystemCursor(int kind) override {
    if (kind != gui::kCursorOwn && kind != gui::kCursorHand) return false;
    kind_ = kind;
    return true;
  }
  int GetKind() const override { return kind_; }

 private:
  int kind_ = gui::kCursorOwn;
};

// One Paint call as the element saw it.
struct PaintCall {
  // The rectangles are copies, so an entry stays valid after the Paint call whose pointers it came
  // from.
  std::string name;
  gui::Rect element;
  gui::Rect area;
  gui::Rect clip;
  bool measure = false;
};

// The window part: what the native window adds to the generic element.
class Window : public virtual gui::CWidgetImpl {
 public:
  explicit Window(std::string name = "") : name(std::move(name)) {}
  ~Window() override { SuppressEvents(); }

  bool SyncFromNative(bool, bool, bool) override { return hasWindow; }
  // An element with its own painter acts as a top level and draws without offset. Without one, the
  // generic code finds the painter and fills in the offset.
  gui::CPainter* GetPainter(int& dx, int& dy) override {
    ++painterRequests;
    if (ownPainter != nullptr) {
      dx = dy = 0;
      return ownPainter;
    }
    return gui::CWidgetImpl::GetPainter(dx, dy);
  }
  bool Paint(gui::CPainter* painter, const gui::Rect* element, const gui::Rect* area,
             gui::Rect* measure) override {
    // Painter, element and area are used unchecked and must not be null. The clip is read now
    // because it belongs to the painter and may differ at the next call.
    PaintCall call;
    call.name = name;
    call.element = *element;
    call.area = *area;
    painter->GetClip(call.clip);
    call.measure = measure != nullptr;
    if (paints != nullptr) paints->push_back(call);
    // A measuring call answers through the rectangle: left carries the minimum width and right the
    // preferred one, so 20 and 80 come back as left 20, right 80. It is logged even when the
    // element cannot measure itself.
    if (measure != nullptr) {
      if (preferredWidth < 0) return false;
      measure->left = minimumWidth;
      measure->right = preferredWidth;
      return true;
    }
    return paintResult;
  }
  bool IsWindowless() const override { return false; }
  void Invalidate(int, int, int, int) override { ++invalidations; }
  bool Close() override { return false; }
  bool GetClientArea(int& x, int& y, int& width, int& height) override {
    if (!hasClientArea) return false;
    int bx = 0, by = 0;
    // Only the size is taken from the bounds. The position is dropped because the client area
    // counts from its own corner: an element at 10,20 of 100 by 50 gives 0,0,100,50.
    GetBounds(bx, by, width, height);
    x = y = 0;
    return true;
  }
  gui::CCursor* EnsureCursor() override { return &cursor; }

  std::string name;
  bool hasWindow = true;
  bool hasClientArea = true;
  gui::CPainter* ownPainter = nullptr;
  // Borrowed, and null when nothing is to be logged. Several elements may share one list, which
  // then shows the order in which they were painted.
  std::vector<PaintCall>* paints = nullptr;
  bool paintResult = true;
  int minimumWidth = 0;
  int preferredWidth = -1;  // below 0: cannot measure itself
  int invalidations = 0;
  int painterRequests = 0;
  Cursor cursor;
};

// A plain element (nothing but the window part).
class Element : public Window {
 public:
  using Window::Window;
  // A plain element has no children, so it redraws nothing and finds nothing under a point.
  bool Redraw(int, int, int, int, gui::Rect*) override { return false; }
  gui::CWidget* FindElementAt(int&, int&) override { return nullptr; }
};

class Container : public gui::CContainerImpl, public virtual Window {
 public:
  explicit Container(std::string name = "") : Window(std::move(name)) {}
  ~Container() override { SuppressEvents(); }

  gui::CFontBase* GetFont() override { return &font; }
  // The client area less the insets.
  bool GetClientArea(int& x, int& y, int& width, int& height) override {
    if (!Window::GetClientArea(x, y, width, height)) return false;
    int insets[4];
    // The insets come as left, top, right, bottom. With 5,4,3,2 an area of 100 by 30 becomes
    // 5,4,92,24; insets wider than the area give a size of 0, never a negative one.
    GetInsets(insets);
    x += insets[0];
    y += insets[1];
    width = std::max(width - insets[0] - insets[2], 0);
    height = std::max(height - insets[1] - insets[3], 0);
    return true;
  }
  // As the native container: lays out again when resized.
  void OnResized() override {
    // The generic handling comes first, and the children are arranged only after it. The switch is
    // off by default, so a resize causes no layout pass that a test did not ask for.
    gui::CWidgetImpl::OnResized();
    if (arrangeOnResize) Arrange();
  }

  gui::CFont font;
  bool arrangeOnResize = false;
};

class Control : public gui::CControlImpl, public virtual Window {
 public:
  explicit Control(std::string name = "", int layoutMode = gui::NoLayout,
                   gui::Bounds design = gui::Bounds())
      : Window(std::move(name)), gui::CControlImpl(layoutMode) {
    // The design bounds and the current bounds start out equal; later changes to the current ones
    // leave the design values as the layout's reference.
    SetDesignBounds(design);
    SetBounds(design.x, design.y, design.width, design.height, gui::Unit::Pixels);
    SetVisible(true);
  }
  ~Control() override {
    SuppressEvents();
    // Writes the name on deletion, so a shared list shows the order in which controls die. The
    // list must outlive them.
    if (deaths != nullptr) deaths->push_back(name);
  }

  bool Create() override {
    // Attempts are counted, failed ones included. A planned failure cleans up through the virtual
    // Destroy, so it raises that count as well.
    ++creates;
    if (failCreate) {
      Destroy();
      return false;
    }
    return gui::CWidgetImpl::Create();
  }
  void Destroy() override {
    ++destroys;
    gui::CWidgetImpl::Destroy();
  }
  gui::CWidget* GetParent() const override { return gui::CControlImpl::GetParent(); }
  // Window answers a fixed false; a control needs the changeable state that MakeWindowless sets.
  bool IsWindowless() const override { return gui::CControlImpl::IsWindowless(); }
  void MakeWindowless(bool windowless) { SetWindowless(windowless); }

  int creates = 0;
  int destroys = 0;
  bool failCreate = false;
  std::vector<std::string>* deaths = nullptr;
};

class ControlContainer : public gui::CControlContainerImpl, public Container, public Control {
 public:
  explicit ControlContainer(std::string name = "", int layoutMode = gui::NoLayout,
                            gui::Bounds design = gui::Bounds())
      : Window(name), Container(name), Control(name, layoutMode, design) {}
  ~ControlContainer() override { SuppressEvents(); }

  // Searching for children and resizing go to the container side, while creation and destruction
  // go to the control side, so its counters and planned failure work here too.
  gui::CWidget* FindElementAt(int& x, int& y) override {
    return gui::CContainerImpl::FindElementAt(x, y);
  }
  bool Create() override { return Control::Create(); }
  void Destroy() override { Control::Destroy(); }
  void OnResized() override { Container::OnResized(); }
};

class TitledWindow : public gui::CTitledWindowImpl, public Container {
 public:
  explicit TitledWindow(std::string name = "") : Window(name), Container(name) {}
  ~TitledWindow() override { SuppressEvents(); }

  bool OnCreate() override { return true; }
  gui::CWindowBase* GetTopLevelWindow() override {
    return gui::CTitledWindowImpl::GetTopLevelWindow();
  }
  gui::CFrameWindowBase* GetFrameWindow() override {
    return gui::CTitledWindowImpl::GetFrameWindow();
  }
};

class FrameWindow : public gui::CFrameWindowImpl, public TitledWindow {
 public:
  explicit FrameWindow(std::string name = "", int showState = 0)
      : Window(name), gui::CFrameWindowImpl(0, 0, 320, 200, showState), TitledWindow(name) {}
  ~FrameWindow() override { SuppressEvents(); }

  gui::CFrameWindowBase* GetFrameWindow() override {
    return gui::CFrameWindowImpl::GetFrameWindow();
  }
  bool StartNativeTimer(bool resync) override {
    // Counts the request before the generic code decides, so refused starts are included.
    ++nativeTimerStarts;
    return gui::CFrameWindowImpl::StartNativeTimer(resync);
  }
  common::CTimerList& TimerList() { return Timers(); }

  int nativeTimerStarts = 0;
};

}  // namespace fake
