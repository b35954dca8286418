#pragma once
// Program files that tests run but do not hold in their sources: the shared
// test programs (the folder QEL_TESTDATA, fixed at configure time, or the
// environment's QEL_TESTDATA at run time) and the byte files of our own
// assembly programs (qel_asm, whose QEL_ASM_<NAME> define gives the path).
// A test whose file is missing reports itself skipped (see tests/CMakeLists.txt:
// such tests belong to suites named "...Programs").
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Full path of a file under the shared test-data folder.
std::string TestDataPath(const std::string& relative);

// A path of the build machine as this program reaches it: under Wine, Unix
// paths through drive Z:.
std::string HostPath(const std::string& path);

// The whole file; false when it cannot be read.
bool ReadProgramFile(const std::string& path, std::vector<uint8_t>* bytes);

// True when the file exists (as a regular file).
bool ProgramFileExists(const std::string& path);

}  // namespace testsupport
