/*
 * Tests the list of named resources a device claims and the binder that installs them. The list
 * records each binding either with fixed values or with pointers to its owner's variables. The
 * binder reads these, puts the handlers into the port map, memory map or interrupt tables, and
 * sets the owner's flag. Unbinding clears the flag again and keeps the binding out of later
 * installations. With a machine attached, each change to the list also asks that machine to
 * reinstall, and its answer decides the result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/stream.h"
#include "common/tagged_archive.h"

#include "emu/framework/device.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"
#include "emu/framework/resource_binder.h"
#include "emu/framework/resource_bindings.h"
#include "framework/archive_bytes.h"
#include "framework/test_doubles.h"

using emu::CResourceBinder;
using emu::CResourceBinding;
using emu::CResourceBindings;

namespace {

bool ReadPort(void* context, uint32_t port, uint32_t, void* destination, bool) {
  *static_cast<uint8_t*>(destination) = static_cast<uint8_t>(port);
  // Succeeds only with a context, so a good read also proves that the device was handed through.
  return context != nullptr;
}
bool WritePort(void*, uint32_t, uint32_t, const void*) { return true; }
bool ReadMemory(void*, uint32_t, uint32_t size, void* destination, bool) {
  std::memset(destination, 0xA5, size);
  return true;
}
// Adds to the result instead of setting it, so the caller's starting value shows in the outcome.
bool TableHandler(void*, int32_t, int64_t, emu::ICpu*, uint64_t* result) {
  *result += 12;
  return true;
}

}  // namespace

TEST(ResourceBindings, CreationRules) {
  CResourceBindings list;
  bool flag = false;
  int64_t line = 0;
  EXPECT_FALSE(list.AddSignal(nullptr, 1, &flag, &line));
  // A binding that is neither enabled nor has a flag to enable it later could not take effect, so
  // it is refused. The next line passes the same 0 with a flag and succeeds.
  EXPECT_FALSE(list.AddSignal("IRQ", 0, nullptr, &line));  // neither enabled nor a flag
  EXPECT_TRUE(list.AddSignal("IRQ", 0, &flag, &line));
  EXPECT_FALSE(list.AddSignal("IRQ", 1, &flag, &line));  // the name is taken
  EXPECT_FALSE(list.AddMemoryHandlers("MEM", 1, nullptr, nullptr, nullptr, nullptr, nullptr));
  // The braces fix the argument types: a bare 0 could also be read as a null pointer, and a bare
  // nullptr names no handler type.
  EXPECT_FALSE(list.AddPorts("PORTS", 1, uint8_t{0}, 0x10, 1, emu::PortWriteHandler{nullptr}));
  EXPECT_FALSE(list.AddTableAHandler("TAB", 1, 0, 1, nullptr));
  EXPECT_TRUE(list.AddPorts("PORTS", 1, uint8_t{0}, 0x10, 1, WritePort));
  EXPECT_TRUE(list.AddValue("DMA", 1, nullptr, nullptr, nullptr));
  // The refused calls left nothing behind. The three bindings were added as IRQ, PORTS, DMA but
  // are listed by name.
  ASSERT_EQ(list.GetCount(), 3);
  // In name order.
  EXPECT_STREQ(list.GetAt(0)->name.GetAnsi(), "DMA");
  EXPECT_STREQ(list.GetAt(1)->name.GetAnsi(), "IRQ");
  EXPECT_STREQ(list.GetAt(2)->name.GetAnsi(), "PORTS");
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.Find("IRQ")->kind, emu::kResourceSignal);
  EXPECT_TRUE(list.Remove("IRQ"));
  EXPECT_TRUE(list.Remove("IRQ"));  // nothing of that name: true
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(ResourceBindings, BinderInstallsPortsUpToTheLastPort) {
  emu::CPortMap ports;
  ports.Start(nullptr);
  emu::CDevice device;
  CResourceBindings list;
  bool installed = false;
  int64_t first = 0xFFFE;
  // FFFEh plus 4 ports would run to 10001h. The two ports that exist are installed, and the
  // overrun still counts as success.
  int64_t count = 4;
  ASSERT_TRUE(list.AddPorts("P", 1, &installed, &first, &count, ReadPort, WritePort));
  CResourceBinder binder;
  EXPECT_TRUE(binder.BindPorts(&ports, list.Find("P"), &device));
  EXPECT_TRUE(installed);
  EXPECT_EQ(ports.Read8(0xFFFE, false, nullptr), 0xFE);
  EXPECT_EQ(ports.Read8(0xFFFF, false, nullptr), 0xFF);
  EXPECT_EQ(ports.GetReadEntry(0xFFFF)->context, &device);
  // Port FFFDh lies just below the range. Its entry exists but has no handler.
  EXPECT_EQ(ports.GetReadEntry(0xFFFD)->read, nullptr);
  EXPECT_EQ(ports.GetWriteEntry(0xFFFE)->write, WritePort);
  // The wrong kind or target is refused.
  EXPECT_FALSE(binder.BindSignal(list.Find("P")));
  EXPECT_FALSE(binder.BindPorts(nullptr, list.Find("P"), &device));
}

TEST(ResourceBindings, BinderInstallsMemoryHandlers) {
  emu::CMemoryMap map;
  // The RAM comes before Start, and both come before any handler is bound.
  ASSERT_TRUE(map.AllocateRam(0x10000, 0));
  ASSERT_TRUE(map.Start(nullptr));
  emu::CDevice device;
  CResourceBindings list;
  bool installed = false;
  // A page is 400h bytes, so page 20h starts at 8000h and two pages end at 87FFh. 8800h is the
  // first address that reads RAM again.
  int64_t page = 0x20;
  int64_t pages = 2;
  ASSERT_TRUE(list.AddMemoryHandlers("VRAM", 1, &installed, &page, &pages, ReadMemory, nullptr));
  CResourceBinder binder;
  EXPECT_TRUE(binder.BindMemory(&map, list.Find("VRAM"), &device));
  EXPECT_TRUE(installed);
  EXPECT_EQ(map.ReadByte(0x8000, false), 0xA5);
  EXPECT_EQ(map.ReadByte(0x87FF, false), 0xA5);
  EXPECT_EQ(map.ReadByte(0x8800, false), 0x00);
  EXPECT_EQ(map.GetPageTable()[0x20].readContext, &device);
  // Writes keep going to the RAM: no write handler was given.
  map.WriteByte(0x8000, 0x11);
  EXPECT_EQ(map.GetRam()[0x8000], 0x11);

  // Stopping the owner resets its variables; an unbound binding stays out.
  installed = true;
  // The list keeps the address of this variable and the value it had when added, so UnbindAll can
  // put 20h back.
  page = 0x99;
  list.UnbindAll();
  EXPECT_FALSE(installed);
  EXPECT_EQ(page, 0x20);
  ASSERT_TRUE(list.Unbind("VRAM"));
  // True means that nothing failed, not that something was installed: the flag stays false.
  EXPECT_TRUE(binder.BindMemory(&map, list.Find("VRAM"), &device));
  EXPECT_FALSE(installed);
}

TEST(ResourceBindings, OwnerFlagsAndTables) {
  emu::CInterruptService service;
  CResourceBindings list;
  bool flag = true;  // set at creation: the binding is fixed, the flag cleared
  // The range 250 to 259 runs past the last table index, 255.
  int64_t index = 250;
  int64_t count = 10;
  ASSERT_TRUE(list.AddTableBHandler("RST", 1, &flag, &index, &count, TableHandler));
  EXPECT_FALSE(flag);
  EXPECT_EQ(list.Find("RST")->fixed, 1);
  CResourceBinder binder;
  // Unlike ports, a table range that runs over is a failure. The entries set before the failing
  // index are not taken back.
  EXPECT_FALSE(binder.BindTableB(&service, list.Find("RST"), nullptr));  // index 256
  uint64_t result = 0;
  EXPECT_TRUE(service.CallTableBHandler(255, 0, &result));  // 250 to 255 stay installed
  EXPECT_EQ(result, 12u);
  EXPECT_FALSE(service.CallTableBHandler(256, 0, &result));
  // The tables are separate: index 250 is filled in table B and empty in table A.
  EXPECT_FALSE(service.CallTableAHandler(250, 0, &result));
  // After the two refused calls the result holds 100, not the 12 of the last handler that ran.
  EXPECT_EQ(result, 100u);

  bool signal = true;
  int64_t line = 4;
  ASSERT_TRUE(list.AddSignal("IRQ", 1, &signal, &line));
  // Adding clears the owner's flag; it becomes true again when the binder has installed the
  // signal.
  EXPECT_FALSE(signal);
  EXPECT_TRUE(binder.BindSignal(list.Find("IRQ")));
  EXPECT_TRUE(signal);
  EXPECT_EQ(line, 4);
}

TEST(ResourceBindings, AMachineReinstallsAfterChanges) {
  frameworktest::CFakeMachine machine;
  CResourceBindings list;
  list.SetMachine(&machine);
  bool flag = false;
  int64_t line = 0;
  EXPECT_TRUE(list.AddSignal("IRQ", 1, &flag, &line));
  EXPECT_EQ(machine.rebinds, 1);
  machine.rebindAnswer = false;
  EXPECT_FALSE(list.AddValue("DMA", 1, nullptr, nullptr, nullptr));  // refused by the machine
  EXPECT_FALSE(list.Remove("IRQ"));
  // One reinstallation for each of the three changes, the two refused ones included.
  EXPECT_EQ(machine.rebinds, 3);
}

TEST(ResourceBindings, CfpChunk) {
  CResourceBindings list;
  const frameworktest::Bytes good = frameworktest::CBytes().Begin("_CFP").U8("VER", 0).End("_CFP").data;
  common::CMemoryStream stream;
  ASSERT_TRUE(stream.Open(0, -1));
  {
    // The inner block ends the archive's life before the stream's buffer is compared.
    common::CTaggedArchive archive(&stream, false);
    ASSERT_TRUE(list.SaveState(archive));
  }
  EXPECT_EQ(frameworktest::Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()), good);
  const frameworktest::Bytes bad = frameworktest::CBytes().Begin("_CFP").U8("VER", 1).End("_CFP").data;
  common::CMemoryStream in;
  ASSERT_TRUE(in.Open(static_cast<int64_t>(bad.size()), 0));
  in.Write(bad.data(), static_cast<int64_t>(bad.size()));
  // Writing left the position at the end, so it goes back to the start for loading.
  in.Seek(0);
  common::CTaggedArchive archive(&in, false);
  // The group is well formed, but version 1 is not accepted.
  EXPECT_FALSE(list.LoadState(archive, nullptr));
}
