#pragma once
// The demo's event log: one line per event, written through at once, so
// that a test driving the demo from outside can wait for each line.
#include <cstdio>

namespace demo {

class CEventLog {
 public:
  CEventLog() = default;
  ~CEventLog();
  CEventLog(const CEventLog&) = delete;
  CEventLog& operator=(const CEventLog&) = delete;

  // Starts a new log file; false when it cannot be written. Without a file
  // every line is dropped.
  bool Open(const wchar_t* path);
  // printf-style; a line break is added.
  void Line(const char* format, ...);

 private:
  FILE* file_ = nullptr;
};

}  // namespace demo
