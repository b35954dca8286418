/*
 * Implements the shared part of the bitmap images, a view that presents a bare 32-bit surface as
 * an image, and the holder of that surface. CImage owns its pixel block and a table of row
 * pointers, both made by SetSize; the generic operations reach pixels through the virtual
 * accessors and so work for any pixel format. A CImageHolder owns only its row table and one view.
 * GetImage copies the current size and layout into that view, whose pixel accesses then go back to
 * the holder's rows.
 */
#include "common/image.h"

#include <climits>
#include <cstring>
#include <new>

#include "common/stream.h"

namespace common {

namespace {
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Largest pixel block an image allocates.
constexpr int64_t kMaxImageBytes = INT32_MAX;
}  // namespace

// ---- CImage -----------------------------------------------------------------

CImage::CImage() = default;
CImage::~CImage() = default;

bool CImage::ReadPixels(CStream& stream) {
  if (GetKind() == 0) return false;
  const int64_t packed = GetPackedRowBytes();
  // Rows in the stream fill whole groups of 4 bytes: 5 pixels of 24 bits pack into 15 bytes and
  // need 1 byte of padding, while 16 bytes need none thanks to the outer remainder. Skipping it
  // takes a seekable stream.
  const int64_t padding = (4 - packed % 4) % 4;
  for (int y = height_ - 1; y >= 0; --y) {
    uint8_t* row = GetRow(y);
    if (row == nullptr) return false;
    if (stream.Read(row, packed) != packed) return false;
    if (padding != 0 && !stream.Seek(stream.GetPosition() + padding)) return false;
  }
  return true;
}

bool CImage::WritePixels(CStream& stream) {
  if (GetKind() == 0) return false;
  const int64_t packed = GetPackedRowBytes();
  const int64_t padding = (4 - packed % 4) % 4;
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  for (int y = height_ - 1; y >= 0; --y) {
    const uint8_t* row = GetRow(y);
    if (row == nullptr) return false;
    if (stream.Write(row, packed) != packed) return false;
    if (padding != 0 && stream.Write(zeros, padding) != padding) return false;
  }
  return true;
}

void CImage::Invalidate() {
  convertedRow_.reset();
  convertedLength_ = 0;
  if (changeCallback_ != nullptr) changeCallback_(changeContext_);
}

int CImage::GetKind() const { return 0; }

// Raw values can be copied as they are because CreateEmpty gives the same class. Without
// copyPixels the new pixels stay uninitialised. The change callback is not carried over, and the
// caller owns the result.
CImage* CImage::Clone(bool copyPixels) const {
  CImage* image = CreateEmpty();
  if (image == nullptr) return nullptr;
  if (!image->SetSize(width_, height_)) {
    delete image;
    return nullptr;
  }
  image->keyColour_ = keyColour_;
  image->keyEnabled_ = keyEnabled_;
  const int entries = GetPaletteSize(true);
  for (int i = 0; i < entries; ++i) image->SetPaletteEntry(i, GetPaletteEntry(i));
  if (copyPixels) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) image->SetPixelValue(y, x, GetPixelValue(y, x));
  }
  return image;
}

int64_t CImage::GetPackedRowBytes() const {
  return (static_cast<int64_t>(width_) * GetBitsPerPixel() + 7) / 8;
}

// The old pixels are freed before the new size is tried, so a failure leaves an empty image of 0
// by 0, not the former one. A size with a zero side succeeds without any pixel memory. Except for
// an unchanged or negative size, Invalidate runs on success and failure alike, since earlier row
// pointers are dead either way.
bool CImage::SetSize(int width, int height) {
  if (width == width_ && height == height_) return true;
  if (width < 0 || height < 0) return false;
  FreePixels();
  const int64_t packed = (static_cast<int64_t>(width) * GetBitsPerPixel() + 7) / 8;
  // Rounds up to a multiple of 4: 15 packed bytes become (15 + 3) & ~3 = 16.
  const int64_t stride = (packed + 3) & ~static_cast<int64_t>(3);
  const int64_t total = stride * height;
  bool ok = stride <= INT32_MAX && total <= kMaxImageBytes;
  if (ok && total > 0) {
    pixels_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
    rows_.reset(new (std::nothrow) uint8_t*[static_cast<size_t>(height)]);
    ok = pixels_ != nullptr && rows_ != nullptr;
  }
  if (ok) {
    width_ = width;
    height_ = height;
    stride_ = static_cast<int32_t>(stride);
    for (int y = 0; y < height && rows_ != nullptr; ++y)
      rows_[y] = pixels_.get() + static_cast<int64_t>(y) * stride;
  } else {
    FreePixels();
  }
  Invalidate();
  return ok;
}

