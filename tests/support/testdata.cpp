/*
 * Resolves the paths of test program files, the environment's root winning over the configured
 * one, and reads those files whole as bytes.
 */
#include "support/testdata.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace testsupport {

std::string HostPath(const std::string& path) {
#ifdef _WIN32
  // "/data/x" becomes "Z:/data/x"; a path that begins with a drive letter passes unchanged.
  if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
  return path;
}

std::string TestDataPath(const std::string& relative) {
  std::string root = QEL_TESTDATA;
  if (const char* env = std::getenv("QEL_TESTDATA")) root = env;
  return HostPath(root) + "/" + relative;
}

bool ReadProgramFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end does not set bad(), so an empty file counts as read.
  return !in.bad();
}

bool ProgramFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

}  // namespace testsupport
