// The machine models the program offers. The registry lists the first model
// and, through each model's CreateNextModel, the models after it.
#include "emu/core/emulator_registry.h"

namespace emu {

// No machine model is built into the program yet: the registry's list stays
// empty and no core can be created from it.
CComputer* CreateFirstMachineModel() { return nullptr; }

}  // namespace emu
