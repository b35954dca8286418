// The 8255's register file: the mode word, the port latches and their
// directions, the port binding and the outward hooks.
#include "emu/devices/ppi_i8255.h"

#include "emu/framework/resource_bindings.h"

namespace emu {
namespace {

const char* const kModeNames[3] = {"basicIO", "strobedIO", "bidirectBus"};
const char* const kDirectionNames[2] = {"out", "in"};

// The trace formats use %lX, which needs an unsigned long; a bare uint32_t would not match it
// where long is 64 bits wide.
unsigned long Hex(uint32_t value) { return static_cast<unsigned long>(value); }

}  // namespace

// Until AttachPorts is called the hooks are the class's own dispatchers, which HasReadHook and
// HasWriteHook count as no hook. Calling them would recurse: OnPortRead, ReadPortA, AskReadHook
// and OnPortRead again.
CPpiI8255::CPpiI8255()
    : readHook_(&CPpiI8255::OnPortRead),
      writeHook_(&CPpiI8255::OnPortWrite),
      hookContext_(static_cast<CDevice*>(this)) {
  SetName("PPI I8255");
  SetShortId("PPI");
}

CPpiI8255::~CPpiI8255() = default;

bool CPpiI8255::Start(int32_t* busRate) {
  if (!CDevice::Start(busRate)) return false;
  if (busRate && *busRate < 50) *busRate = 50;
  // The latches are cleared without telling the write hook. Hooks, base port and register order
  // stay, so a restart keeps the board's attachment.
  ctrl_ = a_ = b_ = c_ = 0;
  DecodeMode(0);
  return true;
}

bool CPpiI8255::AttachPorts(void* owner, PortReadHandler read, PortWriteHandler write,
                            int32_t base, bool bind, bool bound, bool option, bool reversed) {
  if (!bindings_->Remove("Ports")) return false;
  // The old hooks go before the base is tested, so a negative base also detaches the previous
  // owner.
  readHook_ = nullptr;
  writeHook_ = nullptr;
  hookContext_ = nullptr;
  if (base < 0) return !owner && !read && !write;
  hookContext_ = owner;
  readHook_ = read;
  writeHook_ = write;
  basePort_ = base;
  portCount_ = kPortCount;
  reversed_ = reversed;
  if (!bind) {
    portsBound_ = true;
    return true;
  }
  portsBound_ = bound;
  // The binding receives the addresses of the bound flag, base and count, not their values, so
  // these must be members and not locals.
  return bindings_->AddPorts("Ports", option ? 1 : 0, &portsBound_, &basePort_, &portCount_,
                             &CPpiI8255::OnPortRead, &CPpiI8255::OnPortWrite);
}

int CPpiI8255::RegisterOf(uint32_t port) const {
  // Normal order A, B, C, CTRL; reversed CTRL, C, B, A.
  static constexpr int kNormal[4] = {kRegisterA, kRegisterB, kRegisterC, kRegisterCtrl};
  // The 64-bit difference masked with 3 gives an offset of 0 to 3 even for a port below the base.
  // With base 0x60, port 0x63 is offset 3: CTRL in normal order, A in reversed order.
  const int offset = static_cast<int>((static_cast<int64_t>(port) - basePort_) & 3);
  return kNormal[reversed_ ? 3 - offset : offset];
}

uint32_t CPpiI8255::PortOf(int reg) const {
  static constexpr int kNormalOffset[4] = {3, 0, 1, 2};  // CTRL, A, B, C
  // The inverse of RegisterOf. With base 0x60, register A is port 0x60 in normal order and 0x63 in
  // reversed order.
  const int offset = kNormalOffset[reg & 3];
  return static_cast<uint32_t>(basePort_ + (reversed_ ? 3 - offset : offset));
}

void CPpiI8255::DecodeMode(uint32_t value) {
  // Bit 6 wins over bit 5, so both 10 and 11 give mode 2. As a full example, 0x9B sets bits 4, 3,
  // 1 and 0: every port an input, both groups in mode 0.
  groupAMode_ = (value & 0x40) ? 2 : (value >> 5) & 1;
  aInput_ = (value >> 4) & 1;
  cUpperInput_ = (value >> 3) & 1;
  groupBMode_ = (value >> 2) & 1;
  bInput_ = (value >> 1) & 1;
  cLowerInput_ = value & 1;
}

void CPpiI8255::CallWriteHook(int reg, uint8_t value) {
  if (HasWriteHook()) writeHook_(hookContext_, PortOf(reg), 1, &value);
}

uint8_t CPpiI8255::AskReadHook(int reg, uint32_t latch, bool quiet, bool brk) {
  uint8_t value = static_cast<uint8_t>(latch);
  // The value starts as the latch, so a hook that leaves it alone yields the latch; a refusing
  // hook may have overwritten it, hence the reset below. A set break switch also makes the request
  // quiet, because it comes before the trace call that handles the break.
  if (HasReadHook() && !readHook_(hookContext_, PortOf(reg), 1, &value, quiet || brk)) {
    value = static_cast<uint8_t>(latch);
  }
  return value;
}

// ---- Writes ------------------------------------------------------------------

void CPpiI8255::WriteControl(uint8_t value) {
  const int r = kRegisterCtrl;
  if (value & 0x80) {
    // Worked out here as well as in DecodeMode, because the trace line comes first and a true
    // answer from it must leave the old mode in place.
    const int32_t modeA = (value & 0x40) ? 2 : (value >> 5) & 1;
    if (TraceWrite(traceWrite[r], breakWrite[r], false,
                   "=>CTRL = %.2lXh (ModeACh=%s, RegA=%s, RegCh=%s, ModeBCl=%s, RegB=%s, "
                   "RegCl=%s)",
                   Hex(value), kModeNames[modeA], kDirectionNames[(value >> 4) & 1],
                   kDirectionNames[(value >> 3) & 1], kModeNames[(value >> 2) & 1],
                   kDirectionNames[(value >> 1) & 1], kDirectionNames[value & 1])) {
      return;
    }
    DecodeMode(value);
    ctrl_ = value;
    return;
  }
  const uint32_t bit = (value >> 1) & 7;
  const uint32_t level = value & 1;
  if (TraceWrite(traceWrite[r], breakWrite[r], false, "=>CTRL = %.2lXh (RegC[%ld]=%ld)",
                 Hex(value), static_cast<long>(bit), static_cast<long>(level))) {
    return;
  }
  // With c_ at 0x01, control 0x0B gives bit 5 and level 1, so 0x21 is written. Going through
  // WritePortC adds that port's own trace line, drops the change if the bit lies in an input half,
  // and calls the hook.
  WritePortC(static_cast<uint8_t>((c_ & ~(1u << bit)) | (level << bit)));
}

void CPpiI8255::WritePortA(uint8_t value) {
  // An input port takes no write; its line keeps a single '>'.
  WriteLatch(kRegisterA, aInput_ != 0, &a_, ">RegA = %.2lXh (*)", "=>RegA = %.2lXh", value);
}

void CPpiI8255::WritePortB(uint8_t value) {
  WriteLatch(kRegisterB, bInput_ != 0, &b_, "=>RegB = %.2lXh (*)", "=>RegB = %.2lXh", value);
}

void CPpiI8255::WriteLatch(int reg, bool input, uint32_t* latch, const char* ignoredLine,
                           const char* line, uint8_t value) {
  if (input) {
    // The answer is not needed: an ignored write has nothing left to stop.
    TraceWrite(traceWrite[reg], breakWrite[reg], false, ignoredLine, Hex(value));
    return;
  }
  if (TraceWrite(traceWrite[reg], breakWrite[reg], false, line, Hex(value))) return;
  *latch = value;
  // Called after the latch is set, so a hook that looks at the port through its getter finds the
  // new value.
  CallWriteHook(reg, value);
}

void CPpiI8255::WritePortC(uint8_t value) {
  const int r = kRegisterC;
  if (cUpperInput_ && cLowerInput_) {
    TraceWrite(traceWrite[r], breakWrite[r], false, "=>RegC = %.2lXh (*)", Hex(value));
    return;
  }
  bool stop = false;
  if (cUpperInput_ || cLowerInput_) {
    stop = TraceWrite(traceWrite[r], breakWrite[r], false, "=>RegC%c = %.2lXh",
                      cUpperInput_ ? 'l' : 'h', Hex(value));
  } else {
    stop = TraceWrite(traceWrite[r], breakWrite[r], false, "=>RegC = %.2lXh", Hex(value));
  }
  if (stop) return;
  // Only output halves take new bits. With the upper half an input, outputs is 0x0F: a latch of
  // 0xA5 written with 0x3C becomes 0xAC. The hook gets this merged byte, not the one the CPU
  // wrote.
  const uint32_t outputs = (cUpperInput_ ? 0u : 0xF0u) | (cLowerInput_ ? 0u : 0x0Fu);
  c_ = (c_ & ~outputs & 0xFFu) | (value & outputs);
  CallWriteHook(r, static_cast<uint8_t>(c_));
}

// ---- Reads -------------------------------------------------------------------

uint8_t CPpiI8255::ReadControl(bool quiet) {
  // The control register has no read hook: the answer is the last mode word, or 0 after a start.
  const int r = kRegisterCtrl;
  TraceRead(traceRead[r], breakRead[r], quiet, "<=CTRL = %.2lXh", Hex(ctrl_));
  return static_cast<uint8_t>(ctrl_);
}

uint8_t CPpiI8255::ReadPortA(bool quiet) {
  return ReadLatch(kRegisterA, a_, aInput_ != 0, "<=RegA = %.2lXh %s", quiet);
}

uint8_t CPpiI8255::ReadPortB(bool quiet) {
  return ReadLatch(kRegisterB, b_, bInput_ != 0, "<=RegB = %.2lXh %s", quiet);
}

uint8_t CPpiI8255::ReadPortC(bool quiet) {
  // Read without the mark only while both halves are inputs.
  return ReadLatch(kRegisterC, c_, cUpperInput_ && cLowerInput_, "<=RegC = %.2lXh %s", quiet);
}

uint8_t CPpiI8255::ReadLatch(int reg, uint32_t latch, bool input, const char* line, bool quiet) {
  // The hook is asked before the trace, so the line shows the value the CPU receives and not the
  // bare latch.
  const uint8_t value = AskReadHook(reg, latch, quiet, breakRead[reg]);
  TraceRead(traceRead[reg], breakRead[reg], quiet, line, Hex(value), input ? " " : "(*)");
  return value;
}

// ---- The port binding ----------------------------------------------------------

bool CPpiI8255::OnPortRead(void* context, uint32_t port, uint32_t size, void* destination,
                           bool quiet) {
  if (size != 1 || !context || !destination) return false;
  CPpiI8255* self = static_cast<CPpiI8255*>(static_cast<CDevice*>(context));
  uint8_t value = 0;
  switch (self->RegisterOf(port)) {
    case kRegisterA:
      value = self->ReadPortA(quiet);
      break;
    case kRegisterB:
      value = self->ReadPortB(quiet);
      break;
    case kRegisterC:
      value = self->ReadPortC(quiet);
      break;
    default:
      value = self->ReadControl(quiet);
      break;
  }
  *static_cast<uint8_t*>(destination) = value;
  return true;
}

bool CPpiI8255::OnPortWrite(void* context, uint32_t port, uint32_t size, const void* source) {
  if (size != 1 || !context || !source) return false;
  CPpiI8255* self = static_cast<CPpiI8255*>(static_cast<CDevice*>(context));
  const uint8_t value = *static_cast<const uint8_t*>(source);
  switch (self->RegisterOf(port)) {
    case kRegisterA:
      self->WritePortA(value);
      break;
    case kRegisterB:
      self->WritePortB(value);
      break;
    case kRegisterC:
      self->WritePortC(value);
      break;
    default:
      self->WriteControl(value);
      break;
  }
  return true;
}

}  // namespace emu
