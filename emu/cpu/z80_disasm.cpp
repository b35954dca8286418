// The Z80 disassembler: the instruction at PC with an effect text that shows,
// with the live register and memory values, what the instruction would do
// now. Every memory access is a peek; nothing of the emulated machine
// changes. The prefixed groups are in z80_disasm_prefixed.cpp.
#include <cstdlib>

#include "emu/cpu/z80_disasm_names.h"
#include "emu/cpu/z80_tables.h"

namespace emu {

using namespace z80_disasm;

namespace z80_disasm {

// The letters stand in the order of the bits from high to low; bits 5 and 3 have no place in the
// text.
void FlagsText(uint8_t f, char out[7]) {
  out[0] = (f & kZ80FlagS) ? 'S' : '-';
  out[1] = (f & kZ80FlagZ) ? 'Z' : '-';
  out[2] = (f & kZ80FlagH) ? 'H' : '-';
  out[3] = (f & kZ80FlagPV) ? 'P' : '-';
  out[4] = (f & kZ80FlagN) ? 'N' : '-';
  out[5] = (f & kZ80FlagC) ? 'C' : '-';
  out[6] = 0;
}

// The byte is split into sign and size for printing: FEh is -2 and shows as - and 02h. 80h is
// -128, and because abs works on an int its size is 128, shown as 80h.
Displacement::Displacement(uint8_t d)
    : sign((d & 0x80) ? '-' : '+'),
      magnitude(static_cast<unsigned>(std::abs(static_cast<int8_t>(d)))) {}

}  // namespace z80_disasm

namespace {

// Indexed by opcode bits 3-5, which mean the same in the register rows 80h-BFh and in the
// immediate forms C6h-FEh.
const char* const kAluNames[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
// Also indexed by opcode bits 3-5. The relative jumps reach only the first four, with 4 taken off
// the field.
const char* const kConditionNames[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};

// The flags of a compare of a with v, upper case when set, S Z H P N C.
void CompareLetters(uint8_t a, uint8_t v, char out[7]) {
  const uint8_t f = CCpuZ80::Compare8(a, v);
  const char* const letters = "SZHPNC";
  const uint8_t masks[6] = {kZ80FlagS, kZ80FlagZ, kZ80FlagH, kZ80FlagPV, kZ80FlagN, kZ80FlagC};
  for (int i = 0; i < 6; ++i) {
    // A clear flag keeps its letter in lower case, so comparing 05h with 05h gives sZhpNc.
    out[i] = (f & masks[i]) ? letters[i] : static_cast<char>(letters[i] - 'A' + 'a');
  }
  out[6] = 0;
}

// The result of an ALU operation on a copy of A.
uint8_t AluResult(int operation, uint8_t a, uint8_t v, uint8_t carry) {
  switch (operation) {
    // The helpers write their result into the parameter a, which is this function's own, and their
    // flags are dropped.
    case 0: CCpuZ80::Add8(a, v); return a;
    case 1: CCpuZ80::Adc8(a, v, carry); return a;
    case 2: CCpuZ80::Sub8(a, v); return a;
    case 3: CCpuZ80::Sbc8(a, v, carry); return a;
    case 4: return a & v;
    case 5: return a ^ v;
    default: return a | v;
  }
}

}  // namespace

bool CCpuZ80::ReadNextByte(uint8_t* value) {
  // The read goes through disassemblyCursor_, so regs.pc stays as it is. Decode relies on the
  // cursor standing behind the last byte read when it needs the address of the next instruction.
  return ReadDisassemblyByte(disassemblyCursor_, value);
}

bool CCpuZ80::ReadNextWord(uint16_t* value) {
  return ReadDisassemblyWord(disassemblyCursor_, value);
}

int32_t CCpuZ80::Disassemble(common::CString& addressText, common::CString& bytesText,
                             common::CString& mnemonicText, common::CString& flagsText,
                             common::CString& effectText, common::CString& extraText1,
                             common::CString& extraText2, int32_t* kind, int32_t* addressWidth,
                             int32_t* bytesWidth, int32_t* mnemonicWidth, int32_t* flagsWidth,
                             int32_t* effectWidth, int32_t* extra1Width, int32_t* extra2Width) {
  char flags[7];
  FlagsText(regs.f, flags);
  // The order must match the order BeginDisassembly expects, since the array carries no names.
  int32_t* const numbers[8] = {kind,       addressWidth, bytesWidth,  mnemonicWidth,
                               flagsWidth, effectWidth,  extra1Width, extra2Width};
  if (!BeginDisassembly(addressText, bytesText, mnemonicText, flagsText, effectText, extraText1,
                        extraText2, numbers, flags)) {
    return 0;
  }
  // Both cursors start from the live registers on every call, so operand and stack reads can
  // advance without moving PC or SP.
  disassemblyCursor_ = regs.pc;
  stackCursor_ = regs.sp;
  DisassemblyText out;
  const int32_t result = Decode(out);
  return EndDisassembly(result, out, bytesText, mnemonicText, effectText, kind);
}

// Answers 0 when the instruction was described and -1 when a byte it needs could not be read or
// the opcode hook failed. Forms with an operand first set a mnemonic with a placeholder such as
// im16 and set it again once the operand is read, so a failed read leaves the general form in out.
int32_t CCpuZ80::Decode(DisassemblyText& out) {
  uint8_t fetched = 0;
  if (!ReadNextByte(&fetched)) {
    out.Mnemonic("???");
    return -1;
  }
  const uint8_t a = regs.a;
  // This is 0 or 1, and the rotate texts below use it as a number.
  const uint8_t carry = regs.f & kZ80FlagC;
  const unsigned hl = regs.hl;
  const unsigned pairValues[4] = {regs.bc, regs.de, regs.hl, regs.sp};
  // The value of an 8-bit operand: a register, or the byte peeked at HL.
  auto operand = [&](int index, uint8_t* value) -> bool {
    // Field value 6 names no register but the byte at HL, which is why this case can fail and the
    // others cannot.
    if (index != 6) {
      *value = GetRegister(index);
      return true;
    }
    return PeekByte(hl, value);
  };

  uint32_t op = fetched;
  if (op == 0x76 && opcodeHook_) {
    // The value is set before the hook is asked, so a hook that leaves it alone gets the plain
    // HALT description.
    int32_t asked = 0x76;
    // The address of the instruction described, PC.
    if (!opcodeHook_(opcodeContext_, this, regs.pc, &asked, 1)) return -1;
    if (asked < 0) {
      out.Mnemonic("*SKIP");
      out.Effect("(user skip)");
      return 0;
    }
    // Another opcode is decoded in place of the HALT byte, which stays the
    // instruction's first byte; a HALT given this way is not asked again.
    op = static_cast<uint32_t>(asked) & 0xFF;
  }

  // The three fields overlap and each group uses the ones it needs. For 7Eh, dst is 7 (A) and src
  // is 6 (the byte at HL), which gives LD A,[HL]. For 2Ah, pair is 2 (HL).
  const int dst = (op >> 3) & 7;
  const int src = op & 7;
  const int pair = (op >> 4) & 3;

  if (op >= 0x40 && op < 0x80) {
    // By its fields 76h would be a load from [HL] to [HL]. It must be caught before the general
    // case.
    if (op == 0x76) {
      out.Mnemonic("HLT");
      out.Effect("halt (until h/w interrupt)");
      out.kind = 1;
      return 0;
    }
    // src cannot be 6 here, because 76h has already returned, so GetRegister gives a real
    // register. The old byte at HL is not shown and so is not peeked.
    if (dst == 6) {
      out.Mnemonic("LD [HL],%s", kRegisterNames[src]);
      out.Effect("[HL]=[%.4Xh]:=(%s=%.2Xh)", hl, kRegisterNames[src], GetRegister(src));
      return 0;
    }
    out.Mnemonic("LD %s,%s", kRegisterNames[dst], kRegisterNames[src]);
    uint8_t v = 0;
    if (!operand(src, &v)) return -1;
    if (src == 6) {
      out.Effect("%s:=[HL]=[%.4Xh]=%.2Xh", kRegisterNames[dst], hl, v);
    } else {
      out.Effect("%s:=%s=%.2Xh", kRegisterNames[dst], kRegisterNames[src], v);
    }
    return 0;
  }

  if (op >= 0x80 && op < 0xC0) {
    out.Mnemonic("%s A,%s", kAluNames[dst], kRegisterNames[src]);
    uint8_t v = 0;
    if (!operand(src, &v)) return -1;
    char letters[7];
    CompareLetters(a, v, letters);
    // A null name stands for an operand without a register. The flag after it tells the byte at HL
    // (false) from an immediate byte (true).
    out.AluEffect(dst, src == 6 ? nullptr : kRegisterNames[src], false, hl, a, v, carry,
                  AluResult(dst, a, v, carry), letters);
    return 0;
  }

  if (op < 0x40) {
    // The columns handled here follow one pattern in all four rows, so the low nibble chooses the
    // form and the fields choose the operand. The remaining columns differ from row to row and go
    // on to the switch on the whole opcode.
    switch (op & 0x0F) {
      case 0x01: {
        out.Mnemonic("LD %s,im16", kPairNames[pair]);
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LD %s,%.4Xh", kPairNames[pair], nn);
        out.Effect("%s:=%.4Xh", kPairNames[pair], nn);
        return 0;
      }
      case 0x03:
        out.Mnemonic("INC %s", kPairNames[pair]);
        // The mask gives the 16-bit wrap of the register: FFFFh + 1 shows as 0000h.
        out.Effect("inc %s+1:=%.4Xh", kPairNames[pair], (pairValues[pair] + 1) & 0xFFFF);
        return 0;
      case 0x0B:
        out.Mnemonic("DEC %s", kPairNames[pair]);
        out.Effect("dec %s-1:=%.4Xh", kPairNames[pair], (pairValues[pair] - 1) & 0xFFFF);
        return 0;
      case 0x09:
        out.Mnemonic("ADD HL,%s", kPairNames[pair]);
        out.Effect("add HL+%s=%.4Xh+%.4Xh:=%.4Xh", kPairNames[pair], hl, pairValues[pair],
                   (hl + pairValues[pair]) & 0xFFFF);
        return 0;
      case 0x04:
      case 0x0C:
      case 0x05:
      case 0x0D: {
        // The low three bits are 4 for the increments (04h, 0Ch) and 5 for the decrements (05h,
        // 0Dh), whichever half of the row they stand in.
        const bool increment = (op & 7) == 4;
        out.Mnemonic("%s %s", increment ? "INC" : "DEC", kRegisterNames[dst]);
        uint8_t v = 0;
        if (!operand(dst, &v)) return -1;
        const char* word = increment ? "inc" : "dec";
        const char* change = increment ? "+1" : "-1";
        if (dst == 6) {
          out.Effect("%s [HL=%.4Xh]%s=", word, hl, change);
        } else {
          out.Effect("%s %s%s=", word, kRegisterNames[dst], change);
        }
        // Adding FFh and keeping the low byte is the same as subtracting 1: 10h becomes 0Fh, and
        // 00h becomes FFh.
        out.AppendEffect(":=%.2Xh", (v + (increment ? 1u : 0xFFu)) & 0xFF);
        return 0;
      }
      case 0x06:
      case 0x0E: {
        out.Mnemonic("LD %s,im8", kRegisterNames[dst]);
        uint8_t n = 0;
        if (!ReadNextByte(&n)) return -1;
        out.Mnemonic("LD %s,%.2Xh", kRegisterNames[dst], n);
        if (dst == 6) {
          out.Effect("[HL=%.4Xh]:=%.2Xh", hl, n);
        } else {
          out.Effect("%s:=%.2Xh", kRegisterNames[dst], n);
        }
        return 0;
      }
      default:
        break;
    }
    switch (op) {
      case 0x00:
        out.Mnemonic("NOP");
        out.Effect("nop (skip)");
        return 0;
      case 0x02:
      case 0x12:
        out.Mnemonic("LD (%s),A", kPairNames[pair]);
        out.Effect("[%s]=[%.4Xh]:=(A=%.2Xh)", kPairNames[pair], pairValues[pair], a);
        return 0;
      case 0x0A:
      case 0x1A: {
        out.Mnemonic("LD A,(%s)", kPairNames[pair]);
        uint8_t v = 0;
        if (!PeekByte(pairValues[pair], &v)) return -1;
        out.Effect("A:=([%s]=[%.4Xh]=%.2Xh)", kPairNames[pair], pairValues[pair], v);
        return 0;
      }
      case 0x07:
        out.Mnemonic("RLCA");
        // Bit 7 comes back in at bit 0: 81h becomes 103h, cut to 03h.
        out.Effect("rol A<<1=%.2Xh<<1:=%.2Xh", a, (a << 1 | a >> 7) & 0xFF);
        return 0;
      case 0x0F:
        out.Mnemonic("RRCA");
        // Bit 0 comes back in at bit 7, so 01h becomes 80h.
        out.Effect("ror A>>1=%.2Xh>>1:=%.2Xh", a, (a >> 1 | a << 7) & 0xFF);
        return 0;
      case 0x17:
        out.Mnemonic("RLA");
        // The old carry enters at bit 0 instead of bit 7 of A: 80h with carry set gives 101h, cut
        // to 01h.
        out.Effect("rcl A<<1=%.2Xh<<1:=%.2Xh", a, (a * 2 + carry) & 0xFF);
        return 0;
      case 0x1F:
        out.Mnemonic("RRA");
        // The old carry enters at bit 7: 03h with carry set gives 1 + 128 = 81h. The sum is at
        // most 255 and needs no mask.
        out.Effect("rcr A>>1=%.2Xh>>1:=%.2Xh", a, a / 2 + 128 * carry);
        return 0;
      case 0x08:
        out.Mnemonic("EX AF,AF'");
        // Both pairs are shown as they stand before the exchange.
        out.Effect("xchg AF=%.4Xh, AF'=%.4Xh", static_cast<unsigned>(a << 8 | regs.f),
                   static_cast<unsigned>(ext.a2 << 8 | ext.f2));
        return 0;
      case 0x10:
      case 0x18:
      case 0x20:
      case 0x28:
      case 0x30:
      case 0x38: {  // DJNZ, JR, JR cc
        const bool djnz = op == 0x10;
        const char* name = djnz ? "DJNZ" : op == 0x18 ? "JR" : nullptr;
        char conditional[8];
        if (!name) {
          // The opcodes 20h, 28h, 30h and 38h have dst 4 to 7, which maps to the conditions NZ, Z,
          // NC and C.
          std::snprintf(conditional, sizeof(conditional), "JR %s", kConditionNames[dst - 4]);
          name = conditional;
        }
        out.Mnemonic(djnz ? "%s sim8" : "%s (PC+sim8)", name);
        uint8_t d = 0;
        if (!ReadNextByte(&d)) return -1;
        out.kind = 2;
        const Displacement shown(d);
        if (djnz) {
          out.Mnemonic("%s %c%.2Xh", name, shown.sign, shown.magnitude);
        } else {
          out.Mnemonic("%s (PC%c%.2Xh)", name, shown.sign, shown.magnitude);
        }
        // The displacement counts from the instruction that follows, so this is taken after both
        // bytes are read. With 18h FEh at 0100h, next is 0102h and the target is 0100h, the jump
        // itself.
        const uint16_t next = disassemblyCursor_;
        const uint16_t target = static_cast<uint16_t>(next + static_cast<int8_t>(d));
        // Taken: DJNZ when B - 1 is not 0, JR always, JR cc by its condition.
        const unsigned b = ((regs.bc >> 8) - 1) & 0xFF;
        // A B of 00h gives FFh after the decrement, so DJNZ still counts as taken. Only the local
        // b is lowered, never the register.
        const bool taken = djnz ? b != 0
                                : op == 0x18 || CDisassemblyText::ConditionHolds(dst - 4, regs.f);
        const char* mark = CDisassemblyText::DirectionMark(taken, target, next);
        if (djnz) {
          out.Effect("%sloop %c%.2Xh:=%.4Xh (B-1:=%.2Xh>0 ? %s)", mark, shown.sign,
                     shown.magnitude, target, b, taken ? "YES" : "no");
        } else if (op == 0x18) {
          out.Effect("%s%s %c%.2Xh:=%.4Xh", mark, "jmp", shown.sign, shown.magnitude, target);
        } else {
          // The effect names and letters of the conditional jumps.
          static const char* const kJumps[4] = {"jnz", "jz", "jnc", "jc"};
          // Lower case means that the jump wants the flag clear, upper case that it wants it set.
          static const char* const kLetters[4] = {"z", "Z", "c", "C"};
          out.Effect("%s%s %c%.2Xh:=%.4Xh (%s ? %s)", mark, kJumps[dst - 4], shown.sign,
                     shown.magnitude, target, kLetters[dst - 4], taken ? "YES" : "no");
        }
        return 0;
      }
      case 0x22: {
        out.Mnemonic("LD (im16),HL");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LD (%.4Xh),HL", nn);
        // A store shows only the address and the value to be written, so the old memory content is
        // not peeked and cannot make the decoding fail.
        out.Effect("[%.4Xh]:=(HL=%.4Xh)", nn, hl);
        return 0;
      }
      case 0x2A: {
        out.Mnemonic("LD HL,(im16)");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LD HL,(%.4Xh)", nn);
        uint16_t word = 0;
        // A load must show what it would fetch, so an address that cannot be peeked ends in -1,
        // with the complete mnemonic already set.
        if (!PeekWord(nn, &word)) return -1;
        out.Effect("HL:=([%.4Xh]=%.4Xh)", nn, word);
        return 0;
      }
      case 0x32: {
        out.Mnemonic("LD (im16),A");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LD (%.4Xh),A", nn);
        out.Effect("[%.4Xh]:=(A=%.2Xh)", nn, a);
        return 0;
      }
      case 0x3A: {
        out.Mnemonic("LD A,(im16)");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LD A,(%.4Xh)", nn);
        uint8_t v = 0;
        if (!PeekByte(nn, &v)) return -1;
        out.Effect("A:=([%.4Xh]=%.2Xh)", nn, v);
        return 0;
      }
      case 0x27:
        out.Mnemonic("DAA");
        // The table entry holds the new A in its high byte. The index takes F as well as A,
        // because the Z80 correction depends on N, H and C: 1Bh with all three clear becomes 21h.
        out.Effect("daa (A=%.2Xh):=%.2Xh", a, Z80DaaTable[Z80DaaIndex(a, regs.f)] >> 8);
        return 0;
      case 0x2F:
        out.Mnemonic("CPL");
        out.Effect("not ~A:=%.2Xh", a ^ 0xFFu);
        return 0;
      case 0x37:
        out.Mnemonic("SCF");
        out.Effect("C_FLAG:=1 (HF=NF=0)");
        return 0;
      default:  // 3Fh
        out.Mnemonic("CCF");
        out.Effect("C_FLAG^1:=%c (HF=NF=0)", carry ? '0' : '1');
        return 0;
    }
  }

  // C0h-FFh.
  const int condition = dst;
  // In this quarter the columns 0, 2, 4, 6 and 7 are regular, with bits 3-5 as condition,
  // operation or RST number. The odd columns 1, 3 and 5 fall through to the switch on the whole
  // opcode.
  switch (op & 7) {
    case 0: {  // RET cc
      out.Mnemonic("RET %s", kConditionNames[condition]);
      // In this function kind is 2 for jumps and returns, and 1 for HLT, calls and RST.
      out.kind = 2;
      uint16_t target = 0;
      // The return address is read even when the condition fails, so the text can show where the
      // return would lead.
      if (!PeekStackWord(&target)) return -1;
      out.ConditionalEffect(DisassemblyText::Transfer::kReturn, condition, regs.f, target,
                            disassemblyCursor_);
      return 0;
    }
    case 2: {  // JP cc
      const char* name = kConditionNames[condition];
      out.Mnemonic("JP %s im16", name);
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.kind = 2;
      out.Mnemonic("JP %s %.4Xh", name, target);
      out.ConditionalEffect(DisassemblyText::Transfer::kJump, condition, regs.f, target,
                            disassemblyCursor_);
      return 0;
    }
    case 4: {  // CALL cc
      const char* name = kConditionNames[condition];
      out.Mnemonic("CALL %s im16", name);
      out.kind = 1;
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.Mnemonic("CALL %s %.4Xh", name, target);
      // The cursor now stands behind the address bytes, so it is the address of the instruction
      // that follows the call.
      out.ConditionalEffect(DisassemblyText::Transfer::kCall, condition, regs.f, target,
                            disassemblyCursor_);
      return 0;
    }
    case 6: {  // ALU with an immediate byte
      out.Mnemonic("%s A,im8", kAluNames[dst]);
      uint8_t n = 0;
      if (!ReadNextByte(&n)) return -1;
      out.Mnemonic("%s A,%.2Xh", kAluNames[dst], n);
      char letters[7];
      CompareLetters(a, n, letters);
      out.AluEffect(dst, nullptr, true, hl, a, n, carry, AluResult(dst, a, n, carry), letters);
      return 0;
    }
    case 7:  // RST n
      out.Mnemonic("RST %d", condition);
      // The entry address is eight times the number: FFh is RST 7 and enters at 38h.
      out.Effect("*int %d (%.2Xh)", condition, condition * 8);
      out.kind = 1;
      return 0;
    default:
      break;
  }

  // PUSH and POP use AF where the other pair instructions use SP, so kPairNames does not fit here.
  static const char* const kStackPairs[4] = {"BC", "DE", "HL", "AF"};
  switch (op) {
    case 0xC1:
    case 0xD1:
    case 0xE1:
    case 0xF1: {
      out.Mnemonic("POP %s", kStackPairs[pair]);
      uint16_t word = 0;
      // This peeks at SP directly and leaves the stack cursor where it is.
      if (!PeekWord(regs.sp, &word)) return -1;
      out.Effect("pop %s:=%.4Xh <=([SP]=[%.4Xh])+2", kStackPairs[pair], word, regs.sp);
      return 0;
    }
    case 0xC5:
    case 0xD5:
    case 0xE5:
    case 0xF5: {
      // pairValues[3] is SP, so for AF the word is put together here: A = 12h and F = 34h give
      // 1234h.
      const unsigned value = pair == 3 ? static_cast<unsigned>(a << 8 | regs.f) : pairValues[pair];
      out.Mnemonic("PUSH %s", kStackPairs[pair]);
      out.Effect("push %s=%.4Xh =>([SP-2]=[%.4Xh])", kStackPairs[pair], value,
                 (regs.sp - 2u) & 0xFFFF);
      return 0;
    }
    case 0xC3: {
      out.Mnemonic("JP im16");
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.kind = 2;
      out.Mnemonic("JP %.4Xh", target);
      out.Effect("*jmp %.4Xh", target);
      return 0;
    }
    case 0xCD: {
      out.Mnemonic("CALL im16");
      out.kind = 1;
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.Mnemonic("CALL %.4Xh", target);
      out.Effect("*call %.4Xh", target);
      return 0;
    }
    case 0xC9: {
      out.Mnemonic("RET");
      out.kind = 2;
      uint16_t target = 0;
      if (!PeekStackWord(&target)) return -1;
      out.Effect("*ret %.4Xh", target);
      return 0;
    }
    case 0xD3:
    case 0xDB: {
      const bool output = op == 0xD3;
      out.Mnemonic(output ? "OUT (im8),A" : "IN A,(im8)");
      uint8_t n = 0;
      if (!ReadNextByte(&n)) return -1;
      // On the Z80 these two forms put A on the upper half of the port address: A = 12h with
      // operand 34h is port 1234h.
      const unsigned port = static_cast<unsigned>(a << 8 | n);
      if (output) {
        out.Mnemonic("OUT (%.4Xh),A", port);
        out.Effect("out %.4Xh,A:=%.2Xh", port, a);
      } else {
        out.Mnemonic("IN A,(%.4Xh)", port);
        // No input value is shown: the port is not read, since a read could change the state of a
        // device.
        out.Effect("in A,%.4Xh", port);
      }
      return 0;
    }
    case 0xD9:
      out.Mnemonic("EXX");
      // Only the alternate values are shown, because they are what the main pairs would hold
      // afterwards.
      out.Effect("xchg BC:=%.4Xh, DE:=%.4Xh, HL:=%.4Xh", ext.bc2, ext.de2, ext.hl2);
      return 0;
    case 0xE3: {
      out.Mnemonic("EX (SP),HL");
      uint16_t word = 0;
      if (!PeekWord(regs.sp, &word)) return -1;
      out.Effect("xchg [SP]=[%.4Xh]=%.4Xh, HL=%.4Xh", regs.sp, word, hl);
      return 0;
    }
    case 0xE9:
      // Despite the brackets in the name the jump goes to the value of HL, so no memory is peeked.
      out.Mnemonic("JP (HL)");
      out.Effect("*jmp HL=%.4Xh", hl);
      out.kind = 2;
      return 0;
    case 0xEB:
      out.Mnemonic("EX DE,HL");
      out.Effect("xchg DE=%.4Xh, HL=%.4Xh", regs.de, hl);
      return 0;
    case 0xF3:
      out.Mnemonic("DI");
      out.Effect("I_FLAG:=0 (disable hwint)");
      return 0;
    case 0xFB:
      out.Mnemonic("EI");
      out.Effect("I_FLAG:=1 (enable hwint)");
      return 0;
    case 0xF9:
      out.Mnemonic("LD SP,HL");
      out.Effect("SP:=(HL=%.4Xh)", hl);
      return 0;
    case 0xCB:
      // The prefix byte is already consumed, and the group's decoder goes on from the cursor. Its
      // true or false becomes this function's 0 or -1.
      return DisassembleCb(out) ? 0 : -1;
    case 0xED:
      return DisassembleEd(out) ? 0 : -1;
    case 0xDD:
      // The index register is passed by value with its name, so one decoder serves both the IX and
      // the IY forms.
      return DisassembleIndexed(out, ext.ix, "IX") ? 0 : -1;
    // The cases above cover every other opcode that gets this far, so the default stands for FDh
    // alone. A new case added above must keep it that way.
    default:  // FDh
      return DisassembleIndexed(out, ext.iy, "IY") ? 0 : -1;
  }
}

}  // namespace emu
