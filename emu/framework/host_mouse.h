#pragma once
// The host's mouse events, the standard part "_MOUSE": every event (a pointer
// to the emulation core's mouse state) is passed through unchanged to the
// listeners.
//
// State: F0 "_MOUS"  F8 "VER" 00 00  FF "_MOUS"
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

  // Every listener removed; the rate is not used.
  bool Start(int32_t* busRate) override;
  void Stop() override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // A pair already registered is not added again; answers true.
  bool AddListener(void* owner, HostMouseListener listener);
  void RemoveListener(void* owner, HostMouseListener listener);
  int GetListenerCount() const { return static_cast<int>(listeners_.size()); }

 private:
  struct Listener {
    void* owner;
    HostMouseListener callback;
  };
  std::vector<Listener> listeners_;
};

}  // namespace emu
