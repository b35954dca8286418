/*
 * Keeps at most one file open and writes one flushed line per call, doing nothing while no file is
 * open.
 */
#include "demo_log.h"

#include <cstdarg>

namespace demo {

CEventLog::~CEventLog() {
  if (file_ != nullptr) fclose(file_);
}

bool CEventLog::Open(const wchar_t* path) {
  if (file_ != nullptr) fclose(file_);
  // Binary mode keeps each line end a single \n.
  file_ = _wfopen(path, L"wb");
  return file_ != nullptr;
}

void CEventLog::Line(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(file_, format, arguments);
  va_end(arguments);
  fputc('\n', file_);
  fflush(file_);
}

}  // namespace demo
