#pragma once
// The Intel 8255 programmable peripheral interface "PPI I8255" ("PPI") as a
// register file: ports A, B and C and the control register, with the port
// directions and group modes of the last mode word and the bit set/reset of
// port C. It drives no pins: the board attaches two outward hooks
// (AttachPorts); every port write that takes effect is handed to the write
// hook, and every port read asks the read hook for the value, which
// defaults to the port's latch. What a port means is the board's business.
//
// Register order at the four ports, by (port - base) & 3:
//   offset   normal   reversed
//   0        A        CTRL
//   1        B        C
//   2        C        B
//   3        CTRL     A
// The hooks receive the port number of the register in this layout.
//
// Control word, bit 7 = 1 (mode set): bits 6-5 group A mode (bit 6 set: 2),
// bit 4 A input, bit 3 C upper input, bit 2 group B mode, bit 1 B input,
// bit 0 C lower input; the latches keep their values. Bit 7 = 0: bit set or
// reset of port C (bits 3-1 the bit, bit 0 its value) through the port C
// write; the control register keeps the last mode word.
//
// Its items, after the device base's items:
//   F8 "VER" 00 00  F8 "CTRL" 43 control  F8 "A" 43  F8 "B" 43  F8 "C" 43
// A load decodes the directions and group modes from the loaded control word.
//
// Register accesses come from the CPU on the emulation thread; the trace and
// break switches may be flipped from the GUI thread.
#include <cstdint>

#include "emu/framework/device.h"
#include "emu/framework/port_map.h"

namespace emu {

class CPpiI8255 : public CDevice {
 public:
  // Register indexes of the trace and break switches.
  enum Register : int { kRegisterCtrl = 0, kRegisterA = 1, kRegisterB = 2, kRegisterC = 3 };
  static constexpr int kRegisterCount = 4;
  static constexpr int64_t kPortCount = 4;

  CPpiI8255();
  ~CPpiI8255() override;

  // The sixteen switches as bool keys of their names (not with basicOnly),
  // then the group's keys.
  bool BindSettings(common::CValueMap* settings, bool basicOnly) override;
  bool ValidateSettings(bool basicOnly) override;
  // The device start, then every port an output in mode 0 holding 0; the
  // bus rate is then at least 50 Hz.
  bool Start(int32_t* busRate) override;
  // Kind 7: the trace and break switches of the four registers.
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // A refused load leaves the registers as they were.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // Replaces the "Ports" binding. A negative base attaches nothing and
  // answers true only when the owner and both hooks are null. Otherwise the
  // hooks and the base are stored; without bind only the bound flag is set,
  // with it the binding is created (the option byte and the bound flag as
  // the binding's enabled byte and flag) and its answer returned.
  bool AttachPorts(void* owner, PortReadHandler read, PortWriteHandler write, int32_t base,
                   bool bind, bool bound, bool option, bool reversed);

  // ---- Register accesses (what the port binding calls) ---------------------
  void WriteControl(uint8_t value);
  void WritePortA(uint8_t value);
  void WritePortB(uint8_t value);
  void WritePortC(uint8_t value);
  uint8_t ReadControl(bool quiet);
  uint8_t ReadPortA(bool quiet);
  uint8_t ReadPortB(bool quiet);
  uint8_t ReadPortC(bool quiet);
  // The register of a port in the current order (kRegisterCtrl .. kRegisterC).
  int RegisterOf(uint32_t port) const;
  // The port of a register in the current order.
  uint32_t PortOf(int reg) const;

  // The binding's dispatchers (context: the PPI as a device).
  static bool OnPortRead(void* context, uint32_t port, uint32_t size, void* destination,
                         bool quiet);
  static bool OnPortWrite(void* context, uint32_t port, uint32_t size, const void* source);

  // ---- Fields ----------------------------------------------------------------
  uint8_t GetControl() const { return static_cast<uint8_t>(ctrl_); }
  uint8_t GetA() const { return static_cast<uint8_t>(a_); }
  uint8_t GetB() const { return static_cast<uint8_t>(b_); }
  uint8_t GetC() const { return static_cast<uint8_t>(c_); }
  bool IsAInput() const { return aInput_ != 0; }
  bool IsBInput() const { return bInput_ != 0; }
  bool IsCUpperInput() const { return cUpperInput_ != 0; }
  bool IsCLowerInput() const { return cLowerInput_ != 0; }
  int32_t GetGroupAMode() const { return groupAMode_; }
  int32_t GetGroupBMode() const { return groupBMode_; }
  bool IsReversed() const { return reversed_; }
  int64_t GetBasePort() const { return basePort_; }
  bool IsBound() const { return portsBound_; }

  // In the order of the settings keys: TraceReadCTRL, BreakReadCTRL,
  // TraceWriteCTRL, BreakWriteCTRL, then the same for A, B and C.
  CDebugSwitch traceRead[kRegisterCount];
  CDebugSwitch breakRead[kRegisterCount];
  CDebugSwitch traceWrite[kRegisterCount];
  CDebugSwitch breakWrite[kRegisterCount];

 private:
  // Stores a mode word's directions and group modes (not the word).
  void DecodeMode(uint32_t value);
  bool HasReadHook() const { return readHook_ && readHook_ != &CPpiI8255::OnPortRead; }
  bool HasWriteHook() const { return writeHook_ && writeHook_ != &CPpiI8255::OnPortWrite; }
  void CallWriteHook(int reg, uint8_t value);
  // A port A or B write: ignored (traced with ignoredLine) while the port is
  // an input, else traced with line, latched and handed to the hook.
  void WriteLatch(int reg, bool input, uint32_t* latch, const char* ignoredLine,
                  const char* line, uint8_t value);
  // A port read: the hook's value (or the latch), traced with line and " "
  // for an input, "(*)" for an output.
  uint8_t ReadLatch(int reg, uint32_t latch, bool input, const char* line, bool quiet);
  // The latch, or what the read hook leaves in its place.
  uint8_t AskReadHook(int reg, uint32_t latch, bool quiet, bool brk);

  bool portsBound_ = false;
  int64_t basePort_ = 0;
  int64_t portCount_ = kPortCount;
  PortReadHandler readHook_;
  PortWriteHandler writeHook_;
  void* hookContext_;
  uint32_t ctrl_ = 0;
  uint32_t a_ = 0;
  uint32_t b_ = 0;
  uint32_t c_ = 0;
  bool reversed_ = false;
  uint32_t aInput_ = 0;
  uint32_t bInput_ = 0;
  uint32_t cUpperInput_ = 0;
  uint32_t cLowerInput_ = 0;
  int32_t groupAMode_ = 0;
  int32_t groupBMode_ = 0;
};

}  // namespace emu
