/*
 * Brings the program up in a fixed order and lets the emulation thread wait for the GUI thread.
 * InitInstance registers the texts and back-ends, completes the main window with icon and menu
 * bar, and then runs the toolkit's own start-up. Only when that succeeds is the application stored
 * in an atomic pointer, which WaitForGuiIdle reads. The destructor takes the pointer back.
 */
#include "app/emu_application.h"

#include <atomic>
#include <iterator>
#include <new>

#include "app/emu_main_menu.h"
#include "app/emu_main_window.h"
#include "common/text.h"
#include "common/ui_texts.h"
#include "emu/core/emulator_registry.h"
#include "emu/host/host_backends.h"

namespace emu {

namespace {

// Written once by the GUI thread before the message loop starts, read by
// the emulation thread on every pass of its run loop.
std::atomic<CEmuApplication*> g_application{nullptr};

// The main window's icon in the program's resources.
constexpr uint16_t kMainIconId = 128;

// The registry's factories take plain functions; the host lists name theirs
// by position.
template <int N>
CRenderer* CreateListedRenderer() {
  int count = 0;
  const host::CRendererEntry* list = host::GetRenderers(&count);
  // The list is fetched anew on each call, and a position past its end gives null instead of
  // reading beyond it.
  return N < count ? list[N].create() : nullptr;
}

template <int N>
CSoundOutput* CreateListedSoundOutput() {
  int count = 0;
  const host::CSoundOutputEntry* list = host::GetSoundOutputs(&count);
  return N < count ? list[N].create() : nullptr;
}

// The registration loops stop at the size of these arrays, so a fifth entry in a host list needs a
// fifth instantiation here before it is registered.
constexpr RendererFactory kRendererFactories[] = {
    &CreateListedRenderer<0>, &CreateListedRenderer<1>, &CreateListedRenderer<2>,
    &CreateListedRenderer<3>};
constexpr SoundOutputFactory kSoundOutputFactories[] = {
    &CreateListedSoundOutput<0>, &CreateListedSoundOutput<1>, &CreateListedSoundOutput<2>,
    &CreateListedSoundOutput<3>};

}  // namespace

void RegisterHostBackEnds() {
  static bool registered = false;
  // A second InitInstance in the same process returns here; otherwise the registry would list the
  // same back-ends twice.
  if (registered) return;
  registered = true;
  int renderers = 0;
  host::GetRenderers(&renderers);
  for (int i = 0; i < renderers && i < static_cast<int>(std::size(kRendererFactories)); ++i) {
    RegisterRendererFactory(kRendererFactories[i]);
  }
  int outputs = 0;
  host::GetSoundOutputs(&outputs);
  for (int i = 0; i < outputs && i < static_cast<int>(std::size(kSoundOutputFactories)); ++i) {
    RegisterSoundOutputFactory(kSoundOutputFactories[i]);
  }
}

bool WaitForGuiIdle(int polls) {
  CEmuApplication* application = g_application.load();
  if (application == nullptr) return true;
  return application->WaitUntilIdle(polls);
}

// The context is ignored and the result dropped, since the callback's shape returns nothing.
void GuiIdleWait(void*, int32_t polls) { WaitForGuiIdle(polls); }

CEmuApplication::CEmuApplication(gui::CFrameWindowBase* mainWindow)
    : gui::Windows::CApplication(mainWindow) {}

CEmuApplication::~CEmuApplication() {
  CEmuApplication* self = this;
  // Clears the pointer only if it still names this object, so one that never finished InitInstance
  // leaves another's entry alone. A failed exchange writes into its first argument, hence the
  // local copy.
  g_application.compare_exchange_strong(self, nullptr);
}

bool CEmuApplication::InitInstance(int* exitCode) {
  // Set first so that the early returns below already report failure.
  if (exitCode != nullptr) *exitCode = -1;
  // A table that cannot be registered (the slot is taken) stays alive.
  if (CEnglishTexts* english = new (std::nothrow) CEnglishTexts()) {
    common::RegisterLanguageTable(common::kLanguageEnglish, english);
  }
  if (CRussianTexts* russian = new (std::nothrow) CRussianTexts()) {
    common::RegisterLanguageTable(common::kLanguageRussian, russian);
  }
  RegisterHostBackEnds();
  if (GetMainWindow() == nullptr) {
    CEmuMainWindow* made = new (std::nothrow) CEmuMainWindow(0, 0, 800, 600, 0);
    if (made == nullptr) return false;
    SetMainWindow(made);
  }
  // A window of another class gives null here and skips the icon and menu bar steps.
  CEmuMainWindow* window = dynamic_cast<CEmuMainWindow*>(GetMainWindow());
  if (window != nullptr && !window->IsCreated()) window->SetIconId(kMainIconId);
  if (window != nullptr && window->GetMenuBar() == nullptr) {
    CEmuMainMenu* bar = new (std::nothrow) CEmuMainMenu(window, nullptr);
    // A refused bar still belongs to this function; deleting null after a failed allocation does
    // nothing.
    if (bar == nullptr || !window->SetMenuBar(bar)) {
      delete bar;
      return false;
    }
  }
  if (!gui::Windows::CApplication::InitInstance(exitCode)) return false;
  // Must stay last: from here on another thread can call into the application.
  g_application.store(this);
  return true;
}

}  // namespace emu
