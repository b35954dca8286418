#pragma once
// The debugger console of the emulation core: the shared text console with
// the console's function keys and, while the emulation is in break, one box
// per device with the device's detailed state at the right edge of the
// console picture.
//
// Keys in the console view:
//   F5 "START", Ctrl+F5 "GO", F7 "STEP", F8 "STEPOVER", Shift+F8
//   "STEPOVEROVER", Ctrl+F12 "BREAK": sent as commands, taken;
//   F11 and F12 alone are left to the main window (save and load a state);
//   with Ctrl or Alt (or without a command callback) they are taken.
// Keys in the emulation view: Ctrl+F12 sends "BREAK" and the key still goes
// on; F11 and F12 without Ctrl or Alt are taken; every other key belongs to
// the emulated machine.
//
// A state box (text cells, 0xFFE1E1E1 on black), touching the grid's right
// edge, with the content's width plus 4:
//   +-Title--+      (corners DA BF C0 D9, lines C4 and B3 of the font)
//   | line 1 |
//   +--------+
// The state lines come from the state provider, one group per device: a
// group starts at its title line ("~" and the title) and holds the lines
// up to the next title line; lines before the first title form a box
// without title.
//
// Threads: the emulation thread prints the devices' trace and break lines;
// the GUI thread paints, feeds keys and changes the settings below (the text
// console's own locks guard the text).
#include "common/list.h"
#include "common/string.h"
#include "common/text_console.h"

namespace common {
class CImage;
}

namespace emu {

// Fills lines with the devices' detailed state (each device a title line
// beginning with "~", then one line per item); a device may hand out a
// picture of its own through image.
using ConsoleStateProvider = void (*)(void* context, common::CStringList* lines,
                                      common::CImage** image);

class CEmuConsole : public common::CTextConsole {
 public:
  static constexpr uint32_t kBoxForeground = 0xFFE1E1E1u;
  static constexpr uint32_t kBoxBackground = 0xFF000000u;

  CEmuConsole();
  ~CEmuConsole() override;

  // passive: the emulation view is shown. True when the console took the key.
  bool OnKey(int keyCode, bool down, bool wasDown, bool passive) override;
  // The state boxes and the provider's picture, over the painted text.
  void Render(common::CImageHolder& surface, int rows, int columns,
              const common::CColourPair& colours) override;
  // Draws lines first..last as a box from text row topRow with rowsLeft rows
  // at most, right-aligned in a grid of columns; the title is "~" and its
  // text (or "~~" and its text; empty: none). Answers the rows used, 0 when
  // nothing was drawn.
  int DrawStateBox(const common::CStringList& lines, const common::CString& title, int first,
                   int last, common::CImageHolder& surface, int topRow, int rowsLeft,
                   int columns);

  void SetStateProvider(ConsoleStateProvider provider, void* context);
  ConsoleStateProvider GetStateProvider() const { return stateProvider_; }
  void* GetStateContext() const { return stateContext_; }
  // Whether the text is centred (the core's start-up text is shown so).
  bool IsCentred();

 protected:
  // Hands the command text to the command callback (none: nothing).
  void SendCommand(const char* command);
  void DrawCell(common::CImageHolder& surface, int column, int row, uint8_t character);
  void DrawImage(common::CImageHolder& surface, common::CImage* image);

  ConsoleStateProvider stateProvider_ = nullptr;
  void* stateContext_ = nullptr;
  // Refilled from the provider on every paint.
  common::CStringList stateLines_;
  // The title of a box whose lines come without a title line.
  common::CAnsiString defaultTitle_;
};

}  // namespace emu
