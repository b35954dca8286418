#pragma once
// A machine's I/O port space: port reads and writes of 1, 2 or 4 bytes are
// dispatched to handlers that devices install per port number.
//
// A port p accessed with width w is looked up as m = p & common mask & the
// mask of width w, in page (m >> 8) & FFh at index m & FFh; pages are created
// on first installation. A handler always receives p as the caller gave it.
// An unserved read gives FFh per byte; an unserved write is dropped. A 2-byte
// (4-byte) access that no handler serves whole is cut into two 1-byte
// (2-byte) accesses, the low half at the lower port.
#include <cstdint>

#include "emu/framework/component.h"

namespace emu {

// Handlers answer true when they served the access; size is 1, 2 or 4.
using PortReadHandler = bool (*)(void* context, uint32_t port, uint32_t size, void* destination,
                                 bool peek);
// An extended read handler may set the caller's flag byte to tell it that the
// access did not complete.
using PortReadHandlerEx = bool (*)(void* context, uint32_t port, uint32_t size,
                                   void* destination, bool peek, uint8_t* flag);
using PortWriteHandler = bool (*)(void* context, uint32_t port, uint32_t size,
                                  const void* source);

// What a CPU calls. The flag byte belongs to the caller of a read: it is set
// to 0 before the read is dispatched.
class IPortMap {
 public:
  virtual uint8_t Read8(uint32_t port, bool peek, uint8_t* flag) = 0;
  virtual uint16_t Read16(uint32_t port, bool peek, uint8_t* flag) = 0;
  virtual uint32_t Read32(uint32_t port, bool peek, uint8_t* flag) = 0;
  virtual void Write8(uint32_t port, uint8_t value) = 0;
  virtual void Write16(uint32_t port, uint16_t value) = 0;
  virtual void Write32(uint32_t port, uint32_t value) = 0;

 protected:
  ~IPortMap() = default;
};

class CPortMap : public IPortMap, public CComponent {
 public:
  static constexpr uint32_t kPortCount = 0x10000;
  static constexpr uint32_t kPageCount = 256;
  static constexpr uint32_t kPortsPerPage = 256;

  struct ReadEntry {
    void* context;
    PortReadHandler read;
    PortReadHandlerEx readEx;
  };
  struct WriteEntry {
    void* context;
    PortWriteHandler write;
  };

  CPortMap();
  ~CPortMap() override;

  uint8_t Read8(uint32_t port, bool peek, uint8_t* flag) override;
  uint16_t Read16(uint32_t port, bool peek, uint8_t* flag) override;
  uint32_t Read32(uint32_t port, bool peek, uint8_t* flag) override;
  void Write8(uint32_t port, uint8_t value) override;
  void Write16(uint32_t port, uint16_t value) override;
  void Write32(uint32_t port, uint32_t value) override;

  // Drops every handler and sets all four masks to FFFFh; the rate is not used.
  bool Start(int32_t* busRate) override;
  void Stop() override;
  // The "_PORTS" chunk: only its version; the devices install their handlers
  // again when they start.
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // Installs the read handler of a port (0 to FFFFh) and removes an extended
  // one; a null handler removes the port's read handlers. A port above FFFFh
  // answers false and changes nothing.
  bool SetReadHandler(uint32_t port, void* context, PortReadHandler handler);
  bool SetReadHandlerEx(uint32_t port, void* context, PortReadHandlerEx handler);
  bool SetWriteHandler(uint32_t port, void* context, PortWriteHandler handler);
  void SetCommonMask(uint32_t mask) { commonMask_ = mask; }
  uint32_t GetCommonMask() const { return commonMask_; }
  // Frees every page.
  void Clear();

  // The installed entries of a port; null when its page was never created.
  const ReadEntry* GetReadEntry(uint32_t port) const;
  const WriteEntry* GetWriteEntry(uint32_t port) const;
  int GetReadPageCount() const;
  int GetWritePageCount() const;

 private:
  bool CallRead(uint32_t port, uint32_t mask, uint32_t size, void* buffer, bool peek,
                uint8_t* flag);
  bool CallWrite(uint32_t port, uint32_t mask, uint32_t size, const void* buffer);
  ReadEntry* ReadPageFor(uint32_t port, bool create);
  WriteEntry* WritePageFor(uint32_t port, bool create);

  uint8_t defaultValue_ = 0xFF;
  ReadEntry* readPages_[kPageCount] = {};
  WriteEntry* writePages_[kPageCount] = {};
  uint32_t commonMask_ = 0xFFFF;
  uint32_t byteMask_ = 0xFFFF;
  uint32_t wordMask_ = 0xFFFF;
  uint32_t dwordMask_ = 0xFFFF;
};

}  // namespace emu
