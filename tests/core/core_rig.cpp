/*
 * Supplies the machine that the core tests run and the tools that look inside it. CTestComputer
 * creates an i8080 and a CTestDevice as its parts and copies its program into RAM once the base
 * class has started. From then on the program's OUT instructions reach the device's port handler,
 * while bus, CPU and sound events call its other static handlers. These keep atomic counters,
 * which a test can read while the core's thread runs and which travel in saved states; key and
 * mouse records sit behind a mutex instead. CCoreRig puts such a machine into a core and shuts it
 * down before freeing it, and the free functions read the core's console or turn its state into
 * bytes and back.
 */
#include "core/core_rig.h"

#include <cstring>

#include "common/menu.h"
#include "common/stream.h"
#include "common/value_map.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/host_keyboard.h"
#include "emu/framework/host_mouse.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/resource_bindings.h"

namespace coretest {

// The listing fills 14 bytes, 0000 to 000D; 000E and 000F stay zero and are never reached, because
// the jump goes back first. The address constants in the header describe this layout and must
// change with it. A starts at 0 and grows by one per pass, so write number n carries (n - 1) mod
// 256: the first sends 00h, the 257th sends 00h again.
std::vector<uint8_t> LoopProgram() {
  std::vector<uint8_t> program(0x12, 0x00);
  const uint8_t code[] = {
      0x31, 0x00, 0x80,  // 0000 LXI SP,8000h
      0x3E, 0x00,        // 0003 MVI A,00h
      0xD3, 0x10,        // 0005 OUT 10h
      0x3C,              // 0007 INR A
      0xCD, 0x10, 0x00,  // 0008 CALL 0010h
      0xC3, 0x05, 0x00,  // 000B JMP 0005h
  };
  std::memcpy(program.data(), code, sizeof code);
  program[0x10] = 0x00;  // NOP
  program[0x11] = 0xC9;  // RET
  return program;
}

// ---- The test device ---------------------------------------------------------

CTestDevice::CTestDevice() {
  // The range begins at port 10h, the one the program writes to. Both of its ports share the same
  // two handlers, which ignore the port number.
  bindings_->AddPorts("PORTS", 1, uint8_t{1}, 0x10, 2, &CTestDevice::OnRead, &CTestDevice::OnWrite);
}

bool CTestDevice::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  // The CPU must exist by now, as the line event below is timed by it; CTestComputer::CreateParts
  // therefore adds it before the device.
  if (!eventBus_ || !machine_ || !machine_->GetCpu()) return false;
  eventBus_->AddEvent(0, &CTestDevice::OnTick, this, "TickEvent", 0, false);
  if (!eventBus_->AddSoundStream(44100, 8, &CTestDevice::OnSound, this, "Stream", 0)) return false;
  // At the test computer's 3 MHz, 192 cycles are 64 microseconds.
  if (!machine_->GetCpu()->AddEvent(kLineCycles, &CTestDevice::OnLine, this, "LineEvent", 0)) {
    return false;
  }
  // Keyboard and mouse are optional: without them the device still starts and simply records
  // nothing.
  if (hostKeyboard_) hostKeyboard_->AddListener(this, &CTestDevice::OnKey);
  if (emu::CMachine* machine = dynamic_cast<emu::CMachine*>(machine_)) {
    if (machine->GetPartHostMouse()) machine->GetPartHostMouse()->AddListener(this, &OnMouse);
  }
  return true;
}

void CTestDevice::BuildMenu(common::CMenu* menu, int32_t kind) {
  if (kind == 11 && menu) menu->AddItem("Test Media");
  CDevice::BuildMenu(menu, kind);
}

bool CTestDevice::BindSettings(common::CValueMap* settings, bool stateOnly) {
  // Bound whatever stateOnly says, which is how the option gets into states as well as into the
  // settings file.
  if (settings) settings->BindBool(common::CAnsiString("TestOption"), &option);
  return CDevice::BindSettings(settings, stateOnly);
}

void CTestDevice::Stop() {
  if (hostKeyboard_) hostKeyboard_->RemoveListener(this, &CTestDevice::OnKey);
  CDevice::Stop();
}

// The chain of && writes the fields in order and stops at the first failure. LoadStateData reads
// them in exactly this order with the same tags, so the two must change together. With failSave
// set, the save fails before even the base class has written its part.
bool CTestDevice::SaveStateData(common::CTaggedArchive& archive) {
  if (failSave.load()) return false;
  return CDevice::SaveStateData(archive) && archive.BeginGroup("_TST") &&
         archive.WriteUInt8(0, "VER") && archive.WriteUInt32(writes.load(), "WR") &&
         archive.WriteUInt32(lastValue.load(), "LAST") && archive.WriteUInt64(ticks.load(), "TK") &&
         archive.WriteUInt64(lines.load(), "LN") && archive.WriteUInt64(blocks.load(), "BL") &&
         archive.EndGroup("_TST");
}

