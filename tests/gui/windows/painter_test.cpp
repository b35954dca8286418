// The GDI painter and its descriptions, drawing into a bitmap whose pixels
// the tests read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/image.h"
#include "gui/windows/gdi_painter.h"
#include "win32_test_support.h"

using gui::Windows::CPainter;
using wintest::TestFrame;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A description counts as given only with useDefault cleared; the top byte makes the colour fully
// opaque.
gui::Colour Opaque(uint32_t rgb) {
  gui::Colour colour;
  colour.useDefault = false;
  colour.argb = 0xFF000000u | rgb;
  return colour;
}

// A 32-bit bitmap of the host window's client size in a memory device
// context; the painter is pointed at the window and given this context.
class Canvas {
 public:
  // The window must exist already, because the bitmap takes its size from the client area.
  explicit Canvas(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, so pixel (x, y) is at y * width + x. At 32 bits
    // per pixel the rows need no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so bits_ is valid only until the destructor deletes
    // it.
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    dc = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc, bitmap_);
    Fill(kWhite);
  }
  ~Canvas() {
    // GDI does not delete a bitmap that is still selected, so the old one goes back in first.
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  void Fill(uint32_t rgb) {
    // GDI may hold drawing calls back in a batch. Flushing before touching the memory directly
    // keeps an earlier call from landing on top of the fill; the readers below flush for the same
    // reason.
    GdiFlush();
    for (int i = 0; i < width * height; ++i) bits_[i] = rgb;
  }
  uint32_t Pixel(int x, int y) const {
    GdiFlush();
    // The top byte carries no colour in a BI_RGB bitmap, so it is masked off before comparing.
    return bits_[y * width + x] & 0xFFFFFF;
  }
  std::vector<uint32_t> Pixels() const {
    GdiFlush();
    std::vector<uint32_t> all(bits_, bits_ + width * height);
    for (uint32_t& p : all) p &= 0xFFFFFF;
    return all;
  }

  HDC dc = nullptr;
  int width = 0;
  int height = 0;

 private:
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

class PainterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateHere());
    canvas.reset(new Canvas(host.GetHandle()));
    painter.SetWindow(host.GetHandle());
  }
  // The context is handed over before each drawing because End() drops it; a bare painter.Begin()
  // would draw on the window itself and leave the bitmap untouched.
  bool Begin() {
    painter.SetDeviceContext(canvas->dc);
    return painter.Begin();
  }

  // Members are destroyed in reverse order: the painter goes first, then the context and bitmap it
  // drew into, and the window last.
  TestFrame host;
  std::unique_ptr<Canvas> canvas;
  CPainter painter;
};

}  // namespace

TEST_F(PainterTest, FillRectCoversItsInclusiveCornersWithTheBrush) {
  ASSERT_TRUE(Begin());
  EXPECT_FALSE(painter.FillRect(2, 3, 5, 6)) << "no brush selected";
  // Set between Begin() and End(), the brush must take effect at once, as the same call succeeds
  // on the next line.
  painter.GetBrush()->SetSolidColour(Opaque(0xC01020));
  EXPECT_TRUE(painter.FillRect(2, 3, 5, 6));
  painter.End();
  // Corners (2,3) and (5,6) both belong to the area, which makes 4 x 4 pixels. The GDI function of
  // the same name would leave out the right column and the bottom row.
  EXPECT_EQ(canvas->Pixel(2, 3), 0xC01020u);
  EXPECT_EQ(canvas->Pixel(5, 6), 0xC01020u);
  EXPECT_EQ(canvas->Pixel(6, 6), kWhite);
  EXPECT_EQ(canvas->Pixel(5, 7), kWhite);
  EXPECT_EQ(canvas->Pixel(1, 3), kWhite);
}

