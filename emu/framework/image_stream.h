#pragma once
// The streams through which a drive reaches its medium. A drive holds one
// CImageStream by value: a stream proxy whose inner stream is its own file
// image; beside it lies a memory image that nothing opens yet. Devices use
// the image as a plain stream (size, read at, write at, set size).
//
// An image may declare a geometry and be addressed by sector; every image of
// this system keeps the base answers, so drives address images linearly at
// (((cylinder * heads) + head) * sectors + sector) * sector size.
//
// The state of one image (a hard disk's file and memory images):
//   F8 "VER" 00 00   F8 "SIZE" 47 size (64-bit)   [F8 "POS" 47 position, when size > 0]
#include <cstdint>

#include "common/path.h"
#include "common/stream.h"

namespace common {
class CTaggedArchive;
}

namespace emu {

class CImageStreamBase : public common::CStream {
 public:
  ~CImageStreamBase() override;
  virtual bool Open(common::CWideString path) = 0;
  virtual void Close() = 0;
  // false: the image declares no geometry.
  virtual bool GetGeometry(uint64_t* cylinders, uint64_t* heads, uint64_t* sectors,
                           uint64_t* sectorSize);
  // The bytes moved; 0 in the base.
  virtual uint64_t ReadSector(void* buffer, uint64_t cylinder, uint64_t head, uint64_t sector,
                              uint64_t sectorSize);
  virtual uint64_t WriteSector(const void* buffer, uint64_t cylinder, uint64_t head,
                               uint64_t sector, uint64_t sectorSize);
};

// Forwards every stream operation to an inner stream, which it may own.
class CStreamProxy : public CImageStreamBase {
 public:
  CStreamProxy(common::CStream* inner, bool ownsInner);
  ~CStreamProxy() override;
  CStreamProxy(const CStreamProxy&) = delete;
  CStreamProxy& operator=(const CStreamProxy&) = delete;

  bool IsOpen() const override;
  bool IsGrowable() const override;
  bool IsSeekable() const override;
  bool CanRead() const override;
  bool CanWrite() const override;
  int64_t GetSize() const override;
  bool SetSize(int64_t size) override;
  int64_t GetPosition() const override;
  bool Seek(int64_t position) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Seek, then Read or Write of the inner stream; 0 when the seek fails.
  int64_t ReadAt(void* buffer, int64_t position, int64_t count) override;
  int64_t WriteAt(const void* buffer, int64_t position, int64_t count) override;
  bool Flush() override;

  common::CStream* GetInnerStream() const { return inner_; }

 protected:
  common::CStream* inner_;
  bool ownsInner_;
};

// A file-backed image.
class CImageFile : public common::CFileStream {
 public:
  bool SaveState(common::CTaggedArchive& archive);
  // error receives "Disk image size was changed!" when the saved size differs.
  bool LoadState(common::CTaggedArchive& archive, common::CString& error);
};

// A memory-held image.
class CImageMemory : public common::CMemoryStream {
 public:
  bool SaveState(common::CTaggedArchive& archive);
  // error receives "Size of image size was changed!" when the saved size differs.
  bool LoadState(common::CTaggedArchive& archive, common::CString& error);
};

class CImageStream : public CStreamProxy {
 public:
  CImageStream();
  ~CImageStream() override;

  // Opens an existing regular file, read-write when it allows, else
  // read-only. false for a folder, a missing file, or while the file or
  // the memory image is open.
  bool Open(common::CWideString path) override;
  // Closes the file and the memory image.
  void Close() override;

  CImageFile& GetFileImage() { return file_; }
  CImageMemory& GetMemoryImage() { return memory_; }
  // Set by every Open: the image is a plain file (it always is here).
  bool IsPlainImage() const { return plainImage_; }

 private:
  CImageFile file_;
  CImageMemory memory_;
  bool plainImage_ = true;
};

}  // namespace emu
