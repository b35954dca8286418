#pragma once
// The debugger console of the emulation core: the shared text console with
// a provider of the devices' state, which the console asks for the lines of
// its state boxes while the emulation is in break.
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
  CEmuConsole();
  ~CEmuConsole() override;

  void SetStateProvider(ConsoleStateProvider provider, void* context);
  ConsoleStateProvider GetStateProvider() const { return stateProvider_; }
  void* GetStateContext() const { return stateContext_; }
  // Whether the text is centred (the core's start-up text is shown so).
  bool IsCentred();

 protected:
  ConsoleStateProvider stateProvider_ = nullptr;
  void* stateContext_ = nullptr;
  // Refilled from the provider on every paint.
  common::CStringList stateLines_;
  // The title of a box whose lines come without a title line.
  common::CAnsiString defaultTitle_;
};

}  // namespace emu
