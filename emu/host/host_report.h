#pragma once
// Why a host back-end could not start (no OpenGL, no Direct3D 9, no sound
// device): each reason is reported once per process through the function
// the program installs (the front end prints it on the debugger console);
// the back-end itself falls back and answers as its interface says.
#include <string>
#include <vector>

namespace emu {
namespace host {

using ReportFunction = void (*)(void* context, const char* text);

// Installs the receiver of the reports (null: they are only kept).
void SetReportFunction(ReportFunction function, void* context);
// Reports a printf-style text unless the same text was reported before.
void ReportOnce(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The texts reported so far, oldest first.
std::vector<std::string> GetReports();

}  // namespace host
}  // namespace emu
