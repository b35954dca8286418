#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "common/path.h"
#include "common/stream.h"
#include "support/temp_folder.h"

using common::CFileStream;
using common::CPath;

namespace {

std::vector<uint8_t> Bytes(uint8_t first, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * 3);
  return bytes;
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.IsValid()); }
  CPath Path(const std::u16string& name) const { return CPath(temp_.Join(name).c_str()); }
  std::filesystem::path FsPath(const std::u16string& name) const { return temp_.Join(name); }

  void WriteFile(const std::u16string& name, const std::string& content) const {
    std::ofstream out(FsPath(name), std::ios::binary);
    out << content;
  }
  std::string ReadFile(const std::u16string& name) const {
    std::ifstream in(FsPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testsupport::CTempFolder temp_;
};

}  // namespace

// Writes, reads and overwrites in any order on one open file; the C runtime's
// switch between reading and writing is the stream's business.
TEST_F(FileStreamTest, CreateWriteReadMixed) {
  CFileStream s;
  const CPath path = Path(u"mixed.bin");
  ASSERT_TRUE(s.Create(path, false));
  EXPECT_TRUE(s.IsOpen());
  EXPECT_TRUE(s.CanRead());
  EXPECT_TRUE(s.CanWrite());
  EXPECT_TRUE(s.IsSeekable());
  EXPECT_FALSE(s.IsGrowable());
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.GetFileName().Compare(path), 0);

  std::vector<uint8_t> model = Bytes(0, 100);
  EXPECT_EQ(s.Write(model.data(), 100), 100);
  EXPECT_EQ(s.GetSize(), 100);  // the size follows the end of the data
  EXPECT_EQ(s.GetPosition(), 100);

  uint8_t out[100];
  ASSERT_TRUE(s.Seek(10));
  EXPECT_EQ(s.Read(out, 20), 20);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 20),
            std::vector<uint8_t>(model.begin() + 10, model.begin() + 30));
  const std::vector<uint8_t> patch = Bytes(0xF0, 5);
  EXPECT_EQ(s.Write(patch.data(), 5), 5);  // right after a read, at position 30
  std::copy(patch.begin(), patch.end(), model.begin() + 30);
  EXPECT_EQ(s.Read(out, 5), 5);            // right after a write, at position 35
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5),
            std::vector<uint8_t>(model.begin() + 35, model.begin() + 40));
  EXPECT_EQ(s.GetSize(), 100);

  const std::vector<uint8_t> tail = Bytes(0x40, 10);
  EXPECT_EQ(s.WriteAt(tail.data(), 95, 10), 10);  // ends past the old end
  model.resize(95);
  model.insert(model.end(), tail.begin(), tail.end());
  EXPECT_EQ(s.GetSize(), 105);
  EXPECT_EQ(s.ReadAt(out, 0, 100), 100);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 100),
            std::vector<uint8_t>(model.begin(), model.begin() + 100));
  EXPECT_EQ(s.ReadAt(out, 200, 1), 0);

  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.CanRead());
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  EXPECT_EQ(s.GetFileName().Compare(path), 0);  // kept after Close
  EXPECT_EQ(ReadFile(u"mixed.bin"), std::string(model.begin(), model.end()));
}

TEST_F(FileStreamTest, CreateWithoutOverwriteRefusesExistingFile) {
  WriteFile(u"old.bin", "KEEP");
  CFileStream s;
  EXPECT_FALSE(s.Create(Path(u"old.bin"), false));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(ReadFile(u"old.bin"), "KEEP");
  EXPECT_TRUE(s.Open(Path(u"other.bin"), true));  // the stream is still usable
  EXPECT_FALSE(s.Open(Path(u"old.bin"), false));  // one file at a time
  EXPECT_FALSE(s.Create(Path(u"third.bin"), true));
  s.Close();

  ASSERT_TRUE(s.Create(Path(u"old.bin"), true));  // overwrite truncates
  EXPECT_EQ(s.GetSize(), 0);
  s.Close();
  EXPECT_EQ(ReadFile(u"old.bin"), "");

  EXPECT_FALSE(s.Create(CPath(), true));
  EXPECT_FALSE(s.Open(CPath(), true));
}

