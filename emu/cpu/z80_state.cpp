// The Z80 core's registers inside a saved state: plain records in the
// component's group, after the device's and the CPU base's chunks.
#include "common/tagged_archive.h"
#include "emu/cpu/z80.h"

namespace emu {

bool CCpuZ80::SaveStateData(common::CTaggedArchive& archive) {
  if (!CCpu::SaveStateData(archive)) return false;
  return archive.WriteUInt8(0, "VER") && archive.WriteUInt8(regs.a, "A") &&
         archive.WriteUInt8(ext.a2, "A2") && archive.WriteUInt8(regs.f, "FLAGS") &&
         archive.WriteUInt8(ext.f2, "FLAGS2") && archive.WriteUInt16(regs.bc, "BC") &&
         archive.WriteUInt16(ext.bc2, "BC2") && archive.WriteUInt16(regs.de, "DE") &&
         archive.WriteUInt16(ext.de2, "DE2") && archive.WriteUInt16(regs.hl, "HL") &&
         archive.WriteUInt16(ext.hl2, "HL2") && archive.WriteUInt16(regs.pc, "PC") &&
         archive.WriteUInt16(regs.sp, "SP") && archive.WriteUInt16(ext.ix, "IX") &&
         archive.WriteUInt16(ext.iy, "IY") && archive.WriteUInt16(ext.ir, "IR") &&
         archive.WriteUInt8(interruptMode_, "IRM") && archive.WriteBool(iff2_, "AHWI2") &&
         archive.WriteUInt8(suspendedOpcode_, "PEOP") &&
         archive.WriteUInt16(suspendedPc_, "PEPC") && archive.WriteUInt8(granularity_, "CGRN") &&
         archive.WriteInt64(countInterval_, "CLTM") && archive.WriteInt64(countdown_, "CLCT");
}

bool CCpuZ80::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  if (!CCpu::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  if (!archive.ReadUInt8(version, "VER") || version != 0) return false;
  int64_t interval = 0;
  int64_t countdown = 0;
  bool loaded =
      archive.ReadUInt8(regs.a, "A") && archive.ReadUInt8(ext.a2, "A2") &&
      archive.ReadUInt8(regs.f, "FLAGS") && archive.ReadUInt8(ext.f2, "FLAGS2") &&
      archive.ReadUInt16(regs.bc, "BC") && archive.ReadUInt16(ext.bc2, "BC2") &&
      archive.ReadUInt16(regs.de, "DE") && archive.ReadUInt16(ext.de2, "DE2") &&
      archive.ReadUInt16(regs.hl, "HL") && archive.ReadUInt16(ext.hl2, "HL2") &&
      archive.ReadUInt16(regs.pc, "PC") && archive.ReadUInt16(regs.sp, "SP") &&
      archive.ReadUInt16(ext.ix, "IX") && archive.ReadUInt16(ext.iy, "IY") &&
      archive.ReadUInt16(ext.ir, "IR") && archive.ReadUInt8(interruptMode_, "IRM") &&
      archive.ReadBool(iff2_, "AHWI2") && archive.ReadUInt8(suspendedOpcode_, "PEOP") &&
      archive.ReadUInt16(suspendedPc_, "PEPC") && archive.ReadUInt8(granularity_, "CGRN") &&
      archive.ReadInt64(interval, "CLTM");
  // The hook's counts are 32-bit values saved sign-extended.
  if (loaded) countInterval_ = static_cast<int32_t>(static_cast<uint32_t>(interval));
  loaded = loaded && archive.ReadInt64(countdown, "CLCT");
  if (loaded) countdown_ = static_cast<int32_t>(static_cast<uint32_t>(countdown));
  SelectCycleTable();
  // The state does not hold the run-time halt flag: a core that stands on a
  // HALT has executed it.
  uint8_t opcode = 0;
  halted_ = PeekByte(regs.pc, &opcode) && opcode == 0x76;
  // A suspended instruction was charged less than its whole count; more
  // would make its second half give cycles back to the budget.
  return loaded && (suspendedCycles_ == 0 || suspendedCycles_ < cycles_[suspendedOpcode_]);
}

}  // namespace emu
