#include "emu/core/emu_console.h"

namespace emu {

CEmuConsole::CEmuConsole() = default;

CEmuConsole::~CEmuConsole() = default;

void CEmuConsole::SetStateProvider(ConsoleStateProvider provider, void* context) {
  common::CLockGuard guard(&outputLock_);
  stateProvider_ = provider;
  stateContext_ = context;
}

bool CEmuConsole::IsCentred() {
  common::CLockGuard guard(&displayLock_);
  return centred_;
}

}  // namespace emu
