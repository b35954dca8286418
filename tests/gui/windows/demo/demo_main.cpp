// The toolkit demo program: `toolkit_demo [--log FILE]`. It shows one frame
// window with the demo's parts and reports every event on the log; closing
// the window ends it with exit code 0.
#include <windows.h>

#include <shellapi.h>

#include <cwchar>

#include "demo_window.h"
#include "gui/windows/application.h"

namespace {

class CDemoApplication : public gui::Windows::CApplication {
 public:
  explicit CDemoApplication(const wchar_t* logPath) : logPath_(logPath) {}

  bool InitInstance(int* exitCode) override {
    demo::CDemoWindow* window = new demo::CDemoWindow();
    if (logPath_ != nullptr) window->Log().Open(logPath_);
    SetMainWindow(window);
    return gui::Windows::CApplication::InitInstance(exitCode);
  }

 private:
  const wchar_t* logPath_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int show) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const wchar_t* logPath = nullptr;
  for (int i = 1; arguments != nullptr && i + 1 < count; ++i) {
    if (wcscmp(arguments[i], L"--log") == 0) logPath = arguments[i + 1];
  }
  int result = -1;
  {
    CDemoApplication application(logPath);
    if (application.Initialise(&result, instance, previous, arguments, show)) {
      PostMessageW(application.GetNativeMainWindow()->GetHandle(), demo::kReadyMessage, 0, 0);
      result = application.Run();
      if (auto* window = dynamic_cast<demo::CDemoWindow*>(application.GetNativeMainWindow())) {
        window->Log().Line("exit %d", result);
      }
      application.Exit();
    }
  }
  if (arguments != nullptr) LocalFree(arguments);
  return result;
}
