// The prefixed groups of the Z80: CB, ED, DD/FD and DD/FD CB.
//
// The main loop hands each group the core's fields (its locals written
// back); the group fetches the rest of the instruction at PC, runs it and
// charges its count from its table when it succeeds. A group that answers
// false has charged nothing; the loop then ends the run and puts PC back on
// the prefix.
#include "emu/cpu/z80.h"
#include "emu/cpu/z80_tables.h"

namespace emu {
namespace {

// A rotate or shift by bits 5-3 of a CB operation: the result, and the bit
// shifted out in *out.
uint8_t Shift(int kind, uint8_t v, uint8_t carry, uint8_t* out) {
  switch (kind & 7) {
    case 0: *out = v >> 7; return static_cast<uint8_t>(v << 1 | v >> 7);            // RLC
    case 1: *out = v & 1; return static_cast<uint8_t>(v >> 1 | v << 7);             // RRC
    case 2: *out = v >> 7; return static_cast<uint8_t>(v << 1 | (carry & 1));       // RL
    case 3: *out = v & 1; return static_cast<uint8_t>(v >> 1 | (carry & 1) << 7);   // RR
    case 4: *out = v >> 7; return static_cast<uint8_t>(v << 1);                     // SLA
    case 5: *out = v & 1; return static_cast<uint8_t>(v >> 1 | (v & 0x80));         // SRA
    case 6: *out = v >> 7; return static_cast<uint8_t>(v << 1 | 1);                 // SLL
    default: *out = v & 1; return static_cast<uint8_t>(v >> 1);                     // SRL
  }
}

// A CB or DD/FD CB operation on v: the result (BIT leaves v) and the flags.
uint8_t BitOperation(uint8_t op, uint8_t v, uint8_t* f) {
  const int bit = (op >> 3) & 7;
  switch (op >> 6) {
    case 0: {
      uint8_t out = 0;
      const uint8_t result = Shift(bit, v, *f, &out);
      *f = static_cast<uint8_t>(Z80FlagsSZP[result] | out);
      return result;
    }
    case 1:  // BIT: Z and P/V when the bit is 0, S for bit 7 set; C stays
      *f = static_cast<uint8_t>((*f & kZ80FlagC) | kZ80FlagH | Z80FlagsSZP[v & (1u << bit)]);
      return v;
    case 2: return static_cast<uint8_t>(v & ~(1u << bit));  // RES
    default: return static_cast<uint8_t>(v | (1u << bit));  // SET
  }
}

// The eight ALU operations on A by bits 5-3 of the opcode.
void Alu(int operation, uint8_t v, CCpu8080Family::Registers& r) {
  switch (operation & 7) {
    case 0: r.f = CCpuZ80::Add8(r.a, v); break;
    case 1: r.f = CCpuZ80::Adc8(r.a, v, r.f); break;
    case 2: r.f = CCpuZ80::Sub8(r.a, v); break;
    case 3: r.f = CCpuZ80::Sbc8(r.a, v, r.f); break;
    case 4:
      r.a &= v;
      r.f = static_cast<uint8_t>(Z80FlagsSZP[r.a] | kZ80FlagH);
      break;
    case 5:
      r.a ^= v;
      r.f = Z80FlagsSZP[r.a];
      break;
    case 6:
      r.a |= v;
      r.f = Z80FlagsSZP[r.a];
      break;
    default: r.f = CCpuZ80::Compare8(r.a, v); break;
  }
}

// The rest of a step of INI, IND, OUTI, OUTD and their repeating forms after
// the transfer: HL steps, B counts down, the flags (the repeating forms set Z
// and N whatever B is), and a repeat while B is not 0 (PC back on the ED).
// Answers the extra cycles.
int32_t StepPortBlock(CCpu8080Family::Registers& r, uint16_t step, bool repeat) {
  r.hl = static_cast<uint16_t>(r.hl + step);
  r.bc = static_cast<uint16_t>(r.bc - 0x100);
  const bool more = (r.bc >> 8) != 0;
  if (repeat) {
    r.f |= kZ80FlagZ | kZ80FlagN;
  } else {
    r.f = static_cast<uint8_t>((r.f & 0xBD) | kZ80FlagN | (more ? 0 : kZ80FlagZ));
  }
  if (!repeat || !more) return 0;
  r.pc = static_cast<uint16_t>(r.pc - 2);
  return kZ80RepeatExtra;
}

uint16_t Displaced(uint16_t base, uint8_t d) {
  return static_cast<uint16_t>(base + static_cast<int8_t>(d));
}

}  // namespace

// ---- CB ----------------------------------------------------------------------

bool CCpuZ80::ExecuteCB() {
  uint8_t op = 0;
  if (!FetchByte(&op)) return false;
  const int r = op & 7;
  uint8_t v = 0;
  if (r == 6) {
    if (!ReadByte(regs.hl, &v)) return false;
  } else {
    v = GetRegister(r);
  }
  uint8_t f = regs.f;
  const uint8_t result = BitOperation(op, v, &f);
  if ((op & 0xC0) != 0x40) {
    if (r == 6) {
      if (!WriteByte(regs.hl, result)) return false;
    } else {
      SetRegister(r, result);
    }
  }
  regs.f = f;
  remainingBudget_ -= Z80CyclesCB[op];
  return true;
}

// ---- ED ----------------------------------------------------------------------

bool CCpuZ80::ExecuteED() {
  uint8_t op = 0;
  if (!FetchByte(&op)) return false;
  int32_t cycles = Z80CyclesED[op];
  uint16_t* const pairs[4] = {&regs.bc, &regs.de, &regs.hl, &regs.sp};
  uint16_t& pair = *pairs[(op >> 4) & 3];
  // The block instructions step HL (and DE) up or down.
  const uint16_t step = (op & 0x08) ? 0xFFFF : 1;
  const bool repeat = (op & 0x10) != 0;
  switch (op) {
    case 0x40: case 0x48: case 0x50: case 0x58:
    case 0x60: case 0x68: case 0x70: case 0x78: {  // IN r,(C); IN (C) sets flags only
      uint8_t retry = 0;
      const uint8_t value = ReadPort(regs.bc, &retry);
      if (breakMark_) return false;
      if (retry) {
        regs.pc = instructionStart_;
        break;
      }
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) | Z80FlagsSZP[value]);
      if (op != 0x70) SetRegister((op >> 3) & 7, value);
    } break;
    case 0x41: case 0x49: case 0x51: case 0x59:
    case 0x61: case 0x69: case 0x71: case 0x79:  // OUT (C),r; ED 71 writes 0
      WritePort(regs.bc, op == 0x71 ? 0 : GetRegister((op >> 3) & 7));
      if (breakMark_) return false;
      break;
    case 0x42: case 0x52: case 0x62: case 0x72:    // SBC HL,rr
    case 0x4A: case 0x5A: case 0x6A: case 0x7A: {  // ADC HL,rr
      const uint32_t x = regs.hl;
      const uint32_t y = pair;
      const uint32_t carry = regs.f & kZ80FlagC;
      const bool subtract = (op & 0x08) == 0;
      const uint32_t r = subtract ? x - y - carry : x + y + carry;
      const uint32_t overflow = subtract ? (x ^ y) & (x ^ r) : ~(x ^ y) & (y ^ r);
      regs.f = static_cast<uint8_t>(((r >> 16) & kZ80FlagC) | (((x ^ y ^ r) >> 8) & kZ80FlagH) |
                                    ((overflow >> 13) & kZ80FlagPV) |
                                    ((r & 0xFFFF) == 0 ? kZ80FlagZ : 0) | ((r >> 8) & kZ80FlagS) |
                                    (subtract ? kZ80FlagN : 0));
      regs.hl = static_cast<uint16_t>(r);
    } break;
    case 0x43: case 0x53: case 0x63: case 0x73: {  // LD (nn),rr
      uint16_t address = 0;
      if (!FetchWord(&address) || !WriteWord(address, pair)) return false;
    } break;
    case 0x4B: case 0x5B: case 0x6B: case 0x7B: {  // LD rr,(nn)
      uint16_t address = 0;
      uint16_t value = 0;
      if (!FetchWord(&address) || !ReadWord(address, &value)) return false;
      pair = value;
    } break;
    case 0x44: {  // NEG
      uint8_t result = 0;
      regs.f = Sub8(result, regs.a);
      regs.a = result;
    } break;
    case 0x45:    // RETN
    case 0x4D: {  // RETI: no signal to the interrupt service
      uint16_t target = 0;
      if (!PopWord(&target)) return false;
      regs.pc = target;
      interruptsAllowed_ = iff2_;
    } break;
    case 0x46: interruptMode_ = 0; break;  // IM 0
    case 0x56: interruptMode_ = 1; break;  // IM 1
    case 0x5E: interruptMode_ = 2; break;  // IM 2
    case 0x47: ext.ir = static_cast<uint16_t>(regs.a << 8 | (ext.ir & 0xFF)); break;  // LD I,A
    case 0x4F: ext.ir = static_cast<uint16_t>((ext.ir & 0xFF00) | regs.a); break;     // LD R,A
    case 0x57:    // LD A,I
    case 0x5F: {  // LD A,R: P/V shows IFF2
      regs.a = static_cast<uint8_t>(op == 0x57 ? ext.ir >> 8 : ext.ir);
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) | Z80FlagsSZ[regs.a] |
                                    (iff2_ ? kZ80FlagPV : 0));
    } break;
    case 0x67:    // RRD
    case 0x6F: {  // RLD
      uint8_t m = 0;
      if (!ReadByte(regs.hl, &m)) return false;
      const uint8_t a = regs.a;
      uint8_t written;
      if (op == 0x67) {
        written = static_cast<uint8_t>(a << 4 | m >> 4);
        regs.a = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
      } else {
        written = static_cast<uint8_t>(m << 4 | (a & 0x0F));
        regs.a = static_cast<uint8_t>((a & 0xF0) | m >> 4);
      }
      if (!WriteByte(regs.hl, written)) {
        regs.a = a;
        return false;
      }
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) | Z80FlagsSZP[regs.a]);
    } break;
    case 0xA0: case 0xA8: case 0xB0: case 0xB8: {  // LDI, LDD, LDIR, LDDR
      uint8_t v = 0;
      if (!ReadByte(regs.hl, &v) || !WriteByte(regs.de, v)) return false;
      regs.hl = static_cast<uint16_t>(regs.hl + step);
      regs.de = static_cast<uint16_t>(regs.de + step);
      regs.bc = static_cast<uint16_t>(regs.bc - 1);
      regs.f = static_cast<uint8_t>((regs.f & 0xE9) | (regs.bc != 0 ? kZ80FlagPV : 0));
      if (repeat && regs.bc != 0) {
        regs.pc = static_cast<uint16_t>(regs.pc - 2);
        cycles += kZ80RepeatExtra;
      }
    } break;
    case 0xA1: case 0xA9: case 0xB1: case 0xB9: {  // CPI, CPD, CPIR, CPDR
      uint8_t v = 0;
      if (!ReadByte(regs.hl, &v)) return false;
      regs.hl = static_cast<uint16_t>(regs.hl + step);
      regs.bc = static_cast<uint16_t>(regs.bc - 1);
      const uint32_t difference = uint32_t{regs.a} - v;
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) | kZ80FlagN |
                                    Z80FlagsSZ[difference & 0xFF] |
                                    ((regs.a ^ v ^ difference) & kZ80FlagH) |
                                    (regs.bc != 0 ? kZ80FlagPV : 0));
      if (repeat && regs.bc != 0 && (difference & 0xFF) != 0) {
        regs.pc = static_cast<uint16_t>(regs.pc - 2);
        cycles += kZ80RepeatExtra;
      }
    } break;
    case 0xA2: case 0xAA: case 0xB2: case 0xBA: {  // INI, IND, INIR, INDR
      uint8_t retry = 0;
      const uint8_t value = ReadPort(regs.bc, &retry);
      if (breakMark_) return false;
      if (retry) {
        regs.pc = instructionStart_;
        break;
      }
      if (!WriteByte(regs.hl, value)) return false;
      cycles += StepPortBlock(regs, step, repeat);
    } break;
    case 0xA3: case 0xAB: case 0xB3: case 0xBB: {  // OUTI, OUTD, OTIR, OTDR
      uint8_t v = 0;
      if (!ReadByte(regs.hl, &v)) return false;
      // The port is BC before B counts down.
      WritePort(regs.bc, v);
      if (breakMark_) return false;
      cycles += StepPortBlock(regs, step, repeat);
    } break;
    default:
      if (op >= 0x40 && op < 0x80) {
        // No ED meaning: the ED is a no-operation and the byte runs next.
        regs.pc = static_cast<uint16_t>(regs.pc - 1);
      } else if ((traceInvalidOpcode || breakInvalidOpcode) &&
                 Trace(traceInvalidOpcode, breakInvalidOpcode, "Invalid Opcode")) {
        return false;
      }
      break;
  }
  remainingBudget_ -= cycles;
  return true;
}

