#pragma once
// Bitmap images: palette-indexed images of 1, 2, 4 and 8 bits per pixel and
// direct-colour images of 16, 24 and 32 bits per pixel, with access by raw
// value or by 32-bit ARGB colour (0xAARRGGBB), conversion of a row to ARGB,
// masks made from a key colour and a reader for Windows BMP files.
//
// CImageHolder is the bare 32-bit surface (width, height, row pointers) from
// which the renderer's frame buffer derives; it hands out a CImageView that
// shows the surface through the image interface.
//
// Pixel coordinates are (row y, column x), y counted from the top row; row 0
// is at the lowest address.
#include <cstdint>
#include <memory>

namespace common {

class CStream;
class CImage1Bit;
class CImageHolder;

using ImageChangeCallback = void (*)(void* context);

// Largest width and height that LoadBmpImage accepts.
constexpr int kMaxBmpDimension = 16384;

class CImage {
 public:
  CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // The rows from the bottom up, each padded to a multiple of 4 bytes: the
  // pixel layout of BMP files with BI_RGB pixels.
  virtual bool ReadPixels(CStream& stream);
  virtual bool WritePixels(CStream& stream);
  // Drops the converted row and calls the change callback.
  virtual void Invalidate();
  virtual ~CImage();

  // 0 abstract, 1 indexed, 2 grey, 3 direct.
  virtual int GetKind() const;
  // A new empty image of the same class (caller owns); null for a view.
  virtual CImage* CreateEmpty() const = 0;
  virtual CImage* Clone(bool copyPixels) const;
  // The new pixels are not cleared. The same size changes nothing.
  virtual bool SetSize(int width, int height);
  virtual int GetBitsPerPixel() const = 0;
  // Bits of red, green and blue (any pointer may be null); answers their sum.
  virtual int GetChannelBits(int* red, int* green, int* blue) const;
  virtual uint8_t* GetData() const;
  // Start of row y; null outside the image.
  virtual uint8_t* GetRow(int y) const;
  // Raw values: palette index, RGB565 word, blue | green << 8 | red << 16, or
  // the 32-bit value. Outside the image: 0, and stores are ignored.
  virtual uint32_t GetPixelValue(int y, int x) const = 0;
  virtual void SetPixelValue(int y, int x, uint32_t value) = 0;
  virtual void GetPixelColour(int y, int x, uint32_t* argb) const = 0;
  virtual void SetPixelColour(int y, int x, const uint32_t* argb) = 0;
  virtual bool IsBottomUp() const;
  // Indexed: 1 << bits per pixel. Direct: 256 for row input, else 0.
  virtual int GetPaletteSize(bool forRowInput) const = 0;
  // Stores one 8-bit value per pixel (a palette index for direct images).
  virtual void SetRow(int y, const uint8_t* values) = 0;
  // Row y as width ARGB values; the buffer is reused by the next call.
  virtual const uint32_t* GetRowArgb(int y);

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetStride() const { return stride_; }

  // The palette (256 entries, all opaque black) is created on first use.
  // Indices outside 0..255 give 0 and are not stored.
  uint32_t GetPaletteEntry(int index) const;
  void SetPaletteEntry(int index, uint32_t argb);
  void SetKeyColour(uint32_t colour, bool enabled);
  uint32_t GetKeyColour() const { return keyColour_; }
  bool IsKeyColourEnabled() const { return keyEnabled_; }
  void SetChangeCallback(ImageChangeCallback callback, void* context);

  // Sizes the mask like this image; 1 where the colour differs from the key.
  bool MakeMask(CImage1Bit& mask, uint32_t key);
  // Without a key the image's own key is used when it is enabled, else null.
  CImage1Bit* CreateMask(const uint32_t* key);
  // Frees pixels and rows; width, height and stride := 0.
  void FreePixels();

 protected:
  bool Inside(int y, int x) const { return y >= 0 && y < height_ && x >= 0 && x < width_; }
  // Bytes of one row as stored in a file, before rounding up to 4.
  int64_t GetPackedRowBytes() const;
  uint32_t* Palette() const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  mutable std::unique_ptr<uint32_t[]> palette_;
  uint32_t keyColour_ = 0xFF000000u;
  bool keyEnabled_ = false;
  std::unique_ptr<uint32_t[]> convertedRow_;
  int32_t convertedLength_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
  std::unique_ptr<uint8_t*[]> rows_;
  ImageChangeCallback changeCallback_ = nullptr;
  void* changeContext_ = nullptr;
};

// Palette-indexed images.
class CIndexedImage : public CImage {
 public:
  int GetKind() const override;
  int GetBitsPerPixel() const override;
  uint32_t GetPixelValue(int y, int x) const override;
  void SetPixelValue(int y, int x, uint32_t value) override;
  void GetPixelColour(int y, int x, uint32_t* argb) const override;
  void SetPixelColour(int y, int x, const uint32_t* argb) override;  // does nothing
  int GetPaletteSize(bool forRowInput) const override;
  void SetRow(int y, const uint8_t* values) override;

 protected:
  explicit CIndexedImage(int bits) : bits_(bits) {}

