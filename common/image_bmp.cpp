// Reading and writing Windows BMP files (uncompressed, bottom-up).
#include <climits>
#include <cstring>

#include "common/image.h"
#include "common/stream.h"

namespace common {

namespace {

// Both sizes are in bytes. Their sum, 54, is the least LoadBmpImage accepts past the current
// position and the place where WriteBmpImage puts the colour table.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

// Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or more would
// be shifted into the sign bit. Get16 can stay in int because its largest result is 0xFFFF.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Put16 keeps just the low 16 bits, so the value can be passed unmasked: 0x12345678 is stored as
// 78 56 34 12.
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Kind 0 accepts each depth in the switch, 1 wants an indexed depth, 2 the gray image at 8 bits
// and 3 a direct depth, matching what GetKind answers. A mismatch gives null, for example kind 3
// with 8 bits. The caller owns the new object, which has no size yet.
CImage* CreateForBits(int bits, int kind) {
  const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  const bool direct = bits == 16 || bits == 24 || bits == 32;
  // Gray is settled before the switch, because there 8 bits means the image with a palette.
  if (kind == 2) return bits == 8 ? new CImage8BitGray : nullptr;
  if ((kind == 1 && !indexed) || (kind == 3 && !direct)) return nullptr;
  if (kind < 0 || kind > 3) return nullptr;
  switch (bits) {
    case 1: return new CImage1Bit;
    case 2: return new CImage2Bit;
    case 4: return new CImage4Bit;
    case 8: return new CImage8Bit;
    case 16: return new CImage16Bit;
    case 24: return new CImage24Bit;
    case 32: return new CImage32Bit;
    default: return nullptr;
  }
}

}  // namespace

// Offsets in the file count from the stream position at entry, so a bitmap embedded in a larger
// stream loads too. The caller owns the result. A failure answers null and leaves the stream
// wherever reading stopped.
CImage* LoadBmpImage(CStream& stream, int kind) {
  const int64_t start = stream.GetPosition();
  const int64_t available = stream.GetSize() - start;
  if (start < 0 || available < kFileHeaderSize + kInfoHeaderSize) return nullptr;

  uint8_t file[kFileHeaderSize];
  if (stream.Read(file, kFileHeaderSize) != kFileHeaderSize) return nullptr;
  if (file[0] != 'B' || file[1] != 'M') return nullptr;
  const int64_t fileSize = static_cast<int32_t>(Get32(file + 2));
  // Kept unsigned in 64 bits, so an offset of 2 GB or more stays positive and the comparison with
  // the available bytes holds.
  const int64_t offset = Get32(file + 10);
  if (available < fileSize || available < offset) return nullptr;

  uint8_t info[kInfoHeaderSize];
  if (stream.Read(info, kInfoHeaderSize) != kInfoHeaderSize) return nullptr;
  const int64_t infoSize = Get32(info);
  const int32_t width = static_cast<int32_t>(Get32(info + 4));
  const int32_t height = static_cast<int32_t>(Get32(info + 8));  // > 0: bottom-up
  const uint32_t planes = Get16(info + 12);
  const int bits = static_cast<int>(Get16(info + 14));
  const uint32_t compression = Get32(info + 16);
  // An information header longer than 40 bytes is accepted. Its extra fields are not read, but
  // infoSize still counts them when the colour table is located.
  if (infoSize < kInfoHeaderSize || planes != 1 || compression != 0) return nullptr;
  // In BMP a negative height marks rows stored top-down; it is refused here together with empty
  // images.
  if (width <= 0 || height <= 0) return nullptr;
  if (width > kMaxBmpDimension || height > kMaxBmpDimension) return nullptr;

  CImage* image = CreateForBits(bits, kind);
  if (image == nullptr) return nullptr;

  // Everything the file must hold is checked before the pixels are
  // allocated: the colour table follows the whole information header, the
  // pixels follow the colour table, and every row (with its padding) lies
  // inside the stream.
  const int64_t paletteEntries = image->GetPaletteSize(false);
  const int64_t paletteStart = kFileHeaderSize + infoSize;
  // Bits are rounded up to whole bytes, then to a multiple of 4: 5 pixels at 4 bits are 20 bits, 3
  // packed bytes and a stride of 4.
  const int64_t packed = (static_cast<int64_t>(width) * bits + 7) / 8;
  const int64_t stride = (packed + 3) & ~static_cast<int64_t>(3);
  // A colour table entry takes 4 bytes. With 256 entries and a 40-byte information header the
  // pixels can start at 54 + 1024 = 1078 at the earliest.
  if (paletteStart + 4 * paletteEntries > offset ||
      offset + stride * height > available) {
    delete image;
    return nullptr;
  }

  bool ok = image->SetSize(width, height);
  if (ok && paletteEntries > 0) {
    ok = stream.Seek(start + paletteStart);
    uint8_t entry[4];
    for (int i = 0; ok && i < paletteEntries; ++i) {
      ok = stream.Read(entry, 4) == 4;
      if (ok) {
        // The file order is blue, green, red and an unused byte, so alpha is set to opaque: 10 20
        // 30 00 becomes 0xFF302010.
        image->SetPaletteEntry(i, 0xFF000000u | static_cast<uint32_t>(entry[2]) << 16 |
                                      static_cast<uint32_t>(entry[1]) << 8 | entry[0]);
      }
    }
  }
  // The pixels need their own seek, since the offset may leave a gap after the colour table.
  ok = ok && stream.Seek(start + offset) && image->ReadPixels(stream);
  if (!ok) {
    delete image;
    return nullptr;
  }
  return image;
}

// Writes from the current position in file order, without seeking. A short write answers false and
// leaves the earlier bytes in the stream. A 24-bit image of 3 by 2 has stride 12, offset 54 and
// file size 78.
bool WriteBmpImage(CStream& stream, CImage& image) {
  const int bits = image.GetBitsPerPixel();
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const int64_t packed = (static_cast<int64_t>(width) * bits + 7) / 8;
  const int64_t stride = (packed + 3) & ~static_cast<int64_t>(3);
  const int64_t paletteEntries = image.GetPaletteSize(false);
  const int64_t offset = kFileHeaderSize + kInfoHeaderSize + 4 * paletteEntries;
  const int64_t fileSize = offset + stride * height;
  // The loader reads the size field as a signed 32-bit number, which sets the limit. The test
  // comes before the first write, so a refused image leaves the stream untouched.
  if (width <= 0 || height <= 0 || fileSize > INT32_MAX) return false;

  uint8_t header[kFileHeaderSize + kInfoHeaderSize];
  // Fields not filled in below must be 0; among them is the compression field, which the loader
  // requires to be 0.
  std::memset(header, 0, sizeof header);
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, static_cast<uint32_t>(fileSize));
  Put32(header + 10, static_cast<uint32_t>(offset));
  uint8_t* info = header + kFileHeaderSize;
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, static_cast<uint32_t>(width));
  Put32(info + 8, static_cast<uint32_t>(height));
  Put16(info + 12, 1);
  Put16(info + 14, static_cast<uint32_t>(bits));
  Put32(info + 20, static_cast<uint32_t>(stride * height));
  Put32(info + 32, static_cast<uint32_t>(paletteEntries));
  if (stream.Write(header, sizeof header) != static_cast<int64_t>(sizeof header)) return false;
  for (int i = 0; i < paletteEntries; ++i) {
    const uint32_t argb = image.GetPaletteEntry(i);
    // The low byte of an ARGB value is blue, so going up from it yields the file order. Alpha is
    // dropped.
    const uint8_t entry[4] = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb >> 16), 0};
    if (stream.Write(entry, 4) != 4) return false;
  }
  return image.WritePixels(stream);
}

}  // namespace common
