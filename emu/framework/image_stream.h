#pragma once
// The streams through which a drive reaches its medium. A drive holds one
// CImageStream by value; it forwards every stream operation to its current
// inner stream: the file image, or a folder image that the drive may attach.
#include <cstdint>

#include "common/path.h"
#include "common/stream.h"

namespace emu {

// A stream over a drive image. Beyond the stream operations an image may
// declare a geometry and be addressed by sector; every image of this system
// keeps the base answers and is addressed linearly.
class CImageStreamBase : public common::CStream {
 public:
  ~CImageStreamBase() override;
  virtual bool GetGeometry(uint64_t* cylinders, uint64_t* heads, uint64_t* sectors,
                           uint64_t* sectorSize);
  virtual uint64_t ReadSector(void* buffer, uint64_t cylinder, uint64_t head, uint64_t sector,
                              uint64_t sectorSize);
  virtual uint64_t WriteSector(const void* buffer, uint64_t cylinder, uint64_t head,
                               uint64_t sector, uint64_t sectorSize);
};

// An image that a folder of files makes up; a drive owns it.
class CFolderImage : public CImageStreamBase {
 public:
  virtual bool Open(const common::CPath& path) = 0;
  virtual void Close() = 0;
  // Whether the opened folder makes a usable image.
  virtual bool IsReady() = 0;
};

class CImageFile : public common::CFileStream {};

class CImageMemory : public common::CMemoryStream {};

class CImageStream : public CImageStreamBase {
 public:
  CImageStream();
  ~CImageStream() override;
  CImageStream(const CImageStream&) = delete;
  CImageStream& operator=(const CImageStream&) = delete;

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

  // An existing file opens as the file image (read-write when it can, else
  // read-only); a folder opens through the folder image when one is
  // attached. false when an image is open already.
  bool Open(const common::CPath& path);
  void Close();

  CImageFile& GetFileImage() { return file_; }
  CImageMemory& GetMemoryImage() { return memory_; }
  // The drive attaches (and owns) an optional folder image; detaching it
  // makes the file image the inner stream again.
  void SetFolderImage(CFolderImage* folder) {
    if (inner_ == folder_) inner_ = &file_;
    folder_ = folder;
  }
  CFolderImage* GetFolderImage() const { return folder_; }
  common::CStream* GetInnerStream() const { return inner_; }
  bool IsReady() const { return ready_; }

 private:
  CImageFile file_;
  CImageMemory memory_;
  CFolderImage* folder_ = nullptr;
  bool ready_ = false;
  common::CStream* inner_;
};

}  // namespace emu
