#pragma once
// The host's mouse events, the standard part "_MOUSE": every event (a pointer
// to the emulation core's mouse record) is passed through unchanged to the
// listeners.
//
// State: F0 "_MOUS"  F8 "VER" 00 00  FF "_MOUS"
#include <cstdint>
#include <vector>

#include "emu/framework/component.h"

namespace emu {

// One mouse event. The emulation core fills it with the buttons and the
// position in frame coordinates (x, y) and as posted (rawX, rawY); the numpad
// mouse of a keyboard posts a movement in the same fields (positive y is
// down). Fields that a poster does not fill stay zero.
struct CHostMouseEvent {
  static constexpr int32_t kButton1 = 0x01;  // held
  static constexpr int32_t kButton2 = 0x02;

  int32_t buttons = 0;
  double x = 0.0;
  double y = 0.0;
  int16_t rawX = 0;
  int16_t rawY = 0;
};

using HostMouseListener = void (*)(void* owner, const CHostMouseEvent* event);

class IHostMouse {
 public:
  // Hands the record to every listener in the order they were added; the
  // record is the poster's and lives only for the call.
  virtual void PostEvent(const CHostMouseEvent* event) = 0;

 protected:
  ~IHostMouse() = default;
};

class CHostMouse : public IHostMouse, public CComponent {
 public:
  CHostMouse();
  ~CHostMouse() override;

  void PostEvent(const CHostMouseEvent* event) override;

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
