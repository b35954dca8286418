/*
 * Checks how a port access finds its handler and what happens when there is none or it refuses.
 * The map masks the port, looks up an entry and calls the handler at full width; a refused access
 * is split into halves, low half first, and what nobody serves reads as all ones. The fixture
 * starts a fresh map for each test, and CPortDevice logs the calls it gets, so tests compare exact
 * call sequences as well as values. The last test checks the saved state byte for byte and the
 * states that loading must refuse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emu/framework/port_map.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using emu::CPortMap;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// One logged handler call. Reads are logged with value 0, since the entry is made before any data
// exists.
struct Access {
  uint32_t port;
  uint32_t size;
  uint32_t value;
  bool operator==(const Access& other) const {
    return port == other.port && size == other.size && value == other.value;
  }
};

// Lets gtest print a failed comparison readably. Ports and values come out in hex, as std::hex
// stays in force for the whole entry.
std::ostream& operator<<(std::ostream& out, const Access& a) {
  return out << "{" << std::hex << a.port << ", " << a.size << ", " << a.value << "}";
}

// A device behind ports: serves only the sizes it is told to.
struct CPortDevice {
  // Sizes are powers of two, so a size can be tested against the mask directly: 1 | 2 | 4 serves
  // all three widths.
  uint32_t servedSizes = 1;  // bit mask of the sizes served: 1, 2, 4
  uint8_t value = 0x40;
  std::vector<Access> reads;
  std::vector<Access> writes;

  static bool Read(void* context, uint32_t port, uint32_t size, void* destination, bool) {
    CPortDevice* device = static_cast<CPortDevice*>(context);
    // Logged before the size check, so a refused width shows up in the list too. The splitting
    // tests depend on that.
    device->reads.push_back(Access{port, size, 0});
    if (!(device->servedSizes & size)) return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Byte i is value plus the low port byte plus i, cut to 8 bits. Port 20h gives 60h, then 61h,
    // so one wide read and separate byte reads at 20h and 21h yield the same data.
    for (uint32_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(device->value + (port & 0xFF) + i);
    return true;
  }
  // Sets the flag before anything else, which tells a call through the extended handler from one
  // through the plain Read. The flag pointer must not be null here.
  static bool ReadEx(void* context, uint32_t port, uint32_t size, void* destination, bool peek,
                     uint8_t* flag) {
    *flag = 1;
    return Read(context, port, size, destination, peek);
  }
  static bool Write(void* context, uint32_t port, uint32_t size, const void* source) {
    CPortDevice* device = static_cast<CPortDevice*>(context);
    // Zeroed first, because a 1 or 2 byte copy fills just part of the variable and the rest would
    // be indeterminate.
    uint32_t value = 0;
    std::memcpy(&value, source, size);
    device->writes.push_back(Access{port, size, value});
    return (device->servedSizes & size) != 0;
  }
};

class PortMap : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running on a map that did not start.
  void SetUp() override { ASSERT_TRUE(ports.Start(nullptr)); }
  CPortMap ports;
  CPortDevice device;
};

}  // namespace

TEST_F(PortMap, AFreshMapAnswersAllOnes) {
  // 12345h lies above the 16-bit range and must be answered like the others.
  for (uint32_t port : {0u, 0x14u, 0xFFu, 0x1234u, 0xFFFFu, 0x12345u}) {
    // Preset to 7, so that 0 afterwards proves the map wrote the flag itself.
    uint8_t flag = 7;
    EXPECT_EQ(ports.Read8(port, false, &flag), 0xFF) << port;
    EXPECT_EQ(flag, 0) << port;
    flag = 7;
    EXPECT_EQ(ports.Read16(port, false, &flag), 0xFFFF) << port;
    EXPECT_EQ(flag, 0) << port;
    EXPECT_EQ(ports.Read32(port, true, &flag), 0xFFFFFFFFu) << port;
    // Writes without a handler are dropped, and the page counts below show that they create no
    // pages.
    ports.Write8(port, 1);
    ports.Write16(port, 2);
    ports.Write32(port, 3);
  }
  EXPECT_EQ(ports.Read8(0x10, false, nullptr), 0xFF);  // the flag byte is optional
  EXPECT_EQ(ports.GetReadPageCount(), 0);
  EXPECT_EQ(ports.GetWritePageCount(), 0);
}

TEST_F(PortMap, TheCommonMaskAliasesPortsButHandlersSeeTheCallersPort) {
  ASSERT_TRUE(ports.SetReadHandler(0x14, &device, CPortDevice::Read));
  ASSERT_TRUE(ports.SetWriteHandler(0x14, &device, CPortDevice::Write));
  EXPECT_EQ(ports.Read8(0x0114, false, nullptr), 0xFF);  // full 16-bit decoding
  ports.SetCommonMask(0xFF);
  // 0114h & FFh = 14h finds the handler. It is passed 0114h, not 14h, and answers 40h + 14h = 54h.
  EXPECT_EQ(ports.Read8(0x0114, false, nullptr), 0x54);
  ports.Write8(0xAB14, 0x99);
  EXPECT_EQ(device.reads, (std::vector<Access>{{0x0114, 1, 0}}));
  EXPECT_EQ(device.writes, (std::vector<Access>{{0xAB14, 1, 0x99}}));
  // The start goes back to 16-bit decoding and forgets every handler.
  ASSERT_TRUE(ports.Start(nullptr));
  EXPECT_EQ(ports.GetCommonMask(), 0xFFFFu);
  EXPECT_EQ(ports.Read8(0x14, false, nullptr), 0xFF);
  EXPECT_EQ(device.reads.size(), 1u);
}

TEST_F(PortMap, WideAccessesSplitLowByteFirst) {
  ASSERT_TRUE(ports.SetReadHandler(0x20, &device, CPortDevice::Read));
  ASSERT_TRUE(ports.SetReadHandler(0x21, &device, CPortDevice::Read));
  ASSERT_TRUE(ports.SetWriteHandler(0x20, &device, CPortDevice::Write));
  ASSERT_TRUE(ports.SetWriteHandler(0x21, &device, CPortDevice::Write));

  // Served only byte by byte: the word is the byte at p and the byte at p + 1.
  EXPECT_EQ(ports.Read16(0x20, false, nullptr), 0x6160);
  // The word is offered whole first and refused. Then come the bytes 60h at 20h and 61h at 21h,
  // which make 6160h.
  EXPECT_EQ(device.reads, (std::vector<Access>{{0x20, 2, 0}, {0x20, 1, 0}, {0x21, 1, 0}}));
  ports.Write16(0x20, 0xBEEF);
  EXPECT_EQ(device.writes, (std::vector<Access>{{0x20, 2, 0xBEEF}, {0x20, 1, 0xEF}, {0x21, 1, 0xBE}}));
  // Unserved halves read FFh.
  EXPECT_EQ(ports.Read16(0x21, false, nullptr), 0xFF61);
  // A 32-bit access falls to two 16-bit ones.
  device.reads.clear();
  // The upper word belongs to ports 22h and 23h. They have no handlers, so it reads FFFFh and
  // leaves no entry in the log.
  EXPECT_EQ(ports.Read32(0x20, false, nullptr), 0xFFFF6160u);
  EXPECT_EQ(device.reads, (std::vector<Access>{{0x20, 4, 0}, {0x20, 2, 0}, {0x20, 1, 0}, {0x21, 1, 0}}));
  device.writes.clear();
  ports.Write32(0x20, 0x11223344u);
  // Of 11223344h the low word 3344h arrives as 44h and 33h. The high word 1122h goes to ports
  // without handlers and is lost.
  EXPECT_EQ(device.writes, (std::vector<Access>{{0x20, 4, 0x11223344u}, {0x20, 2, 0x3344}, {0x20, 1, 0x44}, {0x21, 1, 0x33}}));

  // A handler that serves the whole width is called once.
  device.servedSizes = 1 | 2 | 4;
  device.reads.clear();
  EXPECT_EQ(ports.Read16(0x20, false, nullptr), 0x6160);
  EXPECT_EQ(ports.Read32(0x20, false, nullptr), 0x63626160u);
  EXPECT_EQ(device.reads, (std::vector<Access>{{0x20, 2, 0}, {0x20, 4, 0}}));
}

TEST_F(PortMap, InstallingAndRemovingHandlers) {
  // 10000h is one past the last port, FFFFh. Installation refuses it instead of masking it down to
  // port 0.
  EXPECT_FALSE(ports.SetReadHandler(0x10000, &device, CPortDevice::Read));
  EXPECT_FALSE(ports.SetReadHandlerEx(0x10000, &device, CPortDevice::ReadEx));
  EXPECT_FALSE(ports.SetWriteHandler(0x10000, &device, CPortDevice::Write));
  // Removing from a page that does not exist creates nothing.
  EXPECT_TRUE(ports.SetReadHandler(0x1234, nullptr, nullptr));
  EXPECT_TRUE(ports.SetWriteHandler(0x1234, nullptr, nullptr));
  EXPECT_EQ(ports.GetReadPageCount(), 0);
  EXPECT_EQ(ports.GetWritePageCount(), 0);

  // The extended handler sees the caller's flag; a plain one replaces it.
  ASSERT_TRUE(ports.SetReadHandlerEx(0xFFFF, &device, CPortDevice::ReadEx));
  uint8_t flag = 0;
  // 40h + FFh = 13Fh, cut to a byte: 3Fh.
  EXPECT_EQ(ports.Read8(0xFFFF, false, &flag), 0x3F);
  EXPECT_EQ(flag, 1);
  ASSERT_TRUE(ports.SetReadHandler(0xFFFF, &device, CPortDevice::Read));
  const CPortMap::ReadEntry* entry = ports.GetReadEntry(0xFFFF);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->readEx, nullptr);
  EXPECT_EQ(ports.Read8(0xFFFF, false, &flag), 0x3F);
  // The flag still held 1 from the extended handler, so the map must clear it for a plain one.
  EXPECT_EQ(flag, 0);
  ASSERT_TRUE(ports.SetReadHandler(0xFFFF, nullptr, nullptr));
  EXPECT_EQ(ports.Read8(0xFFFF, false, &flag), 0xFF);
  // Only the pages in use exist.
  ASSERT_TRUE(ports.SetReadHandler(0x00, &device, CPortDevice::Read));
  ASSERT_TRUE(ports.SetReadHandler(0xFF, &device, CPortDevice::Read));
  // Ports 00h and FFh share one page. The second page is that of FFFFh, which stays although its
  // handler was removed.
  EXPECT_EQ(ports.GetReadPageCount(), 2);
  ports.Stop();
  EXPECT_EQ(ports.GetReadPageCount(), 0);
}

TEST_F(PortMap, PortsChunk) {
  const Bytes chunk = {
      0xF0, 0x81, 0x87, 0x06, 0x00, '_', 'P', 'O', 'R', 'T', 'S',   // group "_PORTS"
      0xF8, 0x81, 0x82, 0x03, 0x00, 'V', 'E', 'R', 0x00, 0x00,       // "VER" 0
      0xFF, 0x81, 0x87, 0x06, 0x00, '_', 'P', 'O', 'R', 'T', 'S',   // end
  };
  ASSERT_EQ(chunk.size(), 32u);
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(ports, &saved));
  const Bytes expected = CBytes().ComponentHead("_PORT", true).data;
  Bytes whole = expected;
  whole.insert(whole.end(), chunk.begin(), chunk.end());
  const Bytes end = CBytes().End("_PORT").data;
  // The component wraps the chunk: head first, then the 32 bytes, then the end mark of "_PORT".
  whole.insert(whole.end(), end.begin(), end.end());
  EXPECT_EQ(saved, whole);
  EXPECT_TRUE(testsupport::LoadComponentState(ports, whole));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new CPortMap(); }));

  // The structure is right but the version is 1 where 0 is expected, so loading fails.
  const Bytes version1 = CBytes().ComponentHead("_PORT", true).Begin("_PORTS").U8("VER", 1)
                             .End("_PORTS").End("_PORT").data;
  EXPECT_FALSE(testsupport::LoadComponentState(ports, version1));
  // The version is right this time, but the inner group is "_PORT" instead of "_PORTS", so loading
  // fails as well.
  const Bytes renamed = CBytes().ComponentHead("_PORT", true).Begin("_PORT").U8("VER", 0)
                            .End("_PORT").End("_PORT").data;
  EXPECT_FALSE(testsupport::LoadComponentState(ports, renamed));
}