TEST_F(PainterTest, DefaultDescriptionsAreNeverSelected) {
  const HGDIOBJ font = GetCurrentObject(canvas->dc, OBJ_FONT);
  const HGDIOBJ pen = GetCurrentObject(canvas->dc, OBJ_PEN);
  const HGDIOBJ brush = GetCurrentObject(canvas->dc, OBJ_BRUSH);
  // Asking for a description without changing it must not be enough to get it selected.
  painter.GetFont();
  painter.GetPen();
  painter.GetBrush();
  ASSERT_TRUE(Begin());
  EXPECT_EQ(GetCurrentObject(canvas->dc, OBJ_FONT), font);
  EXPECT_EQ(GetCurrentObject(canvas->dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(canvas->dc, OBJ_BRUSH), brush);
  // A pen of a style that makes no GDI pen is not selected either.
  painter.GetPen()->Set(Opaque(0xFF0000), 1, 3, 0);
  EXPECT_EQ(GetCurrentObject(canvas->dc, OBJ_PEN), pen);
  painter.End();
}

TEST_F(PainterTest, TheDeviceContextIsGivenBackAsItWasFound) {
  HDC dc = canvas->dc;
  // Text colour and drawing mode are set to something other than GDI's defaults, black and
  // R2_COPYPEN, so a painter that merely reset the context to defaults would fail below.
  SetTextColor(dc, RGB(1, 2, 3));
  SetROP2(dc, R2_NOT);
  SetBkMode(dc, OPAQUE);
  const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  const HGDIOBJ brush = GetCurrentObject(dc, OBJ_BRUSH);

  // All three are described before Begin(), which then has to select them itself.
  painter.GetFont()->Set(gui::FaceArial, 12, Opaque(0x102030));
  painter.GetPen()->Set(Opaque(0x00FF00), 2, gui::kPenSolid, gui::kPenModeXor);
  painter.GetBrush()->SetSolidColour(Opaque(0x0000FF));
  ASSERT_TRUE(Begin());
  EXPECT_EQ(GetTextColor(dc), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_NE(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_NE(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_NE(GetCurrentObject(dc, OBJ_BRUSH), brush);
  painter.End();

  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  // A given device context serves one drawing; the next one fetches the
  // window's own.
  EXPECT_EQ(painter.GetDeviceContext(), nullptr);
  ASSERT_TRUE(painter.Begin());
  EXPECT_NE(painter.GetDeviceContext(), nullptr);
  EXPECT_NE(painter.GetDeviceContext(), dc);
  painter.End();
}

TEST_F(PainterTest, AChangeToASelectedObjectWaitsForItsRelease) {
  // The cast reaches the GDI handle and the use count, which tell whether the font is selected.
  auto* font = static_cast<gui::Windows::CFont*>(painter.GetFont());
  font->SetFace(gui::FaceArial);
  ASSERT_TRUE(Begin());
  const HFONT arial = font->GetObjectHandle();
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(GetCurrentObject(canvas->dc, OBJ_FONT), arial);
  EXPECT_EQ(font->GetUseCount(), 1);

  // Only the colour: the same GDI font, the text colour changes at once.
  font->SetColour(Opaque(0x405060));
  // A GDI font holds no colour; the text colour belongs to the device context. So the handle stays
  // the same and only the context changes.
  EXPECT_EQ(font->GetObjectHandle(), arial);
  EXPECT_EQ(GetTextColor(canvas->dc), RGB(0x40, 0x50, 0x60));

  // The face: a new font is selected at once, the old one is gone.
  font->SetFace(gui::FaceCourierNew);
  const HFONT courier = font->GetObjectHandle();
  ASSERT_NE(courier, nullptr);
  EXPECT_EQ(GetCurrentObject(canvas->dc, OBJ_FONT), courier);
  // Changing the face released the old font and selected the new one, so the count is back at 1
  // and does not grow with each change.
  EXPECT_EQ(font->GetUseCount(), 1);
  painter.End();
  EXPECT_EQ(font->GetUseCount(), 0);
  // GetObjectType returns 0 for a handle that is no longer valid, which is how the test sees
  // whether the font still exists after End().
  EXPECT_EQ(GetObjectType(courier), static_cast<DWORD>(OBJ_FONT)) << "kept for the next drawing";

  // A change while nobody holds it deletes it at once.
  font->SetSize(20);
  // With a use count of 0 the size change drops the handle right away; no new font is made until a
  // drawing needs one.
  EXPECT_EQ(font->GetObjectHandle(), nullptr);
  EXPECT_EQ(GetObjectType(courier), 0u);
}

TEST_F(PainterTest, PensDrawLinesOfTheirWidthAndMode) {
  ASSERT_TRUE(Begin());
  // Width 0 draws one pixel wide.
  painter.GetPen()->Set(Opaque(0xFF0000), 0, gui::kPenSolid, gui::kPenModeCopy);
  EXPECT_TRUE(painter.MoveTo(2, 10));
  EXPECT_TRUE(painter.LineTo(20, 10));
  painter.End();
  EXPECT_EQ(canvas->Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(canvas->Pixel(10, 9), kWhite);
  EXPECT_EQ(canvas->Pixel(10, 11), kWhite);
  EXPECT_EQ(canvas->Pixel(20, 10), kWhite) << "the end point is not drawn";

  // Exclusive-or twice gives the ground back.
  canvas->Fill(kWhite);
  // The pen is changed between drawings here, so the next Begin() picks it up. Over white the
  // first pass gives 0xFFFFFF ^ 0x00FF00 = 0xFF00FF, and the second gives 0xFF00FF ^ 0x00FF00 =
  // 0xFFFFFF.
  painter.GetPen()->Set(Opaque(0x00FF00), 1, gui::kPenSolid, gui::kPenModeXor);
  ASSERT_TRUE(Begin());
  const gui::Point line[] = {{2, 20}, {30, 20}, {30, 25}};
  EXPECT_TRUE(painter.Polyline(line, 3));
  painter.End();
  EXPECT_EQ(canvas->Pixel(10, 20), 0xFF00FFu);
  ASSERT_TRUE(Begin());
  EXPECT_TRUE(painter.Polyline(line, 3));
  // No points is a failure, not an empty success.
  EXPECT_FALSE(painter.Polyline(line, 0));
  painter.End();
  EXPECT_EQ(canvas->Pixel(10, 20), kWhite);
  // Lies on the second segment, from (30,20) to (30,25), so both parts of the line are seen to be
  // undone.
  EXPECT_EQ(canvas->Pixel(30, 22), kWhite);
}

TEST_F(PainterTest, FrameRectDrawsTheFourEdgesAndRectangleFillsInside) {
  painter.GetPen()->Set(Opaque(0x0000FF), 1, gui::kPenSolid, gui::kPenModeCopy);
  painter.GetBrush()->SetSolidColour(Opaque(0x00FF00));
  ASSERT_TRUE(Begin());
  EXPECT_TRUE(painter.FrameRect(2, 2, 6, 5));
  EXPECT_TRUE(painter.Rectangle(10, 2, 14, 5));
  painter.End();
  // The four corners, then one point inside the top edge and one inside the left edge.
  for (const POINT& p : {POINT{2, 2}, POINT{6, 2}, POINT{6, 5}, POINT{2, 5}, POINT{4, 2}, POINT{2, 4}}) {
    EXPECT_EQ(canvas->Pixel(p.x, p.y), 0x0000FFu) << p.x << "," << p.y;
  }
  // A brush is selected, yet FrameRect leaves the inside alone; only Rectangle fills it, as pixel
  // (12,4) shows.
  EXPECT_EQ(canvas->Pixel(4, 4), kWhite);
  EXPECT_EQ(canvas->Pixel(7, 5), kWhite);
  // The rectangle's right and bottom are inclusive too.
  EXPECT_EQ(canvas->Pixel(14, 5), 0x0000FFu);
  EXPECT_EQ(canvas->Pixel(12, 4), 0x00FF00u);
  EXPECT_EQ(canvas->Pixel(15, 5), kWhite);
}

// The sides are bits: 1 left, 2 top, 4 right, 8 bottom. An axis with no side is centred, so 0
// centres both ways and 6 = 4 + 2 is right and top. Values holding both left and right (5, 7, 13)
// and the negative one fall back to left and top; 13 loses even its bottom bit.
TEST_F(PainterTest, TextAlignmentsAreSetsOfSides) {
  struct Case {
    int alignment;
    UINT format;
  };
  const Case cases[] = {
      {0, DT_CENTER | DT_VCENTER},   {1, DT_LEFT | DT_VCENTER},   {2, DT_CENTER | DT_TOP},
      {3, DT_LEFT | DT_TOP},         {4, DT_RIGHT | DT_VCENTER},  {6, DT_RIGHT | DT_TOP},
      {8, DT_CENTER | DT_BOTTOM},    {9, DT_LEFT | DT_BOTTOM},    {12, DT_RIGHT | DT_BOTTOM},
      {5, DT_LEFT | DT_TOP},         {7, DT_LEFT | DT_TOP},       {13, DT_LEFT | DT_TOP},
      {-1, DT_LEFT | DT_TOP},
  };
  const common::CWideString text(u"Ab");
  // A second bitmap of the same size, drawn on with DrawTextW directly. The painter's font
  // description is never set, so both contexts keep the font they were created with and the pixels
  // can be compared one by one.
  Canvas reference(host.GetHandle());
  for (const Case& c : cases) {
    canvas->Fill(kWhite);
    ASSERT_TRUE(Begin());
    // The same four numbers go to DrawTextW below, where right and bottom are exclusive. Adding a
    // pixel as FillRect does would shift right-aligned and bottom-aligned text.
    painter.DrawTextInRect(text, 4, 4, canvas->width - 5, canvas->height - 5, c.alignment);
    painter.End();
    reference.Fill(kWhite);
    SetBkMode(reference.dc, TRANSPARENT);
    RECT place = {4, 4, canvas->width - 5, canvas->height - 5};
    DrawTextW(reference.dc, L"Ab", 2, &place, c.format | DT_SINGLELINE);
    EXPECT_TRUE(canvas->Pixels() == reference.Pixels()) << "alignment " << c.alignment;
  }
  // Measured with the selected font; an empty text measures nothing.
  ASSERT_TRUE(Begin());
  // Starting from -1 shows that the call writes both values even for an empty text; left alone
  // they would add up to -2.
  int width = -1, height = -1;
  EXPECT_TRUE(painter.GetTextExtent(common::CWideString(), width, height));
  EXPECT_EQ(width + height, 0);
  EXPECT_TRUE(painter.GetTextExtent(text, width, height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  painter.End();
}

// ---- Images -----------------------------------------------------------------

TEST_F(PainterTest, ImagesAreDrawnTopRowFirstInTheirOwnColours) {
  common::CImage32Bit image;
  ASSERT_TRUE(image.SetSize(3, 2));
  const uint32_t colours[2][3] = {{0xFF102030, 0xFF405060, 0xFF708090},
                                  {0xFFA0B0C0, 0xFFD0E0F0, 0xFF123456}};
  for (int y = 0; y < 2; ++y) {
    // The row comes before the column in the pixel setters, while SetSize takes the width first.
    for (int x = 0; x < 3; ++x) image.SetPixelColour(y, x, &colours[y][x]);
  }
  ASSERT_TRUE(Begin());
  // With inclusive corners this is 3 x 2 pixels, the size of the image, so nothing is stretched
  // and each image pixel can be looked up at (10 + x, 12 + y).
  const gui::Rect target = {10, 12, 12, 13};
  EXPECT_TRUE(painter.DrawImage(&image, nullptr, &target, nullptr));
  painter.End();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(canvas->Pixel(10 + x, 12 + y), colours[y][x] & 0xFFFFFF) << x << "," << y;
    }
  }
  EXPECT_EQ(canvas->Pixel(13, 12), kWhite);

  // Part of the image: its source corners are inclusive.
  canvas->Fill(kWhite);
  ASSERT_TRUE(Begin());
  // Columns 1 to 2 of row 1, that is 0xD0E0F0 and 0x123456, go to a target two pixels wide and one
  // high.
  const gui::Rect source = {1, 1, 2, 1};
  const gui::Rect small = {0, 0, 1, 0};
  EXPECT_TRUE(painter.DrawImage(&image, &source, &small, nullptr));
  // A source wholly outside the image draws nothing and is no failure.
  const gui::Rect outside = {3, 0, 5, 1};
  EXPECT_TRUE(painter.DrawImage(&image, &outside, &target, nullptr));
  painter.End();
  EXPECT_EQ(canvas->Pixel(0, 0), 0xD0E0F0u);
  EXPECT_EQ(canvas->Pixel(1, 0), 0x123456u);
  EXPECT_EQ(canvas->Pixel(10, 12), kWhite);

  // Without a target the image covers the client area.
  common::CImage32Bit dot;
  ASSERT_TRUE(dot.SetSize(1, 1));
  const uint32_t red = 0xFFE00000;
  dot.SetPixelColour(0, 0, &red);
  ASSERT_TRUE(Begin());
  // One pixel is stretched over everything, so the first and the last pixel of the canvas must
  // both take its colour.
  EXPECT_TRUE(painter.DrawImage(&dot, nullptr, nullptr, nullptr));
  common::CImage32Bit empty;
  // An image that was never given a size is refused, unlike a source rectangle that misses the
  // image.
  EXPECT_FALSE(painter.DrawImage(&empty, nullptr, nullptr, nullptr));
  painter.End();
  EXPECT_EQ(canvas->Pixel(0, 0), 0xE00000u);
  EXPECT_EQ(canvas->Pixel(canvas->width - 1, canvas->height - 1), 0xE00000u);
}

TEST_F(PainterTest, IndexedAnd16BitImagesKeepTheirColours) {
  common::CImage8Bit indexed;
  ASSERT_TRUE(indexed.SetSize(2, 1));
  indexed.SetPaletteEntry(3, 0xFF123456);
  indexed.SetPixelValue(0, 0, 3);
  // Row 0, column 1 uses palette entry 0, which is never set and so shows the starting colour.
  indexed.SetPixelValue(0, 1, 0);
  // Our 16-bit pixels are RGB565: full green has no red in it.
  common::CImage16Bit wide;
  ASSERT_TRUE(wide.SetSize(1, 1));
  // Bits 5 to 10, the six green bits of RGB565. Read as RGB555, the default layout of 16-bit GDI
  // bitmaps, bit 10 would be the lowest red bit and a trace of red would appear.
  wide.SetPixelValue(0, 0, 0x07E0);
  ASSERT_TRUE(Begin());
  const gui::Rect first = {0, 0, 1, 0};
  const gui::Rect second = {0, 1, 0, 1};
  EXPECT_TRUE(painter.DrawImage(&indexed, nullptr, &first, nullptr));
  EXPECT_TRUE(painter.DrawImage(&wide, nullptr, &second, nullptr));
  painter.End();
  EXPECT_EQ(canvas->Pixel(0, 0), 0x123456u);
  EXPECT_EQ(canvas->Pixel(1, 0), 0x000000u) << "palette entries start opaque black";
  const uint32_t green = canvas->Pixel(0, 1);
  EXPECT_EQ(green & 0xFF00FF, 0u) << std::hex << green;
  // Widening green to 8 bits may round in different ways, so anything from 0xF8 up counts as full
  // green.
  EXPECT_GE((green >> 8) & 0xFF, 0xF8u) << std::hex << green;
}

TEST_F(PainterTest, AMaskDrawsOnlyItsSetPixels) {
  common::CImage32Bit image;
  ASSERT_TRUE(image.SetSize(2, 1));
  const uint32_t red = 0xFFFF0000;
  image.SetPixelColour(0, 0, &red);
  image.SetPixelColour(0, 1, &red);
  common::CImage1Bit mask;
  ASSERT_TRUE(mask.SetSize(2, 1));
  mask.SetPixelValue(0, 0, 1);
  mask.SetPixelValue(0, 1, 0);
  // A ground that is neither red nor white, so the masked-out pixel is known to be untouched and
  // not painted with some other colour.
  canvas->Fill(0x3080C0);
  ASSERT_TRUE(Begin());
  const gui::Rect target = {5, 5, 6, 5};
  EXPECT_TRUE(painter.DrawImage(&image, nullptr, &target, &mask));
  painter.End();
  EXPECT_EQ(canvas->Pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(canvas->Pixel(6, 5), 0x3080C0u);
}

// ---- Cursor -----------------------------------------------------------------

TEST(GdiCursor, SystemCursorsAreLoadedOnceAndTheChangeIsAnnounced) {
  // Static, so the lambda can use it without a capture. It would keep its entries if the test ran
  // again in the same process, hence the clear.
  static std::vector<int> s_phases;
  s_phases.clear();
  gui::Windows::CCursor cursor([](void*, gui::Windows::CCursor*, int phase) { s_phases.push_back(phase); },
                               nullptr);
  EXPECT_TRUE(cursor.SetSystemCursor(gui::kCursorHand));
  // System cursors are shared, so loading the same one again yields the same handle and the two
  // can be compared directly.
  EXPECT_EQ(cursor.GetHandle(), LoadCursorW(nullptr, IDC_HAND));
  // One accepted change calls back twice, with 1 first and 0 after it.
  EXPECT_EQ(s_phases, (std::vector<int>{1, 0}));
  EXPECT_TRUE(cursor.SetSystemCursor(gui::kCursorHand));
  EXPECT_EQ(s_phases.size(), 2u) << "the same kind changes nothing";
  EXPECT_FALSE(cursor.SetSystemCursor(7));
  EXPECT_EQ(cursor.GetKind(), gui::kCursorHand) << "a refusal changes nothing";
  EXPECT_TRUE(cursor.SetSystemCursor(gui::kCursorOwn));
  // Switching to this kind leaves no cursor handle, yet it counts as a change and is announced
  // like one.
  EXPECT_EQ(cursor.GetHandle(), nullptr);
  EXPECT_EQ(cursor.GetKind(), gui::kCursorOwn);
  // Two accepted changes make four entries; the repeated kind and the refused one added none.
  EXPECT_EQ(s_phases, (std::vector<int>{1, 0, 1, 0}));
}
