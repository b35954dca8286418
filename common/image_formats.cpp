// The pixel formats of the image family.
#include "common/image.h"

namespace common {

namespace {
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
}

// ---- Indexed images ---------------------------------------------------------

int CIndexedImage::GetKind() const { return 1; }
int CIndexedImage::GetBitsPerPixel() const { return bits_; }
// Gives 2, 4, 16 or 256. The argument makes no difference, because values given to SetRow are
// palette indices already.
int CIndexedImage::GetPaletteSize(bool) const { return 1 << bits_; }

// At 2 bits, x = 5 starts at bit 10: byte 1, bit 2 within it, shift 8 - 2 - 2 = 4, mask 3. Outside
// the image the answer is 0, which a caller cannot tell from a stored 0.
uint32_t CIndexedImage::GetPixelValue(int y, int x) const {
  if (!Inside(y, x)) return 0;
  const int bit = x * bits_;
  const uint8_t byte = rows_[y][bit / 8];
  // The leftmost pixel is in the top bits of its byte.
  const int shift = 8 - bits_ - bit % 8;
  return (byte >> shift) & ((1u << bits_) - 1);
}

// Clears the pixel's own bits before inserting the new ones, so neighbours in the byte survive.
// Excess high bits of the value are cut: 0x1F at 4 bits stores 0xF.
void CIndexedImage::SetPixelValue(int y, int x, uint32_t value) {
  if (!Inside(y, x)) return;
  const int bit = x * bits_;
  uint8_t& byte = rows_[y][bit / 8];
  const int shift = 8 - bits_ - bit % 8;
  const uint32_t mask = ((1u << bits_) - 1) << shift;
  byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// A position outside the image yields the colour of palette entry 0, since GetPixelValue answers 0
// there.
void CIndexedImage::GetPixelColour(int y, int x, uint32_t* argb) const {
  if (argb != nullptr) *argb = GetPaletteEntry(static_cast<int>(GetPixelValue(y, x)));
}

// Does nothing: no palette entry is searched for the colour. Pixels of an indexed image change
// through SetPixelValue or SetRow.
void CIndexedImage::SetPixelColour(int, int, const uint32_t*) {}

// Takes one byte per pixel, so values must hold at least width_ bytes. A null row or null values
// leaves the image unchanged.
void CIndexedImage::SetRow(int y, const uint8_t* values) {
  uint8_t* row = GetRow(y);
  if (row == nullptr || values == nullptr) return;
  if (bits_ == 8) {
    for (int x = 0; x < width_; ++x) row[x] = values[x];
    return;
  }
  // Pixels are packed from the top bit down; the rest of a final partial
  // byte is cleared.
  const uint32_t mask = (1u << bits_) - 1;
  const int perByte = 8 / bits_;
  for (int x = 0; x < width_; x += perByte) {
    uint32_t byte = 0;
    for (int i = 0; i < perByte; ++i) {
      // The width test also keeps the loop from reading past the end of values. With 5 pixels at 4
      // bits, the third byte takes values[4] and a zero low half.
      const uint32_t value = x + i < width_ ? values[x + i] & mask : 0;
      // The first pixel of a group gets the highest shift: at 2 bits the shifts are 6, 4, 2, 0, so
      // 1, 2, 3, 0 pack into 0x6C.
      byte |= value << (8 - bits_ * (i + 1));
    }
    row[x / perByte] = static_cast<uint8_t>(byte);
  }
}

// These overrides let code that holds just a CImage make another of the same class. Neither size
// nor pixels are carried over, and the caller owns the object.
CImage* CImage1Bit::CreateEmpty() const { return new CImage1Bit; }
CImage* CImage2Bit::CreateEmpty() const { return new CImage2Bit; }
CImage* CImage4Bit::CreateEmpty() const { return new CImage4Bit; }
CImage* CImage8Bit::CreateEmpty() const { return new CImage8Bit; }

int CImage8BitGray::GetKind() const { return 2; }
CImage* CImage8BitGray::CreateEmpty() const { return new CImage8BitGray; }

// The stored value is itself the brightness and the palette is not consulted: 0x80 reads as
// 0xFF808080. Outside the image the colour is opaque black.
void CImage8BitGray::GetPixelColour(int y, int x, uint32_t* argb) const {
  if (argb == nullptr) return;
  const uint32_t level = GetPixelValue(y, x);
  *argb = kOpaqueBlack | level << 16 | level << 8 | level;
}

// ---- Direct images ----------------------------------------------------------

int CDirectImage::GetKind() const { return 3; }
// A direct image has no colour table in a file, hence 0, but SetRow still looks up byte values in
// a palette of 256 entries.
int CDirectImage::GetPaletteSize(bool forRowInput) const { return forRowInput ? 256 : 0; }

// Each byte goes through the palette to an ARGB colour, which the virtual SetPixelColour then
// encodes in the format of the concrete class. One routine thus serves the 16, 24 and 32-bit
// images.
void CDirectImage::SetRow(int y, const uint8_t* values) {
  if (GetRow(y) == nullptr || values == nullptr) return;
  for (int x = 0; x < width_; ++x) {
    const uint32_t argb = GetPaletteEntry(values[x]);
    SetPixelColour(y, x, &argb);
  }
}

// 16 bits: RGB565, little-endian.
CImage* CImage16Bit::CreateEmpty() const { return new CImage16Bit; }
int CImage16Bit::GetBitsPerPixel() const { return 16; }

// A caller may pass null for a channel it does not need; the return value is the depth of the
// whole pixel.
int CImage16Bit::GetChannelBits(int* red, int* green, int* blue) const {
  if (red != nullptr) *red = 5;
  if (green != nullptr) *green = 6;
  if (blue != nullptr) *blue = 5;
  return 16;
}

uint32_t CImage16Bit::GetPixelValue(int y, int x) const {
  if (!Inside(y, x)) return 0;
  const uint8_t* p = rows_[y] + 2 * x;
  return static_cast<uint32_t>(p[0] | p[1] << 8);
}

void CImage16Bit::SetPixelValue(int y, int x, uint32_t value) {
  if (!Inside(y, x)) return;
  uint8_t* p = rows_[y] + 2 * x;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// The missing low bits are filled with zeros, not scaled, so a full channel stays below 255:
// 0xFFFF reads as 0xFFF8FCF8.
void CImage16Bit::GetPixelColour(int y, int x, uint32_t* argb) const {
  if (argb == nullptr) return;
  const uint32_t v = GetPixelValue(y, x);
  const uint32_t red = (v >> 11 & 0x1F) << 3;
  const uint32_t green = (v >> 5 & 0x3F) << 2;
  const uint32_t blue = (v & 0x1F) << 3;
  *argb = kOpaqueBlack | red << 16 | green << 8 | blue;
}

// Alpha and the low bits of each channel are lost. For 0xFF8040C0 the channels become 16, 16 and
// 24, stored as 0x8218.
void CImage16Bit::SetPixelColour(int y, int x, const uint32_t* argb) {
  if (argb == nullptr) return;
  const uint32_t c = *argb;
  const uint32_t red = (c >> 16 & 0xFF) >> 3;
  const uint32_t green = (c >> 8 & 0xFF) >> 2;
  const uint32_t blue = (c & 0xFF) >> 3;
  SetPixelValue(y, x, red << 11 | green << 5 | blue);
}

// 24 bits: blue, green, red bytes.
CImage* CImage24Bit::CreateEmpty() const { return new CImage24Bit; }
int CImage24Bit::GetBitsPerPixel() const { return 24; }

uint32_t CImage24Bit::GetPixelValue(int y, int x) const {
  if (!Inside(y, x)) return 0;
  const uint8_t* p = rows_[y] + 3 * x;
  // The largest shifted byte is 0xFF0000, which fits an int, so no widening is needed here.
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

void CImage24Bit::SetPixelValue(int y, int x, uint32_t value) {
  if (!Inside(y, x)) return;
  uint8_t* p = rows_[y] + 3 * x;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
}

void CImage24Bit::GetPixelColour(int y, int x, uint32_t* argb) const {
  // Blue is the lowest stored byte, so the value already reads as 0xRRGGBB and lacks just the
  // alpha.
  if (argb != nullptr) *argb = kOpaqueBlack | GetPixelValue(y, x);
}

void CImage24Bit::SetPixelColour(int y, int x, const uint32_t* argb) {
  if (argb != nullptr) SetPixelValue(y, x, *argb & 0x00FFFFFFu);
}

// 32 bits: one ARGB value.
CImage* CImage32Bit::CreateEmpty() const { return new CImage32Bit; }
int CImage32Bit::GetBitsPerPixel() const { return 32; }

uint32_t CImage32Bit::GetPixelValue(int y, int x) const {
  if (!Inside(y, x)) return 0;
  const uint8_t* p = rows_[y] + 4 * x;
  // Bytes are combined by shifts, which gives the same value whatever the processor's byte order.
  // The casts keep a top byte of 0x80 or more out of the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void CImage32Bit::SetPixelValue(int y, int x, uint32_t value) {
  if (!Inside(y, x)) return;
  uint8_t* p = rows_[y] + 4 * x;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

void CImage32Bit::GetPixelColour(int y, int x, uint32_t* argb) const {
  // Alpha is returned as stored. A position outside the image therefore gives 0, fully
  // transparent, where the 16 and 24-bit formats give opaque black.
  if (argb != nullptr) *argb = GetPixelValue(y, x);
}

void CImage32Bit::SetPixelColour(int y, int x, const uint32_t* argb) {
  if (argb != nullptr) SetPixelValue(y, x, *argb);
}

// Answers a view into the image, not a copy: later pixel changes show through it, and it must not
// be used once the row storage is gone.
const uint32_t* CImage32Bit::GetRowArgb(int y) {
  if (width_ <= 0) return nullptr;
  // The row itself: its ARGB values are stored in memory order, which is the
  // order of uint32_t on every little-endian target of the program.
  return reinterpret_cast<const uint32_t*>(GetRow(y));
}

}  // namespace common
