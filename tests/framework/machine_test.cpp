/*
 * Checks a machine that owns a set of standard parts and a tree of child devices: creation, start
 * and stop order, resource binding, saved state, break requests, input, renderer and menu. The
 * test devices write each start, stop and reset into a shared text log, and most tests compare
 * that log, or just its first entry, with the expected calls. A suffix in an entry tells what the
 * machine had done at that moment, so one string shows both the order and the state. Tests clear
 * the log before the action they look at, because earlier steps may already have written resets to
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/menu.h"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/text_console.h"
#include "common/value_map.h"
#include "emu/framework/computer.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/host_keyboard.h"
#include "emu/framework/host_mouse.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/null_renderer.h"
#include "emu/framework/port_map.h"
#include "emu/framework/resource_bindings.h"
#include "emu/framework/sound_output.h"
#include "framework/archive_bytes.h"
#include "framework/test_doubles.h"
#include "support/state_roundtrip.h"

using frameworktest::Bytes;
using frameworktest::CBytes;
using Log = std::vector<std::string>;

namespace {

// Gives upper case digits without a prefix, so the reset flags 0x8E appear in the log as "8E".
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// A device that logs its start, stop and resets, with a signal binding whose
// flag tells whether the machine has installed it, a port binding on 10h, and
// 1 KB of RAM that it allocates when it starts.
class CLogDevice : public emu::CDevice {
 public:
  // The log is borrowed and has to outlive the device. It may be null only while the device is
  // neither started, stopped nor reset, since those three write to it unchecked. A rate of 0 asks
  // nothing of the bus.
  CLogDevice(const char* name, Log* log, int32_t rate = 0) : log_(log), rate_(rate) {
    SetName(name);
    // The binding holds the addresses of two members, so the flag changes in place when the
    // machine installs or withdraws the signal.
    bindings_->AddSignal("LINE", 1, &lineInstalled, &line);
  }
  // The entry is made before the base start, so " bound" would mean that the signal was installed
  // ahead of the device's own start.
  bool Start(int32_t* busRate) override {
    log_->push_back("start " + Name() + (lineInstalled ? " bound" : ""));
    // Raises the shared rate and does not lower it, so after all devices have started it holds the
    // largest need: 4000 at the call and 22050 from A give 22050.
    if (busRate && rate_ > *busRate) *busRate = rate_;
    // The first device to start allocates the RAM; the later ones find a size above 0 and leave it
    // alone.
    if (GetMemoryMap() && GetMemoryMap()->GetRamSize() == 0) GetMemoryMap()->AllocateRam(1024, 0);
    return CDevice::Start(busRate);
  }
  void Stop() override {
    // Read before the base stop. RAM that is still there shows that the memory map has not been
    // stopped yet, which the " parts" suffix records.
    const bool ram = GetMemoryMap() && GetMemoryMap()->GetRamSize() > 0;
    log_->push_back("stop " + Name() + (ram ? " parts" : ""));
    CDevice::Stop();
  }
  bool Reset(uint32_t flags) override {
    log_->push_back("reset " + Name() + " " + Hex(flags) + (lineInstalled ? " bound" : ""));
    return CDevice::Reset(flags);
  }
  // Copies the loading flag and the hold count while the load is under way, because both are back
  // at their resting values once it returns. A hold count of -1 means that the device had no
  // machine.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override {
    emu::CMachine* machine = dynamic_cast<emu::CMachine*>(GetMachine());
    loadedWhileLoading = machine && machine->IsLoadingState();
    holdsWhileLoading = machine ? machine->GetHoldCount() : -1;
    return CDevice::LoadStateData(archive, context);
  }
  std::string Name() { return GetName(); }

  bool lineInstalled = false;
  int64_t line = 3;
  bool loadedWhileLoading = false;
  int32_t holdsWhileLoading = 0;

 protected:
  Log* log_;
  int32_t rate_;
};

// Has two bases, a device and a CPU interface, so a pointer to it has a different type for each
// view and the tests cast to the interface before comparing.
class CTestCpu : public CLogDevice, public frameworktest::CFakeCpu {
 public:
  explicit CTestCpu(Log* log) : CLogDevice("CPU", log) {}
  bool IsCpu() override { return true; }
  void CheckInterrupts() override { ++wakes; }
  bool IsMaxSpeed() override { return maxSpeed; }
  // Deliberately half of the 3000000 that the machine reports as the CPU frequency, so a test can
  // tell which of the two figures a text was made from.
  int32_t GetCurrentFrequency() override { return 1500000; }
  int wakes = 0;
  bool maxSpeed = false;
};

// The model id is also what the machine returns as its settings name and its state file name.
class CTestComputer : public emu::CComputer {
 public:
  CTestComputer() { SetName("Test"); }
  const char* GetModelId() override { return "test_model"; }
};

// A machine with a CPU, devices A and B (B with a child C) and a disabled D.
struct CTestTree {
  CTestTree() {
    machine.SetConsole(&console);
    // The parts are made before any device is added. EXPECT is used because a constructor cannot
    // contain the ASSERT macros, which return from the function.
    EXPECT_TRUE(machine.CreateParts());
    cpu = new CTestCpu(&log);
    a = new CLogDevice("A", &log, 22050);
    b = new CLogDevice("B", &log);
    c = new CLogDevice("C", &log);
    d = new CLogDevice("D", &log);
    d->SetEnabled(false);
    machine.AddChild(cpu, nullptr, nullptr);
    machine.AddChild(a, nullptr, nullptr);
    machine.AddChild(b, nullptr, nullptr);
    b->AddChild(c, nullptr, nullptr);
    machine.AddChild(d, nullptr, nullptr);
  }
  // Log and console are declared before the machine and are therefore destroyed after it, so they
  // are still there for whatever the machine and its devices write while they are torn down.
  Log log;
  common::CTextConsole console;
  CTestComputer machine;
  CTestCpu* cpu;
  CLogDevice* a;
  CLogDevice* b;
  CLogDevice* c;
  CLogDevice* d;
};

// A machine is saved once it has run: its bus has a frequency.
emu::CComponent* NewTree() {
  CTestComputer* machine = new CTestComputer();
  machine->CreateParts();
  machine->SetBusFrequency(0, nullptr, true);
  // Static, because the devices keep a pointer to it long after this function has returned. Its
  // entries pile up over the calls and nothing reads them.
  static Log log;
  machine->AddChild(new CTestCpu(&log), nullptr, nullptr);
  CLogDevice* b = new CLogDevice("B", &log);
  b->AddChild(new CLogDevice("C", &log), nullptr, nullptr);
  machine->AddChild(b, nullptr, nullptr);
  CLogDevice* d = new CLogDevice("D", &log);
  d->SetEnabled(false);
  machine->AddChild(d, nullptr, nullptr);
  return machine;
}

// Returns an absolute position, not one relative to the start of the search, or npos when there is
// no match. The start must not lie past the end of the haystack.
size_t Find(const Bytes& haystack, const Bytes& needle, size_t from) {
  auto at = std::search(haystack.begin() + static_cast<long>(from), haystack.end(), needle.begin(),
                        needle.end());
  return at == haystack.end() ? std::string::npos : static_cast<size_t>(at - haystack.begin());
}

}  // namespace

TEST(Machine, StandardPartsInTheirOrderWithTheirNames) {
  common::CTextConsole console;
  CTestComputer machine;
  emu::CSoundOutput output;
  machine.SetSoundOutput(&output);
  machine.SetConsole(&console);
  // Until the parts are created the getters return null.
  EXPECT_EQ(machine.GetPartEventBus(), nullptr);
  ASSERT_TRUE(machine.CreateParts());
  emu::CMachine::CPartGroup& parts = machine.GetPartGroup();
  ASSERT_EQ(parts.GetChildCount(), 7);
  // The seventh part, the drive manager, has an empty name, as has the group that holds the parts.
  const char* names[] = {"_BUS", "_MEM", "_PORT", "_INTR", "_KEYB", "_MOUSE", ""};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(parts.GetChild(i)->GetName(), names[i]) << i;
    EXPECT_EQ(parts.GetChild(i)->GetConsole(), &console) << i;
  }
  EXPECT_STREQ(parts.GetName(), "");
  EXPECT_EQ(parts.GetChild(0), machine.GetPartEventBus());
  EXPECT_EQ(parts.GetChild(1), machine.GetPartMemoryMap());
  EXPECT_EQ(parts.GetChild(2), machine.GetPartPortMap());
  EXPECT_EQ(parts.GetChild(3), machine.GetPartInterruptService());
  EXPECT_EQ(parts.GetChild(4), machine.GetPartHostKeyboard());
  EXPECT_EQ(parts.GetChild(5), machine.GetPartHostMouse());
  EXPECT_EQ(parts.GetChild(6), machine.GetPartDriveManager());
  EXPECT_EQ(machine.GetPartEventBus()->soundOutputPrototype, &output);
  EXPECT_EQ(machine.GetPartInterruptService()->GetMachine(), &machine);
  EXPECT_EQ(machine.GetPartDriveManager()->changeContext, &machine);
  EXPECT_STREQ(machine.GetShortId().GetAnsi(), "PC");
  EXPECT_EQ(machine.GetMachine(), &machine);

  // Creating them again replaces them.
  ASSERT_TRUE(machine.CreateParts());
  // The count stays at 7 instead of growing to 14, while the group behind the reference is still
  // the same object.
  EXPECT_EQ(parts.GetChildCount(), 7);
  machine.SetSoundOutput(nullptr);
  // A change of sound output reaches a bus that already exists; it is not read only when the parts
  // are created.
  EXPECT_EQ(machine.GetPartEventBus()->soundOutputPrototype, nullptr);

  // A console handed over later reaches the parts and the devices.
  common::CTextConsole other;
  // No log is needed, since this device is only given a console.
  CLogDevice* device = new CLogDevice("A", nullptr);
  machine.AddChild(device, nullptr, nullptr);
  machine.SetConsole(&other);
  EXPECT_EQ(machine.GetPartMemoryMap()->GetConsole(), &other);
  EXPECT_EQ(device->GetConsole(), &other);
}

TEST(Machine, StartBindsStartsInstallsAndResetsInOrder) {
  CTestTree tree;
  int32_t rate = 4000;
  ASSERT_TRUE(tree.machine.Start(&rate));
  EXPECT_EQ(rate, 22050);  // the largest need
  // No start carries " bound" and every reset does, so the bindings go in between the last start
  // and the first reset. The flags 8E are 82, 84 and 88 combined, the values that the rebind of
  // single kinds gives in the next test. A parent comes before its child, and the disabled D does
  // not appear.
  EXPECT_EQ(tree.log,
            (Log{"start CPU", "start A", "start B", "start C", "reset CPU 8E bound",
                 "reset A 8E bound", "reset B 8E bound", "reset C 8E bound", "reset CPU 140 bound",
                 "reset A 140 bound", "reset B 140 bound", "reset C 140 bound"}));
  EXPECT_EQ(frameworktest::ConsoleLines(tree.console).front().text,
            "[INIT] Started emulation of Test");
  // Every enabled device has the machine and its parts; the disabled one none.
  for (emu::CDevice* device :
       {static_cast<emu::CDevice*>(tree.cpu), static_cast<emu::CDevice*>(tree.a),
        static_cast<emu::CDevice*>(tree.c)}) {
    EXPECT_EQ(device->GetMachine(), &tree.machine);
    EXPECT_EQ(device->GetEventBus(), tree.machine.GetPartEventBus());
    EXPECT_EQ(device->GetMemoryMap(), tree.machine.GetPartMemoryMap());
    EXPECT_EQ(device->GetPortMap(), tree.machine.GetPartPortMap());
    EXPECT_EQ(device->GetInterruptService(), tree.machine.GetPartInterruptService());
    EXPECT_EQ(device->GetHostKeyboard(), tree.machine.GetPartHostKeyboard());
    EXPECT_EQ(device->GetHostMouse(), tree.machine.GetPartHostMouse());
    EXPECT_EQ(device->GetDriveManager(), tree.machine.GetPartDriveManager());
    EXPECT_TRUE(device->IsRunning());
  }
  EXPECT_EQ(tree.d->GetMachine(), nullptr);
  EXPECT_FALSE(tree.d->lineInstalled);
  EXPECT_EQ(tree.machine.GetPartMemoryMap()->GetMachine(), &tree.machine);

  tree.log.clear();
  tree.machine.Stop();
  // Devices in reverse order while the parts still run, then the parts.
  EXPECT_EQ(tree.log, (Log{"stop B parts", "stop C parts", "stop A parts", "stop CPU parts"}));
  EXPECT_EQ(tree.machine.GetPartMemoryMap()->GetRamSize(), 0u);
  EXPECT_FALSE(tree.a->lineInstalled || tree.c->lineInstalled || tree.cpu->lineInstalled);
  EXPECT_FALSE(tree.machine.IsRunning());
  EXPECT_EQ(frameworktest::ConsoleLines(tree.console).back().text, "[DONE] Emulation stopped!");

  // The map no longer knows the stopped machine: RAM allocated before the
  // next start (as a machine does before the base start) resets nothing.
  EXPECT_EQ(tree.machine.GetPartMemoryMap()->GetMachine(), nullptr);
  tree.log.clear();
  ASSERT_TRUE(tree.machine.GetPartMemoryMap()->AllocateRam(0x10000, 0));
  EXPECT_TRUE(tree.log.empty());
}

// Follows the flags of the bindings through binding, start, rebind and stop, to show that giving
// devices their machine is a separate step from installing what they ask for.
TEST(Machine, BindingsAreInstalledOnlyWhileItRuns) {
  CTestTree tree;
  struct CPortLog {
    static bool Write(void* context, uint32_t port, uint32_t, const void* source) {
      // The context arrives as the device that holds the binding. Port and byte are packed into
      // one number so that a single check covers both: 0x10 * 256 + 0x55 = 0x1055.
      static_cast<CLogDevice*>(context)->line = port * 256 + *static_cast<const uint8_t*>(source);
      return true;
    }
  };
  ASSERT_TRUE(tree.a->GetBindings()->AddPorts("PORT", 1, 1, 0x10, 1, CPortLog::Write));
  EXPECT_TRUE(tree.machine.RebindResources(nullptr));  // not running: nothing
  tree.machine.BindDevices(&tree.machine);
  // Borrows a spare flag of the device as the installed mark of a second signal. It is added after
  // the devices were bound and must still be picked up by the start.
  ASSERT_TRUE(tree.a->GetBindings()->AddSignal("LATE", 1, &tree.a->loadedWhileLoading, nullptr));
  EXPECT_FALSE(tree.a->loadedWhileLoading);
  EXPECT_FALSE(tree.a->lineInstalled);
  EXPECT_TRUE(tree.log.empty());

  int32_t rate = 0;
  ASSERT_TRUE(tree.machine.Start(&rate));
  EXPECT_TRUE(tree.a->loadedWhileLoading);
  tree.machine.GetPartPortMap()->Write8(0x10, 0x55);
  EXPECT_EQ(tree.a->line, 0x1055);

  // One kind installed again while running: the reset says which.
  struct Case {
    int32_t kind;
    uint32_t flags;
  } cases[] = {{emu::kResourceMemory, 0x82}, {emu::kResourcePorts, 0x84},
               {emu::kResourceSignal, 0x88}, {emu::kResourceTableA, 0x88},
               {emu::kResourceTableB, 0x88}, {emu::kResourceValue, 0x80}};
  for (const Case& c : cases) {
    // This binding belongs to no device and has only its kind set, which is enough to choose what
    // is installed again.
    emu::CResourceBinding binding;
    binding.kind = c.kind;
    tree.log.clear();
    EXPECT_TRUE(tree.machine.RebindResources(&binding)) << c.kind;
    ASSERT_FALSE(tree.log.empty());
    EXPECT_EQ(tree.log.front(), "reset CPU " + Hex(c.flags) + " bound") << c.kind;
  }
  tree.machine.Stop();
  tree.log.clear();
  // With the machine stopped the call succeeds again without doing anything, so a caller need not
  // ask first whether it runs.
  EXPECT_TRUE(tree.machine.RebindResources(nullptr));
  EXPECT_TRUE(tree.log.empty());
  EXPECT_FALSE(tree.a->lineInstalled);
}

TEST(Machine, ABindingOfAnUnknownKindFailsTheStartAfterTheDevicesStarted) {
  CTestTree tree;
  ASSERT_TRUE(tree.c->GetBindings()->AddSignal("ODD", 1, nullptr, nullptr));
  // The kind is changed after the binding was added, since AddSignal sets a kind that the machine
  // can install.
  tree.c->GetBindings()->Find("ODD")->kind = emu::kResourceOther;
  int32_t rate = 0;
  EXPECT_FALSE(tree.machine.Start(&rate));
  // C is the last enabled device in start order, so its entry proves that all of them had started
  // before the binding failed.
  EXPECT_NE(std::find(tree.log.begin(), tree.log.end(), "start C"), tree.log.end());
  // The reset with 140 ends a successful start, so its absence shows that the start broke off
  // earlier.
  EXPECT_EQ(std::find(tree.log.begin(), tree.log.end(), "reset CPU 140 bound"), tree.log.end());
  EXPECT_FALSE(tree.machine.BindResource(nullptr, 0));
  // A disabled device counts as success and not as an error, so one D in the tree does not make a
  // start fail.
  EXPECT_TRUE(tree.machine.BindResource(tree.d, 0));  // disabled: nothing to do
  tree.machine.Stop();
}

TEST(Machine, SaveLoadSaveGivesTheSameBytes) {
  EXPECT_TRUE(testsupport::StateRoundTrip(NewTree));
  EXPECT_TRUE(testsupport::StateRoundTrip([] {
    // The second factory makes a machine without devices, so the saved state holds just the parts
    // and the machine's own group.
    CTestComputer* machine = new CTestComputer();
    machine->CreateParts();
    machine->SetBusFrequency(0, nullptr, true);
    return static_cast<emu::CComponent*>(machine);
  }));
}

TEST(Machine, StateLayoutAndTheResetAfterALoad) {
  CTestComputer bare;
  ASSERT_TRUE(bare.CreateParts());
  bare.SetBusFrequency(0, nullptr, true);
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(bare, &saved));
  // "VER" at the current level, then the parts' group with the empty name.
  const Bytes head = CBytes().U8("VER", 0).ComponentHead("", true).data;
  ASSERT_GE(saved.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), saved.begin()));
  size_t at = head.size();
  // Each search begins behind the previous hit, which checks the order as well as the presence. It
  // also keeps the empty name apart: the group's head comes first, and the drive manager's is
  // looked for only after "_MOUSE".
  for (const char* part : {"_BUS", "_MEM", "_PORT", "_INTR", "_KEYB", "_MOUSE", ""}) {
    const size_t found = Find(saved, CBytes().ComponentHead(part, true).data, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found + 1;
  }
  // Then the machine's own group with the device chunks and "_MCH".
  const Bytes tail = CBytes()
                         .End("")
                         .ComponentHead("Test", true)
                         .DeviceChunks()
                         .Begin("_MCH")
                         .U8("VER", 0)
                         .End("_MCH")
                         .End("Test")
                         .data;
  ASSERT_GE(saved.size(), tail.size());
  // Compared from the end backwards, so the test does not depend on how many bytes the parts write
  // between head and tail.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), saved.end() - static_cast<long>(tail.size())));

  CTestTree tree;
  // Gives the devices their machine without starting it. Without this the device would find no
  // machine during the load and could not record the loading flag or the hold count.
  tree.machine.BindDevices(&tree.machine);
  tree.machine.SetBusFrequency(0, nullptr, true);
  ASSERT_TRUE(testsupport::SaveComponentState(tree.machine, &saved));
  tree.log.clear();
  ASSERT_TRUE(testsupport::LoadComponentState(tree.machine, saved));
  // One reset per enabled device with all 16 flag bits set, and no " bound" because the machine is
  // not running.
  EXPECT_EQ(tree.log, (Log{"reset CPU FFFF", "reset A FFFF", "reset B FFFF", "reset C FFFF"}));
  EXPECT_TRUE(tree.c->loadedWhileLoading);
  // The load holds breaks once while the devices read their data and releases that hold before it
  // returns.
  EXPECT_EQ(tree.c->holdsWhileLoading, 1);
  EXPECT_FALSE(tree.machine.IsLoadingState());
  EXPECT_EQ(tree.machine.GetHoldCount(), 0);

  // A leading "VER" of 1 fails before anything else is read.
  Bytes damaged = saved;
  // The "VER" item is 10 bytes long: 5 of header, 3 of name, 1 of type and the value at offset 9.
  // The load therefore stops after consuming exactly 10 bytes.
  damaged[9] = 1;
  int64_t consumed = 0;
  tree.log.clear();
  EXPECT_FALSE(testsupport::LoadComponentState(tree.machine, damaged, &consumed));
  EXPECT_EQ(consumed, 10);
  EXPECT_TRUE(tree.log.empty());

  // "_MCH" with "VER" 1.
  damaged = saved;
  const size_t mch = Find(damaged, CBytes().Begin("_MCH").data, 0);
  ASSERT_NE(mch, std::string::npos);
  // The begin mark of "_MCH" takes 9 bytes, and the value of the "VER" item behind it sits 9 bytes
  // further, at offset 18 from the match.
  damaged[mch + 9 + 9] = 1;
  EXPECT_FALSE(testsupport::LoadComponentState(tree.machine, damaged));
  // This failure comes late, after the devices were read, and the loading flag and the hold must
  // still be undone on that path.
  EXPECT_FALSE(tree.machine.IsLoadingState());
  EXPECT_EQ(tree.machine.GetHoldCount(), 0);
}

namespace {

// A break callback whose reply the test sets in advance and which records what it was given. The
// starting values of the stop flag and the request differ from those the test expects, so a call
// that did not arrive would show.
struct CBreakHandler {
  static bool Handle(void* context, bool* breakFlag, bool* stopFlag, int32_t request) {
    CBreakHandler* handler = static_cast<CBreakHandler*>(context);
    ++handler->calls;
    handler->sawBreak = *breakFlag;
    handler->sawStop = *stopFlag;
    handler->request = request;
    // Independent of the answer, so the handler can agree and still ask for a stop.
    if (handler->setStop) *stopFlag = true;
    return handler->answer;
  }
  int calls = 0;
  bool sawBreak = false;
  bool sawStop = true;
  int32_t request = 99;
  bool answer = true;
  bool setStop = false;
};

}  // namespace

TEST(Machine, BreakRequestsHoldsAndTheContinueQuestion) {
  CTestTree tree;
  emu::CMachine& machine = tree.machine;
  bool breakFlag = true;
  bool stop = false;
  // With no handler, stop goes from false to true in the caller's variable although the request
  // itself is refused.
  EXPECT_FALSE(machine.RequestBreak(&breakFlag, &stop));  // no handler: not granted
  EXPECT_TRUE(stop);
  EXPECT_TRUE(machine.CanContinue(0));

  CBreakHandler handler;
  machine.SetBreakCallback(CBreakHandler::Handle, &handler);
  breakFlag = true;
  stop = false;
  EXPECT_TRUE(machine.RequestBreak(&breakFlag, &stop));
  EXPECT_TRUE(handler.sawBreak);
  // A break request reaches the handler as 0; the continue question further down uses the same
  // callback with -1.
  EXPECT_EQ(handler.request, 0);
  handler.answer = false;
  EXPECT_FALSE(machine.RequestBreak(&breakFlag, &stop));  // the handler's answer

  // Held breaks reach the handler with the break flag cleared.
  machine.HoldBreaks(true);
  machine.HoldBreaks(true);
  EXPECT_EQ(machine.GetHoldCount(), 2);
  breakFlag = true;
  handler.answer = true;
  EXPECT_TRUE(machine.RequestBreak(&breakFlag, &stop));
  EXPECT_FALSE(handler.sawBreak);
  // The flag is cleared in the caller's variable as well, not only in what the handler sees.
  EXPECT_FALSE(breakFlag);
  // Three releases for two holds take the count from 2 to 1 to 0 and leave it there, so a surplus
  // release cannot cancel a later hold.
  for (int i = 0; i < 3; ++i) machine.HoldBreaks(false);
  EXPECT_EQ(machine.GetHoldCount(), 0);  // never below 0

  handler.calls = 0;
  EXPECT_TRUE(machine.CanContinue(0));
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.request, -1);
  EXPECT_FALSE(handler.sawBreak || handler.sawStop);
  handler.setStop = true;
  // The handler still answers true here; setting its stop flag alone is enough to turn the
  // question into a no.
  EXPECT_FALSE(machine.CanContinue(0));

  // A device's break switch goes the same way.
  machine.BindDevices(&machine);
  handler.setStop = false;
  handler.calls = 0;
  EXPECT_TRUE(tree.a->Trace(false, true, "x"));
  machine.HoldBreaks(true);
  EXPECT_FALSE(tree.a->Trace(false, true, "x"));  // held: granted, but the stop is gone
  EXPECT_EQ(handler.calls, 2);

  // A start drops every hold.
  int32_t rate = 0;
  // One hold is still open from the Trace check, which gives the start something to drop.
  ASSERT_TRUE(machine.Start(&rate));
  EXPECT_EQ(machine.GetHoldCount(), 0);
  machine.Stop();
}

TEST(Machine, CpusKeysMouseAndDriveChanges) {
  CTestTree tree;
  emu::CMachine& machine = tree.machine;
  ASSERT_EQ(machine.GetCpuCount(), 1);
  EXPECT_EQ(machine.GetCpu(), static_cast<emu::ICpu*>(tree.cpu));
  EXPECT_EQ(machine.GetCpu(0), static_cast<emu::ICpu*>(tree.cpu));
  EXPECT_EQ(machine.GetCpuDevice(0), tree.cpu);
  EXPECT_EQ(machine.GetCpu(-1), nullptr);
  EXPECT_EQ(machine.GetCpu(1), nullptr);
  int64_t value = 0;
  machine.GetCpuFrequency(&value);
  // This is the CPU's nominal figure, not the 1500000 that GetCurrentFrequency returns.
  EXPECT_EQ(value, 3000000);
  machine.WakeCpus();
  EXPECT_EQ(tree.cpu->wakes, 1);

  struct CKeys {
    static void Listen(void* owner, int32_t key, bool down) {
      static_cast<std::vector<std::string>*>(owner)->push_back(std::to_string(key) +
                                                               (down ? "+" : "-"));
    }
  };
  Log keys;
  // A device holds the interface and registers through it.
  emu::IHostKeyboard* hostKeys = machine.GetPartHostKeyboard();
  EXPECT_TRUE(hostKeys->AddListener(&keys, CKeys::Listen));
  machine.SetHostKey(65, true);
  // 254 is the highest code accepted; 255 is the first one ignored below.
  machine.SetHostKey(254, true);
  // Codes outside the table are ignored, whichever way they go.
  for (int32_t code : {255, 256, 1000, -1, -65, INT32_MIN}) machine.SetHostKey(code, true);
  machine.SetHostKey(300, false);
  EXPECT_TRUE(machine.GetPartHostKeyboard()->IsKeyDown(65));
  machine.SetHostKey(-1, false);  // every key up
  // Releasing every key sends a release for each key that was down and nothing for the ignored
  // codes.
  EXPECT_EQ(keys, (Log{"65+", "254+", "65-", "254-"}));
  EXPECT_FALSE(machine.GetPartHostKeyboard()->IsAnyKeyDown());
  hostKeys->RemoveListener(&keys, CKeys::Listen);
  machine.SetHostKey(66, true);
  // Still the four entries from before, since the listener was removed ahead of this key.
  EXPECT_EQ(keys.size(), 4u);

  struct CMice {
    // Keeps the bare pointer, so the test can check that listeners get the caller's own event
    // object. The event must outlive that use.
    static void Listen(void* owner, const emu::CHostMouseEvent* event) {
      *static_cast<const emu::CHostMouseEvent**>(owner) = event;
    }
  };
  const emu::CHostMouseEvent* seen = nullptr;
  emu::CHostMouseEvent event;
  machine.GetPartHostMouse()->AddListener(&seen, CMice::Listen);
  machine.PostMouseEvent(&event);
  EXPECT_EQ(seen, &event);

  // A medium change resets the devices before and after it.
  tree.log.clear();
  // Changing the number of floppy drives counts as a medium change. The drive manager reaches the
  // machine through its change context, so this works although the machine was not started.
  ASSERT_TRUE(machine.GetPartDriveManager()->SetFddCount(1));
  EXPECT_EQ(tree.log, (Log{"reset CPU 200", "reset A 200", "reset B 200", "reset C 200",
                           "reset CPU 40", "reset A 40", "reset B 40", "reset C 40"}));

  // The raw device pointers in the tree are not used after this call.
  machine.DeleteChildren();
  EXPECT_EQ(machine.GetCpuCount(), 0);
  EXPECT_EQ(machine.GetCpu(), nullptr);
  machine.GetCpuFrequency(&value);
  // The value is set to 0 when there is no CPU, not left at the 3000000 from before.
  EXPECT_EQ(value, 0);
}

TEST(Machine, RendererStretchSettingsAndMenu) {
  CTestTree tree;
  // Both renderers are declared after the tree and so are destroyed before it. The DestroyParts
  // call at the end makes the machine forget them while they still exist.
  emu::CNullRenderer renderer;
  tree.machine.AttachRenderer(&renderer);
  EXPECT_EQ(tree.a->GetRenderer(), &renderer);
  EXPECT_EQ(tree.machine.GetScreenRenderer(), &renderer);
  int32_t rate = 0;
  tree.machine.SetStretchScreen(false);
  ASSERT_TRUE(tree.machine.Start(&rate));
  // The setting was made before the start and reaches the renderer then: no stretching gives scale
  // mode 1, stretching gives 0.
  EXPECT_EQ(renderer.GetScaleMode(), 1);

  // A renderer attached while running: the devices are bound to it and reset.
  emu::CNullRenderer other;
  tree.log.clear();
  tree.machine.AttachRenderer(&other);
  EXPECT_EQ(tree.c->GetRenderer(), &other);
  EXPECT_EQ(tree.log.front(), "reset CPU 100 bound");
  tree.log.clear();
  tree.machine.AttachRenderer(&other);  // the same one: nothing
  EXPECT_TRUE(tree.log.empty());
  // This static function is the callback for a new frame size, with the machine as its context. It
  // causes the same reset as attaching a renderer.
  emu::CMachine::OnFrameSizeChanged(&tree.machine);
  EXPECT_EQ(tree.log.front(), "reset CPU 100 bound");

  emu::CEmulatorMenu menu;
  tree.machine.BuildMenu(&menu, emu::CMachine::kMenuScreen);
  ASSERT_EQ(menu.GetChildCount(), 3);
  EXPECT_TRUE(menu.GetChild(0)->IsSeparator());
  EXPECT_TRUE(menu.GetChild(1)->IsSeparator());
  common::CMenu* stretch = menu.GetChild(2);
  EXPECT_EQ(stretch->GetTextId(), 44);
  EXPECT_FALSE(stretch->IsChecked());
  // Activating the item flips the setting, here from false to true.
  EXPECT_TRUE(stretch->Activate());
  EXPECT_TRUE(tree.machine.GetStretchScreen());
  EXPECT_EQ(other.GetScaleMode(), 0);  // applied at once
  emu::CEmulatorMenu debug;
  tree.machine.BuildMenu(&debug, emu::CDevice::kMenuDebug);
  EXPECT_EQ(debug.GetChildCount(), 0);  // the devices have no switches

  common::CValueMap file;
  // The second argument tells a settings file from a saved state: the stretch setting goes into
  // the first and stays out of the second.
  ASSERT_TRUE(tree.machine.BindSettings(&file, false));
  EXPECT_NE(file.FindValue(common::CAnsiString("StretchScreen")), nullptr);
  common::CValueMap state;
  ASSERT_TRUE(tree.machine.BindSettings(&state, true));
  EXPECT_EQ(state.FindValue(common::CAnsiString("StretchScreen")), nullptr);

  tree.machine.Stop();
  // Despite its name it removes the renderer and the child devices and keeps the standard parts in
  // their group.
  tree.machine.DestroyParts();
  EXPECT_EQ(tree.machine.GetScreenRenderer(), nullptr);
  EXPECT_EQ(tree.machine.GetChildCount(), 0);
  EXPECT_EQ(tree.machine.GetPartGroup().GetChildCount(), 7);  // the parts stay
}

namespace {

// Reports a new frame size the way a window renderer does.
class CSizingRenderer : public emu::CNullRenderer {
 public:
  void ReportNewSize() {
    // Needs both a callback and a context, so a report is dropped once the machine has withdrawn
    // them.
    if (sizeCallback_ && sizeContext_) sizeCallback_(sizeContext_);
  }
};

}  // namespace

TEST(Machine, ARendererItLetsGoNoLongerCallsIt) {
  // How the machine lets its renderer go; with none it goes with the machine.
  enum LetGo { kOther, kNone, kDestroyParts, kMachineEnds };
  for (LetGo letGo : {kOther, kNone, kDestroyParts, kMachineEnds}) {
    // The renderers live outside the inner block so that they outlast the machine and can report a
    // size after it has gone. Each pass gets fresh ones, so no callback carries over.
    CSizingRenderer renderer;
    CSizingRenderer other;
    {
      CTestTree tree;
      tree.machine.AttachRenderer(&renderer);
      tree.log.clear();
      renderer.ReportNewSize();
      ASSERT_FALSE(tree.log.empty()) << letGo;
      EXPECT_EQ(tree.log.front(), "reset CPU 100") << letGo;
      if (letGo == kOther) tree.machine.AttachRenderer(&other);
      if (letGo == kNone) tree.machine.AttachRenderer(nullptr);
      if (letGo == kDestroyParts) tree.machine.DestroyParts();
      // In the last case nothing is let go inside the block; the end of the machine does it, and
      // the calls after the block exercise that.
      if (letGo != kMachineEnds) {
        tree.log.clear();
        renderer.ReportNewSize();
        EXPECT_TRUE(tree.log.empty()) << letGo;
      }
    }
    // The machine is gone; the renderers live on and call nothing.
    renderer.ReportNewSize();
    other.ReportNewSize();
  }

  // Another machine's callback is left alone.
  CSizingRenderer shared;
  CTestTree first;
  CTestTree second;
  first.machine.AttachRenderer(&shared);
  // A renderer holds one callback, and the second machine's attach replaces the first one's.
  second.machine.AttachRenderer(&shared);
  // The first machine may clear the callback only if the context is its own; otherwise the second
  // machine would miss the new size.
  first.machine.AttachRenderer(nullptr);
  second.log.clear();
  shared.ReportNewSize();
  ASSERT_FALSE(second.log.empty());
  EXPECT_EQ(second.log.front(), "reset CPU 100");
  second.machine.DestroyParts();
}

TEST(Computer, ClockInfoAndNames) {
  emu::CComputer bare;
  EXPECT_EQ(bare.GetModelId(), nullptr);
  EXPECT_EQ(bare.GetMachineId(), nullptr);
  EXPECT_EQ(bare.GetSettingsName(), nullptr);
  EXPECT_EQ(bare.GetStateFileName(), nullptr);
  EXPECT_EQ(bare.CreateInstance(), nullptr);
  bool separator = false;
  EXPECT_EQ(bare.CreateNextModel(&separator), nullptr);
  EXPECT_TRUE(bare.UsesSyncFrequency());
  EXPECT_TRUE(bare.WarnsOfVSync());
  // Preset text that shows whether the call wrote anything.
  common::CAnsiString clock("unchanged");
  bare.GetClockText(clock, false);
  EXPECT_STREQ(clock.GetAnsi(), "unchanged");  // no CPU

  CTestTree tree;
  EXPECT_STREQ(tree.machine.GetStateFileName(), "test_model");
  EXPECT_STREQ(tree.machine.GetSettingsName(), "test_model");
  tree.machine.GetClockText(clock, false);
  // While stopped, the text shows the nominal 3000000, and an "@" in front when the CPU runs at
  // maximum speed.
  EXPECT_STREQ(clock.GetAnsi(), "CPU=3.00 MHz");
  tree.cpu->maxSpeed = true;
  tree.machine.GetClockText(clock, false);
  EXPECT_STREQ(clock.GetAnsi(), "CPU=@3.00 MHz");
  int32_t rate = 0;
  ASSERT_TRUE(tree.machine.Start(&rate));
  tree.machine.GetClockText(clock, false);
  // While running it shows the measured 1500000 instead, without the "@" although maximum speed is
  // still set.
  EXPECT_STREQ(clock.GetAnsi(), "CPU=1.50 MHz");
  tree.machine.Stop();
  common::CStringList info;
  tree.machine.GetInfoText(info);
  ASSERT_EQ(info.GetCount(), 1);
  EXPECT_STREQ(info.GetAt(0)->GetAnsi(), "Computer \"Test\"");
  EXPECT_EQ(common::CAnsiString(tree.machine.GetDisplayName()).GetAnsi(), std::string("Test"));
}

namespace {

// A device that, as it goes, still reaches the parts it was given.
class CTouchingDevice : public emu::CDevice {
 public:
  CTouchingDevice() { SetName("Touching"); }
  // The getters are not null here if the device is still bound when it is deleted. Parts freed
  // ahead of their devices would then be read after their end, which is what this class provokes.
  ~CTouchingDevice() override {
    if (GetHostKeyboard()) GetHostKeyboard()->IsKeyDown(1);
    if (GetEventBus()) GetEventBus()->GetFrequency();
    if (GetMemoryMap()) GetMemoryMap()->GetRamSize();
    if (GetDriveManager()) {
      if (emu::CDrive* drive = GetDriveManager()->GetDrive(emu::kDriveFdd, 0)) {
        drive->NotifyChanged(false);
      }
    }
  }
};

}  // namespace

TEST(Machine, DestroyingAStartedMachineTouchesNoFreedMemory) {
  CTestTree* tree = new CTestTree();
  tree->machine.AddChild(new CTouchingDevice(), nullptr, nullptr);
  // Gives the destructor above a first floppy drive to find; without one its call through the
  // drive would be skipped.
  ASSERT_TRUE(tree->machine.GetPartDriveManager()->SetFddCount(1));
  int32_t rate = 0;
  // There is no stop before the delete, so the machine's destructor has to take down a running
  // machine.
  ASSERT_TRUE(tree->machine.Start(&rate));
  delete tree;  // the sanitizer build fails here if a device outlives its parts
}
