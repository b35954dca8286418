#pragma once
// Byte streams with 64-bit sizes and positions: the abstract stream, a stream
// over memory (owned and growable, or attached to an outside buffer) and a
// stream over a file opened by a wide path.
#include <cstdint>
#include <cstdio>

#include "common/path.h"

namespace common {

class CStream {
 public:
  virtual ~CStream();
  virtual bool IsOpen() const = 0;
  virtual bool IsGrowable() const = 0;
  virtual bool IsSeekable() const = 0;
  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  virtual int64_t GetSize() const = 0;
  virtual bool SetSize(int64_t size) = 0;
  virtual int64_t GetPosition() const = 0;
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Seek, then Read or Write; 0 when the seek fails.
  virtual int64_t ReadAt(void* buffer, int64_t position, int64_t count);
  virtual int64_t WriteAt(const void* buffer, int64_t position, int64_t count);
  // Hands the written bytes that the stream still holds to the system, so
  // that they outlive a crash of the program; false when that fails. The
  // base holds nothing back.
  virtual bool Flush();
};

class CMemoryStream : public CStream {
 public:
  CMemoryStream();
  ~CMemoryStream() override;
  CMemoryStream(const CMemoryStream&) = delete;
  CMemoryStream& operator=(const CMemoryStream&) = delete;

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
  int64_t ReadAt(void* buffer, int64_t position, int64_t count) override;
  int64_t WriteAt(const void* buffer, int64_t position, int64_t count) override;

  // Enlarges the capacity by at least count bytes.
  virtual bool Grow(int64_t count);
  // growthStep: 0 fixed size, > 0 grow by at least this, < 0 automatic growth.
  virtual bool Open(int64_t size, int64_t growthStep);
  virtual bool Attach(void* buffer, int64_t size);
  virtual void Close();
  virtual uint8_t* GetBuffer() const;

  int64_t GetCapacity() const { return capacity_; }
  int64_t GetGrowthStep() const { return growthStep_; }

 protected:
  // The memory stream's own Read and Write at the current position, without
  // virtual dispatch (derived streams build on them).
  int64_t ReadBytes(void* buffer, int64_t count);
  int64_t WriteBytes(const void* buffer, int64_t count);
  // Moves the position (0 <= position <= data size) and the current pointer.
  void SetPositionTo(int64_t position) {
    position_ = position;
    current_ = buffer_ != nullptr ? buffer_ + position : nullptr;
  }

  uint8_t* buffer_ = nullptr;
  uint8_t* current_ = nullptr;  // always buffer_ + position_
  bool owned_ = false;
  int64_t growthStep_ = 0;
  int64_t dataSize_ = 0;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
};

class CFileStream : public CStream {
 public:
  CFileStream();
  ~CFileStream() override;
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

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
  int64_t ReadAt(void* buffer, int64_t position, int64_t count) override;
  int64_t WriteAt(const void* buffer, int64_t position, int64_t count) override;
  // Writes what the C runtime buffers to the file (no sync to the disk).
  bool Flush() override;

  // Creates the file for reading and writing. With overwrite an existing file
  // is truncated; without it, one that exists makes Create fail (a single
  // exclusive create, no probe).
  virtual bool Create(const CWideString& path, bool overwrite);
  // Opens read-write, else read-only, else (createIfMissing) creates it.
  // Folders and devices are refused.
  virtual bool Open(const CWideString& path, bool createIfMissing);
  // Opens an existing file for reading only (for files that are only read).
  bool OpenReadOnly(const CWideString& path);
  // Flush, then has the system put the file's data on the disk; false when
  // the stream is not open for writing or either step fails.
  bool Sync();
  virtual void Close();

  // The path of the last successful Create or Open; kept after Close.
  const CPath& GetFileName() const { return fileName_; }

 protected:
  enum class Access : uint8_t { None, Read, Write };
  // The C runtime needs a positioning call between a write and a read (and
  // back) on the same file; this makes it when the direction changes.
  void PrepareAccess(Access access);
  void Clear();
  // Takes an opened file at position 0 with its size; false (the file
  // closed) when the size cannot be found.
  bool Adopt(FILE* file, bool writable, const CWideString& path);

  CPath fileName_;
  FILE* file_ = nullptr;
  // The file size when it was opened, raised by every write that ends past it.
  int64_t size_ = 0;
  bool canRead_ = false;
  bool canWrite_ = false;
  Access lastAccess_ = Access::None;
};

// Writes the characters of a narrow C string without its terminator.
bool WriteText(CStream& stream, const char* text);

// Writes `path` through a temporary file beside it (the same name with ".tmp"
// appended): `write` fills the temporary, which is then synced to the disk and
// moved over `path`. When any step fails the old file stays as it was and the
// temporary is removed, so a user's file is never left half written.
using FileWriter = bool (*)(CStream& stream, void* context);
bool WriteFileReplacing(const CWideString& path, FileWriter write, void* context);

}  // namespace common
