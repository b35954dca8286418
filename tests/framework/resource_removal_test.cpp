// Removing or unbinding a resource binding takes its handlers out of the
// machine's parts again.
#include <gtest/gtest.h>

#include <cstring>

#include "emu/framework/device.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"
#include "emu/framework/resource_binder.h"
#include "emu/framework/resource_bindings.h"
#include "framework/test_doubles.h"

using emu::CResourceBinder;
using emu::CResourceBindings;

namespace {

// Port FFFFh gives FFh ^ 5Ah = A5h, which differs from the FFh that a port without a handler
// reads.
bool ReadPort(void*, uint32_t port, uint32_t, void* destination, bool) {
  *static_cast<uint8_t*>(destination) = static_cast<uint8_t>(port ^ 0x5A);
  return true;
}
// A fixed value that marks the second device's handler, whatever the port.
bool OtherReadPort(void*, uint32_t, uint32_t, void* destination, bool) {
  *static_cast<uint8_t*>(destination) = 0x11;
  return true;
}
bool WritePort(void*, uint32_t, uint32_t, const void*) { return true; }
bool ReadMemory(void*, uint32_t, uint32_t size, void* destination, bool) {
  std::memset(destination, 0xA5, size);
  return true;
}
bool Table(void*, int32_t, int64_t, emu::ICpu*, uint64_t* result) {
  *result = 1;
  return true;
}

// A machine's parts with one device, as a running machine holds them.
class ResourceRemoval : public testing::Test {
 protected:
  void SetUp() override {
    // The RAM is allocated before the map starts, and the map is started before any test binds to
    // it.
    ASSERT_TRUE(memory_.AllocateRam(0x10000, 0));
    ASSERT_TRUE(memory_.Start(nullptr));
    ports_.Start(nullptr);
    // This is the device's own list, so the tests change what the device itself holds.
    list_ = device_.GetBindings();
  }

  // Members are destroyed in reverse order, so the devices go before the maps and the service that
  // their bindings may refer to.
  emu::CMemoryMap memory_;
  emu::CPortMap ports_;
  emu::CInterruptService service_;
  emu::CDevice device_;
  // Serves only as a foreign context, to show that a removal respects what others have installed.
  emu::CDevice other_;
  CResourceBindings* list_ = nullptr;
  CResourceBinder binder_;
};

}  // namespace

TEST_F(ResourceRemoval, RemovedPortsAreFreeAgain) {
  bool installed = false;
  int64_t first = 0xFFFE;
  int64_t count = 4;
  ASSERT_TRUE(list_->AddPorts("PORTS", 1, &installed, &first, &count, ReadPort, WritePort));
  ASSERT_TRUE(binder_.BindPorts(&ports_, list_->Find("PORTS"), &device_));
  EXPECT_TRUE(installed);  // FFFEh and FFFFh only, and a success
  EXPECT_EQ(ports_.Read8(0xFFFF, false, nullptr), 0xA5);
  // Another device took port FFFEh meanwhile: its handler stays.
  ASSERT_TRUE(ports_.SetReadHandler(0xFFFE, &other_, OtherReadPort));
  // Takes out a handler only where the entry still belongs to this binding, and clears the owner's
  // flag.
  ASSERT_TRUE(list_->Remove("PORTS"));
  EXPECT_FALSE(installed);
  EXPECT_EQ(ports_.Read8(0xFFFF, false, nullptr), 0xFF);
  EXPECT_EQ(ports_.GetReadEntry(0xFFFF)->read, nullptr);
  EXPECT_EQ(ports_.GetWriteEntry(0xFFFF)->write, nullptr);
  // Read and write sides are judged separately: the write handler of FFFEh goes, though its read
  // side now belongs to the other device.
  EXPECT_EQ(ports_.GetWriteEntry(0xFFFE)->write, nullptr);
  EXPECT_EQ(ports_.Read8(0xFFFE, false, nullptr), 0x11);
}

