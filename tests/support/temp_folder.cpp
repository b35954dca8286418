/*
 * Makes a uniquely named folder from a random seed and a process-wide counter and deletes it with
 * its content on destruction; an empty path_ marks an object that got no folder.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

CTempFolder::CTempFolder() {
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  fs::path root = fs::temp_directory_path(error);
  if (error) return;
  std::random_device random;
  unsigned seed = random() ^ static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = root / ("qel-test-" + std::to_string(seed) + "-" +
                                 std::to_string(counter++));
    // For a folder that already exists create_directory returns false without an error, so a name
    // collision moves on to the next counter value instead of sharing the folder.
    if (fs::create_directory(candidate, error) && !error) {
      path_ = candidate.u16string();
      return;
    }
  }
}

CTempFolder::~CTempFolder() {
  if (path_.empty()) return;
  std::error_code error;
  fs::remove_all(fs::path(path_), error);
}

std::u16string CTempFolder::Join(const std::u16string& name) const {
  return path_ + static_cast<char16_t>(fs::path::preferred_separator) + name;
}

}  // namespace testsupport
