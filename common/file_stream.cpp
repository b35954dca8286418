/*
 * Implements a random-access byte stream over a C FILE handle, and a helper that replaces a whole
 * file through a temporary one. The opening methods need a closed stream; they set the handle, the
 * size and the access flags, which Close resets. Read and Write share the handle's one position,
 * and lastAccess_ records the last direction so that a change repositions the handle first. size_
 * is measured on opening, raised by Write and measured again by SetSize.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/stream.h"
#include "common/system.h"

namespace common {

namespace {

// fread and fwrite take size_t counts, 32 bits wide on 32-bit builds.
constexpr int64_t kChunk = int64_t{1} << 30;
constexpr int64_t kZeroBlock = 4096;

}  // namespace

CFileStream::CFileStream() = default;

CFileStream::~CFileStream() { CFileStream::Close(); }

bool CFileStream::IsOpen() const { return file_ != nullptr; }
bool CFileStream::IsGrowable() const { return false; }
bool CFileStream::IsSeekable() const { return file_ != nullptr; }
bool CFileStream::CanRead() const { return canRead_; }
bool CFileStream::CanWrite() const { return canWrite_; }
int64_t CFileStream::GetSize() const { return size_; }

void CFileStream::Clear() {
  file_ = nullptr;
  size_ = 0;
  canRead_ = false;
  canWrite_ = false;
  lastAccess_ = Access::None;
}

bool CFileStream::Create(const CWideString& path, bool overwrite) {
  if (file_ != nullptr || path.IsEmpty()) return false;
  // The system layer opens regular files only: folders and devices fail.
  const WideChar* name = path.GetWide();
  FILE* file = overwrite ? sys::FileOpen(name, "w+b") : sys::FileOpenExclusive(name);
  if (file == nullptr) return false;
  // Clear leaves size_ at 0, which fits a file just created or truncated.
  Clear();
  file_ = file;
  canRead_ = true;
  canWrite_ = true;
  fileName_ = CPath(path);
  return true;
}

bool CFileStream::Open(const CWideString& path, bool createIfMissing) {
  if (file_ != nullptr || path.IsEmpty()) return false;
  const WideChar* name = path.GetWide();
  bool writable = true;
  // This mode neither creates nor truncates. When it fails, for instance on a read-only file, the
  // next attempt gives a stream that can only be read, and CanWrite tells the caller so.
  FILE* file = sys::FileOpen(name, "r+b");
  if (file == nullptr) {
    file = sys::FileOpen(name, "rb");
    writable = false;
  }
  if (file == nullptr && createIfMissing) {
    // Only a missing file is created: one that exists but could not be
    // opened is never truncated.
    file = sys::FileOpenExclusive(name);
    writable = true;
  }
  return Adopt(file, writable, path);
}

bool CFileStream::OpenReadOnly(const CWideString& path) {
  if (file_ != nullptr || path.IsEmpty()) return false;
  return Adopt(sys::FileOpen(path.GetWide(), "rb"), false, path);
}

bool CFileStream::Sync() {
  if (file_ == nullptr || !canWrite_) return false;
  return CFileStream::Flush() && sys::FileSync(file_);
}

// Takes over the handle: on failure it is closed here and must not be used again. The size comes
// from seeking to the end; the second seek returns to 0 for the first access.
bool CFileStream::Adopt(FILE* file, bool writable, const CWideString& path) {
  if (file == nullptr) return false;
  int64_t size = -1;
  if (sys::FileSeek(file, 0, SEEK_END)) size = sys::FileTell(file);
  if (size < 0 || !sys::FileSeek(file, 0, SEEK_SET)) {
    std::fclose(file);
    Clear();
    return false;
  }
  Clear();
  file_ = file;
  size_ = size;
  canRead_ = true;
  canWrite_ = writable;
  fileName_ = CPath(path);
  return true;
}

void CFileStream::Close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  Clear();
}

int64_t CFileStream::GetPosition() const {
  if (file_ == nullptr) return 0;
  return sys::FileTell(file_);
}

bool CFileStream::Seek(int64_t position) {
  if (file_ == nullptr || position < 0) return false;
  if (!sys::FileSeek(file_, position, SEEK_SET)) return false;
  lastAccess_ = Access::None;
  return true;
}

// The C standard demands a repositioning call when one update stream changes between reading and
// writing. Seeking by 0 from the current position meets that without moving.
void CFileStream::PrepareAccess(Access access) {
  if (lastAccess_ != Access::None && lastAccess_ != access) sys::FileSeek(file_, 0, SEEK_CUR);
  lastAccess_ = access;
}

int64_t CFileStream::Read(void* buffer, int64_t count) {
  if (file_ == nullptr || !canRead_ || buffer == nullptr || count <= 0) return 0;
  PrepareAccess(Access::Read);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t part = std::min(count - done, kChunk);
    const size_t got = std::fread(out + done, 1, static_cast<size_t>(part), file_);
    done += static_cast<int64_t>(got);
    // A short count means the end of the file or an error; the bytes read so far still count, so
    // callers compare the result with their request.
    if (static_cast<int64_t>(got) < part) break;
  }
  return done;
}

int64_t CFileStream::Write(const void* buffer, int64_t count) {
  if (file_ == nullptr || !canWrite_ || buffer == nullptr || count <= 0) return 0;
  PrepareAccess(Access::Write);
  // Taken before the position moves. With size_ at 100, 20 bytes written at 90 make it 110, while
  // 5 bytes there leave it at 100.
  const int64_t start = sys::FileTell(file_);
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t part = std::min(count - done, kChunk);
    const size_t put = std::fwrite(in + done, 1, static_cast<size_t>(part), file_);
    done += static_cast<int64_t>(put);
    if (static_cast<int64_t>(put) < part) break;
  }
  // A write that ends past the end makes the file larger.
  if (start >= 0 && start + done > size_) size_ = start + done;
  return done;
}

int64_t CFileStream::ReadAt(void* buffer, int64_t position, int64_t count) {
  if (!CFileStream::Seek(position)) return 0;
  return CFileStream::Read(buffer, count);
}

int64_t CFileStream::WriteAt(const void* buffer, int64_t position, int64_t count) {
  if (!CFileStream::Seek(position)) return 0;
  return CFileStream::Write(buffer, count);
}

bool CFileStream::Flush() {
  if (file_ == nullptr) return false;
  // After a read nothing written waits: the switch to reading wrote it out.
  if (lastAccess_ == Access::Read) return true;
  if (std::fflush(file_) != 0) return false;
  lastAccess_ = Access::None;  // a flush also ends the write direction
  return true;
}

bool CFileStream::SetSize(int64_t size) {
  if (file_ == nullptr) return false;
  if (size == size_) return true;
  if (size < size_ || !canWrite_) return false;  // files are never shortened
  // Zeros are appended through the virtual interface, so that a derived
  // stream sees them as ordinary writes.
  if (!Seek(size_)) return false;
  static const uint8_t zeros[kZeroBlock] = {};
  int64_t missing = size - size_;
  // Growing by 10000 bytes writes 4096, 4096 and 1808. A failed write only ends the loop: the size
  // measured afterwards decides the result and keeps size_ true to a partly extended file.
  while (missing > 0) {
    const int64_t part = std::min(missing, kZeroBlock);
    if (Write(zeros, part) != part) break;
    missing -= part;
  }
  lastAccess_ = Access::None;
  if (!sys::FileSeek(file_, 0, SEEK_END)) return false;
  const int64_t measured = sys::FileTell(file_);
  if (measured >= 0) size_ = measured;
  return measured == size;
}

// The new content is built in path plus ".tmp", so a failing writer leaves the target as it was.
// Sync comes before the replacement so that the content is written out before it takes over the
// target's name.
bool WriteFileReplacing(const CWideString& path, FileWriter write, void* context) {
  if (path.IsEmpty() || write == nullptr) return false;
  CWideString temporary(path);
  temporary.AppendAnsi(".tmp");
  CFileStream file;
  if (!file.Create(temporary, true)) return false;
  bool ok = write(file, context) && file.Sync();
  file.Close();
  if (ok) ok = ReplaceFile(CPath(temporary), CPath(path));
  if (!ok) RemoveFile(CPath(temporary));
  return ok;
}

}  // namespace common
