#include "emu/framework/machine_interface.h"

namespace emu {

IMachine::~IMachine() = default;

bool IMachine::RequestBreak(bool*, bool* stopFlag) {
  if (stopFlag) *stopFlag = true;
  return false;
}

}  // namespace emu