 private:
  int bits_;
};

class CImage1Bit : public CIndexedImage {
 public:
  CImage1Bit() : CIndexedImage(1) {}
  CImage* CreateEmpty() const override;
};

class CImage2Bit : public CIndexedImage {
 public:
  CImage2Bit() : CIndexedImage(2) {}
  CImage* CreateEmpty() const override;
};

class CImage4Bit : public CIndexedImage {
 public:
  CImage4Bit() : CIndexedImage(4) {}
  CImage* CreateEmpty() const override;
};

class CImage8Bit : public CIndexedImage {
 public:
  CImage8Bit() : CIndexedImage(8) {}
  CImage* CreateEmpty() const override;
};

// Grey levels: the value is red, green and blue.
class CImage8BitGray : public CImage8Bit {
 public:
  int GetKind() const override;
  CImage* CreateEmpty() const override;
  void GetPixelColour(int y, int x, uint32_t* argb) const override;
};

// Direct-colour images.
class CDirectImage : public CImage {
 public:
  int GetKind() const override;
  int GetPaletteSize(bool forRowInput) const override;
  // Each value indexes the palette; the entry is stored as by SetPixelColour.
  void SetRow(int y, const uint8_t* values) override;
};

// Little-endian RGB565: red in bits 15-11, green 10-5, blue 4-0.
class CImage16Bit : public CDirectImage {
 public:
  CImage* CreateEmpty() const override;
  int GetBitsPerPixel() const override;
  int GetChannelBits(int* red, int* green, int* blue) const override;
  uint32_t GetPixelValue(int y, int x) const override;
  void SetPixelValue(int y, int x, uint32_t value) override;
  void GetPixelColour(int y, int x, uint32_t* argb) const override;
  void SetPixelColour(int y, int x, const uint32_t* argb) override;
};

// Blue, green, red bytes.
class CImage24Bit : public CDirectImage {
 public:
  CImage* CreateEmpty() const override;
  int GetBitsPerPixel() const override;
  uint32_t GetPixelValue(int y, int x) const override;
  void SetPixelValue(int y, int x, uint32_t value) override;
  void GetPixelColour(int y, int x, uint32_t* argb) const override;
  void SetPixelColour(int y, int x, const uint32_t* argb) override;
};

// One ARGB value per pixel.
class CImage32Bit : public CDirectImage {
 public:
  CImage* CreateEmpty() const override;
  int GetBitsPerPixel() const override;
  uint32_t GetPixelValue(int y, int x) const override;
  void SetPixelValue(int y, int x, uint32_t value) override;
  void GetPixelColour(int y, int x, uint32_t* argb) const override;
  void SetPixelColour(int y, int x, const uint32_t* argb) override;
  const uint32_t* GetRowArgb(int y) override;
};

// A 32-bit image over the rows of a holder; it always shows the current
// surface. Made by CImageHolder::GetImage.
class CImageView : public CDirectImage {
 public:
  explicit CImageView(CImageHolder* holder);
  int GetBitsPerPixel() const override;
  bool ReadPixels(CStream& stream) override;   // false
  bool WritePixels(CStream& stream) override;  // false
  CImage* CreateEmpty() const override;        // null
  bool SetSize(int width, int height) override;  // false
  uint8_t* GetData() const override;
  uint8_t* GetRow(int y) const override;
  bool IsBottomUp() const override { return bottomUp_; }
  uint32_t GetPixelValue(int y, int x) const override;
  void SetPixelValue(int y, int x, uint32_t value) override;
  void GetPixelColour(int y, int x, uint32_t* argb) const override;
  void SetPixelColour(int y, int x, const uint32_t* argb) override;
  const uint32_t* GetRowArgb(int y) override;

 private:
  friend class CImageHolder;
  uint32_t* Pixel(int y, int x) const;

  uint8_t* data_ = nullptr;  // the holder's lowest row address
  CImageHolder* holder_;
  bool bottomUp_ = false;
};

// The bare 32-bit surface: width, height and row pointers. The row pointer
// array belongs to the holder, the pixel memory to the derived class.
class CImageHolder {
 public:
  CImageHolder();
  CImageHolder(const CImageHolder&) = delete;
  CImageHolder& operator=(const CImageHolder&) = delete;

  // Width and height := 0; the row pointer array is freed.
  virtual void FreeData();
  virtual ~CImageHolder();
  // The view of the current surface (owned by the holder).
  virtual CImageView* GetImage();

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  // Row y; null outside the surface or when the row has no memory.
  uint32_t* GetRow(int y) const {
    return (rows_ != nullptr && y >= 0 && y < height_) ? rows_[y] : nullptr;
  }
  // Fills every row (row < 0) or one row with the colour.
  void Fill(const uint32_t* colour, int row);

 protected:
  // Replaces the row pointer array by one of height null entries and sets the
  // size; the derived class points the entries at its pixel memory.
  bool CreateRows(int width, int height);
  uint32_t** GetRowTable() const { return rows_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t** rows_ = nullptr;
  CImageView* view_ = nullptr;
};

// Reads a BMP file that starts at the current stream position: a 40-byte (or
// larger) information header, no compression, bottom-up, 1, 2, 4, 8, 16, 24
// or 32 bits. kind 0: any of them; 1: indexed only; 2: 8-bit grey; 3: direct
// only. Null when the file is refused; a failed load leaves nothing behind.
CImage* LoadBmpImage(CStream& stream, int kind);
// Writes a BMP file (file header, 40-byte information header, palette,
// pixels) at the current stream position.
bool WriteBmpImage(CStream& stream, CImage& image);

}  // namespace common
