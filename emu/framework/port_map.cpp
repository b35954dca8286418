/*
 * Dispatches port accesses through two sparse tables, one for reads and one for writes, whose
 * pages are created when a handler is first installed. An access first tries one handler call at
 * its full width; if that is not served, it is split into halves, down to single bytes. Start
 * empties the tables and resets the masks, so handlers and a common mask have to be set after it.
 */
#include "emu/framework/port_map.h"

#include <new>

#include "common/tagged_archive.h"

namespace emu {

namespace {

const char kChunk[] = "_PORTS";

}  // namespace

CPortMap::CPortMap() { SetName("_PORT"); }

CPortMap::~CPortMap() { Clear(); }

// ---- Pages ------------------------------------------------------------------

CPortMap::ReadEntry* CPortMap::ReadPageFor(uint32_t port, bool create) {
  // A reference to the table slot, so a page created below is stored in the table at once. Port
  // 0x3F8 uses slot 3.
  ReadEntry*& page = readPages_[(port >> 8) & 0xFF];
  if (!page && create) {
    page = new (std::nothrow) ReadEntry[kPortsPerPage];
    if (page) {
      // Plain new[] leaves these entries uninitialised, and CallRead decides by testing their
      // pointers for null.
      for (uint32_t i = 0; i < kPortsPerPage; ++i) page[i] = ReadEntry{nullptr, nullptr, nullptr};
    }
  }
  return page;
}

CPortMap::WriteEntry* CPortMap::WritePageFor(uint32_t port, bool create) {
  WriteEntry*& page = writePages_[(port >> 8) & 0xFF];
  if (!page && create) {
    page = new (std::nothrow) WriteEntry[kPortsPerPage];
    if (page) {
      for (uint32_t i = 0; i < kPortsPerPage; ++i) page[i] = WriteEntry{nullptr, nullptr};
    }
  }
  return page;
}

// Nulling each slot makes repeated calls harmless, as when Stop is followed by the destructor. The
// masks keep their values.
void CPortMap::Clear() {
  defaultValue_ = 0xFF;
  for (ReadEntry*& page : readPages_) {
    delete[] page;
    page = nullptr;
  }
  for (WriteEntry*& page : writePages_) {
    delete[] page;
    page = nullptr;
  }
}

const CPortMap::ReadEntry* CPortMap::GetReadEntry(uint32_t port) const {
  if (port >= kPortCount) return nullptr;
  // The port is used unmasked, as at installation, so this shows what was installed at that
  // number, not what an access through a narrower common mask would reach.
  const ReadEntry* page = readPages_[port >> 8];
  return page ? &page[port & 0xFF] : nullptr;
}

const CPortMap::WriteEntry* CPortMap::GetWriteEntry(uint32_t port) const {
  if (port >= kPortCount) return nullptr;
  const WriteEntry* page = writePages_[port >> 8];
  return page ? &page[port & 0xFF] : nullptr;
}

int CPortMap::GetReadPageCount() const {
  int count = 0;
  for (const ReadEntry* page : readPages_) count += page ? 1 : 0;
  return count;
}

int CPortMap::GetWritePageCount() const {
  int count = 0;
  for (const WriteEntry* page : writePages_) count += page ? 1 : 0;
  return count;
}

// ---- Installation -----------------------------------------------------------

bool CPortMap::SetReadHandler(uint32_t port, void* context, PortReadHandler handler) {
  if (port >= kPortCount) return false;
  // Removing a handler never creates a page: a null handler on a missing page has nothing to do
  // and succeeds.
  ReadEntry* page = ReadPageFor(port, handler != nullptr);
  if (!page) return handler == nullptr;  // nothing to remove, or no memory
  // The whole entry is replaced, so a port has either a plain or an extended read handler, never
  // both.
  page[port & 0xFF] = ReadEntry{context, handler, nullptr};
  return true;
}

bool CPortMap::SetReadHandlerEx(uint32_t port, void* context, PortReadHandlerEx handler) {
  if (port >= kPortCount) return false;
  ReadEntry* page = ReadPageFor(port, handler != nullptr);
  if (!page) return handler == nullptr;
  page[port & 0xFF] = ReadEntry{context, nullptr, handler};
  return true;
}

bool CPortMap::SetWriteHandler(uint32_t port, void* context, PortWriteHandler handler) {
  if (port >= kPortCount) return false;
  WriteEntry* page = WritePageFor(port, handler != nullptr);
  if (!page) return handler == nullptr;
  page[port & 0xFF] = WriteEntry{context, handler};
  return true;
}

// ---- Access -----------------------------------------------------------------

bool CPortMap::CallRead(uint32_t port, uint32_t mask, uint32_t size, void* buffer, bool peek,
                        uint8_t* flag) {
  // With a common mask of 0x3FF, port 0x7F8 is looked up as 0x3F8: page 3, index 0xF8. The handler
  // still receives 0x7F8, and a handler installed at 0x7F8 itself would not be reached.
  const uint32_t m = port & commonMask_ & mask;
  const ReadEntry* page = readPages_[(m >> 8) & 0xFF];
  if (!page) return false;
  const ReadEntry& entry = page[m & 0xFF];
  if (entry.read) return entry.read(entry.context, port, size, buffer, peek);
  if (entry.readEx) return entry.readEx(entry.context, port, size, buffer, peek, flag);
  return false;
}

bool CPortMap::CallWrite(uint32_t port, uint32_t mask, uint32_t size, const void* buffer) {
  const uint32_t m = port & commonMask_ & mask;
  const WriteEntry* page = writePages_[(m >> 8) & 0xFF];
  if (!page) return false;
  const WriteEntry& entry = page[m & 0xFF];
  // No handler and a handler that answers false look the same to the caller, which then splits the
  // write or drops it.
  return entry.write && entry.write(entry.context, port, size, buffer);
}

uint8_t CPortMap::Read8(uint32_t port, bool peek, uint8_t* flag) {
  uint8_t scratch = 0;
  // Handlers get a valid flag pointer even when the caller passes null.
  if (!flag) flag = &scratch;
  *flag = 0;
  uint8_t value = 0;
  // If the handler answers false, whatever it left in value is ignored and the default is
  // returned.
  if (CallRead(port, byteMask_, 1, &value, peek, flag)) return value;
  return defaultValue_;
}

uint16_t CPortMap::Read16(uint32_t port, bool peek, uint8_t* flag) {
  uint8_t scratch = 0;
  if (!flag) flag = &scratch;
  *flag = 0;
  uint8_t bytes[2] = {0, 0};
  if (CallRead(port, wordMask_, 2, bytes, peek, flag)) {
    // The lower address holds the low byte: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  const uint16_t low = Read8(port, peek, flag);
  // For port 0xFFFF this passes 0x10000; the byte mask brings the lookup back to port 0, while the
  // handler sees 0x10000.
  const uint16_t high = Read8(port + 1, peek, flag);
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t CPortMap::Read32(uint32_t port, bool peek, uint8_t* flag) {
  uint8_t scratch = 0;
  if (!flag) flag = &scratch;
  *flag = 0;
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (CallRead(port, dwordMask_, 4, bytes, peek, flag)) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
  }
  // Each half may be served whole or split again, so one 4-byte read can mix 2-byte and 1-byte
  // handlers. With none at all the result is 0xFFFFFFFF.
  const uint32_t low = Read16(port, peek, flag);
  const uint32_t high = Read16(port + 2, peek, flag);
  return low | (high << 16);
}

void CPortMap::Write8(uint32_t port, uint8_t value) { CallWrite(port, byteMask_, 1, &value); }

void CPortMap::Write16(uint32_t port, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  // A handler that answers false after acting on part of the value will see the bytes again below,
  // so it must refuse before it has any effect.
  if (CallWrite(port, wordMask_, 2, bytes)) return;
  Write8(port, bytes[0]);
  Write8(port + 1, bytes[1]);
}

void CPortMap::Write32(uint32_t port, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  if (CallWrite(port, dwordMask_, 4, bytes)) return;
  Write16(port, static_cast<uint16_t>(value));
  Write16(port + 2, static_cast<uint16_t>(value >> 16));
}

// ---- Component --------------------------------------------------------------

bool CPortMap::Start(int32_t*) {
  Clear();
  // Handlers installed before this call are already gone, and a common mask set earlier is
  // replaced here.
  commonMask_ = byteMask_ = wordMask_ = dwordMask_ = 0xFFFF;
  return true;
}

void CPortMap::Stop() { Clear(); }

bool CPortMap::SaveStateData(common::CTaggedArchive& archive) {
  return archive.BeginGroup(kChunk) && archive.WriteUInt8(0, "VER") && archive.EndGroup(kChunk);
}

bool CPortMap::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString*) {
  // Starts at a value that fails the version test, so only a version actually read as 0 is
  // accepted. Loading leaves handlers and masks as they are.
  uint8_t version = 0xFF;
  return archive.ReadHeader(kChunk, common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader(kChunk, common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
