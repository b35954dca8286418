/*
 * Gives the default answer to a break request: refused, with tracing asked for.
 */
#include "emu/framework/machine_interface.h"

namespace emu {

IMachine::~IMachine() = default;

bool IMachine::RequestBreak(bool*, bool* traceAnyway) {
  if (traceAnyway) *traceAnyway = true;
  return false;
}

}  // namespace emu
