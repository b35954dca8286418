#include "support/testdata.h"

#include <cstdlib>

namespace testsupport {

std::string TestDataPath(const std::string& relative) {
  std::string root = QEL_TESTDATA;
  if (const char* env = std::getenv("QEL_TESTDATA")) root = env;
#ifdef _WIN32
  // Under Wine, Unix paths are reached through drive Z:.
  if (!root.empty() && root[0] == '/') root = "Z:" + root;
#endif
  return root + "/" + relative;
}

}  // namespace testsupport