// ---- DD and FD ---------------------------------------------------------------

bool CCpuZ80::ExecuteIndexed(uint16_t& xy) {
  uint8_t op = 0;
  if (!FetchByte(&op)) return false;
  const int32_t cycles = Z80CyclesXY[op];
  // The halves of the index register by a register field: 4 high, 5 low.
  const auto half = [&xy](int index) {
    return static_cast<uint8_t>(index == 4 ? xy >> 8 : xy);
  };
  const auto setHalf = [&xy](int index, uint8_t value) {
    xy = static_cast<uint16_t>(index == 4 ? (xy & 0x00FF) | value << 8 : (xy & 0xFF00) | value);
  };
  const int dst = (op >> 3) & 7;
  const int src = op & 7;
  bool indexed = true;
  switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39: {  // ADD XY,rr
      const uint32_t values[4] = {regs.bc, regs.de, xy, regs.sp};
      const uint32_t v = values[(op >> 4) & 3];
      const uint32_t s = xy + v;
      regs.f = static_cast<uint8_t>((regs.f & 0xEC) | (((xy ^ v ^ s) >> 8) & kZ80FlagH) |
                                    (s >> 16));
      xy = static_cast<uint16_t>(s);
    } break;
    case 0x21:
      if (!FetchWord(&xy)) return false;
      break;
    case 0x22: {
      uint16_t address = 0;
      if (!FetchWord(&address) || !WriteWord(address, xy)) return false;
    } break;
    case 0x2A: {
      uint16_t address = 0;
      uint16_t value = 0;
      if (!FetchWord(&address) || !ReadWord(address, &value)) return false;
      xy = value;
    } break;
    case 0x23: xy = static_cast<uint16_t>(xy + 1); break;
    case 0x2B: xy = static_cast<uint16_t>(xy - 1); break;
    case 0x24: case 0x2C: {  // INC XH, INC XL
      const uint8_t r = static_cast<uint8_t>(half(dst) + 1);
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) | Z80FlagsInc[r]);
      setHalf(dst, r);
    } break;
    case 0x25: case 0x2D: {  // DEC XH, DEC XL
      const uint8_t r = static_cast<uint8_t>(half(dst) - 1);
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) | Z80FlagsDec[r]);
      setHalf(dst, r);
    } break;
    case 0x26: case 0x2E: {  // LD XH,n, LD XL,n
      uint8_t n = 0;
      if (!FetchByte(&n)) return false;
      setHalf(dst, n);
    } break;
    case 0x34: case 0x35: {  // INC (XY+d), DEC (XY+d)
      uint8_t d = 0;
      uint8_t v = 0;
      if (!FetchByte(&d)) return false;
      const uint16_t address = Displaced(xy, d);
      if (!ReadByte(address, &v)) return false;
      const bool increment = op == 0x34;
      const uint8_t r = static_cast<uint8_t>(increment ? v + 1 : v - 1);
      if (!WriteByte(address, r)) return false;
      regs.f = static_cast<uint8_t>((regs.f & kZ80FlagC) |
                                    (increment ? Z80FlagsInc[r] : Z80FlagsDec[r]));
    } break;
    case 0x36: {  // LD (XY+d),n: d comes first
      uint8_t d = 0;
      uint8_t n = 0;
      if (!FetchByte(&d) || !FetchByte(&n) || !WriteByte(Displaced(xy, d), n)) return false;
    } break;
    case 0xCB:
      return ExecuteIndexedCB(xy);
    case 0xE1: {
      uint16_t value = 0;
      if (!PopWord(&value)) return false;
      xy = value;
    } break;
    case 0xE3: {  // EX (SP),XY
      uint16_t value = 0;
      if (!ReadWord(regs.sp, &value) || !WriteWord(regs.sp, xy)) return false;
      xy = value;
    } break;
    case 0xE5:
      if (!PushWord(xy)) return false;
      break;
    case 0xE9: regs.pc = xy; break;
    case 0xF9: regs.sp = xy; break;
    default:
      if (op >= 0x40 && op < 0x80 && op != 0x76) {
        if (src == 6) {  // LD r,(XY+d) with the plain H and L
          uint8_t d = 0;
          uint8_t v = 0;
          if (!FetchByte(&d) || !ReadByte(Displaced(xy, d), &v)) return false;
          SetRegister(dst, v);
        } else if (dst == 6) {  // LD (XY+d),r with the plain H and L
          uint8_t d = 0;
          if (!FetchByte(&d) || !WriteByte(Displaced(xy, d), GetRegister(src))) return false;
        } else if (dst == 4 || dst == 5 || src == 4 || src == 5) {
          const uint8_t v = (src == 4 || src == 5) ? half(src) : GetRegister(src);
          if (dst == 4 || dst == 5) {
            setHalf(dst, v);
          } else {
            SetRegister(dst, v);
          }
        } else {
          indexed = false;
        }
      } else if (op >= 0x80 && op < 0xC0 && (src == 4 || src == 5 || src == 6)) {
        uint8_t v = 0;
        if (src == 6) {
          uint8_t d = 0;
          if (!FetchByte(&d) || !ReadByte(Displaced(xy, d), &v)) return false;
        } else {
          v = half(src);
        }
        Alu(dst, v, regs);
      } else {
        indexed = false;
      }
      break;
  }
  // Without an indexed meaning the prefix was a no-operation: the byte after
  // it runs next on its own (a further DDh or FDh starts a new prefix).
  if (!indexed) regs.pc = static_cast<uint16_t>(regs.pc - 1);
  remainingBudget_ -= cycles;
  return true;
}

// ---- DD CB and FD CB ---------------------------------------------------------

bool CCpuZ80::ExecuteIndexedCB(uint16_t& xy) {
  // The displacement and the operation byte, fetched as one word.
  uint16_t word = 0;
  if (!FetchWord(&word)) return false;
  const uint8_t op = static_cast<uint8_t>(word >> 8);
  const uint16_t address = Displaced(xy, static_cast<uint8_t>(word));
  uint8_t v = 0;
  if (!ReadByte(address, &v)) return false;
  uint8_t f = regs.f;
  const uint8_t result = BitOperation(op, v, &f);
  if ((op & 0xC0) != 0x40) {
    if (!WriteByte(address, result)) return false;
    // The forms outside (XY+d) alone also copy the result into a register.
    if ((op & 7) != 6) SetRegister(op & 7, result);
  }
  regs.f = f;
  remainingBudget_ -= Z80CyclesXYCB[op];
  return true;
}

}  // namespace emu
