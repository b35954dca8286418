/*
 * Runs the whole application inside a test process and operates it as a user would. Settings files
 * can be written beforehand; a run then creates the application, shows its main window and feeds
 * it keys, mouse events and menu commands. No message loop runs by itself here, so window messages
 * are handled when a helper pumps them, and longer waits poll a condition until a deadline.
 * Closing waits for the native window to go before the application is told to exit.
 */
#include "app/app_session.h"

#include <new>

#include "emu/framework/drive.h"
#include "emu/framework/drive_manager.h"
#include "common/stream.h"
#include "common/value_map.h"
#include "gui/windows/menu_backend.h"
#include "support/testdata.h"

namespace apptest {

namespace {

// Empties the thread's queue without waiting for more. WM_QUIT is dropped, so a quit posted while
// closing does not cut the pumping short.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

// Empty in a build without QEL_ASM_DEMO; both mounting helpers then answer false.
std::string DemoProgram() {
#ifdef QEL_ASM_DEMO
  return testsupport::HostPath(QEL_ASM_DEMO);
#else
  return std::string();
#endif
}

// Describes a single ROM drive, latched, with the demo's path in slot 0, and writes that as a
// drive settings file. The file is closed before the result is given, whether or not the write
// succeeded.
bool CProgramFolder::MountDemoAtStart() {
  const std::string demo = DemoProgram();
  if (demo.empty() || !testsupport::MakeFolder(Path() + u"settings")) return false;
  emu::CDriveManager drives;
  emu::CDriveManagerBase::CKindDrives& rom = drives.kinds[emu::kDriveRom];
  rom.maxCount = 1;
  rom.latches[0] = true;
  rom.paths[0] = common::CPath(demo.c_str());
  common::CFileStream file;
  if (!file.Create(common::CPath((Path() + u"settings" + u"\\vector6c.drv").c_str()), true)) {
    return false;
  }
  std::unique_ptr<common::CValueMap> map(drives.CreateSettingsMap(false));
  const bool written = map && map->Write(file, "QELINI", "");
  file.Close();
  return written;
}

bool CProgramFolder::WriteSettings(bool agreementPending, bool autoStart) {
  emu::RegisterHostBackEnds();
  emu::CEmulatorRegistry registry;
  registry.emuValidate = agreementPending;
  registry.guiAutoStartEmulation = autoStart;
  std::unique_ptr<common::CValueMap> map(registry.BuildSettingsMap());
  common::CFileStream file;
  // The map is tested first, so without one the file is not even created.
  if (!map || !file.Create(common::CPath(SettingsFile().c_str()), true)) return false;
  const bool written = map->Write(file, "QELINI", "");
  file.Close();
  return written;
}

std::u16string Text(const common::CWideString& text) { return std::u16string(text.GetWide()); }

std::string ConsoleText(emu::CEmuCore* core) {
  std::string text;
  if (core == nullptr) return text;
  common::CTextConsole& console = core->GetConsole();
  // Pending output has to be flushed first, or it would be missing from the line count below.
  console.FlushPending();
  for (int i = 0; i < console.GetLineCount(); ++i) {
    common::CAnsiString line;
    if (console.GetLine(i, line, nullptr)) text += std::string(line.GetAnsi()) + "\n";
  }
  return text;
}

// Adds each entry before its own children: A with A1 and A2, followed by B, gives A, A1, A2, B.
// The list is appended to, not cleared.
void CollectEntries(gui::CMenuItem* menu, std::vector<gui::CMenuItem*>* out) {
  if (menu == nullptr) return;
  for (int i = 0; i < menu->GetItemCount(); ++i) {
    gui::CMenuItem* entry = menu->GetItem(i);
    if (entry == nullptr) continue;
    out->push_back(entry);
    CollectEntries(entry, out);
  }
}

// Each early return leaves before started_ is set. Without factories the application gets a null
// window and the run uses whichever main window it reports.
CAppRun::CAppRun(const emu::CRegistryFactories* factories) {
  emu::RegisterHostBackEnds();
  emu::CEmuMainWindow* given = nullptr;
  if (factories != nullptr) {
    given = new (std::nothrow) emu::CEmuMainWindow(0, 0, 800, 600, 0, *factories);
    if (given == nullptr) return;
  }
  application_.reset(new emu::CEmuApplication(given));
  int exitCode = -1;
  if (!application_->Initialise(&exitCode, GetModuleHandleW(nullptr), nullptr, nullptr,
                                SW_SHOW)) {
    return;
  }
  window_ = dynamic_cast<emu::CEmuMainWindow*>(application_->GetMainWindow());
  // exitCode began as -1, so Initialise must have set it to 0 for the run to count as started.
  // window_ is already stored, which lets Close deal with the window even after a failed start.
  if (window_ == nullptr || exitCode != 0) return;
  window_->SetVisible(true);
  Pump();
  started_ = true;
}

// The window goes first, then the application, and the last pump handles messages that the exit
// left behind.
CAppRun::~CAppRun() {
  Close();
  if (application_) application_->Exit();
  Pump();
}

// The condition is tested before the deadline, so even a timeout of 0 gets one pump and one test.
// The wait ends early on a new message and otherwise after 5 ms, which also catches changes that
// come without a message.
bool CAppRun::PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    Pump();
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// Calls the handler directly, so neither keyboard focus nor the message queue plays a part.
bool CAppRun::Key(int code, bool pressed) {
  // As the window procedure hands it on: through the element's key handler.
  gui::CWidget* element = window_;
  return element->OnKey(static_cast<gui::KeyCode>(code), pressed);
}

void CAppRun::Tap(int code) {
  Key(code, true);
  Key(code, false);
}

bool CAppRun::Mouse(int x, int y, gui::MouseEvent event) {
  gui::MouseCallback handler = window_->MouseHandler();
  return handler != nullptr && handler(window_, x, y, event);
}

// The pump lets messages posted by the command take effect before the caller looks at the outcome.
bool CAppRun::Execute(gui::CMenuItem* item) {
  if (item == nullptr) return false;
  const bool result = item->Execute(-1);
  Pump();
  return result;
}

void CAppRun::Accept() {
  // The key is sent only while the agreement is pending; otherwise it would reach the application
  // as ordinary input.
  if (Registry().IsAgreementPending()) Tap('Y');
  Pump();
}

bool CAppRun::MountDemo() {
  const std::string demo = DemoProgram();
  emu::CEmuCore* core = Core();
  emu::CDriveManager* drives = core != nullptr ? core->GetDriveManager() : nullptr;
  emu::CDrive* drive = drives != nullptr ? drives->GetDrive(emu::kDriveRom, 0) : nullptr;
  // Both are checked before the eject, so a failure here leaves the drive as it was.
  if (demo.empty() || drive == nullptr) return false;
  drive->Eject();
  return drive->Mount(common::CPath(demo.c_str()));
}

// The command returning is not enough: this waits until the core reports that it is in its loop.
// The core is fetched anew at each test, as it may still be null.
bool CAppRun::StartEmulation() {
  if (!Execute(Menu().GetStartItem())) return false;
  return PumpUntil([this] { return Core() != nullptr && Core()->IsInLoop(); });
}

bool CAppRun::Close() {
  if (closed_ || window_ == nullptr) return closed_;
  // Set before the window is closed, so a later call, such as the destructor's, does not close it
  // again.
  closed_ = true;
  if (window_->GetHandle() != nullptr) {
    window_->Close();
    PumpUntil([this] { return window_->GetHandle() == nullptr; });
  }
  return window_->GetHandle() == nullptr;
}

// Looks at the direct entries, not into submenus. The whole text must match, and the first of
// several equal entries is returned.
gui::CMenuItem* CAppRun::Find(gui::CMenu* menu, const char16_t* text) {
  if (menu == nullptr) return nullptr;
  for (int i = 0; i < menu->GetItemCount(); ++i) {
    gui::CMenuItem* entry = menu->GetItem(i);
    if (entry != nullptr && Text(entry->GetText()) == text) return entry;
  }
  return nullptr;
}

}  // namespace apptest
