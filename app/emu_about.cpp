// Help > About...: a modal box with the program's title, its author, its
// version with the build description, and an OK button. The emulation is
// paused while the box is open and resumed afterwards only when the box
// paused it; the screen is drawn again once the box has gone.
#include "app/emu_about.h"

#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/lock.h"
#include "common/sysutil.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/framework/renderer.h"
#include "gui/container.h"
#include "gui/menu.h"
#include "gui/types.h"
#include "gui/windows/button.h"
#include "gui/windows/dialog.h"
#include "gui/windows/panel.h"

namespace emu {

namespace {

constexpr int kTextAboutTitle = 4;
constexpr int kTextAuthor = 1;
constexpr int kTextVersion = 2;
constexpr int kTextThird = 3;

constexpr int kFaceArial = 1;
constexpr int kFaceSansSerif = 4;
constexpr int kEdgeNone = 0;
constexpr int kEdgeEtched = 3;

// The top byte of argb is alpha and goes through as given, so callers write it out: 0xFF800000 is
// an opaque dark red. Clearing useDefault makes the colour an explicit one.
gui::Colour Opaque(uint32_t argb) {
  gui::Colour colour;
  colour.useDefault = false;
  colour.argb = argb;
  return colour;
}

// Adds the child; one the container refuses is deleted (null).
template <typename Child>
Child* Add(gui::CContainerBase* container, Child* child) {
  // Once accepted, the child belongs to the container. Callers must go on with the returned
  // pointer, since after a refusal the one they passed is gone.
  if (container == nullptr || !container->AddChild(child)) {
    delete child;
    return nullptr;
  }
  return child;
}

}  // namespace

// The tests run from the longest title down, so each needs just its lower bound: 26 characters
// give 14, 25 and 24 give 15, 18 gives 17, and 17 or fewer give 19.
int AboutHeadingSize(int titleLength) {
  if (titleLength > 25) return 14;
  if (titleLength >= 24) return 15;
  if (titleLength >= 22) return 16;
  if (titleLength >= 18) return 17;
  return 19;
}

int AboutFontAdjustment() {
  if (!gui::g_guiDpiValid) return 0;
  // The screen's own resolution wins when it is known; otherwise the toolkit's value decides.
  // Exactly 130 dpi still gives 0.
  const int32_t dpi = gui::g_screenDpiValid ? gui::g_screenDpiX : gui::g_guiDpiX;
  return dpi > 130 ? -2 : 0;
}

common::CWideString AboutVersionLine() {
  common::CWideString line(common::GetText(kTextVersion));
  line.AppendAnsi(" 0.98");
  common::CWideString build;
  common::GetBuildDescription(build);
  // An empty description adds no brackets. The narrow temporary lives until the end of the
  // statement, so its pointer stays valid during the call.
  if (!build.IsEmpty()) line.AppendFormat(" (%s)", common::CAnsiString(build).GetAnsi());
  return line;
}

// The window must not be null: its core is asked for without a test. The dialog lives on the stack
// and is gone when the function returns.
bool ShowAboutBox(CEmuMainWindow* window) {
  gui::Windows::CDialog dialog(392, 236);
  dialog.SetTitle(common::GetText(kTextAboutTitle));
  const int insets[4] = {3, 3, 3, 3};
  dialog.SetInsets(insets);
  const int adjustment = AboutFontAdjustment();

  gui::Windows::CPanel* heading =
      Add(&dialog, new gui::Windows::CPanel(2, 3, 307, 52, gui::DockTop, kEdgeNone, true));
  // A refused panel only leaves its part of the box out; the dialog still opens without it.
  if (heading != nullptr) {
    const common::CWideString title(window->GetTitleText().GetWide());
    auto* label = new gui::Windows::CLabel(0, 0, 0, 0, title, gui::Fill, true);
    // Both adjustments add up: a title of 20 characters at 144 dpi gets 17 - 2 = 15.
    label->Font().Set(kFaceArial, AboutHeadingSize(title.GetLength()) + adjustment,
                      Opaque(0xFF800000u));
    label->Font().SetBoldItalic(true, false);
    Add(heading, label);
  }
  gui::Windows::CPanel* body =
      Add(&dialog, new gui::Windows::CPanel(0, 10, 0, 92, gui::DockTop, kEdgeEtched, true));
  if (body != nullptr) {
    common::CWideString lines[3] = {common::GetText(kTextAuthor), AboutVersionLine(),
                                    common::GetText(kTextThird)};
    lines[0].AppendAnsi(": the QEL emulator team");
    lines[2].AppendAnsi(": Vector-06C, i8080 at 3 MHz");
    for (const common::CWideString& text : lines) {
      auto* label = new gui::Windows::CLabel(0, 0, 0, 28, text, gui::DockTop, true);
      label->Font().Set(kFaceSansSerif, 9 + adjustment, Opaque(0xFF000080u));
      Add(body, label);
    }
  }
  gui::Bounds bounds;
  bounds.width = 100;
  bounds.height = 34;
  auto* button = new gui::Windows::CButton(bounds, common::CWideString("OK"), gui::kDialogOk,
                                           gui::DockBottom, true, gui::Unit::Pixels);
  button->SetFocusable(true);
  Add(&dialog, button);

  CEmuCore* core = window->GetCore();
  // Read before the dialog runs, because afterwards a pause made here could not be told from one
  // the user had made earlier.
  const bool wasPaused = core != nullptr && core->IsPaused();
  if (core != nullptr && core->IsActive() && !wasPaused) core->Pause(false);
  const bool shown = dialog.DoModal(window);
  if (core == nullptr) return shown;
  // The state is asked again since the dialog's loop handles messages, and the emulation may have
  // been stopped in the meantime.
  if (!wasPaused && core->IsActive() && core->IsPaused()) core->Resume();

  CRenderer* renderer = nullptr;
  {
    // The lock covers the choice of the renderer and ends with the block, so presenting does not
    // hold it. A core that is not alive leaves the pointer null and nothing is drawn.
    common::CLockGuard guard(&core->GetCoreLock());
    if (core->IsAlive()) {
      // The console's renderer is taken only when the console is shown and has one; otherwise the
      // screen's is used.
      renderer = core->IsConsoleShown() && core->GetConsoleRenderer() != nullptr
                     ? core->GetConsoleRenderer()
                     : core->GetScreenRenderer();
    }
  }
  if (renderer != nullptr) renderer->PresentIfNeeded(false);
  return shown;
}

bool CEmuMainMenu::OnAbout(gui::CMenuItem* item, int, int kind, int) {
  // Stays enabled, also while the agreement is pending.
  if (kind == gui::kMenuUpdate) return true;
  // Kinds other than update and execute are reported as not handled, as is an entry without a main
  // window.
  if (kind != gui::kMenuExecute) return false;
  CEmuMainWindow* window = CEmuMainWindow::FromMenuItem(item);
  if (window == nullptr) return false;
  ShowAboutBox(window);
  return true;
}

}  // namespace emu
