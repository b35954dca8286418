// The i8080 disassembler: the instruction at PC in this system's syntax, with
// an effect text that shows, with the live register and memory values, what
// the instruction would do now. Every memory access is a peek; nothing of the
// emulated machine changes.
#include "emu/cpu/disassembly_text.h"
#include "emu/cpu/i8080.h"
#include "emu/cpu/i8080_tables.h"

namespace emu {

// The texts of one decode.
struct CCpuI8080::DisassemblyText : CDisassemblyText {};

namespace {

// Indexed by the 3-bit register field of an opcode. Entry 6 is not a register but the byte at HL,
// which the code below treats apart.
const char* const kRegisterNames[8] = {"B", "C", "D", "E", "H", "L", "[HL]", "A"};
// This table and the next are indexed by opcode bits 5-4. Entry 3 is SP here; PUSH and POP mean A
// and the flags by it and so have tables of their own.
const char* const kPairMnemonics[4] = {"B", "D", "H", "SP"};
const char* const kPairEffects[4] = {"BC", "DE", "HL", "SP"};

struct AluOperation {
  const char* mnemonic;
  const char* immediate;
};
const AluOperation kAlu[8] = {
    {"ADD", "ADI"}, {"ADC", "ACI"}, {"SUB", "SUI"}, {"SBB", "SBI"},
    {"ANA", "ANI"}, {"XRA", "XRI"}, {"ORA", "ORI"}, {"CMP", "CPI"},
};

// The mnemonics of the conditional RET, JMP and CALL.
struct Condition {
  const char* ret;
  const char* jump;
  const char* call;
};
// In the order of opcode bits 5-3: the even entries need their flag clear, the odd ones set.
const Condition kConditions[8] = {
    {"RNZ", "JNZ", "CNZ"}, {"RZ", "JZ", "CZ"}, {"RNC", "JNC", "CNC"}, {"RC", "JC", "CC"},
    {"RPO", "JPO", "CPO"}, {"RPE", "JPE", "CPE"}, {"RP", "JP", "CP"}, {"RM", "JM", "CM"},
};

// The flags a compare of a with v would give: upper case when set.
void CompareLetters(uint32_t a, uint32_t v, char out[6]) {
  // t stays signed so that t < 0 shows the borrow: 10h - 20h gives -10h, which looks up F0h in the
  // table and makes the last letter C.
  const int32_t t = static_cast<int32_t>(a) - static_cast<int32_t>(v);
  const uint8_t szp = I8080SzpTable[t & 0xFF];
  // Bit 4 of a ^ v ^ t is the borrow out of the low half, and the i8080 sets AC when there was
  // none. 10h - 01h = 0Fh gives 1Eh; bit 4 is set, so the letter is a small a.
  const bool halfCarry = (~(static_cast<int32_t>(a) ^ static_cast<int32_t>(v) ^ t) & 0x10) != 0;
  out[0] = (szp & kI8080FlagS) ? 'S' : 's';
  out[1] = (szp & kI8080FlagZ) ? 'Z' : 'z';
  out[2] = halfCarry ? 'A' : 'a';
  out[3] = (szp & kI8080FlagP) ? 'P' : 'p';
  out[4] = t < 0 ? 'C' : 'c';
  out[5] = 0;
}

// The result of an ALU operation as the disassembler shows it.
uint32_t AluResult(int operation, uint32_t a, uint32_t v, uint32_t carry) {
  switch (operation) {
    case 0: return (a + v) & 0xFF;
    case 1: return (a + v + carry) & 0xFF;
    // The operands are unsigned, so a result below zero wraps and the mask leaves the byte: 10h -
    // 20h gives F0h.
    case 2: return (a - v) & 0xFF;
    case 3: return (a - v - carry) & 0xFF;
    case 4: return a & v;
    case 5: return a ^ v;
    case 6: return a | v;
    // CMP: AluEffect prints the flag letters and ignores the result.
    default: return 0;
  }
}

}  // namespace

bool CCpuI8080::ReadNextByte(uint8_t* value) {
  return ReadDisassemblyByte(disassemblyCursor_, value);
}

bool CCpuI8080::ReadNextWord(uint16_t* value) {
  return ReadDisassemblyWord(disassemblyCursor_, value);
}

bool CCpuI8080::ReadStackWord(uint16_t* value) {
  // A stack hook is asked first and may supply the word. If it returns false the read fails; if it
  // leaves handled false the word is peeked from memory instead.
  if (stackRead_) {
    bool handled = false;
    uint32_t word = *value;
    if (!stackRead_(stackContext_, this, stackCursor_, 2, &word, &handled, 1)) return false;
    if (handled) {
      *value = static_cast<uint16_t>(word);
      // Moves on by one word after a successful read and wraps at 16 bits, FFFEh to 0000h. regs.sp
      // stays as it is.
      stackCursor_ = static_cast<uint16_t>(stackCursor_ + 2);
      return true;
    }
  }
  if (!PeekWord(stackCursor_, value)) return false;
  stackCursor_ = static_cast<uint16_t>(stackCursor_ + 2);
  return true;
}

int32_t CCpuI8080::Disassemble(common::CString& addressText, common::CString& bytesText,
                               common::CString& mnemonicText, common::CString& flagsText,
                               common::CString& effectText, common::CString& extraText1,
                               common::CString& extraText2, int32_t* kind, int32_t* addressWidth,
                               int32_t* bytesWidth, int32_t* mnemonicWidth, int32_t* flagsWidth,
                               int32_t* effectWidth, int32_t* extra1Width,
                               int32_t* extra2Width) {
  char flags[6];
  I8080FlagsText(regs.f, flags);
  int32_t* const numbers[8] = {kind,       addressWidth, bytesWidth,  mnemonicWidth,
                               flagsWidth, effectWidth,  extra1Width, extra2Width};
  if (!BeginDisassembly(addressText, bytesText, mnemonicText, flagsText, effectText, extraText1,
                        extraText2, numbers, flags)) {
    return 0;
  }
  // Decode walks on these cursors, so reading operands or the stack does not move PC or SP. They
  // have to be set before it runs.
  disassemblyCursor_ = regs.pc;
  stackCursor_ = regs.sp;
  DisassemblyText out;
  const int32_t result = Decode(out);
  return EndDisassembly(result, out, bytesText, mnemonicText, effectText, kind);
}

// Returns 0 for a described instruction and -1 when a read or the opcode hook fails. Where an
// operand follows, the mnemonic is first written with im8 or im16 and then overwritten with the
// number, so a failed read still leaves a readable name.
int32_t CCpuI8080::Decode(DisassemblyText& out) {
  uint8_t fetched = 0;
  if (!ReadNextByte(&fetched)) {
    out.Mnemonic("???");
    return -1;
  }
  const uint32_t a = regs.a;
  // Used as a number, 0 or 1, in the sums below: CY is bit 0 of the flag byte.
  const uint32_t carry = regs.f & kI8080FlagCY;
  const uint16_t hl = regs.hl;
  const uint32_t pairValues[4] = {regs.bc, regs.de, regs.hl, regs.sp};
  // The 0 at index 6 is a filler; operand peeks the byte at HL for that index.
  const uint8_t registerValues[8] = {
      static_cast<uint8_t>(regs.bc >> 8), static_cast<uint8_t>(regs.bc),
      static_cast<uint8_t>(regs.de >> 8), static_cast<uint8_t>(regs.de),
      static_cast<uint8_t>(regs.hl >> 8), static_cast<uint8_t>(regs.hl),
      0,                                  regs.a};
  // The value of an 8-bit operand: a register, or the byte peeked at HL.
  auto operand = [&](int index, uint8_t* value) -> bool {
    if (index != 6) {
      *value = registerValues[index];
      return true;
    }
    return PeekByte(hl, value);
  };

  uint32_t op = fetched;
  bool askHook = true;
// Jumped back to at most once, because askHook is false by then.
decode:
  if ((op == 0x76 || op == 0xD9) && askHook && opcodeHook_) {
    int32_t asked = static_cast<int32_t>(op);
    // The address of the instruction described, PC: between runs the core's
    // instruction start is that of the instruction it ran last.
    if (!opcodeHook_(opcodeContext_, this, regs.pc, &asked, 1)) return -1;
    if (asked < 0) {
      out.Mnemonic("*SKIP");
      out.Effect("(user skip)");
      return 0;
    }
    if (asked != static_cast<int32_t>(op)) {
      // Decoded in place of the fetched byte, which stays the instruction's
      // first byte; HLT and D9h given this way are not asked about again.
      op = static_cast<uint32_t>(asked) & 0xFF;
      askHook = false;
      goto decode;
    }
  }

  // Taken after the hook, so they belong to the opcode finally used. 41h gives dst 0 and src 1,
  // MOV B,C; pair serves the opcodes that name a register pair.
  const int dst = (op >> 3) & 7;
  const int src = op & 7;
  const int pair = (op >> 4) & 3;

  if (op >= 0x40 && op < 0x80) {
    // 76h sits where MOV [HL],[HL] would be. With it out of the way, dst 6 implies a real register
    // as src, so registerValues[src] below is not the filler.
    if (op == 0x76) {
      out.Mnemonic("HLT");
      out.Effect("halt (until h/w interrupt)");
      out.kind = 1;
      return 0;
    }
    out.Mnemonic("MOV %s,%s", kRegisterNames[dst], kRegisterNames[src]);
    if (dst == 6) {
      out.Effect("[HL]=[%.4Xh]:=(%s=%.2Xh)", hl, kRegisterNames[src], registerValues[src]);
      return 0;
    }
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
    // Here dst is the operation, not a register: 90h has dst 2 and src 0, SUB B.
    out.Mnemonic("%s %s", kAlu[dst].mnemonic, kRegisterNames[src]);
    uint8_t v = 0;
    if (!operand(src, &v)) return -1;
    char letters[6];
    // Worked out for all eight operations, but AluEffect shows the letters for CMP alone.
    CompareLetters(a, v, letters);
    out.AluEffect(dst, src == 6 ? nullptr : kRegisterNames[src], false, hl, a, v, carry,
                  AluResult(dst, a, v, carry), letters);
    return 0;
  }

  if (op < 0x40) {
    // The columns handled here have the same form in all four rows. Those that differ by row, 2,
    // 7, Ah and Fh, go on to the switch after it.
    switch (op & 0x0F) {
      case 0x00:
      case 0x08:
        if (op == 0x00) {
          out.Mnemonic("NOP");
        } else {
          out.Mnemonic("*NOP (undoc)");
        }
        out.Effect("nop (skip)");
        return 0;
      case 0x01: {
        out.Mnemonic("LXI %s,im16", kPairMnemonics[pair]);
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LXI %s,%.4Xh", kPairMnemonics[pair], nn);
        out.Effect("%s:=%.4Xh", kPairEffects[pair], nn);
        return 0;
      }
      case 0x03:
        out.Mnemonic("INX %s", kPairMnemonics[pair]);
        // pairValues is 32 bits wide, so the mask makes the wrap: FFFFh + 1 shows 0000h, and DCX
        // of 0000h shows FFFFh.
        out.Effect("inc %s+1:=%.4Xh", kPairEffects[pair], (pairValues[pair] + 1) & 0xFFFF);
        return 0;
      case 0x0B:
        out.Mnemonic("DCX %s", kPairMnemonics[pair]);
        out.Effect("dec %s-1:=%.4Xh", kPairEffects[pair], (pairValues[pair] - 1) & 0xFFFF);
        return 0;
      case 0x09:
        out.Mnemonic("DAD %s", kPairMnemonics[pair]);
        // Shows the low 16 bits of the sum; a carry out of them is not part of the text. 8000h +
        // 8000h gives 0000h.
        out.Effect("add HL+%s=%.4Xh+%.4Xh:=%.4Xh", kPairEffects[pair], hl, pairValues[pair],
                   (hl + pairValues[pair]) & 0xFFFF);
        return 0;
      case 0x04:
      case 0x0C:
      case 0x05:
      case 0x0D: {
        const bool increment = (op & 7) == 4;
        out.Mnemonic("%s %s", increment ? "INR" : "DCR", kRegisterNames[dst]);
        uint8_t v = 0;
        if (!operand(dst, &v)) return -1;
        const char* word = increment ? "inc" : "dec";
        const char* change = increment ? "+1" : "-1";
        if (dst == 6) {
          out.Effect("%s [HL=%.4Xh]%s", word, hl, change);
        } else {
          out.Effect("%s %s%s", word, kRegisterNames[dst], change);
        }
        // Adding FFh and masking is the same as subtracting 1: 00h becomes FFh, 01h becomes 00h.
        out.AppendEffect(":=%.2Xh", (v + (increment ? 1 : 0xFF)) & 0xFF);
        return 0;
      }
      case 0x06:
      case 0x0E: {
        out.Mnemonic("MVI %s,im8", kRegisterNames[dst]);
        uint8_t n = 0;
        if (!ReadNextByte(&n)) return -1;
        out.Mnemonic("MVI %s,%.2Xh", kRegisterNames[dst], n);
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
      case 0x02:
      case 0x12:
        out.Mnemonic(op == 0x02 ? "STAX B" : "STAX D");
        out.Effect("[%s]=[%.4Xh]:=(A=%.2Xh)", kPairEffects[pair], pairValues[pair], a);
        return 0;
      case 0x0A:
      case 0x1A: {
        out.Mnemonic(op == 0x0A ? "LDAX B" : "LDAX D");
        uint8_t v = 0;
        if (!PeekByte(pairValues[pair], &v)) return -1;
        out.Effect("A:=([%s]=[%.4Xh]=%.2Xh)", kPairEffects[pair], pairValues[pair], v);
        return 0;
      }
      case 0x07:
        out.Mnemonic("RLC");
        // Bit 7 comes round into bit 0: 81h gives 03h.
        out.Effect("rol A<<1=%.2Xh<<1:=%.2Xh", a, ((a << 1) | (a >> 7)) & 0xFF);
        return 0;
      case 0x0F:
        out.Mnemonic("RRC");
        // Bit 0 comes round into bit 7: 01h gives 80h. The mask drops what a << 7 leaves above the
        // byte.
        out.Effect("ror A>>1=%.2Xh>>1:=%.2Xh", a, ((a >> 1) | (a << 7)) & 0xFF);
        return 0;
      case 0x17:
        out.Mnemonic("RAL");
        // The old carry enters at bit 0 and the mask drops the old bit 7: 80h with carry 1 gives
        // 01h.
        out.Effect("rcl A<<1=%.2Xh<<1:=%.2Xh", a, (a * 2 + carry) & 0xFF);
        return 0;
      case 0x1F:
        out.Mnemonic("RAR");
        // The old carry enters at bit 7. The sum is at most 128 + 127, so no mask is needed: 01h
        // with carry 1 gives 80h.
        out.Effect("rcr A>>1=%.2Xh>>1:=%.2Xh", a, carry * 128 + a / 2);
        return 0;
      case 0x22: {
        out.Mnemonic("SHLD im16");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("SHLD %.4Xh", nn);
        out.Effect("[%.4Xh]:=(HL=%.4Xh)", nn, hl);
        return 0;
      }
      case 0x2A: {
        out.Mnemonic("LHLD im16");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LHLD %.4Xh", nn);
        uint16_t word = 0;
        if (!PeekWord(nn, &word)) return -1;
        out.Effect("HL:=([%.4Xh]=%.4Xh)", nn, word);
        return 0;
      }
      case 0x32: {
        out.Mnemonic("STA im16");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("STA %.4Xh", nn);
        out.Effect("[%.4Xh]:=(A=%.2Xh)", nn, a);
        return 0;
      }
      case 0x3A: {
        out.Mnemonic("LDA im16");
        uint16_t nn = 0;
        if (!ReadNextWord(&nn)) return -1;
        out.Mnemonic("LDA %.4Xh", nn);
        uint8_t v = 0;
        if (!PeekByte(nn, &v)) return -1;
        out.Effect("A:=([%.4Xh]=%.2Xh)", nn, v);
        return 0;
      }
      case 0x27: {
        out.Mnemonic("DAA");
        // The index is A in bits 0-7, carry in bit 8 and AC, bit 4 of the flags, moved to bit 9: A
        // = 9Bh with carry alone gives 19Bh. The high byte of the entry is the new A.
        const uint32_t index = a | carry << 8 | (regs.f & kI8080FlagAC) << 5;
        out.Effect("daa (A=%.2Xh):=%.2Xh", a, I8080DaaTable[index] >> 8);
        return 0;
      }
      case 0x2F:
        out.Mnemonic("CMA");
        out.Effect("not ~A:=%.2Xh", ~a & 0xFF);
        return 0;
      case 0x37:
        out.Mnemonic("STC");
        out.Effect("C_FLAG:=1");
        return 0;
      case 0x3F:
        out.Mnemonic("CMC");
        out.Effect("C_FLAG^1:=%c", carry ? '0' : '1');
        return 0;
      // The sixteen opcodes left over by the first switch each have a case above, so none arrives
      // here.
      default:
        return 0;
    }
  }

  // C0h-FFh.
  const int condition = dst;
  // Columns 0, 2, 4, 6 and 7 have the same form in every row of C0h-FFh. Columns 1, 3 and 5 mix
  // instructions and are taken one by one in the next switch.
  switch (op & 7) {
    case 0: {  // conditional return
      out.Mnemonic("%s", kConditions[condition].ret);
      out.kind = 2;
      uint16_t target = 0;
      // The return address is read whether or not the return is taken, since the text names the
      // target either way.
      if (!ReadStackWord(&target)) return -1;
      out.ConditionalEffect(DisassemblyText::Transfer::kReturn, condition, regs.f, target,
                            disassemblyCursor_);
      return 0;
    }
    case 2: {  // conditional jump
      const char* name = kConditions[condition].jump;
      out.Mnemonic("%s im16", name);
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.kind = 2;
      out.Mnemonic("%s %.4Xh", name, target);
      // The cursor has passed the operand by now and stands at the next instruction, which the
      // direction mark needs: JNZ 0100h at 0200h with Z clear is marked "-", next being 0203h.
      out.ConditionalEffect(DisassemblyText::Transfer::kJump, condition, regs.f, target,
                            disassemblyCursor_);
      return 0;
    }
    case 4: {  // conditional call
      const char* name = kConditions[condition].call;
      out.Mnemonic("%s im16", name);
      out.kind = 1;
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.Mnemonic("%s %.4Xh", name, target);
      out.ConditionalEffect(DisassemblyText::Transfer::kCall, condition, regs.f, target,
                            disassemblyCursor_);
      return 0;
    }
    case 6: {  // ALU with an immediate byte
      const char* name = kAlu[dst].immediate;
      out.Mnemonic("%s A,im8", name);
      uint8_t n = 0;
      if (!ReadNextByte(&n)) return -1;
      out.Mnemonic("%s A,%.2Xh", name, n);
      char letters[6];
      CompareLetters(a, n, letters);
      // With immediate true the name and hl are not looked at, so the null does not mean [HL]
      // here.
      out.AluEffect(dst, nullptr, true, hl, a, n, carry, AluResult(dst, a, n, carry), letters);
      return 0;
    }
    case 7:  // RST n
      out.Mnemonic("RST %d", condition);
      // RST n enters at n * 8, so RST 7 shows 38h.
      out.Effect("*int %d (%.2Xh)", condition, condition * 8);
      return 0;
    default:
      break;
  }

  switch (op) {
    case 0xC3:
    case 0xCB: {
      const char* name = op == 0xC3 ? "JMP" : "*JMP (undoc)";
      out.Mnemonic("%s im16", name);
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.kind = 2;
      out.Mnemonic("%s %.4Xh", name, target);
      out.Effect("*jmp %.4Xh", target);
      return 0;
    }
    case 0xCD:
    case 0xDD:
    case 0xED:
    case 0xFD: {
      // DDh, EDh and FDh act as CALL on the i8080 and are followed by an address too, so the word
      // is read for all four.
      const char* name = op == 0xCD ? "CALL" : "*CALL (undoc)";
      out.Mnemonic("%s im16", name);
      out.kind = 1;
      uint16_t target = 0;
      if (!ReadNextWord(&target)) return -1;
      out.Mnemonic("%s %.4Xh", name, target);
      out.Effect("*call %.4Xh", target);
      return 0;
    }
    case 0xC9:
    case 0xD9: {
      out.Mnemonic(op == 0xC9 ? "RET" : "*RET (undoc)");
      uint16_t target = 0;
      if (!ReadStackWord(&target)) return -1;
      out.Effect("*ret %.4Xh", target);
      return 0;
    }
    case 0xC1:
    case 0xD1:
    case 0xE1:
    case 0xF1: {
      static const char* const kNames[4] = {"POP B", "POP D", "POP H", "POP PSW"};
      static const char* const kPairs[4] = {"BC", "DE", "HL", "AF"};
      out.Mnemonic("%s", kNames[pair]);
      const uint16_t sp = regs.sp;
      uint16_t word = 0;
      if (!ReadStackWord(&word)) return -1;
      out.Effect("pop %s:=%.4Xh <=([SP]=[%.4Xh])+2", kPairs[pair], word, sp);
      return 0;
    }
    case 0xC5:
    case 0xD5:
    case 0xE5:
    case 0xF5: {
      static const char* const kNames[4] = {"PUSH B", "PUSH D", "PUSH H", "PUSH PSW"};
      static const char* const kPairs[4] = {"BC", "DE", "HL", "AF"};
      // PSW has A in the high byte and the flags in the low one: A = 12h and F = 02h give 1202h.
      const uint32_t value = pair == 3 ? (a << 8 | regs.f) : pairValues[pair];
      out.Mnemonic("%s", kNames[pair]);
      out.Effect("push %s=%.4Xh =>([SP-2]=[%.4Xh])", kPairs[pair], value,
                 (regs.sp - 2) & 0xFFFF);
      return 0;
    }
    case 0xD3:
    case 0xDB: {
      const bool output = op == 0xD3;
      out.Mnemonic(output ? "OUT im8" : "IN im8");
      uint8_t port = 0;
      if (!ReadNextByte(&port)) return -1;
      if (output) {
        out.Mnemonic("OUT %.2Xh", port);
        out.Effect("out %.2Xh,A=%.2Xh", port, a);
      } else {
        out.Mnemonic("IN %.2Xh", port);
        // No input value is shown: finding it out would take a real port read, and decoding only
        // peeks.
        out.Effect("in A,%.2Xh", port);
      }
      return 0;
    }
    case 0xE3: {
      out.Mnemonic("XTHL");
      uint16_t word = 0;
      // XTHL leaves SP where it is, so the word is peeked at regs.sp and the stack cursor does not
      // move.
      if (!PeekWord(regs.sp, &word)) return -1;
      out.Effect("xchg [SP]=[%.4Xh]=%.4Xh, HL=%.4Xh", regs.sp, word, hl);
      return 0;
    }
    case 0xE9:
      out.Mnemonic("PCHL");
      out.Effect("*jmp HL=%.4Xh", hl);
      out.kind = 2;
      return 0;
    case 0xEB:
      out.Mnemonic("XCHG");
      out.Effect("xchg DE=%.4Xh, HL=%.4Xh", regs.de, hl);
      return 0;
    case 0xF9:
      out.Mnemonic("SPHL");
      out.Effect("SP:=(HL=%.4Xh)", hl);
      return 0;
    case 0xF3:
      out.Mnemonic("DI");
      out.Effect("I_FLAG:=0 (disable hwint)");
      return 0;
    case 0xFB:
      out.Mnemonic("EI");
      out.Effect("I_FLAG:=1 (enable hwint)");
      return 0;
    // The 24 opcodes of columns 1, 3 and 5 each have a case above, so none arrives here.
    default:
      return 0;
  }
}

}  // namespace emu
