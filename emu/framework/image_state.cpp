// The state of one drive image: its size and, for a non-empty image, its
// position. Loading refuses an image whose size is no longer the saved one.
#include "common/tagged_archive.h"
#include "emu/framework/image_stream.h"

namespace emu {

namespace {

bool SaveImageState(common::CStream& image, common::CTaggedArchive& archive) {
  if (!archive.WriteUInt8(0, "VER")) return false;
  const int64_t size = image.GetSize();
  if (!archive.WriteInt64(size, "SIZE")) return false;
  // An empty image gets no "POS" item; LoadImageState stops at the same point, so the two must
  // change together.
  if (size > 0) return archive.WriteInt64(image.GetPosition(), "POS");
  return true;
}

bool LoadImageState(common::CStream& image, common::CTaggedArchive& archive, common::CString& error,
                    const char* sizeMessage) {
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0) return false;
  int64_t stored = 0;
  if (!archive.ReadInt64(stored, "SIZE")) return false;
  const int64_t size = image.GetSize();
  if (stored != size) {
    // The message is set only for a size mismatch; the other failures return false and leave the
    // error text as it was.
    error.AssignAnsi(sizeMessage);
    return false;
  }
  if (stored <= 0) return true;
  int64_t position = 0;
  if (!archive.ReadInt64(position, "POS")) return false;
  // A position equal to the size is valid, as it is the end of the image: with 1000 bytes, 1000
  // passes and 1001 is refused.
  if (position < 0 || size < position) return false;
  return image.Seek(position);
}

}  // namespace

bool CImageFile::SaveState(common::CTaggedArchive& archive) {
  return SaveImageState(*this, archive);
}

bool CImageFile::LoadState(common::CTaggedArchive& archive, common::CString& error) {
  return LoadImageState(*this, archive, error, "Disk image size was changed!");
}

// Writes the same items as the file image; only the message for a changed size differs between the
// two when loading.
bool CImageMemory::SaveState(common::CTaggedArchive& archive) {
  return SaveImageState(*this, archive);
}

bool CImageMemory::LoadState(common::CTaggedArchive& archive, common::CString& error) {
  return LoadImageState(*this, archive, error, "Size of image size was changed!");
}

}  // namespace emu