void CImage::FreePixels() {
  pixels_.reset();
  rows_.reset();
  width_ = height_ = stride_ = 0;
}

int CImage::GetChannelBits(int* red, int* green, int* blue) const {
  if (red != nullptr) *red = 8;
  if (green != nullptr) *green = 8;
  if (blue != nullptr) *blue = 8;
  return 24;
}

uint8_t* CImage::GetData() const { return pixels_.get(); }

uint8_t* CImage::GetRow(int y) const {
  if (rows_ == nullptr || y < 0 || y >= height_) return nullptr;
  return rows_[y];
}

bool CImage::IsBottomUp() const { return false; }

// Only the buffer is kept between calls, not its content: the row is converted afresh each time,
// so changed pixels or palette entries show up without Invalidate.
const uint32_t* CImage::GetRowArgb(int y) {
  if (width_ <= 0 || y < 0 || y >= height_) return nullptr;
  if (convertedRow_ == nullptr || convertedLength_ != width_) {
    convertedRow_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width_)]);
    if (convertedRow_ == nullptr) {
      convertedLength_ = 0;
      return nullptr;
    }
    convertedLength_ = width_;
    for (int x = 0; x < width_; ++x) convertedRow_[x] = kOpaqueBlack;
  }
  for (int x = 0; x < width_; ++x) GetPixelColour(y, x, &convertedRow_[x]);
  return convertedRow_.get();
}

// Even reading an entry of an image without a palette allocates one here, which is why palette_ is
// mutable.
uint32_t* CImage::Palette() const {
  if (palette_ == nullptr) {
    palette_.reset(new uint32_t[256]);
    for (int i = 0; i < 256; ++i) palette_[i] = kOpaqueBlack;
  }
  return palette_.get();
}

uint32_t CImage::GetPaletteEntry(int index) const {
  if (index < 0 || index > 255) return 0;
  return Palette()[index];
}

void CImage::SetPaletteEntry(int index, uint32_t argb) {
  if (index < 0 || index > 255) return;
  Palette()[index] = argb;
}

void CImage::SetKeyColour(uint32_t colour, bool enabled) {
  keyColour_ = colour;
  keyEnabled_ = enabled;
}

void CImage::SetChangeCallback(ImageChangeCallback callback, void* context) {
  changeCallback_ = callback;
  changeContext_ = context;
}

// The comparison covers all 32 bits, alpha included: the key 0x00FF00FF does not match a pixel of
// 0xFFFF00FF. On failure the mask may be partly filled.
bool CImage::MakeMask(CImage1Bit& mask, uint32_t key) {
  if (!mask.SetSize(width_, height_)) return false;
  for (int y = 0; y < height_; ++y) {
    const uint32_t* argb = GetRowArgb(y);
    if (argb == nullptr) return false;
    for (int x = 0; x < width_; ++x) mask.SetPixelValue(y, x, argb[x] != key ? 1 : 0);
  }
  return true;
}

// A key passed in wins even when the image's own key is disabled. The caller owns the mask.
CImage1Bit* CImage::CreateMask(const uint32_t* key) {
  uint32_t colour;
  if (key != nullptr) {
    colour = *key;
  } else if (keyEnabled_) {
    colour = keyColour_;
  } else {
    return nullptr;
  }
  CImage1Bit* mask = new CImage1Bit;
  if (!MakeMask(*mask, colour)) {
    delete mask;
    return nullptr;
  }
  return mask;
}

// ---- CImageView -------------------------------------------------------------

CImageView::CImageView(CImageHolder* holder) : holder_(holder) {}

int CImageView::GetBitsPerPixel() const { return 32; }
bool CImageView::ReadPixels(CStream&) { return false; }
bool CImageView::WritePixels(CStream&) { return false; }
CImage* CImageView::CreateEmpty() const { return nullptr; }
bool CImageView::SetSize(int, int) { return false; }
uint8_t* CImageView::GetData() const { return data_; }

uint8_t* CImageView::GetRow(int y) const {
  if (holder_ == nullptr || y < 0 || y >= height_) return nullptr;
  return reinterpret_cast<uint8_t*>(holder_->GetRow(y));
}

