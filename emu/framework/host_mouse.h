#pragma once
// The host's mouse events, the standard part "_MOUSE": every event is passed
// through unchanged to the listeners.
#include <vector>

#include "emu/framework/component.h"

namespace emu {

using HostMouseListener = void (*)(void* owner, const void* event);

class IHostMouse {
 public:
  virtual void PostEvent(const void* event) = 0;

 protected:
  ~IHostMouse() = default;
};

class CHostMouse : public IHostMouse, public CComponent {
 public:
  CHostMouse();
  ~CHostMouse() override;

  void PostEvent(const void* event) override;
  // A pair already registered is not added again; answers true.
  bool AddListener(void* owner, HostMouseListener listener);
  void RemoveListener(void* owner, HostMouseListener listener);

 private:
  struct Listener {
    void* owner;
    HostMouseListener callback;
  };
  std::vector<Listener> listeners_;
};

}  // namespace emu
