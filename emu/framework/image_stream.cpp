#include "emu/framework/image_stream.h"

namespace emu {

CImageStreamBase::~CImageStreamBase() = default;

bool CImageStreamBase::GetGeometry(uint64_t*, uint64_t*, uint64_t*, uint64_t*) { return false; }

uint64_t CImageStreamBase::ReadSector(void*, uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }

uint64_t CImageStreamBase::WriteSector(const void*, uint64_t, uint64_t, uint64_t, uint64_t) {
  return 0;
}

CImageStream::CImageStream() : inner_(&file_) {}

CImageStream::~CImageStream() = default;

bool CImageStream::IsOpen() const { return inner_->IsOpen(); }
bool CImageStream::IsGrowable() const { return inner_->IsGrowable(); }
bool CImageStream::IsSeekable() const { return inner_->IsSeekable(); }
bool CImageStream::CanRead() const { return inner_->CanRead(); }
bool CImageStream::CanWrite() const { return inner_->CanWrite(); }
int64_t CImageStream::GetSize() const { return inner_->GetSize(); }
bool CImageStream::SetSize(int64_t size) { return inner_->SetSize(size); }
int64_t CImageStream::GetPosition() const { return inner_->GetPosition(); }
bool CImageStream::Seek(int64_t position) { return inner_->Seek(position); }
int64_t CImageStream::Read(void* buffer, int64_t count) { return inner_->Read(buffer, count); }
int64_t CImageStream::Write(const void* buffer, int64_t count) {
  return inner_->Write(buffer, count);
}

int64_t CImageStream::ReadAt(void* buffer, int64_t position, int64_t count) {
  if (!inner_->Seek(position)) return 0;
  return inner_->Read(buffer, count);
}

int64_t CImageStream::WriteAt(const void* buffer, int64_t position, int64_t count) {
  if (!inner_->Seek(position)) return 0;
  return inner_->Write(buffer, count);
}

bool CImageStream::Open(const common::CPath& path) {
  if (file_.IsOpen() || memory_.IsOpen() || (folder_ && folder_->IsOpen())) return false;
  ready_ = true;
  if (common::FileExists(path)) {
    inner_ = &file_;
    return file_.Open(path, false);
  }
  if (common::IsDirectory(path)) {
    if (!folder_) return false;
    inner_ = folder_;
    if (!folder_->Open(path)) return false;
    ready_ = folder_->IsReady();
    return true;
  }
  inner_ = &file_;
  return false;
}

void CImageStream::Close() {
  file_.Close();
  memory_.Close();
  if (folder_) folder_->Close();
}

}  // namespace emu
