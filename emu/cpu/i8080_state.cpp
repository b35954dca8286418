// The i8080 core's registers inside a saved state: plain records in the
// component's group, after the device's and the CPU base's chunks.
#include "common/tagged_archive.h"
#include "emu/cpu/i8080.h"

namespace emu {

bool CCpuI8080::SaveStateData(common::CTaggedArchive& archive) {
  if (!CCpu::SaveStateData(archive)) return false;
  return archive.WriteUInt8(0, "VER") && archive.WriteUInt8(regs.a, "A") &&
         archive.WriteUInt8(regs.f, "FLAGS") && archive.WriteUInt16(regs.bc, "BC") &&
         archive.WriteUInt16(regs.de, "DE") && archive.WriteUInt16(regs.hl, "HL") &&
         archive.WriteUInt16(regs.pc, "PC") && archive.WriteUInt16(regs.sp, "SP") &&
         archive.WriteUInt8(suspendedOpcode_, "PEOP") &&
         archive.WriteUInt16(suspendedPc_, "PEPC") &&
         archive.WriteUInt8(static_cast<uint8_t>(timingModel_), "MOD");
}

bool CCpuI8080::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CCpu::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0) return false;
  uint8_t model = 0;
  if (!archive.ReadUInt8(regs.a, "A") || !archive.ReadUInt8(regs.f, "FLAGS") ||
      !archive.ReadUInt16(regs.bc, "BC") || !archive.ReadUInt16(regs.de, "DE") ||
      !archive.ReadUInt16(regs.hl, "HL") || !archive.ReadUInt16(regs.pc, "PC") ||
      !archive.ReadUInt16(regs.sp, "SP") || !archive.ReadUInt8(suspendedOpcode_, "PEOP") ||
      !archive.ReadUInt16(suspendedPc_, "PEPC") || !archive.ReadUInt8(model, "MOD")) {
    return false;
  }
  // The state does not hold the run-time halt flag: a core that stands on a
  // HLT has executed it.
  uint8_t opcode = 0;
  halted_ = PeekByte(regs.pc, &opcode) && opcode == 0x76;
  // The machine chooses the timing model; a state of the other model is refused.
  if (model != static_cast<uint8_t>(timingModel_)) return false;
  // A suspended instruction was charged less than its whole count; more
  // would make its second half give cycles back to the budget.
  return suspendedCycles_ < cycles_[suspendedOpcode_];
}

}  // namespace emu
