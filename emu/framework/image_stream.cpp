/*
 * Gives a drive one stream object whose calls are forwarded to an inner stream. The base answers
 * the sector calls with "no geometry" and zero, the proxy passes the plain stream calls on and
 * answers false or 0 without an inner stream, and the drive's stream points the proxy at its own
 * file member when it opens a path.
 */
#include "emu/framework/image_stream.h"

namespace emu {

// ---- Base -------------------------------------------------------------------

CImageStreamBase::~CImageStreamBase() = default;

bool CImageStreamBase::GetGeometry(uint64_t*, uint64_t*, uint64_t*, uint64_t*) { return false; }

uint64_t CImageStreamBase::ReadSector(void*, uint64_t, uint64_t, uint64_t, uint64_t) { return 0; }

uint64_t CImageStreamBase::WriteSector(const void*, uint64_t, uint64_t, uint64_t, uint64_t) {
  return 0;
}

// ---- Proxy ------------------------------------------------------------------

CStreamProxy::CStreamProxy(common::CStream* inner, bool ownsInner)
    : inner_(inner), ownsInner_(ownsInner) {}

CStreamProxy::~CStreamProxy() {
  // Deletes the inner stream only when the proxy owns it; a member such as file_ must never be
  // deleted here.
  if (ownsInner_) delete inner_;
}

bool CStreamProxy::IsOpen() const { return inner_ && inner_->IsOpen(); }
bool CStreamProxy::IsGrowable() const { return inner_ && inner_->IsGrowable(); }
bool CStreamProxy::IsSeekable() const { return inner_ && inner_->IsSeekable(); }
bool CStreamProxy::CanRead() const { return inner_ && inner_->CanRead(); }
bool CStreamProxy::CanWrite() const { return inner_ && inner_->CanWrite(); }
int64_t CStreamProxy::GetSize() const { return inner_ ? inner_->GetSize() : 0; }
bool CStreamProxy::SetSize(int64_t size) { return inner_ && inner_->SetSize(size); }
int64_t CStreamProxy::GetPosition() const { return inner_ ? inner_->GetPosition() : 0; }
bool CStreamProxy::Seek(int64_t position) { return inner_ && inner_->Seek(position); }

int64_t CStreamProxy::Read(void* buffer, int64_t count) {
  return inner_ ? inner_->Read(buffer, count) : 0;
}

int64_t CStreamProxy::Write(const void* buffer, int64_t count) {
  return inner_ ? inner_->Write(buffer, count) : 0;
}

int64_t CStreamProxy::ReadAt(void* buffer, int64_t position, int64_t count) {
  // Moves the inner stream's own position and does not put it back, so a following Read continues
  // after this block. A failed seek transfers nothing.
  if (!inner_ || !inner_->Seek(position)) return 0;
  return inner_->Read(buffer, count);
}

int64_t CStreamProxy::WriteAt(const void* buffer, int64_t position, int64_t count) {
  if (!inner_ || !inner_->Seek(position)) return 0;
  return inner_->Write(buffer, count);
}

bool CStreamProxy::Flush() { return inner_ && inner_->Flush(); }

// ---- The drive's image stream -------------------------------------------------

// The file image is a member: the proxy only points at it.
CImageStream::CImageStream() : CStreamProxy(&file_, false) {}

CImageStream::~CImageStream() = default;

bool CImageStream::Open(common::CWideString path) {
  // An open image has to be closed first; this also keeps the inner stream from being swapped
  // while either member is in use.
  if (file_.IsOpen() || memory_.IsOpen()) return false;
  plainImage_ = true;
  if (!common::FileExists(path)) return false;
  // The old inner stream is freed before the pointer is replaced, and ownership is then cleared
  // because file_ is a member.
  if (ownsInner_) delete inner_;
  inner_ = &file_;
  ownsInner_ = false;
  return file_.Open(path, false);
}

void CImageStream::Close() {
  // Both are closed because Open refuses while either one is open. The inner pointer stays as it
  // is.
  file_.Close();
  memory_.Close();
}

}  // namespace emu