// Everything is read into locals first and copied to the counters only after the group's end has
// been found, so a damaged or foreign archive leaves the counters as they were. The version starts
// at 0xFF, which is not the accepted 0.
bool CTestDevice::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  uint8_t version = 0xFF;
  uint32_t w = 0, last = 0;
  uint64_t t = 0, l = 0, b = 0;
  if (!CDevice::LoadStateData(archive, context) ||
      !archive.ReadHeader("_TST", common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version != 0 || !archive.ReadUInt32(w, "WR") ||
      !archive.ReadUInt32(last, "LAST") || !archive.ReadUInt64(t, "TK") ||
      !archive.ReadUInt64(l, "LN") || !archive.ReadUInt64(b, "BL") ||
      !archive.ReadHeader("_TST", common::CTaggedArchive::kGroupEnd, nullptr)) {
    return false;
  }
  writes = w;
  lastValue = last;
  ticks = t;
  lines = l;
  blocks = b;
  return true;
}

// The context is read as a CDevice pointer before the downcast, as a void pointer has to be turned
// back into the type it was made from. Counting comes after the break check, so an access that is
// given back and run again counts once: a break on the OUT of 05h leaves writes at 5 until the
// instruction is repeated.
bool CTestDevice::OnWrite(void* context, uint32_t, uint32_t, const void* source) {
  CTestDevice* self = static_cast<CTestDevice*>(static_cast<emu::CDevice*>(context));
  const uint8_t value = *static_cast<const uint8_t*>(source);
  // A granted break gives the access back: it runs again after the break.
  if (self->Trace(false, self->breakWrite, "=>OUT %.2Xh", value)) return true;
  self->writes.fetch_add(1);
  self->lastValue = value;
  return true;
}

// Both ports read back the low byte of the write count, so 300 writes read as 2Ch. Reading changes
// nothing, so the last argument can be ignored.
bool CTestDevice::OnRead(void* context, uint32_t, uint32_t, void* destination, bool) {
  CTestDevice* self = static_cast<CTestDevice*>(static_cast<emu::CDevice*>(context));
  *static_cast<uint8_t*>(destination) = static_cast<uint8_t>(self->writes.load());
  return true;
}

bool CTestDevice::OnTick(emu::CComponent* owner, emu::CBusEvent*) {
  static_cast<CTestDevice*>(owner)->ticks.fetch_add(1);
  return true;
}

bool CTestDevice::OnLine(emu::CComponent* owner, int32_t*, int64_t*, emu::ICpu* cpu) {
  CTestDevice* self = static_cast<CTestDevice*>(owner);
  // fetch_add gives the old value, so one is added to number the events from 1. Event n is due at
  // n * 192 cycles: 192, 384, 576 and so on. As the count is restored with a state, the check also
  // fails after a load that does not bring back the matching cycle count.
  const uint64_t count = self->lines.fetch_add(1) + 1;
  if (cpu->GetCycles() != static_cast<int64_t>(count * kLineCycles)) {
    self->linesOffPeriod.fetch_add(1);
  }
  return true;
}

bool CTestDevice::OnSound(emu::CComponent* owner, int32_t* buffer, int32_t samples, int32_t,
                          int32_t maximum, int32_t, int64_t*) {
  CTestDevice* self = static_cast<CTestDevice*>(owner);
  // Counts calls, not samples. Each sample gets the highest allowed level, so the stream is a
  // constant that is easy to recognise.
  self->blocks.fetch_add(1);
  for (int32_t i = 0; i < samples; ++i) buffer[i] = maximum;
  return true;
}

void CTestDevice::OnKey(void* owner, int32_t key, bool down) {
  CTestDevice* self = static_cast<CTestDevice*>(owner);
  // The lock lets a test read the records while events are still being delivered.
  std::lock_guard<std::mutex> hold(self->recordGuard_);
  self->keys_.emplace_back(key, down);
}

void CTestDevice::OnMouse(void* owner, const emu::CHostMouseEvent* event) {
  CTestDevice* self = static_cast<CTestDevice*>(owner);
  std::lock_guard<std::mutex> hold(self->recordGuard_);
  self->mice_.push_back(*event);
}

// Returns a copy made under the lock, so the caller can walk it while new keys arrive. Records are
// never cleared and add up over the device's life.
std::vector<std::pair<int32_t, bool>> CTestDevice::Keys() {
  std::lock_guard<std::mutex> hold(recordGuard_);
  return keys_;
}

std::vector<emu::CHostMouseEvent> CTestDevice::Mice() {
  std::lock_guard<std::mutex> hold(recordGuard_);
  return mice_;
}

// ---- The test computer ---------------------------------------------------------

CTestComputer::CTestComputer(std::vector<uint8_t> program, const char* name, const char* modelId)
    : program_(std::move(program)), name_(name), modelId_(modelId) {
  // Passes the member's text and not the argument, so the pointer stays valid for as long as the
  // machine lives.
  SetName(name_.c_str());
}