TEST_F(ResourceRemoval, UnboundMemoryHandlersLeaveThePages) {
  bool installed = false;
  int64_t page = 0x20;
  int64_t pages = 2;
  ASSERT_TRUE(list_->AddMemoryHandlers("VRAM", 1, &installed, &page, &pages, ReadMemory,
                                       nullptr));
  ASSERT_TRUE(binder_.BindMemory(&memory_, list_->Find("VRAM"), &device_));
  // Written straight into the RAM behind the handler. The read still gives A5h, so a later 12h can
  // come only from the RAM.
  memory_.GetRam()[0x8000] = 0x12;
  EXPECT_EQ(memory_.ReadByte(0x8000, false), 0xA5);
  ASSERT_TRUE(list_->Unbind("VRAM"));
  EXPECT_EQ(memory_.ReadByte(0x8000, false), 0x12);  // the RAM again
  // 87FFh is the last byte of the second page, so both pages were given back.
  EXPECT_EQ(memory_.ReadByte(0x87FF, false), 0x00);
  // It stays out at every later installation.
  EXPECT_TRUE(binder_.BindMemory(&memory_, list_->Find("VRAM"), &device_));
  // The bind above reported success, yet the flag shows that nothing was installed.
  EXPECT_FALSE(installed);
  EXPECT_EQ(memory_.ReadByte(0x8000, false), 0x12);
}

TEST_F(ResourceRemoval, RemovedTableHandlersAndWhatAStopLeaves) {
  ASSERT_TRUE(list_->AddTableBHandler("RST", 1, 250, 10, Table));
  // The range is 250 to 259 and the table ends at 255. The bind fails, but six entries are already
  // in place.
  EXPECT_FALSE(binder_.BindTableB(&service_, list_->Find("RST"), &device_));  // fails at 256
  uint64_t result = 0;
  EXPECT_TRUE(service_.CallTableBHandler(255, 0, &result));  // 250 to 255 stay installed
  // The refused call must leave the existing binding as it is, since the removal below still needs
  // it.
  EXPECT_FALSE(list_->AddTableBHandler("RST", 1, 0, 1, Table));  // the name is taken
  ASSERT_TRUE(list_->Remove("RST"));
  // Removal has to clean up after a partly failed bind too, so each of the six entries is checked.
  for (int32_t index = 250; index < 256; ++index) {
    EXPECT_FALSE(service_.CallTableBHandler(index, 0, &result)) << index;
  }

  // A stopped device's bindings forget their targets: a later removal
  // touches nothing (the parts clear themselves when they stop).
  int64_t port = 0x10;
  int64_t count = 1;
  bool flag = false;
  ASSERT_TRUE(list_->AddPorts("P", 1, &flag, &port, &count, ReadPort, nullptr));
  ASSERT_TRUE(binder_.BindPorts(&ports_, list_->Find("P"), &device_));
  // Clears the flag and drops the link to the port map, but leaves the handler in the map. Without
  // this call, the Remove below would take the handler out.
  list_->UnbindAll();
  EXPECT_FALSE(flag);
  ASSERT_TRUE(list_->Remove("P"));
  EXPECT_EQ(ports_.GetReadEntry(0x10)->read, ReadPort);
}

TEST_F(ResourceRemoval, AMachineReinstallsTheOthersAfterARemoval) {
  frameworktest::CFakeMachine machine;
  list_->SetMachine(&machine);
  ASSERT_TRUE(list_->AddPorts("A", 1, uint8_t{0}, 0x20, 2, ReadPort, nullptr));
  // Adding asks the machine to reinstall once. The test then binds the ports itself, so that there
  // are handlers to remove.
  EXPECT_EQ(machine.rebinds, 1);
  ASSERT_TRUE(binder_.BindPorts(&ports_, list_->Find("A"), &device_));
  ASSERT_TRUE(list_->Remove("A"));
  // Removal does both: it takes the handlers out of the ports and asks the machine for a second
  // reinstallation.
  EXPECT_EQ(machine.rebinds, 2);
  // Both ports of the range, 20h and 21h, are free again.
  EXPECT_EQ(ports_.GetReadEntry(0x20)->read, nullptr);
  EXPECT_EQ(ports_.GetReadEntry(0x21)->read, nullptr);
}
