// The prefixed groups of the Z80 disassembler. The CB and DD/FD CB groups
// describe every operation with an effect text; the ED group only its port
// instructions; the DD/FD group writes its mnemonics as templates in which
// "XY", "X" and "Y" stand for the index register and its halves, "R8" for
// the other register and "im8", "im16", "sim8", "n" for the operands, and
// writes no effect text.
#include "emu/cpu/z80_disasm_names.h"
#include "emu/cpu/z80_tables.h"

namespace emu {

using namespace z80_disasm;

namespace {

// Rotate and shift kinds by bits 5-3.
struct ShiftKind {
  const char* mnemonic;
  const char* effect;
  // Read only by DisassembleCb, to choose "<<1" or ">>1" in the effect text; the indexed form
  // prints no arrow.
  bool left;
};
// Indexed by the same kind number that ShiftResult switches on, so the order here and its case
// numbers must change together.
const ShiftKind kShifts[8] = {
    {"RLC", "rol", true},  {"RRC", "ror", false}, {"RL", "rcl", true},  {"RR", "rcr", false},
    {"SLA", "sal", true},  {"SRA", "sar", false}, {"SLL", "shl", true}, {"SRL", "shr", false},
};

// Works out the value the effect text shows, without touching the registers or flags. v must be
// 0-255 and carry 0 or 1; the callers get the latter by masking F with the carry flag, which is
// bit 0. Only kinds 2 and 3, the rotates through carry, use it.
unsigned ShiftResult(int kind, unsigned v, unsigned carry) {
  switch (kind) {
    // v / 128 is the old bit 7, which comes back in as bit 0: 81h gives 102h + 1 = 103h, masked to
    // 03h.
    case 0: return (2 * v + v / 128) & 0xFF;
    case 1: return v / 2 + 128 * (v % 2);
    case 2: return (2 * v + carry) & 0xFF;
    // The old carry enters at bit 7: 02h with carry set gives 01h + 80h = 81h.
    case 3: return v / 2 + 128 * carry;
    case 4: return (2 * v) & 0xFF;
    // Bit 7 is added back so the sign survives the shift: 82h gives 41h + 80h = C1h.
    case 5: return v / 2 + (v & 0x80);
    // Unlike kind 4, this shifts a 1 into bit 0: 40h gives 81h.
    case 6: return (2 * v + 1) & 0xFF;
    default: return v / 2;
  }
}

}  // namespace

// ---- CB ----------------------------------------------------------------------

bool CCpuZ80::DisassembleCb(DisassemblyText& out) {
  uint8_t op = 0;
  if (!ReadNextByte(&op)) {
    out.Mnemonic("???");
    return false;
  }
  // The opcode splits into group (bits 7-6), kind or bit number (bits 5-3) and operand (bits 2-0).
  // 7Eh is 01 111 110, so it reads as BIT 7,[HL].
  const int r = op & 7;
  const unsigned b = (op >> 3) & 7;
  const char* name = kRegisterNames[r];
  const char* effect = nullptr;
  switch (op >> 6) {
    case 0:
      out.Mnemonic("%s %s", kShifts[b].mnemonic, name);
      effect = kShifts[b].effect;
      break;
    case 1:
      out.Mnemonic("BIT %u,%s", b, name);
      effect = "testbit";
      break;
    case 2:
      out.Mnemonic("RES %u,%s", b, name);
      effect = "clearbit";
      break;
    default:
      out.Mnemonic("SET %u,%s", b, name);
      effect = "setbit";
      break;
  }
  uint8_t v = 0;
  // Operand 6 is memory, not a register, so its value has to come from the address in HL. If that
  // byte can't be read, the mnemonic is already written but the effect stays unset.
  if (r == 6) {
    if (!PeekByte(regs.hl, &v)) return false;
  } else {
    v = GetRegister(r);
  }
  // The effect is built up in pieces: this opening, the address for a memory operand, then value
  // and result. RLC B with B=81h becomes "rol (B=81h)<<1:=03h". The shifts have no bit number to
  // print, hence the separate format.
  if (op < 0x40) {
    out.Effect("%s (%s=", effect, name);
  } else {
    out.Effect("%s %u,(%s=", effect, b, name);
  }
  if (r == 6) out.AppendEffect("[%.4Xh]=", regs.hl);
  switch (op >> 6) {
    case 0:
      out.AppendEffect("%.2Xh)%s:=%.2Xh", v, kShifts[b].left ? "<<1" : ">>1",
                       ShiftResult(b, v, regs.f & kZ80FlagC));
      break;
    // BIT stores nothing, so it shows the tested bit and the resulting zero flag, which is the
    // inverse of that bit. Bit 3 of 08h gives "? 1 (zf:=0)".
    case 1: {
      const bool set = (v >> b) & 1;
      out.AppendEffect("%.2Xh) ? %c (%s)", v, set ? '1' : '0', set ? "zf:=0" : "ZF:=1");
    } break;
    case 2: out.AppendEffect("%.2Xh):=%.2Xh", v, v & ~(1u << b) & 0xFF); break;
    default: out.AppendEffect("%.2Xh):=%.2Xh", v, v | (1u << b)); break;
  }
  return true;
}

// ---- ED ----------------------------------------------------------------------

bool CCpuZ80::DisassembleEd(DisassemblyText& out) {
  uint8_t op = 0;
  if (!ReadNextByte(&op)) {
    out.Mnemonic("???");
    return false;
  }
  // Meaningful only for the port instructions, where bits 5-3 name the register.
  const int r = (op >> 3) & 7;
  const unsigned bc = regs.bc;
  if (op >= 0x40 && op < 0x80) {
    // In 40h-7Fh the low nibble settles the columns 0-3 and 8-Bh, which repeat across the rows.
    // The remaining opcodes follow no such pattern and fall through to the switch on the full
    // opcode.
    switch (op & 0x0F) {
      case 0x00:
      case 0x08:  // IN r,(C); ED 70 names no register
        // Here r is 6, for which the name table would wrongly give "[HL]", so this opcode must be
        // caught before the lookup.
        if (op == 0x70) {
          out.Mnemonic("IN %s%s(BC)", "", "");
          out.Effect("in %s%s(BC=%.4Xh)", "", "", bc);
        } else {
          out.Mnemonic("IN %s%s(BC)", kRegisterNames[r], ",");
          out.Effect("in %s%s(BC=%.4Xh)", kRegisterNames[r], ",", bc);
        }
        return true;
      case 0x01:
      case 0x09:  // OUT (C),r; ED 71 writes 0
        out.Effect("out (BC=%.4Xh),", bc);
        // As with ED 70, r is 6 here and must not reach kRegisterNames or GetRegister.
        if (op == 0x71) {
          out.Mnemonic("OUT (BC),%s", "0");
          out.AppendEffect("0");
        } else {
          out.Mnemonic("OUT (BC),%s", kRegisterNames[r]);
          out.AppendEffect("%s:=%.2Xh", kRegisterNames[r], GetRegister(r));
        }
        return true;
      case 0x02:
        out.Mnemonic("SBC HL,R16");
        return true;
      case 0x0A:
        out.Mnemonic("ADC HL,R16");
        return true;
      case 0x03:
      case 0x0B: {
        // Bit 3 gives the direction: set loads the pair from memory, clear stores it.
        out.Mnemonic((op & 0x08) ? "LD R16,(nn)" : "LD (nn),R16");
        uint16_t nn = 0;
        // The address is fetched only to step over the operand; its value isn't shown. A failed
        // fetch returns false with the mnemonic already in place.
        return ReadNextWord(&nn);
      }
      default:
        break;
    }
    switch (op) {
      case 0x44: out.Mnemonic("NEG A"); return true;
      case 0x45: out.Mnemonic("RETN"); return true;
      case 0x4D: out.Mnemonic("RETI"); return true;
      case 0x46: out.Mnemonic("IM 0"); return true;
      case 0x56: out.Mnemonic("IM 1"); return true;
      case 0x5E: out.Mnemonic("IM 2"); return true;
      case 0x47: out.Mnemonic("LD I,A"); return true;
      case 0x4F: out.Mnemonic("LD R,A"); return true;
      case 0x57: out.Mnemonic("LD A,I"); return true;
      case 0x5F: out.Mnemonic("LD A,R"); return true;
      case 0x67: out.Mnemonic("RRD"); return true;
      case 0x6F: out.Mnemonic("RLD"); return true;
      // Opcodes without an entry return false and leave both texts unwritten.
      default: return false;
    }
  }
  // The block instructions: A0h-A3h, A8h-ABh, B0h-B3h, B8h-BBh.
  static const char* const kBlock[16] = {"LDI",  "CPI",  "INI",  "OUTI", "LDD",  "CPD",
                                         "INB",  "OUTB", "LDIR", "CPIR", "INIR", "OTIR",
                                         "LDDR", "CPDR", "INDR", "OTDR"};
  if (op >= 0xA0 && op < 0xC0 && (op & 0x04) == 0) {
    // Bits 4-3 move down to bits 3-2 and join bits 1-0, closing the gap left by the clear bit 2.
    // B8h gives 0Ch | 0 = 12, "LDDR"; A9h gives 4 | 1 = 5, "CPD".
    out.Mnemonic("%s", kBlock[((op & 0x18) >> 1) | (op & 3)]);
    return true;
  }
  return false;
}

// ---- DD and FD ---------------------------------------------------------------

bool CCpuZ80::DisassembleIndexed(DisassemblyText& out, uint16_t xy, const char* name) {
  // xy and name matter only to the CB subgroup, which they are handed on to; the templates here
  // are the same for both index registers.
  uint8_t op = 0;
  if (!ReadNextByte(&op)) {
    out.Mnemonic("???");
    return false;
  }
  // The operand each template fetches: 1 a byte, 2 a word.
  int operand = 0;
  const char* mnemonic = nullptr;
  switch (op) {
    case 0x09: mnemonic = "ADD XY,BC"; break;
    case 0x19: mnemonic = "ADD XY,DE"; break;
    case 0x29: mnemonic = "ADD XY,XY"; break;
    case 0x39: mnemonic = "ADD XY,SP"; break;
    case 0x21: mnemonic = "LD XY,im16"; operand = 2; break;
    case 0x22: mnemonic = "LD (im16),XY"; operand = 2; break;
    case 0x2A: mnemonic = "LD XY,(im16)"; operand = 2; break;
    case 0x23: mnemonic = "INC XY"; break;
    case 0x2B: mnemonic = "DEC XY"; break;
    case 0x24: mnemonic = "INC X"; break;
    case 0x25: mnemonic = "DEC X"; break;
    case 0x26: mnemonic = "LD X,im8"; operand = 1; break;
    case 0x2C: mnemonic = "INC Y"; break;
    case 0x2D: mnemonic = "DEC Y"; break;
    case 0x2E: mnemonic = "LD Y,im8"; operand = 1; break;
    case 0x34: mnemonic = "INC (XY+sim8)"; operand = 1; break;
    case 0x35: mnemonic = "DEC (XY+sim8)"; operand = 1; break;
    case 0x36: mnemonic = "LD (XY+sim8),n"; operand = 2; break;  // displacement, then value
    // Only B, C, D, E and A appear as the other register. The codes that would name H or L mean
    // the index halves instead and have their own cases at 64h, 65h, 6Ch and 6Dh.
    case 0x44: case 0x4C: case 0x54: case 0x5C: case 0x7C: mnemonic = "LD R8,X"; break;
    case 0x45: case 0x4D: case 0x55: case 0x5D: case 0x7D: mnemonic = "LD R8,Y"; break;
    // 66h and 6Eh belong here: beside a memory operand, H and L remain the ordinary registers. 76h
    // would be the memory-to-memory slot and is left to the default, which rejects it.
    case 0x46: case 0x4E: case 0x56: case 0x5E: case 0x66: case 0x6E: case 0x7E:
      mnemonic = "LD R8,(XY+sim8)";
      operand = 1;
      break;
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x67: mnemonic = "LD X,R8"; break;
    case 0x64: case 0x6D: mnemonic = "NOP"; break;
    case 0x65: mnemonic = "LD X,Y"; break;
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6F: mnemonic = "LD Y,R8"; break;
    case 0x6C: mnemonic = "LD Y,X"; break;
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x77:
      mnemonic = "LD (XY+sim8),R8";
      operand = 1;
      break;
    // Returns directly, because the subgroup reads its own operands and writes its own texts.
    case 0xCB: return DisassembleIndexedCb(out, xy, name);
    case 0xE1: mnemonic = "POP XY"; break;
    case 0xE3: mnemonic = "EX (SP),XY"; break;
    case 0xE5: mnemonic = "PUSH XY"; break;
    case 0xE9: mnemonic = "JP (XY)"; break;
    case 0xF9: mnemonic = "LD SP,XY"; break;
    default:
      if (op >= 0x80 && op < 0xC0 && (op & 7) >= 4 && (op & 7) <= 6) {
        // ALU with a half or (XY+d); OR and CP keep two blanks.
        static const char* const kAlu[8] = {"ADD A,", "ADC A,", "SUB A,", "SBC A,",
                                            "AND A,", "XOR A,", "OR  A,", "CP  A,"};
        static const char* const kOperands[3] = {"X", "Y", "(XY+sim8)"};
        // Bits 5-3 pick the operation and bits 2-0, less 4, the operand: 96h gives entries 2 and
        // 2, "SUB A,(XY+sim8)".
        out.Mnemonic("%s%s", kAlu[(op >> 3) & 7], kOperands[(op & 7) - 4]);
        if ((op & 7) != 6) return true;
        uint8_t d = 0;
        return ReadNextByte(&d);
      }
      return false;
  }
  // Every case that gets here has set mnemonic; the others have returned. The text is written
  // before the operand is fetched, so a failed fetch still leaves it readable.
  out.Mnemonic("%s", mnemonic);
  if (operand == 1) {
    uint8_t n = 0;
    return ReadNextByte(&n);
  }
  if (operand == 2) {
    uint16_t nn = 0;
    return ReadNextWord(&nn);
  }
  return true;
}

// ---- DD CB and FD CB ---------------------------------------------------------

bool CCpuZ80::DisassembleIndexedCb(DisassemblyText& out, uint16_t xy, const char* name) {
  // The displacement comes before the opcode in this group, so the low byte of the word is the
  // displacement and the high byte the opcode.
  uint16_t word = 0;
  if (!ReadNextWord(&word)) {
    out.Mnemonic("???");
    return false;
  }
  const uint8_t d = static_cast<uint8_t>(word);
  const unsigned op = word >> 8;
  // The displacement is signed and the sum wraps at 16 bits: 0005h with F0h (-16) gives FFF5h.
  const unsigned address = static_cast<uint16_t>(xy + static_cast<int8_t>(d));
  uint8_t v = 0;
  // Fetched ahead of both texts, so unlike in DisassembleCb an unreadable byte leaves no mnemonic
  // either.
  if (!PeekByte(address, &v)) return false;
  const Displacement shown(d);
  const unsigned b = (op >> 3) & 7;
  const int r = op & 7;
  switch (op >> 6) {
    case 0:
      out.Mnemonic("%s (%s%c%.2Xh)", kShifts[b].mnemonic, name, shown.sign, shown.magnitude);
      out.Effect("%s ([%s%c%.2Xh]=[%.4Xh]=%.2Xh):=%.2Xh", kShifts[b].effect, name, shown.sign,
                 shown.magnitude, address, v, ShiftResult(b, v, regs.f & kZ80FlagC));
      break;
    case 1: {
      const bool set = (v >> b) & 1;
      out.Mnemonic("BIT %u,(%s%c%.2Xh)", b, name, shown.sign, shown.magnitude);
      out.Effect("testbit %u,([%s%c%.2Xh]=[%.4Xh]=%.2Xh) ? %c (%s)", b, name, shown.sign,
                 shown.magnitude, address, v, set ? '1' : '0', set ? "zf:=0" : "ZF:=1");
      // Leaves before the register suffix below, since BIT has no result to copy into a register.
      return true;
    }
    case 2:
      out.Mnemonic("RES %u,(%s%c%.2Xh)", b, name, shown.sign, shown.magnitude);
      out.Effect("clearbit %u,([%s%c%.2Xh]=[%.4Xh]):=%.2Xh", b, name, shown.sign,
                 shown.magnitude, address, v & ~(1u << b) & 0xFF);
      break;
    default:
      out.Mnemonic("SET %u,(%s%c%.2Xh)", b, name, shown.sign, shown.magnitude);
      out.Effect("setbit %u,([%s%c%.2Xh]=[%.4Xh]):=%.2Xh", b, name, shown.sign,
                 shown.magnitude, address, v | (1u << b));
      break;
  }
  // The forms outside (XY+d) alone also name the register that receives the
  // result.
  if (r != 6) {
    out.AppendMnemonic("->%s", kRegisterNames[r]);
    out.AppendEffect(op < 0x40 ? "->%s" : " (->%s)", kRegisterNames[r]);
  }
  return true;
}

}  // namespace emu