bool CTestComputer::CreateParts() {
  if (!CMachine::CreateParts()) return false;
  cpu_ = new emu::CCpuI8080();
  cpu_->SetFrequency(3000000);
  if (!AddChild(cpu_, "CPU", "CPU")) return false;
  device_ = new CTestDevice();
  return AddChild(device_, "TestDev", "TST");
}

// The pointers are cleared once the base class has taken the parts down, so Cpu() and Device()
// give null afterwards and not stale addresses.
void CTestComputer::DestroyParts() {
  CMachine::DestroyParts();
  cpu_ = nullptr;
  device_ = nullptr;
}

bool CTestComputer::Start(int32_t* busRate) {
  emu::CMemoryMap* memory = GetPartMemoryMap();
  // The 64 KB must be there before the base class starts. The program is copied to address 0 and
  // must fit into that size.
  if (!memory || !memory->AllocateRam(0x10000, 0) || !CComputer::Start(busRate)) return false;
  // The RAM is filled once the machine has started.
  std::memcpy(memory->GetRam(), program_.data(), program_.size());
  return true;
}

// The copy gets the constructor's arguments and the two public fields, but no parts; those come
// from its own CreateParts.
emu::CComputer* CTestComputer::CreateInstance() {
  CTestComputer* copy = new CTestComputer(program_, name_.c_str(), modelId_.c_str());
  copy->warnsOfVSync = warnsOfVSync;
  copy->nextModels = nextModels;
  return copy;
}

// Takes the first entry of the chain and hands the rest on. With {A, false} and {B, true}, this
// machine gives A and false, A gives B and true, and B gives null. The entry's text serves as both
// name and model id, and separator is left untouched at the end of the chain.
emu::CComputer* CTestComputer::CreateNextModel(bool* separator) {
  if (nextModels.empty()) return nullptr;
  CTestComputer* next =
      new CTestComputer(program_, nextModels.front().first.c_str(), nextModels.front().first.c_str());
  if (separator) *separator = nextModels.front().second;
  next->nextModels.assign(nextModels.begin() + 1, nextModels.end());
  return next;
}

// ---- Helpers -------------------------------------------------------------------

std::vector<std::string> ConsoleLines(common::CTextConsole& console) {
  // Lines still waiting would otherwise be missing from the result.
  console.FlushPending();
  std::vector<std::string> lines;
  common::CAnsiString text;
  uint32_t colour = 0;
  for (int i = 0; console.GetLine(i, text, &colour); ++i) lines.emplace_back(text.GetAnsi());
  return lines;
}

// Searches from the end. A line shorter than the prefix does not match, and an empty prefix gives
// the last line.
std::string LastLineStartingWith(common::CTextConsole& console, const std::string& prefix) {
  const std::vector<std::string> lines = ConsoleLines(console);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->compare(0, prefix.size(), prefix) == 0) return *it;
  }
  return std::string();
}

CCoreRig::CCoreRig(CTestComputer* machine)
    : capture(std::make_shared<emu::CSoundCapture>()) {
  // The capture is shared with the output, so its recording can still be read when the core is
  // gone. The prototype is passed by address and has to outlive the core; declaring core last in
  // the struct sees to that.
  core.reset(new emu::CEmuCore(nullptr, machine, new emu::CMemoryRenderer(),
                               new emu::CCaptureSoundOutput(capture), &consolePrototype));
}

CCoreRig::~CCoreRig() {
  // The thread must have ended before the core is freed.
  core->Shutdown();
  core.reset();
}

// An empty result means that the save failed, for instance with the device's failSave set.
std::vector<uint8_t> SaveBytes(emu::CEmuCore& core) {
  common::CMemoryStream stream;
  if (!stream.Open(0, -1) || !core.SaveState(stream, false, false)) return {};
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

bool LoadBytes(emu::CEmuCore& core, const std::vector<uint8_t>& bytes) {
  common::CMemoryStream stream;
  if (!stream.Open(static_cast<int64_t>(bytes.size()), 0)) return false;
  // The write is skipped for empty input, where data() may be null; the core is then asked to load
  // an empty stream.
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  return core.LoadState(stream, false);
}

size_t FindGroup(const std::vector<uint8_t>& bytes, const char* name) {
  const size_t length = std::strlen(name);
  // Written as a sum so that input shorter than a header ends the loop at once; subtracting from
  // the unsigned size would wrap around.
  for (size_t i = 0; i + 5 + length <= bytes.size(); ++i) {
    if (bytes[i] != 0xF0) continue;
    if (bytes[i + 3] != length || bytes[i + 4] != 0) continue;
    if (std::memcmp(&bytes[i + 5], name, length) == 0) return i;
  }
  return std::string::npos;
}

}  // namespace coretest
