// The machine models the program offers. The registry lists the first model
// and, through each model's CreateNextModel, the models after it: the
// Vector-06C with its BIOS, an empty entry, the Vector-06C.02 with its boot
// ROM.
#include "emu/core/emulator_registry.h"
#include "emu/vector06c/vector06c_machine.h"

namespace emu {

CComputer* CreateFirstMachineModel() { return new CVector06cMachine(); }

}  // namespace emu
