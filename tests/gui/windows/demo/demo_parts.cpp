// The parts of the demo, one builder each.
#include <cstdio>

#include "demo_window.h"
#include "gui/windows/native_control.h"

namespace demo {

namespace {

// ---- A 1 ms software timer counts in the title ------------------------------

uint64_t g_ticks = 0;

// The timer passes the widget as its base type, so the cast finds the demo window again; another
// widget leaves the count as it is.
bool CountTick(gui::CWidget* element, void*) {
  if (CDemoWindow* window = dynamic_cast<CDemoWindow*>(element)) window->SetCounter(++g_ticks);
  return true;
}

void BuildTimerPart(CDemoWindow& window) { window.AddTimer(1, &CountTick, nullptr); }

// ---- Menu commands, routed by their position --------------------------------

void BuildMenuPart(CDemoWindow& window) {
  // Menu() gives null when the popup cannot be made. AddCommand() accepts that null, so the
  // separator alone needs a check here.
  gui::CMenu* menu = window.Menu("Demo");
  window.AddCommand(menu, "First", nullptr);
  window.AddCommand(menu, "Second", nullptr);
  window.AddCommand(menu, "Third", nullptr);
  if (menu != nullptr) menu->AddSeparator(true);
}

// ---- Full screen, from the menu and from F11 --------------------------------

void ToggleScreen(CDemoWindow& window, const std::string&, int) {
  window.ToggleFullScreen(!window.IsFullScreen(), false);
}

// The release of F11 is reported as handled like the press, but only the press toggles; otherwise
// one keystroke would switch twice.
bool ToggleScreenKey(CDemoWindow& window, gui::KeyCode key, bool pressed) {
  if (key != gui::KeyF11) return false;
  if (pressed) window.ToggleFullScreen(!window.IsFullScreen(), false);
  return true;
}

void BuildScreenPart(CDemoWindow& window) {
  // The name "Demo" finds the popup that BuildMenuPart made, so this entry shares it with First,
  // Second and Third.
  window.AddCommand(window.Menu("Demo"), "Full screen", &ToggleScreen);
  window.AddKeyAction(&ToggleScreenKey);
}

// ---- A windowless control painted through the frame's painter ---------------

constexpr uint32_t kSwatchColour = 0xFF2080C0u;

class CSwatch : public gui::Windows::CNativeControl {
 public:
  CSwatch(int x, int y, int width, int height, uint32_t argb)
      : CNativeControl(x, y, width, height, gui::NoLayout, true), argb_(argb) {
    SetWindowless(true);
  }
  ~CSwatch() override { SuppressEvents(); }

  bool Paint(gui::CPainter* painter, const gui::Rect* element, const gui::Rect*,
             gui::Rect* measure) override {
    // A call with a measure rectangle is answered with false before anything is drawn.
    if (measure != nullptr) return false;
    gui::Colour colour;
    colour.useDefault = false;
    colour.argb = argb_;
    painter->GetBrush()->SetSolidColour(colour);
    return painter->FillRect(element->left, element->top, element->right, element->bottom);
  }

 private:
  uint32_t argb_;
};

// Ready actions are plain function pointers that get just the window, so LogSwatch reaches the
// swatch through this pointer.
CSwatch* g_swatch = nullptr;

void LogSwatch(CDemoWindow& window) {
  if (g_swatch == nullptr) return;
  int x = 0, y = 0, width = 0, height = 0;
  g_swatch->GetBounds(x, y, width, height);
  // The bounds count from the client area. With that area at 100,80 on the screen, a corner at
  // 24,24 is logged as 124 104.
  POINT corner = {x, y};
  ClientToScreen(window.GetHandle(), &corner);
  // The mask drops the alpha byte: 0xFF2080C0 is logged as 2080C0.
  window.Log().Line("swatch %ld %ld %d %d %06X", static_cast<long>(corner.x),
                    static_cast<long>(corner.y), width, height,
                    static_cast<unsigned>(kSwatchColour & 0xFFFFFF));
}

void BuildPaintPart(CDemoWindow& window) {
  g_swatch = new CSwatch(24, 24, 64, 40, kSwatchColour);
  window.AddChild(g_swatch);
  // The screen position needs a window handle, so the line is logged by a ready action and not
  // here.
  window.AddReadyAction(&LogSwatch);
}

}  // namespace

void BuildParts(CDemoWindow& window) {
  using Builder = void (*)(CDemoWindow&);
  // The builders run in this order, which also orders the entries they add to a shared popup:
  // BuildMenuPart comes before BuildScreenPart.
  static const Builder kParts[] = {
      &BuildTimerPart,
      &BuildMenuPart,
      &BuildScreenPart,
      &BuildPaintPart,
      &BuildControlParts,
  };
  for (Builder build : kParts) build(window);
}

}  // namespace demo
