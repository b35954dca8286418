// Painting of the text console into a 32-bit surface.
#include <cmath>

#include "common/text_console.h"

namespace common {

namespace {
constexpr uint32_t kTrackColour = 0xFF969696u;
constexpr uint32_t kMarkColour = 0xFFAAAAAAu;  // thumb, separator and cursor
constexpr uint8_t kTrackGlyph = 0xB0;          // light shade
constexpr int kInputHeight = 28;
}  // namespace

// Both ends are drawn. A span wholly beside the surface has x0 above x1 after the clamps, so
// nothing is written.
void FillSpan(CImageHolder& surface, int x0, int x1, int y, uint32_t colour) {
  uint32_t* row = surface.GetRow(y);
  if (row == nullptr) return;
  if (x0 > x1) {
    const int t = x0;
    x0 = x1;
    x1 = t;
  }
  if (x0 < 0) x0 = 0;
  if (x1 > surface.GetWidth() - 1) x1 = surface.GetWidth() - 1;
  for (int x = x0; x <= x1; ++x) row[x] = colour;
}

void FillRect(CImageHolder& surface, int x0, int y0, int x1, int y1, uint32_t colour) {
  const int top = y0 < y1 ? y0 : y1;
  const int bottom = y0 < y1 ? y1 : y0;
  for (int y = top < 0 ? 0 : top; y <= bottom && y < surface.GetHeight(); ++y)
    FillSpan(surface, x0, x1, y, colour);
}

void CTextConsole::DrawGlyph(CImageHolder& surface, int x, int y, uint8_t character,
                             const CColourPair& colours) {
  // masks_ points into pair_, so this assignment sets the colours of every pattern. There is one
  // pair_ per console, hence two threads must not draw glyphs of the same console at once.
  pair_ = colours;
  // A black background (alpha not looked at) needs no drawing: the surface
  // was cleared to black.
  const bool blackBackground = (colours.background & 0x00FFFFFFu) == 0;
  if (character == ' ' && blackBackground) return;
  const int width = surface.GetWidth();
  if (x >= width || x + 8 <= 0) return;
  // When this is false, eight pixels are written without a test, so it has to cover both edges.
  const bool clipped = x < 0 || x + 8 > width;
  const uint8_t* glyph = kConsoleFont + character * 16;
  for (int r = 0; r < 16; ++r) {
    uint32_t* row = surface.GetRow(y + r);
    if (row == nullptr) continue;
    const uint8_t bits = glyph[r];
    // An empty glyph row is skipped like a space: with a black background, whatever is already on
    // the surface stays.
    if (bits == 0 && blackBackground) continue;
    const uint32_t* const* mask = masks_[bits];
    if (!clipped) {
      uint32_t* p = row + x;
      p[0] = *mask[0];
      p[1] = *mask[1];
      p[2] = *mask[2];
      p[3] = *mask[3];
      p[4] = *mask[4];
      p[5] = *mask[5];
      p[6] = *mask[6];
      p[7] = *mask[7];
    } else {
      for (int j = 0; j < 8; ++j) {
        const int px = x + j;
        if (px >= 0 && px < width) row[px] = *mask[j];
      }
    }
  }
}

void CTextConsole::DrawChar(CImageHolder& surface, int column, int row, uint8_t character,
                            const CColourPair& colours) {
  DrawGlyph(surface, column * 8 + 3, row * 16 + 3, character, colours);
}

void CTextConsole::DrawText(CImageHolder& surface, int x, int y, const char* characters,
                            int length, int maximum, const CColourPair& colours) {
  if (characters == nullptr) return;
  const int count = length < maximum ? length : maximum;
  const int width = surface.GetWidth();
  for (int i = 0; i < count; ++i) {
    const int gx = x + i * 8;
    if (gx >= width) break;
    DrawGlyph(surface, gx, y, static_cast<uint8_t>(characters[i]), colours);
  }
}

void CTextConsole::Render(CImageHolder&, int, int, const CColourPair&) {}

bool CTextConsole::Paint(CImageHolder& surface) {
  const int width = surface.GetWidth();
  const int height = surface.GetHeight();
  if (width < 1 || height < 1) return false;
  // Cleared before the flush, so that a print coming later sets it again and gets another paint.
  // Cleared afterwards, a line printed in between would wait without a mark.
  changed_.store(false);
  // Called before the display lock is taken, as it needs the output lock first.
  FlushPending();
  CLockGuard guard(&displayLock_);

  const uint32_t black = ColorConsoleBackground;
  surface.Fill(&black, -1);
  const bool inputShown = inputShown_.load();
  // At 640 x 480 with the input line this gives 452 pixels, then (452 - 6) / 16 = 27 rows and (640
  // - 6) / 8 = 79 columns.
  const int textHeight = inputShown ? height - kInputHeight : height;
  // A surface too small for one row shows no lines (and no scroll bar).
  int rows = (textHeight - 6) / 16;
  int columns = (width - 6) / 8;
  if (rows < 0) rows = 0;
  if (columns < 0) columns = 0;
  textRows_ = rows;
  textColumns_ = columns;
  visibleLines_ = 0;
  PaintLines(surface, rows, columns);
  if (inputShown) PaintInputLine(surface, rows);
  // PaintLines may have narrowed textColumns_ for the scroll bar, so the member is passed on and
  // not the local value. An override of Render runs with the display lock held.
  if (rows > 0 && textColumns_ > 0)
    Render(surface, rows, textColumns_, CColourPair{black, ColorConsoleText});
  return true;
}

void CTextConsole::PaintLines(CImageHolder& surface, int rows, int columns) {
  const int count = displayed_.GetCount();
  if (count <= 0 || rows <= 0) return;
  const int width = surface.GetWidth();
  int visible = rows;
  const bool scrollBar = rows < count;
  int barX = 0;
  if (scrollBar) {
    // A width of 640 leaves 77 columns, which end before x = 619, while the bar starts at 629.
    columns = (width - 17) / 8;
    if (columns < 0) columns = 0;
    textColumns_ = columns;
    barX = width - 11;
  }
  int first = firstVisible_;
  // A negative position means the end: 100 lines in 27 rows start at 73, and a request of -1 moves
  // that to 72. The end is clamped before the start, so that a list shorter than the rows comes
  // out at 0.
  if (first < 0) first = count - rows;
  first += scrollRequest_;
  scrollRequest_ = 0;
  if (first + rows > count) first = count - rows;
  if (first < 0) first = 0;
  firstVisible_ = first;

  int offset = 0;
  if (count < rows) {
    visible = count;
    if (centred_) offset = (rows - count) / 2;
  }
  visibleLines_ = visible;
  for (int i = 0; i < visible; ++i) {
    const int y = (i + offset) * 16 + 3;
    // The track runs along every visible row, empty lines included.
    if (scrollBar) DrawGlyph(surface, barX, y, kTrackGlyph, CColourPair{ColorConsoleBackground, kTrackColour});
    const CString* line = displayed_.GetAt(first + i);
    if (line == nullptr) continue;
    const int length = line->GetLength();
    const uint32_t colour = static_cast<uint32_t>(*displayed_.GetValueAt(first + i));
    int x = 3;
    // Rounded to whole cells: 10 characters in 77 columns start at cell 33, x = 267.
    if (length < columns && centred_) x = ((columns - length) / 2) * 8 + 3;
    DrawText(surface, x, y, line->GetAnsi(), length, columns,
             CColourPair{ColorConsoleBackground, colour});
  }
  if (scrollBar) {
    // The thumb takes the share of the track that the visible lines take of the list. With first
    // 73, 27 visible and 100 lines, the span is 431, top is 318 and bottom is 434, the last pixel
    // row of the track.
    const double span = 16.0 * visible - 1;
    const int top = 3 + static_cast<int>(std::floor(static_cast<double>(first) / count * span + 0.5));
    const int bottom =
        3 + static_cast<int>(std::floor(static_cast<double>(first + visible) / count * span + 0.5));
    FillRect(surface, barX, top, barX + 8, bottom, kMarkColour);
  }
}

void CTextConsole::PaintInputLine(CImageHolder& surface, int rows) {
  const int width = surface.GetWidth();
  const int height = surface.GetHeight();
  // With the rows that Paint computes, this leaves out the input line on surfaces at most 24
  // pixels high.
  if (rows * 16 + 24 >= height) return;
  const CColourPair normal = {ColorConsoleBackground, ColorConsoleText};
  const int y0 = rows * 16 + 4;
  if (height > rows * 16 + 19) FillSpan(surface, 3, width - 3, y0, kMarkColour);
  const int centre = y0 + (height - y0) / 2;
  DrawGlyph(surface, 3, centre - 7, '>', normal);
  // The text starts at x = 11, one cell after the prompt, so cursor 2 underlines pixels 27 to 34.
  FillRect(surface, cursor_ * 8 + 11, centre + 9, cursor_ * 8 + 18, centre + 10, kMarkColour);
  // The input line does not scroll sideways: characters beyond the width
  // are not shown (selected ones neither).
  const int maximum = (width - 6) / 8 - 1;
  const int length = input_.GetLength();
  DrawText(surface, 11, centre - 7, input_.GetAnsi(), length, maximum, normal);
  int start = 0;
  int count = 0;
  GetSelectedRange(&start, &count);
  if (count > 0 && length > 0 && start < maximum) {
    CString* selected = input_.Substring(start, count);
    // Drawn over the normal text: the light background makes DrawGlyph write every pixel of a
    // cell, which covers the glyph beneath.
    DrawText(surface, start * 8 + 11, centre - 7, selected->GetAnsi(), selected->GetLength(),
             maximum - start, CColourPair{ColorConsoleText, ColorConsoleBackground});
    delete selected;
  }
}

}  // namespace common
