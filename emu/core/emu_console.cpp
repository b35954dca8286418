/*
 * Extends the text console with debugger control keys and a state display. Key presses become
 * command words for the command callback, and the return value of OnKey tells the caller whether
 * the key is used up. Each Render asks the state provider for fresh lines and an optional image,
 * splits the lines into titled blocks and stacks them as boxes against the right edge of the grid.
 * The image is painted last, over the boxes.
 */
#include "emu/core/emu_console.h"

#include <algorithm>
#include <cstring>

#include "common/image.h"
#include "gui/keys/key_codes.h"

namespace emu {

namespace {

constexpr uint8_t kCornerTopLeft = 0xDA;
constexpr uint8_t kCornerTopRight = 0xBF;
constexpr uint8_t kCornerBottomLeft = 0xC0;
constexpr uint8_t kCornerBottomRight = 0xD9;
constexpr uint8_t kLineAcross = 0xC4;
constexpr uint8_t kLineDown = 0xB3;
constexpr char kTitleMark = '~';

// Text cells of the console grid: 8 x 16 pixels from (3, 3).
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kGridOrigin = 3;

bool IsTitleLine(const common::CString* line) {
  return line && line->GetLength() > 0 && line->GetAnsiCharAt(0) == kTitleMark;
}

}  // namespace

CEmuConsole::CEmuConsole() = default;

CEmuConsole::~CEmuConsole() = default;

// Function and context change under one lock, so another holder of outputLock_ cannot see the new
// function paired with the old context.
void CEmuConsole::SetStateProvider(ConsoleStateProvider provider, void* context) {
  common::CLockGuard guard(&outputLock_);
  stateProvider_ = provider;
  stateContext_ = context;
}

bool CEmuConsole::IsCentred() {
  common::CLockGuard guard(&displayLock_);
  return centred_;
}

void CEmuConsole::SendCommand(const char* command) {
  if (!commandCallback_) return;
  const common::CAnsiString text(command);
  commandCallback_(commandContext_, text);
}

bool CEmuConsole::OnKey(int keyCode, bool down, bool wasDown, bool passive) {
  // Only the low eight bits select a key here; the base class still receives the whole keyCode.
  // The modifiers come from the current key state, not from the event.
  const int code = keyCode & 0xFF;
  const bool ctrl = IsKeyDown(gui::KeyLeftControl) || IsKeyDown(gui::KeyRightControl);
  const bool shift = IsKeyDown(gui::KeyLeftShift) || IsKeyDown(gui::KeyRightShift);
  const bool alt = IsKeyDown(gui::KeyLeftAlt) || IsKeyDown(gui::KeyRightAlt);
  if (passive) {
    // Ctrl+F12 breaks; the key still goes on to the machine.
    if (code == gui::KeyF12 && down && ctrl && commandCallback_) {
      SendCommand("BREAK");
      return false;
    }
    // F11 and F12 keep their main-window meaning and never reach the machine.
    if ((code == gui::KeyF11 || code == gui::KeyF12) && down && !ctrl && !alt) return true;
    return CTextConsole::OnKey(keyCode, down, wasDown, true);
  }
  // The keys handled here are also used up on release, so the base class sees neither half of the
  // press.
  switch (code) {
    case gui::KeyF5:
      if (!down || !commandCallback_) return true;
      if (ctrl) {
        SendCommand("GO");
        MarkChanged();
      } else {
        SendCommand("START");
      }
      return true;
    case gui::KeyF7:
      if (down) SendCommand("STEP");
      return true;
    case gui::KeyF8:
      if (down) SendCommand(shift ? "STEPOVEROVER" : "STEPOVER");
      return true;
    case gui::KeyF11:
      // Alone it saves the state in the main window.
      return !down || !commandCallback_ || ctrl || alt;
    case gui::KeyF12:
      if (!down || !commandCallback_) return true;
      if (ctrl) {
        SendCommand("BREAK");
        return true;
      }
      // False leaves the plain key to the main window, while Alt+F12 is used up without doing
      // anything.
      return alt;  // alone it loads the state in the main window
    default:
      return CTextConsole::OnKey(keyCode, down, wasDown, false);
  }
}

// Fills and glyphs share the same grid, with inclusive corners: column 2, row 1 covers pixels (19,
// 19) to (26, 34).
void CEmuConsole::DrawCell(common::CImageHolder& surface, int column, int row, uint8_t character) {
  // A glyph on black draws only its ink: the cell is cleared first, so
  // that nothing of what was there before shows through.
  const int x = column * kCellWidth + kGridOrigin;
  const int y = row * kCellHeight + kGridOrigin;
  common::FillRect(surface, x, y, x + kCellWidth - 1, y + kCellHeight - 1, kBoxBackground);
  DrawChar(surface, column, row, character, common::CColourPair{kBoxBackground, kBoxForeground});
}

// Draws lines first to last in a right-aligned box and returns the grid rows it used, or 0 when
// nothing was drawn, so that the caller can place the next box below. The first character of title
// is dropped without a test, which means a default title needs a leading mark as well. "~CPU" and
// "~~CPU" both show "CPU".
int CEmuConsole::DrawStateBox(const common::CStringList& lines, const common::CString& title,
                              int first, int last, common::CImageHolder& surface, int topRow,
                              int rowsLeft, int columns) {
  // The title follows its one or two marks.
  int titleLength = title.GetLength() - 1;
  int titleStart = 1;
  if (titleLength >= 1 && title.GetAnsiCharAt(1) == kTitleMark) {
    titleLength = title.GetLength() - 2;
    titleStart = 2;
  }
  if (first < 0) first = 0;
  if (last >= lines.GetCount()) last = lines.GetCount() - 1;
  // A title with no lines under it ends here: it draws no box and takes up no row.
  if (last < first) return 0;
  int content = titleLength;
  for (int i = first; i <= last; ++i) {
    const common::CString* line = lines.GetAt(i);
    if (line) content = std::max(content, line->GetLength());
  }
  if (content < 1) return 0;
  // Four columns go to the two borders and a blank inside each. With content 10 and 80 columns,
  // width is 14, x0 is 66 and x1 is 79, the last column.
  const int width = std::min(content + 4, columns);
  const int inner = width - 4;
  if (inner < 1) return 0;
  // Two rows go to the borders, so five lines need seven rows. With only four left, the box shows
  // its first two lines; with fewer than three it is not drawn.
  const int height = std::min(last - first + 3, rowsLeft);
  if (height - 2 < 1) return 0;
  const int x0 = columns - width;
  const int x1 = x0 + inner + 3;
  const int y0 = topRow;
  const int y1 = y0 + height - 1;

  // The box hides the text beneath it, its empty lines included.
  common::FillRect(surface, x0 * kCellWidth + kGridOrigin, y0 * kCellHeight + kGridOrigin,
                   x1 * kCellWidth + kGridOrigin + kCellWidth - 1,
                   y1 * kCellHeight + kGridOrigin + kCellHeight - 1, kBoxBackground);
  DrawCell(surface, x0, y0, kCornerTopLeft);
  DrawCell(surface, x1, y0, kCornerTopRight);
  DrawCell(surface, x0, y1, kCornerBottomLeft);
  DrawCell(surface, x1, y1, kCornerBottomRight);

  int across = x0 + 1;
  if (titleLength >= 1) {
    int x = x0 + 1;
    // One piece of line precedes the title if it fits. Otherwise the box already fills all columns
    // and the title starts right after the left corner, to show as much of it as possible.
    if (inner >= titleLength) DrawCell(surface, x++, y0, kLineAcross);
    // A title wider than the box runs over its corner up to the grid's edge.
    for (int i = 0; i < titleLength && x < columns; ++i, ++x) {
      DrawCell(surface, x, y0, static_cast<uint8_t>(title.GetAnsiCharAt(titleStart + i)));
    }
    across = x;
  }
  for (int x = across; x <= x1 - 1; ++x) DrawCell(surface, x, y0, kLineAcross);
  for (int x = x0 + 1; x <= x1 - 1; ++x) DrawCell(surface, x, y1, kLineAcross);
  for (int y = y0 + 1; y < y1; ++y) {
    DrawCell(surface, x0, y, kLineDown);
    DrawCell(surface, x1, y, kLineDown);
  }
  if (x0 >= 0 && x1 < textColumns_ && y1 >= 0 && y1 < textRows_) {
    // The last pixel row of the bottom border's cells.
    common::FillSpan(surface, x0 * kCellWidth + kGridOrigin, x1 * kCellWidth + kGridOrigin + 7,
                     y1 * kCellHeight + kGridOrigin + 15, kBoxBackground);
  }
  // Lines beyond the box height are dropped and long ones are cut at the inner width. A null line
  // leaves its row blank, because the fill above has cleared it.
  for (int i = 0; i < height - 2; ++i) {
    const common::CString* line = lines.GetAt(first + i);
    if (!line) continue;
    const int shown = std::min(line->GetLength(), inner);
    for (int c = 0; c < shown; ++c) {
      DrawCell(surface, x0 + 2 + c, y0 + 1 + i, static_cast<uint8_t>(line->GetAnsiCharAt(c)));
    }
  }
  return height;
}

// Copies the image unscaled to the top left corner, cut to the smaller of the two sizes; depths
// other than 24 and 32 bits draw nothing.
void CEmuConsole::DrawImage(common::CImageHolder& surface, common::CImage* image) {
  if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return;
  const int bits = image->GetBitsPerPixel();
  if (bits != 24 && bits != 32) return;
  const int width = std::min(surface.GetWidth(), image->GetWidth());
  const int height = std::min(surface.GetHeight(), image->GetHeight());
  for (int y = 0; y < height; ++y) {
    uint32_t* target = surface.GetRow(y);
    const uint8_t* source = image->GetRow(y);
    if (!target || !source) continue;
    if (bits == 32) {
      std::memcpy(target, source, static_cast<size_t>(width) * sizeof(uint32_t));
      continue;
    }
    for (int x = 0; x < width; ++x, source += 3) {
      // The source bytes are in blue, green, red order and alpha is set to opaque: 10h 20h 30h
      // becomes FF302010h.
      target[x] = 0xFF000000u | (uint32_t{source[2]} << 16) | (uint32_t{source[1]} << 8) |
                  uint32_t{source[0]};
    }
  }
}

void CEmuConsole::Render(common::CImageHolder& surface, int rows, int columns,
                         const common::CColourPair&) {
  stateLines_.Clear();
  common::CImage* image = nullptr;
  if (stateProvider_) stateProvider_(stateContext_, &stateLines_, &image);
  const int count = stateLines_.GetCount();
  int used = 0;
  for (int start = 0; start < count && used < rows;) {
    int end = start + 1;
    while (end < count && !IsTitleLine(stateLines_.GetAt(end))) ++end;
    const common::CString* head = stateLines_.GetAt(start);
    if (IsTitleLine(head)) {
      used += DrawStateBox(stateLines_, *head, start + 1, end - 1, surface, used, rows - used,
                           columns);
    } else {
      used += DrawStateBox(stateLines_, defaultTitle_, start, end - 1, surface, used, rows - used,
                           columns);
    }
    start = end;
  }
  DrawImage(surface, image);
}

}  // namespace emu
