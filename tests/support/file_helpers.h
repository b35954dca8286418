#pragma once
// Small file helpers for the tests: whole files written and read as bytes
// under a test's temporary folder, and wide/narrow conversions of
// the paths the code under test reports.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/path.h"

namespace testsupport {

inline bool WriteFileBytes(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file of size bytes, each byte fill.
inline bool WriteFileOfSize(const std::u16string& path, size_t size, uint8_t fill = 0xE5) {
  return WriteFileBytes(path, std::vector<uint8_t>(size, fill));
}

inline std::vector<uint8_t> ReadFileBytes(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool MakeFolder(const std::u16string& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path), error);
  return !error;
}

inline std::u16string Text(const common::CString& text) { return std::u16string(text.GetWide()); }

inline std::string Narrow(const std::u16string& text) {
  return common::CAnsiString(common::CWideString(text.c_str())).GetAnsi();
}

inline std::u16string Separator() {
  return std::u16string(1, static_cast<char16_t>(std::filesystem::path::preferred_separator));
}

}  // namespace testsupport