TEST_F(FileStreamTest, OpenExistingMissingAndFolders) {
  WriteFile(u"five.bin", "ABCDE");
  CFileStream s;
  ASSERT_TRUE(s.Open(Path(u"five.bin"), false));
  EXPECT_TRUE(s.CanWrite());
  EXPECT_EQ(s.GetSize(), 5);
  EXPECT_EQ(s.GetPosition(), 0);
  char text[6] = {};
  EXPECT_EQ(s.Read(text, 10), 5);
  EXPECT_STREQ(text, "ABCDE");
  s.Close();

  EXPECT_FALSE(s.Open(Path(u"missing.bin"), false));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(FsPath(u"missing.bin")));
  ASSERT_TRUE(s.Open(Path(u"missing.bin"), true));
  EXPECT_TRUE(s.CanWrite());
  EXPECT_EQ(s.GetSize(), 0);
  s.Close();
  EXPECT_TRUE(std::filesystem::is_regular_file(FsPath(u"missing.bin")));

  std::filesystem::create_directory(FsPath(u"folder"));
  EXPECT_FALSE(s.Open(Path(u"folder"), false));
  EXPECT_FALSE(s.Open(Path(u"folder"), true));
  EXPECT_FALSE(s.Create(Path(u"folder"), true));
  EXPECT_FALSE(s.IsOpen());
  EXPECT_TRUE(std::filesystem::is_directory(FsPath(u"folder")));
}

namespace {

bool CanOpenForWriting(const std::filesystem::path& path) {
  std::fstream probe(path, std::ios::in | std::ios::out | std::ios::binary);
  return probe.is_open();
}

// A read-only file opens for reading only; nothing can be written to it.
void CheckReadOnlyOpen(const CPath& path, const std::string& expectedStart) {
  CFileStream s;
  ASSERT_TRUE(s.Open(path, true));
  EXPECT_TRUE(s.CanRead());
  EXPECT_FALSE(s.CanWrite());
  const int64_t size = s.GetSize();
  EXPECT_GE(size, static_cast<int64_t>(expectedStart.size()));
  const uint8_t byte = 'Z';
  EXPECT_EQ(s.Write(&byte, 1), 0);
  EXPECT_EQ(s.WriteAt(&byte, 0, 1), 0);
  EXPECT_FALSE(s.SetSize(size + 3));
  EXPECT_EQ(s.GetSize(), size);
  char text[16] = {};
  const int64_t got = s.ReadAt(text, 0, sizeof text);
  EXPECT_GT(got, 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(got)).substr(0, expectedStart.size()),
            expectedStart);
}

}  // namespace