// Inside tests the size copied by the last GetImage, while the holder may have been resized since.
// The extra tests against the holder's present width and rows keep an old view from reaching past
// a surface that has shrunk.
uint32_t* CImageView::Pixel(int y, int x) const {
  if (!Inside(y, x) || holder_ == nullptr || x >= holder_->GetWidth()) return nullptr;
  uint32_t* row = holder_->GetRow(y);
  return row != nullptr ? row + x : nullptr;
}

uint32_t CImageView::GetPixelValue(int y, int x) const {
  const uint32_t* pixel = Pixel(y, x);
  return pixel != nullptr ? *pixel : 0;
}

void CImageView::SetPixelValue(int y, int x, uint32_t value) {
  if (uint32_t* pixel = Pixel(y, x)) *pixel = value;
}

void CImageView::GetPixelColour(int y, int x, uint32_t* argb) const {
  if (argb != nullptr) *argb = GetPixelValue(y, x);
}

void CImageView::SetPixelColour(int y, int x, const uint32_t* argb) {
  if (argb != nullptr) SetPixelValue(y, x, *argb);
}

// Unlike the base version this converts nothing: the result points straight into the surface, so
// it shows later drawing and is not overwritten by the next call.
const uint32_t* CImageView::GetRowArgb(int y) {
  if (width_ <= 0) return nullptr;
  return reinterpret_cast<const uint32_t*>(GetRow(y));
}

// ---- CImageHolder -----------------------------------------------------------

CImageHolder::CImageHolder() = default;

CImageHolder::~CImageHolder() {
  delete[] rows_;
  delete view_;
}

void CImageHolder::FreeData() {
  width_ = height_ = 0;
  delete[] rows_;
  rows_ = nullptr;
}

// FreeData is virtual, so an override in a derived class also runs here, before the new table
// exists. The entries start as null because GetRow and Fill treat null as a row without memory. A
// failure leaves the surface empty.
bool CImageHolder::CreateRows(int width, int height) {
  FreeData();
  if (width < 0 || height < 0) return false;
  if (height > 0) {
    rows_ = new (std::nothrow) uint32_t*[static_cast<size_t>(height)];
    if (rows_ == nullptr) return false;
    for (int y = 0; y < height; ++y) rows_[y] = nullptr;
  }
  width_ = width;
  height_ = height;
  return true;
}

CImageView* CImageHolder::GetImage() {
  if (view_ == nullptr) view_ = new CImageView(this);
  CImageView* view = view_;
  view->width_ = width_;
  view->height_ = height_;
  if (rows_ == nullptr || height_ == 0) {
    view->data_ = nullptr;
    view->stride_ = 0;
  } else if (rows_[0] == rows_[height_ - 1]) {
    // One row, or every row on the same memory.
    view->data_ = reinterpret_cast<uint8_t*>(rows_[0]);
    view->stride_ = 4 * width_;
  } else {
    // Row distances as plain numbers: the rows need not share one block.
    const auto first = reinterpret_cast<intptr_t>(rows_[0]);
    // A second row exists here: with a height of 1 the first and last rows are the same and the
    // branch above is taken.
    const auto second = reinterpret_cast<intptr_t>(rows_[1]);
    const auto last = reinterpret_cast<intptr_t>(rows_[height_ - 1]);
    // data_ takes the lower of the two end rows and the stride is the distance of the first two,
    // so it is right for the whole surface only when rows are evenly spaced. Rows at 0x3000,
    // 0x2000 and 0x1000 give data_ 0x1000 and stride 0x1000.
    if (first <= last) {
      view->data_ = reinterpret_cast<uint8_t*>(rows_[0]);
      view->stride_ = static_cast<int32_t>(second - first);
    } else {
      view->data_ = reinterpret_cast<uint8_t*>(rows_[height_ - 1]);
      view->stride_ = static_cast<int32_t>(first - second);
    }
  }
  return view;
}

// A row at or beyond the height is ignored, and rows without memory are skipped.
void CImageHolder::Fill(const uint32_t* colour, int row) {
  if (rows_ == nullptr || colour == nullptr || row >= height_) return;
  const int first = row < 0 ? 0 : row;
  const int last = row < 0 ? height_ - 1 : row;
  for (int y = first; y <= last; ++y) {
    uint32_t* pixels = rows_[y];
    if (pixels == nullptr) continue;
    for (int x = 0; x < width_; ++x) pixels[x] = *colour;
  }
}

}  // namespace common
