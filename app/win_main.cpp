// Program entry: the timer resolution raised for the run, the emulator
// application on this stack, COM, the message loop. The program takes no
// command-line arguments and ignores the show command: the first show of
// the main window follows the settings.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include "app/emu_application.h"
#include "common/text.h"

namespace {

// The first language-table instance: it chooses the current language from
// the user's locale before anything asks for a text, and lives until the
// process ends.
common::CLanguageTable g_localeLanguage;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand) {
  int count = 0;
  // Kept for the whole run; the application only stores it.
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);

  TIMECAPS caps;
  bool periodRaised = false;
  if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
    periodRaised = timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR;
  }

  int exitCode = -1;
  {
    emu::CEmuApplication application;
    if (application.Initialise(&exitCode, instance, previousInstance, arguments, showCommand)) {
      exitCode = application.Run();
      application.Exit();
    }
  }

  if (periodRaised) timeEndPeriod(caps.wPeriodMin);
  return exitCode;
}
