// The public CPU exercisers, run on the i8080 and Z80 cores through the
// memory map and the port map. The long ones (8080EXM, zexdoc) are disabled
// here and run as tests of their own (see tests/CMakeLists.txt). Without the
// shared test data they report themselves skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpm_harness.h"
#include "emu/cpu/i8080.h"
#include "support/testdata.h"

namespace {

using testsupport::CCpmHarness;

// The output without NUL, BEL and CR.
std::string Clean(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != 0 && c != 7 && c != '\r') out.push_back(c);
  }
  return out;
}

struct Exerciser {
  const char* file;
  const char* expected;
  int64_t standardCycles;  // the published total of the standard timing
};

// The path of an exerciser; empty when the test data is missing.
std::string ExerciserPath(const char* file) {
  const std::string path = testsupport::TestDataPath(std::string("cpu/") + file);
  return testsupport::ProgramFileExists(path) ? path : std::string();
}

class ShortExerciserPrograms : public testing::TestWithParam<Exerciser> {};

TEST_P(ShortExerciserPrograms, PassUnderBothTimingModels) {
  const Exerciser& program = GetParam();
  const std::string path = ExerciserPath(program.file);
  if (path.empty()) GTEST_SKIP() << "test data missing: " << program.file;
  for (int32_t model : {emu::CCpuI8080::kStandardTiming, emu::CCpuI8080::kVectorTiming}) {
    SCOPED_TRACE(model);
    CCpmHarness harness(model);
    ASSERT_TRUE(harness.LoadFile(path));
    ASSERT_TRUE(harness.Run(int64_t{4} << 30));
    const std::string output = Clean(harness.GetOutput());
    EXPECT_NE(output.find(program.expected), std::string::npos) << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    if (model == emu::CCpuI8080::kStandardTiming) {
      EXPECT_EQ(harness.GetCycles(), program.standardCycles);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    I8080, ShortExerciserPrograms,
    testing::Values(Exerciser{"TST8080.COM", "CPU IS OPERATIONAL", 4924},
                    Exerciser{"8080PRE.COM", "8080 Preliminary tests complete", 7817},
                    Exerciser{"CPUTEST.COM", "CPU TESTS OK", 255653383}),
    [](const testing::TestParamInfo<Exerciser>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// All 25 groups of 8080EXM must pass with their published checksums.
TEST(LongExerciserPrograms, DISABLED_Exm8080AllGroupsPass) {
  const std::string path = ExerciserPath("8080EXM.COM");
  if (path.empty()) GTEST_SKIP() << "test data missing: 8080EXM.COM";
  CCpmHarness harness(emu::CCpuI8080::kStandardTiming);
  ASSERT_TRUE(harness.LoadFile(path));
  ASSERT_TRUE(harness.Run());
  const std::string output = Clean(harness.GetOutput());
  const std::vector<std::string> crcs = {
      "14474ba6", "9e922f9e", "cf762c86", "bb3f030c", "adb6460e", "83ed1345", "f79287cd",
      "e5f6721b", "15b5579a", "7f4e2501", "cf2ab396", "12b2952c", "9f2b23c0", "ff57d356",
      "92e963bd", "d5702fab", "a9c3d5cb", "e8864f26", "fcf46e12", "2b821d5f", "eaa72044",
      "10b58cee", "ed57af72", "e0d89235", "2b0471e9"};
  size_t position = 0;
  int passed = 0;
  for (const std::string& crc : crcs) {
    const std::string line = "PASS! crc is:" + crc;
    const size_t found = output.find(line, position);
    EXPECT_NE(found, std::string::npos) << "missing " << line;
    if (found != std::string::npos) {
      position = found + line.size();
      ++passed;
    }
  }
  EXPECT_EQ(output.find("ERROR"), std::string::npos);
  EXPECT_NE(output.find("Tests complete"), std::string::npos);
  std::printf("%d passed, %d failed\n", passed, static_cast<int>(crcs.size()) - passed);
  std::printf("T-states: %lld, instructions: %llu\n", static_cast<long long>(harness.GetCycles()),
              static_cast<unsigned long long>(harness.GetInstructions()));
  EXPECT_EQ(passed, 25) << output;
}

TEST(Z80ExerciserPrograms, PrelimPasses) {
  const std::string path = ExerciserPath("prelim.com");
  if (path.empty()) GTEST_SKIP() << "test data missing: prelim.com";
  CCpmHarness harness(CCpmHarness::Core::Z80);
  ASSERT_TRUE(harness.LoadFile(path));
  ASSERT_TRUE(harness.Run(int64_t{1} << 30));
  const std::string output = Clean(harness.GetOutput());
  EXPECT_NE(output.find("Preliminary tests complete"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// All 67 groups of zexdoc must end "OK". Flag bits 5 and 3 are not computed,
// so zexall (which checks them) is not run.
TEST(LongExerciserPrograms, DISABLED_ZexdocAllGroupsPass) {
  const std::string path = ExerciserPath("zexdoc.cim");
  if (path.empty()) GTEST_SKIP() << "test data missing: zexdoc.cim";
  CCpmHarness harness(CCpmHarness::Core::Z80);
  ASSERT_TRUE(harness.LoadFile(path));
  ASSERT_TRUE(harness.Run());
  const std::string output = Clean(harness.GetOutput());
  int passed = 0;
  int failed = 0;
  size_t position = output.find('\n');  // behind the title line
  while (position != std::string::npos && position + 1 < output.size()) {
    const size_t end = output.find('\n', position + 1);
    const std::string line = output.substr(position + 1, end - position - 1);
    position = end;
    if (line.empty() || line == "Tests complete") continue;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "OK") == 0) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << line;
    }
  }
  EXPECT_NE(output.find("Tests complete"), std::string::npos);
  std::printf("%d passed, %d failed\n", passed, failed);
  std::printf("T-states: %lld, instructions: %llu\n", static_cast<long long>(harness.GetCycles()),
              static_cast<unsigned long long>(harness.GetInstructions()));
  EXPECT_EQ(passed, 67) << output;
  EXPECT_EQ(failed, 0);
}

}  // namespace
