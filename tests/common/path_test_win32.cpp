// A Windows source that includes <windows.h> before the path header still
// reaches the program's own ReplaceFile, not the Win32 macro.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/path.h"
#include "common/system.h"
#include "support/temp_folder.h"

TEST(PathWin32, ReplaceFileAfterWindowsHeaderIsTheProgramsOwn) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  const std::u16string from = temp.Join(u"state.tmp");
  const std::u16string to = temp.Join(u"state.sav");
  FILE* file = common::sys::FileOpen(from.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_TRUE(common::ReplaceFile(common::CPath(from.c_str()), common::CPath(to.c_str())));
  EXPECT_TRUE(common::FileExists(common::CPath(to.c_str())));
  EXPECT_FALSE(common::FileExists(common::CPath(from.c_str())));
}