TEST_F(FileStreamTest, ReadOnlyFileCannotBeWritten) {
  WriteFile(u"ro.bin", "ABCDE");
  // Writable again at the end, or the temporary folder cannot be removed on Windows.
  struct Restore {
    std::filesystem::path path;
    ~Restore() {
      std::error_code ignored;
      std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
    }
  } restore{FsPath(u"ro.bin")};
  std::filesystem::permissions(FsPath(u"ro.bin"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  if (!CanOpenForWriting(FsPath(u"ro.bin"))) {
    CheckReadOnlyOpen(Path(u"ro.bin"), "ABCDE");
    EXPECT_EQ(ReadFile(u"ro.bin"), "ABCDE");
    return;
  }
  // This user (root, or Wine run by root) writes read-only files anyway. A
  // kernel attribute file refuses writing to everyone.
#ifdef _WIN32
  const char16_t* systemFile = u"Z:\\sys\\kernel\\address_bits";
#else
  const char16_t* systemFile = u"/sys/kernel/address_bits";
#endif
  std::error_code error;
  if (!std::filesystem::is_regular_file(systemFile, error) || CanOpenForWriting(systemFile)) {
    GTEST_SKIP() << "no file here is read-only for this user";
  }
  CheckReadOnlyOpen(CPath(systemFile), "");
}

TEST_F(FileStreamTest, SetSizeExtendsWithZerosAndNeverShrinks) {
  WriteFile(u"grow.bin", "ABCDE");
  CFileStream s;
  ASSERT_TRUE(s.Open(Path(u"grow.bin"), false));
  EXPECT_TRUE(s.SetSize(5));
  EXPECT_TRUE(s.SetSize(8));
  EXPECT_EQ(s.GetSize(), 8);
  EXPECT_EQ(s.GetPosition(), 8);
  EXPECT_FALSE(s.SetSize(3));
  EXPECT_EQ(s.GetSize(), 8);
  EXPECT_TRUE(s.SetSize(10000));  // more than one block of zeros
  s.Close();
  std::string expected = "ABCDE";
  expected.resize(10000, '\0');
  EXPECT_EQ(ReadFile(u"grow.bin"), expected);

  CFileStream closed;
  EXPECT_FALSE(closed.SetSize(1));
}

// The zeros of SetSize go through the virtual Write, so a derived stream sees them.
TEST_F(FileStreamTest, SetSizeWritesThroughDerivedWrite) {
  struct CCountingFile : CFileStream {
    int64_t written = 0;
    int64_t Write(const void* buffer, int64_t count) override {
      const int64_t done = CFileStream::Write(buffer, count);
      written += done;
      return done;
    }
  };
  CCountingFile s;
  ASSERT_TRUE(s.Create(Path(u"count.bin"), false));
  EXPECT_TRUE(s.SetSize(3));
  EXPECT_EQ(s.written, 3);
}

// Written bytes reach the file at a flush, while the stream stays open (a
// second reader sees them); reading and writing go on after it.
TEST_F(FileStreamTest, FlushHandsWrittenBytesToTheFile) {
  WriteFile(u"flush.bin", "0123456789");
  CFileStream s;
  ASSERT_TRUE(s.Open(Path(u"flush.bin"), false));
  EXPECT_EQ(s.WriteAt("AB", 2, 2), 2);
  ASSERT_TRUE(s.Flush());
  EXPECT_EQ(ReadFile(u"flush.bin"), "01AB456789");
  EXPECT_EQ(s.Write("C", 1), 1);  // at position 4, right after the flush
  ASSERT_TRUE(s.Flush());
  EXPECT_EQ(ReadFile(u"flush.bin"), "01ABC56789");
  char out[3] = {};
  EXPECT_EQ(s.Read(out, 3), 3);  // a read right after a flush
  EXPECT_EQ(std::string(out, 3), "567");
  EXPECT_TRUE(s.Flush());  // nothing written since
  EXPECT_EQ(s.WriteAt("D", 9, 1), 1);
  EXPECT_TRUE(s.Flush());
  EXPECT_EQ(ReadFile(u"flush.bin"), "01ABC5678D");
  s.Close();
  EXPECT_FALSE(s.Flush());

  common::CMemoryStream memory;  // nothing held back
  EXPECT_TRUE(memory.Flush());
}

TEST_F(FileStreamTest, NegativeCountsAndPositions) {
  CFileStream s;
  ASSERT_TRUE(s.Create(Path(u"neg.bin"), false));
  const std::vector<uint8_t> data = Bytes(1, 8);
  ASSERT_EQ(s.Write(data.data(), 8), 8);
  uint8_t out[8];
  EXPECT_EQ(s.Write(data.data(), -1), 0);
  EXPECT_EQ(s.ReadAt(out, 0, -1), 0);
  EXPECT_FALSE(s.Seek(-1));
  EXPECT_EQ(s.ReadAt(out, -5, 4), 0);
  EXPECT_EQ(s.GetSize(), 8);

  CFileStream closed;
  EXPECT_EQ(closed.Read(out, 4), 0);
  EXPECT_EQ(closed.Write(data.data(), 4), 0);
  EXPECT_FALSE(closed.Seek(0));
  EXPECT_FALSE(closed.IsSeekable());
}

// A name outside the narrow character set round-trips through create, open,
// the existence test and removal, and appears under that name on disk.
TEST_F(FileStreamTest, CyrillicFileName) {
  const std::u16string name = u"\u0414\u0438\u0441\u043a \u0412\u0435\u043a\u0442\u043e\u0440.fdd";
  const CPath path = Path(name);
  CFileStream s;
  ASSERT_TRUE(s.Create(path, false));
  ASSERT_TRUE(common::WriteText(s, "vector"));
  s.Close();
  EXPECT_TRUE(std::filesystem::is_regular_file(FsPath(name)));
  EXPECT_TRUE(common::FileExists(path));
  EXPECT_FALSE(s.Create(path, false));

  ASSERT_TRUE(s.Open(path, false));
  EXPECT_EQ(s.GetSize(), 6);
  char text[7] = {};
  EXPECT_EQ(s.Read(text, 6), 6);
  EXPECT_STREQ(text, "vector");
  s.Close();

  EXPECT_TRUE(common::RemoveFile(path));
  EXPECT_FALSE(common::FileExists(path));
  EXPECT_FALSE(std::filesystem::exists(FsPath(name)));
}

// A file opened only to be read cannot be written through the stream, even
// when the file itself could be; a missing file or a folder is not opened.
TEST_F(FileStreamTest, OpenReadOnlyReadsAndNeverWrites) {
  WriteFile(u"state.bin", "QELSTATE");
  CFileStream s;
  ASSERT_TRUE(s.OpenReadOnly(Path(u"state.bin")));
  EXPECT_TRUE(s.CanRead());
  EXPECT_FALSE(s.CanWrite());
  EXPECT_EQ(s.GetSize(), 8);
  EXPECT_EQ(s.GetPosition(), 0);
  const uint8_t bytes[] = {'X', 'Y'};
  EXPECT_EQ(s.Write(bytes, 2), 0);
  EXPECT_FALSE(s.Sync());
  char text[9] = {};
  EXPECT_EQ(s.Read(text, 8), 8);
  EXPECT_STREQ(text, "QELSTATE");
  EXPECT_FALSE(s.OpenReadOnly(Path(u"state.bin")));  // open already
  s.Close();
  EXPECT_EQ(ReadFile(u"state.bin"), "QELSTATE");

  EXPECT_FALSE(s.OpenReadOnly(Path(u"missing.bin")));
  EXPECT_FALSE(std::filesystem::exists(FsPath(u"missing.bin")));
  std::filesystem::create_directory(FsPath(u"folder"));
  EXPECT_FALSE(s.OpenReadOnly(Path(u"folder")));
  EXPECT_FALSE(s.IsOpen());
}

// Sync puts everything written so far into the file (and on the disk) while
// it stays open.
TEST_F(FileStreamTest, SyncPutsTheWrittenBytesIntoTheFile) {
  CFileStream s;
  ASSERT_TRUE(s.Create(Path(u"flush.bin"), true));
  const std::vector<uint8_t> bytes = Bytes(1, 100);
  ASSERT_EQ(s.Write(bytes.data(), 100), 100);
  ASSERT_TRUE(s.Sync());
  EXPECT_EQ(std::filesystem::file_size(FsPath(u"flush.bin")), 100u);
  // Reading and writing go on after it.
  ASSERT_TRUE(s.Seek(98));
  uint8_t tail[2] = {};
  EXPECT_EQ(s.Read(tail, 2), 2);
  EXPECT_EQ(tail[1], bytes[99]);
  EXPECT_EQ(s.Write(bytes.data(), 10), 10);
  s.Close();
  EXPECT_EQ(std::filesystem::file_size(FsPath(u"flush.bin")), 110u);
  EXPECT_FALSE(s.Sync());  // closed
}

// A file written through WriteFileReplacing is either the old one, untouched,
// or the complete new one; no temporary is left behind either way.
TEST_F(FileStreamTest, WriteFileReplacingKeepsTheOldFileUntilTheNewOneIsComplete) {
  WriteFile(u"settings.ini", "old contents");
  struct Job {
    const char* text;
    bool succeed;
  };
  const common::FileWriter writer = [](common::CStream& stream, void* context) {
    const Job* job = static_cast<const Job*>(context);
    return common::WriteText(stream, job->text) && job->succeed;
  };

  // A writer that fails half way (after writing) leaves the old file.
  Job failing{"new but cut", false};
  EXPECT_FALSE(common::WriteFileReplacing(Path(u"settings.ini"), writer, &failing));
  EXPECT_EQ(ReadFile(u"settings.ini"), "old contents");
  EXPECT_FALSE(std::filesystem::exists(FsPath(u"settings.ini.tmp")));

  Job good{"new contents", true};
  EXPECT_TRUE(common::WriteFileReplacing(Path(u"settings.ini"), writer, &good));
  EXPECT_EQ(ReadFile(u"settings.ini"), "new contents");
  EXPECT_FALSE(std::filesystem::exists(FsPath(u"settings.ini.tmp")));

  // A file that does not exist yet is made; a folder that does not exist fails.
  EXPECT_TRUE(common::WriteFileReplacing(Path(u"fresh.drv"), writer, &good));
  EXPECT_EQ(ReadFile(u"fresh.drv"), "new contents");
  EXPECT_FALSE(common::WriteFileReplacing(Path(u"missing/x.ini"), writer, &good));
}
