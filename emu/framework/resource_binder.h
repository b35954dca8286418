#pragma once
// Installs resource bindings into the machine's parts; the machine embeds
// one. Each operation first takes the binding's effect back from its owner,
// then installs it at the binding's defaults with the owning device as the
// handlers' context; an inactive binding installs nothing and answers true.
#include "emu/framework/resource_bindings.h"

namespace emu {

class CDevice;
class CInterruptService;

class CResourceBinder {
 public:
  virtual ~CResourceBinder();
  // Kind 4: SetReadHandler and SetWriteHandler over the page range, each when
  // the binding has that handler.
  virtual bool BindMemory(CMemoryMap* memoryMap, CResourceBinding* binding, CDevice* device);
  // Kind 8: port by port from the first port, never past FFFFh.
  virtual bool BindPorts(CPortMap* portMap, CResourceBinding* binding, CDevice* device);
  virtual bool BindSignal(CResourceBinding* binding);
  virtual bool BindValue(CResourceBinding* binding);
  virtual bool BindTableA(CInterruptService* service, CResourceBinding* binding, CDevice* device);
  virtual bool BindTableB(CInterruptService* service, CResourceBinding* binding, CDevice* device);

 private:
  // Uninstalls and checks; false: answer *result at once.
  static bool Prepare(CResourceBinding* binding, int32_t kind, bool* result);
  bool BindTable(CInterruptService* service, CResourceBinding* binding, CDevice* device,
                 bool tableB);
};

}  // namespace emu
