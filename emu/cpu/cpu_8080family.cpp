/*
 * Supplies what the two 8080-family cores share around their instruction loops: operand fetches,
 * stack transfers, early stops, the register dump and the frame of the disassemblers. A fetch or
 * stack helper moves PC or SP only after its access succeeded. Installed stack hooks see a push or
 * pop first, and memory serves it when they leave it unhandled. A disassembler calls
 * BeginDisassembly, then the cursor readers, which collect the instruction's bytes, then
 * EndDisassembly, which hands out the texts and the length.
 */
#include "emu/cpu/cpu_8080family.h"

#include <cstdarg>
#include <cstdio>

#include "common/list.h"
#include "emu/cpu/disassembly_text.h"
#include "emu/cpu/i8080_tables.h"

namespace emu {
namespace {

// Text beyond 159 characters is cut off, as vsnprintf keeps the last place for the terminating
// zero.
void AddLine(common::CStringList* lines, const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  lines->Add(common::CAnsiString(text));
}

}  // namespace

CCpu8080Family::CCpu8080Family() { coreAddressMask_ = 0xFFFF; }

CCpu8080Family::~CCpu8080Family() = default;

// The instruction loop writes its budget back before a call out and rereads it afterwards, so a
// stop requested from a callback reaches it there.
int32_t CCpu8080Family::StopExecution() {
  if (executing_) ForceStop();
  return GetPc();
}

// Outside Execute there is nothing to break, and a second break changes nothing. The mark makes
// the access in progress answer false; the loop then leaves the step uncharged and clears the mark
// when it ends.
bool CCpu8080Family::Break() {
  if (!executing_) return false;
  if (breakMark_) return true;
  breakMark_ = true;
  ForceStop();
  regs.pc = instructionStart_;
  return true;
}

// While a three-byte instruction at 0100h runs, regs.pc may already be 0103h; callers still get
// 0100h.
int32_t CCpu8080Family::GetPc() { return executing_ ? instructionStart_ : regs.pc; }

void CCpu8080Family::SetAddressMask(uint64_t mask) { addressMask_ = mask & 0xFFFF; }

// The source is ignored: whichever device asks, the same flag makes the loop poll again once
// interrupts are allowed.
void CCpu8080Family::CheckInterrupts(int32_t) { CheckInterrupts(); }

// PC wraps from FFFFh to 0000h, and stays put when the read fails.
bool CCpu8080Family::FetchByte(uint8_t* value) {
  if (!ReadByteMasked(regs.pc, value, kFetchMask, false)) return false;
  regs.pc = static_cast<uint16_t>(regs.pc + 1);
  return true;
}

bool CCpu8080Family::FetchWord(uint16_t* value) {
  if (!ReadWordMasked(regs.pc, value, kFetchMask, false)) return false;
  regs.pc = static_cast<uint16_t>(regs.pc + 2);
  return true;
}

void CCpu8080Family::SetOpcodeHook(OpcodeHook hook, void* context) {
  opcodeHook_ = hook;
  opcodeContext_ = context;
}

// The loops hold a local copy of whether hooks exist and refresh it after each call out, so a
// change made in a callback counts from there on.
bool CCpu8080Family::SetStackHooks(StackReadHook read, StackWriteHook write, void* context) {
  stackRead_ = read;
  stackWrite_ = write;
  stackContext_ = context;
  return true;
}

// With SP at 0000h the word goes to FFFEh, and SP ends there.
bool CCpu8080Family::PushWord(uint16_t value) {
  const uint16_t address = static_cast<uint16_t>(regs.sp - 2);
  if (stackWrite_) {
    bool handled = false;
    // False and unhandled differ: false fails the push with SP unmoved, while handled left false
    // sends the word to memory.
    if (!stackWrite_(stackContext_, this, address, 2, value, &handled)) return false;
    if (handled) {
      regs.sp = address;
      return true;
    }
  }
  if (!WriteWord(address, value)) return false;
  regs.sp = address;
  return true;
}

bool CCpu8080Family::PopWord(uint16_t* value) {
  const uint16_t address = regs.sp;
  if (stackRead_) {
    bool handled = false;
    uint32_t word = 0;
    if (!stackRead_(stackContext_, this, address, 2, &word, &handled, 0)) return false;
    if (handled) {
      *value = static_cast<uint16_t>(word);
      regs.sp = static_cast<uint16_t>(address + 2);
      return true;
    }
  }
  if (!ReadWord(address, value)) return false;
  regs.sp = static_cast<uint16_t>(address + 2);
  return true;
}

bool CCpu8080Family::DumpRegisters(common::CStringList* lines, bool itemForm) {
  if (!lines) return false;
  // Both cores keep S, Z, the half carry, P and C at the same bits.
  char flags[6];
  I8080FlagsText(regs.f, flags);
  if (itemForm) {
    AddLine(lines, "~%s", GetShortId().GetAnsi());
    // The shift binds before the OR: A=12h and F=46h print as 1246h.
    AddLine(lines, "AF=%.4Xh", static_cast<unsigned>(regs.a << 8 | regs.f));
    AddLine(lines, "BC=%.4Xh", static_cast<unsigned>(regs.bc));
    AddLine(lines, "DE=%.4Xh", static_cast<unsigned>(regs.de));
    AddLine(lines, "HL=%.4Xh", static_cast<unsigned>(regs.hl));
    AddLine(lines, "PC=%.4Xh", static_cast<unsigned>(regs.pc));
    AddLine(lines, "SP=%.4Xh", static_cast<unsigned>(regs.sp));
    AddLine(lines, "%s I%c", flags, interruptsAllowed_ ? '+' : '-');
    return true;
  }
  // The cycle count is cut to 32 bits to match %d. The number in brackets is the part of a
  // suspended instruction that was already charged.
  AddLine(lines, "%s, Frequency=%d, Cycles=%d (-%d), Flags: %s (%.2Xh)", GetName(),
          GetFrequency(), static_cast<int32_t>(GetCycles()), suspendedCycles_, flags,
          static_cast<unsigned>(regs.f));
  AddLine(lines, "    A=%.2Xh, BC=%.4Xh, DE=%.4Xh, HL=%.4Xh, PC=%.4Xh, SP=%.4Xh",
          static_cast<unsigned>(regs.a), static_cast<unsigned>(regs.bc),
          static_cast<unsigned>(regs.de), static_cast<unsigned>(regs.hl),
          static_cast<unsigned>(regs.pc), static_cast<unsigned>(regs.sp));
  return true;
}

bool CCpu8080Family::BeginDisassembly(common::CString& addressText, common::CString& bytesText,
                                      common::CString& mnemonicText, common::CString& flagsText,
                                      common::CString& effectText, common::CString& extraText1,
                                      common::CString& extraText2, int32_t* const numbers[8],
                                      const char* flags) {
  // Cleared before the running check, so that a refused call leaves no results of an earlier one.
  addressText.Clear();
  bytesText.Clear();
  mnemonicText.Clear();
  flagsText.Clear();
  effectText.Clear();
  extraText1.Clear();
  extraText2.Clear();
  for (int i = 0; i < 8; ++i) {
    if (numbers[i]) *numbers[i] = 0;
  }
  if (!IsRunning()) return false;
  char text[8];
  std::snprintf(text, sizeof(text), "%.4X", static_cast<unsigned>(regs.pc));
  addressText.AssignAnsi(text);
  flagsText.AssignAnsi(flags);
  // Entry 0 is the kind, which stays 0 here. The flags width is measured, so flagsText must be
  // filled first.
  const int32_t widths[8] = {0, 4, 8, 28, flagsText.GetLength(), 48, 0, 3};
  for (int i = 1; i < 8; ++i) {
    if (numbers[i]) *numbers[i] = widths[i];
  }
  instructionBytes_.Clear();
  instructionByteCount_ = 0;
  return true;
}

int32_t CCpu8080Family::EndDisassembly(int32_t result, CDisassemblyText& out,
                                       common::CString& bytesText, common::CString& mnemonicText,
                                       common::CString& effectText, int32_t* kind) {
  // A failed decode keeps whatever mnemonic and effect it had produced; the placeholder fills only
  // an empty effect.
  if (result < 0) {
    if (out.effect[0] == 0) std::snprintf(out.effect, sizeof(out.effect), "*(todo)");
    out.kind |= 2;
  } else if (out.effect[0] == 0 && out.mnemonic[0] != 0) {
    std::snprintf(out.effect, sizeof(out.effect), "(todo)");
  }
  mnemonicText.AssignAnsi(out.mnemonic);
  effectText.AssignAnsi(out.effect);
  bytesText.AssignAnsiString(instructionBytes_);
  if (kind) *kind = out.kind;
  // A result of 0 or more only means success; the length comes from the bytes the readers counted.
  return result < 0 ? -1 : instructionByteCount_;
}

// Count and text grow together and only after a successful read, so a failed one leaves just the
// bytes before it.
bool CCpu8080Family::ReadDisassemblyByte(uint16_t& cursor, uint8_t* value) {
  if (!ReadByteMasked(cursor, value, kFetchMask, true)) return false;
  cursor = static_cast<uint16_t>(cursor + 1);
  ++instructionByteCount_;
  char text[4];
  std::snprintf(text, sizeof(text), "%.2X", static_cast<unsigned>(*value));
  instructionBytes_.AppendAnsi(text);
  return true;
}

// For C3h followed by the word 1234h, memory holds C3 34 12: the text becomes C33412 and the count
// 3.
bool CCpu8080Family::ReadDisassemblyWord(uint16_t& cursor, uint16_t* value) {
  if (!ReadWordMasked(cursor, value, kFetchMask, true)) return false;
  cursor = static_cast<uint16_t>(cursor + 2);
  instructionByteCount_ += 2;
  // Byte-swapped, so that the two bytes appear in memory order.
  const unsigned swapped = static_cast<unsigned>((*value & 0xFF) << 8 | *value >> 8);
  char text[8];
  std::snprintf(text, sizeof(text), "%.4X", swapped);
  instructionBytes_.AppendAnsi(text);
  return true;
}

}  // namespace emu
