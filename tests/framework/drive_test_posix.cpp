// Drives and FIFOs: a settings file or a saved state that names a FIFO is
// reported and the FIFO is never opened (opening one for reading would wait
// for a writer).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/text_console.h"
#include "emu/framework/drive_manager.h"
#include "framework/file_helpers.h"
#include "framework/test_doubles.h"
#include "framework/value_map_bytes.h"
#include "support/temp_folder.h"

TEST(DrivePosix, AFifoIsNeverMounted) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  const std::u16string fifo = temp.Join(u"pipe.fdd");
  ASSERT_EQ(mkfifo(frameworktest::Narrow(fifo).c_str(), 0600), 0);
  EXPECT_FALSE(emu::IsMountableImagePath(common::CPath(fifo.c_str())));

  common::CTextConsole console;
  emu::CDriveManager manager;
  manager.SetConsole(&console);
  ASSERT_TRUE(manager.SetFddCount(1));
  const std::u16string file = temp.Join(u"vector6c.drv");
  ASSERT_TRUE(frameworktest::WriteFileBytes(
      file, frameworktest::CMapBytes().Open("QELINI").Wide("fdd0Path", fifo).End().data()));
  EXPECT_TRUE(manager.LoadSettingsFile(common::CPath(file.c_str())));
  EXPECT_FALSE(manager.GetDrive(emu::kDriveFdd, 0)->image.IsOpen());
  EXPECT_EQ(frameworktest::ConsoleLines(console),
            (std::vector<frameworktest::ConsoleLine>{
                {"[FDD_0 ERROR] Can not load file \"" + frameworktest::Narrow(fifo) + "\"!",
                 0xFFFF3C3Cu}}));
  common::SetFolderProvider(nullptr);
}
