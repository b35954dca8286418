#pragma once
// The About box of the Help menu.
#include "common/string.h"

namespace emu {

class CEmuMainWindow;

// The heading's font size for a title of that many characters.
int AboutHeadingSize(int titleLength);
// -2 on a screen above 130 dpi, else 0.
int AboutFontAdjustment();
// "Version 0.98 (build description)".
common::CWideString AboutVersionLine();
// Shows the box modally over the window, the emulation paused meanwhile;
// true when it was shown.
bool ShowAboutBox(CEmuMainWindow* window);

}  // namespace emu
