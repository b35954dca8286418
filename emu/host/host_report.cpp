/*
 * Formats a message, keeps it if its text is new and passes it to the installed receiver. One lock
 * guards the receiver, its context and the list of texts, which is searched on each report.
 */
#include "emu/host/host_report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace emu {
namespace host {

namespace {

struct Reports {
  std::mutex lock;
  ReportFunction function = nullptr;
  void* context = nullptr;
  std::vector<std::string> texts;
};

Reports& GetState() {
  static Reports reports;
  return reports;
}

}  // namespace

void SetReportFunction(ReportFunction function, void* context) {
  Reports& r = GetState();
  std::lock_guard<std::mutex> guard(r.lock);
  r.function = function;
  r.context = context;
}

void ReportOnce(const char* format, ...) {
  // Longer texts are cut to 511 characters, and the cut text is what gets compared.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ReportFunction function;
  void* context;
  {
    Reports& r = GetState();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const std::string& old : r.texts) {
      if (old == text) return;
    }
    r.texts.emplace_back(text);
    // Copied together under the lock, so function and context belong to the same installation.
    function = r.function;
    context = r.context;
  }
  // Called outside the lock: the receiver may take its own.
  if (function != nullptr) function(context, text);
}

std::vector<std::string> GetReports() {
  Reports& r = GetState();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.texts;
}

}  // namespace host
}  // namespace emu
