#pragma once
#include <string>

namespace testsupport {
// Full path of a file under the shared test-data folder.
std::string TestDataPath(const std::string& relative);
}
