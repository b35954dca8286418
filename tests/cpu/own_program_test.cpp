// Programs of our own, assembled by the build (tests/cpu/programs), run on
// the i8080 core under the CP/M harness. Without the assembler they report
// themselves skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/cpm_harness.h"
#include "emu/cpu/i8080.h"
#include "support/testdata.h"

namespace {

#ifdef QEL_ASM_MULTIPLY
const char* const kMultiply = QEL_ASM_MULTIPLY;
#else
const char* const kMultiply = nullptr;
#endif

class OwnPrograms : public testing::TestWithParam<int32_t> {};

// Shift-and-add products with carries through both bytes, decimal output
// through the system call, subroutines, the stack and the flags of SUB/SBB.
TEST_P(OwnPrograms, MultiplyPrintsEveryProduct) {
  if (!kMultiply) GTEST_SKIP() << "multiply.asm was not assembled (no pasmo)";
  std::vector<uint8_t> program;
  ASSERT_TRUE(testsupport::ReadProgramFile(testsupport::HostPath(kMultiply), &program))
      << kMultiply;
  testsupport::CCpmHarness harness(GetParam());
  ASSERT_TRUE(harness.LoadImage(program.data(), program.size()));
  ASSERT_TRUE(harness.Run(1000000));
  EXPECT_EQ(harness.GetOutput(), "12*34=408\r\n255*255=65025\r\n7*0=0\r\n1*1=1\r\n200*3=600\r\n");
}

INSTANTIATE_TEST_SUITE_P(I8080, OwnPrograms,
                         testing::Values(emu::CCpuI8080::kStandardTiming,
                                         emu::CCpuI8080::kVectorTiming));

}  // namespace
