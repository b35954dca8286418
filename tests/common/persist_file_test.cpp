// The formats through real files: what a settings or state file holds on
// disk is exactly what the memory stream saw.
#include <gtest/gtest.h>

#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "support/temp_folder.h"

using common::CAnsiString;
using common::CFileStream;
using common::CTaggedArchive;
using common::CValueMap;
using common::CWideString;

namespace {

std::vector<uint8_t> FileBytes(const CWideString& path) {
  CFileStream file;
  EXPECT_TRUE(file.Open(path, false));
  std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
  if (!bytes.empty()) {
    EXPECT_EQ(file.Read(bytes.data(), file.GetSize()), file.GetSize());
  }
  return bytes;
}

}  // namespace

TEST(PersistFile, SettingsFileOnDisk) {
  testsupport::CTempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const CWideString path(folder.Join(u"emul.ini").c_str());

  bool fastInit = true;
  {
    CValueMap map;
    map.BindBool("EmuFastInit", &fastInit);
    CFileStream file;
    ASSERT_TRUE(file.Create(path, true));
    ASSERT_TRUE(map.Write(file, "QELINI", nullptr));
  }
  const std::vector<uint8_t> expected = {
      0x51, 0x45, 0x4C, 0x49, 0x4E, 0x49, 0x00, 0x00, 0x00, 0x00, 0x01, 0x81, 0x8A, 0x0B, 0x00,
      0x45, 0x6D, 0x75, 0x46, 0x61, 0x73, 0x74, 0x49, 0x6E, 0x69, 0x74, 0x04, 0x40, 0xFF, 0xFF};
  EXPECT_EQ(FileBytes(path), expected);

  fastInit = false;
  CValueMap map;
  map.BindBool("EmuFastInit", &fastInit);
  CFileStream file;
  ASSERT_TRUE(file.Open(path, false));
  EXPECT_TRUE(map.Read(file, "QELINI", nullptr));
  EXPECT_TRUE(fastInit);
}

TEST(PersistFile, StateFileOnDiskWithACutEnd) {
  testsupport::CTempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const CWideString path(folder.Join(u"vector06c_w.sav").c_str());
  {
    CFileStream file;
    ASSERT_TRUE(file.Create(path, true));
    CTaggedArchive archive(&file, false);
    ASSERT_TRUE(archive.BeginGroup("QELSTATE"));
    ASSERT_TRUE(archive.WriteString(CAnsiString("name"), "NAME"));
    ASSERT_TRUE(archive.EndGroup("QELSTATE"));
  }
  // Cut inside the string's characters: group begin 13, marker, tag 8, type,
  // count 4, then 2 of the 5 characters. Its count runs past the end of the file.
  std::vector<uint8_t> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 13u + 1 + 8 + 1 + 4 + 5 + 13);
  {
    CFileStream file;
    ASSERT_TRUE(file.Create(path, true));
    ASSERT_EQ(file.Write(bytes.data(), 29), 29);
  }
  CFileStream file;
  ASSERT_TRUE(file.Open(path, false));
  CTaggedArchive archive(&file, false);
  CAnsiString name;
  EXPECT_TRUE(archive.ReadHeader("QELSTATE", CTaggedArchive::kGroupBegin, nullptr));
  EXPECT_FALSE(archive.ReadString(name, "NAME"));
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(file.GetPosition(), 27);  // nothing of the characters was read
}
