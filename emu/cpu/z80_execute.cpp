// The Z80 instruction loop: the unprefixed opcodes.
//
// The loop is the i8080's, with the family's frame (cpu_8080family_loop.h):
// the registers, the remaining budget and the fast path's tables live in
// locals while the loop runs; every call that leaves the loop (handler pages,
// ports, hooks, interrupts, the prefixed groups) first writes the locals back
// (SYNC_OUT) and reads them again afterwards (SYNC_IN).
//
// CBh, DDh, EDh and FDh count 0 in the main table: their groups charge their
// own counts after the step, so a prefixed instruction is never suspended and
// may overrun the budget.
#include <climits>

#include "emu/cpu/z80.h"
#include "emu/cpu/z80_execute_ops.h"
#include "emu/cpu/z80_tables.h"

namespace emu {

int32_t CCpuZ80::Execute(int32_t budget) {
  constexpr int32_t callTakenExtra = kZ80CallTakenExtra;
  constexpr int32_t returnTakenExtra = kZ80ReturnTakenExtra;
  // Whether the instruction-count hook is installed (read by SYNC_IN).
  bool counting;
  LOOP_BEGIN(budget);

  while (rem > 0) {
    LOOP_STEP_START();
    if (QEL_UNLIKELY(counting)) {
      SYNC_OUT();
      CountInstruction();
      SYNC_IN();
      if (breakMark_) goto failed;
    }
  redispatch:
    switch (op) {
      // ---- 00h-3Fh ----
      case 0x00: break;  // NOP
      case 0x01: FETCH16(bc); break;  // LD rr,nn
      case 0x11: FETCH16(de); break;
      case 0x21: FETCH16(hl); break;
      case 0x31: FETCH16(sp); break;
      case 0x02: WRITE8(bc, a); break;  // LD (BC),A
      case 0x12: WRITE8(de, a); break;  // LD (DE),A
      case 0x0A: READ8(bc, a); break;   // LD A,(BC)
      case 0x1A: READ8(de, a); break;   // LD A,(DE)
      case 0x22: {  // LD (nn),HL
        uint32_t t;
        FETCH16(t);
        WRITE16(t, hl);
      } break;
      case 0x2A: {  // LD HL,(nn)
        uint32_t t;
        FETCH16(t);
        READ16(t, hl);
      } break;
      case 0x32: {  // LD (nn),A
        uint32_t t;
        FETCH16(t);
        WRITE8(t, a);
      } break;
      case 0x3A: {  // LD A,(nn)
        uint32_t t;
        FETCH16(t);
        READ8(t, a);
      } break;
      case 0x03: bc = (bc + 1) & 0xFFFF; break;  // INC rr
      case 0x13: de = (de + 1) & 0xFFFF; break;
      case 0x23: hl = (hl + 1) & 0xFFFF; break;
      case 0x33: sp = (sp + 1) & 0xFFFF; break;
      case 0x0B: bc = (bc - 1) & 0xFFFF; break;  // DEC rr
      case 0x1B: de = (de - 1) & 0xFFFF; break;
      case 0x2B: hl = (hl - 1) & 0xFFFF; break;
      case 0x3B: sp = (sp - 1) & 0xFFFF; break;
      case 0x04: INC8(B, SET_B); break;
      case 0x0C: INC8(C, SET_C); break;
      case 0x14: INC8(D, SET_D); break;
      case 0x1C: INC8(E, SET_E); break;
      case 0x24: INC8(H, SET_H); break;
      case 0x2C: INC8(L, SET_L); break;
      case 0x3C: INC8(a, SET_A); break;
      case 0x34: {  // INC (HL)
        uint32_t m;
        READ8(hl, m);
        m = (m + 1) & 0xFF;
        f = (f & kZ80FlagC) | Z80FlagsInc[m];
        WRITE8(hl, m);
      } break;
      case 0x05: DEC8(B, SET_B); break;
      case 0x0D: DEC8(C, SET_C); break;
      case 0x15: DEC8(D, SET_D); break;
      case 0x1D: DEC8(E, SET_E); break;
      case 0x25: DEC8(H, SET_H); break;
      case 0x2D: DEC8(L, SET_L); break;
      case 0x3D: DEC8(a, SET_A); break;
      case 0x35: {  // DEC (HL)
        uint32_t m;
        READ8(hl, m);
        m = (m - 1) & 0xFF;
        f = (f & kZ80FlagC) | Z80FlagsDec[m];
        WRITE8(hl, m);
      } break;
      case 0x06: LOAD_IMMEDIATE(SET_B)  // LD r,n
      case 0x0E: LOAD_IMMEDIATE(SET_C)
      case 0x16: LOAD_IMMEDIATE(SET_D)
      case 0x1E: LOAD_IMMEDIATE(SET_E)
      case 0x26: LOAD_IMMEDIATE(SET_H)
      case 0x2E: LOAD_IMMEDIATE(SET_L)
      case 0x3E: FETCH8(a); break;
      case 0x36: {  // LD (HL),n
        uint32_t t;
        FETCH8(t);
        WRITE8(hl, t);
      } break;
      // The accumulator rotates keep S, Z, P/V and bits 5 and 3.
      case 0x07:  // RLCA
        a = ((a << 1) | (a >> 7)) & 0xFF;
        f = (f & 0xEC) | (a & kZ80FlagC);
        break;
      case 0x0F: {  // RRCA
        const uint32_t out = a & 1;
        a = (a >> 1) | (out << 7);
        f = (f & 0xEC) | out;
      } break;
      case 0x17: {  // RLA
        const uint32_t out = a >> 7;
        a = ((a << 1) | (f & kZ80FlagC)) & 0xFF;
        f = (f & 0xEC) | out;
      } break;
      case 0x1F: {  // RRA
        const uint32_t out = a & 1;
        a = (a >> 1) | ((f & kZ80FlagC) << 7);
        f = (f & 0xEC) | out;
      } break;
      case 0x08: {  // EX AF,AF'
        const uint32_t ta = a;
        const uint32_t tf = f;
        a = ext.a2;
        f = ext.f2;
        ext.a2 = static_cast<uint8_t>(ta);
        ext.f2 = static_cast<uint8_t>(tf);
      } break;
      case 0x09: ADD16(bc); break;  // ADD HL,rr
      case 0x19: ADD16(de); break;
      case 0x29: ADD16(hl); break;
      case 0x39: ADD16(sp); break;
      case 0x10: {  // DJNZ e
        uint32_t d;
        FETCH8(d);
        const uint32_t b = (B - 1) & 0xFF;
        SET_B(b);
        if (b != 0) {
          pc = (pc + static_cast<uint32_t>(static_cast<int8_t>(d))) & 0xFFFF;
          rem -= kZ80JumpTakenExtra;
        }
      } break;
      case 0x18: {  // JR e
        uint32_t d;
        FETCH8(d);
        pc = (pc + static_cast<uint32_t>(static_cast<int8_t>(d))) & 0xFFFF;
      } break;
      case 0x20: JR_IF(COND_NZ)
      case 0x28: JR_IF(COND_Z)
      case 0x30: JR_IF(COND_NC)
      case 0x38: JR_IF(COND_C)
      case 0x27: {  // DAA
        const uint32_t r = Z80DaaTable[Z80DaaIndex(a, f)];
        a = r >> 8;
        f = r & 0xFF;
      } break;
      case 0x2F:  // CPL: H and N set
        a ^= 0xFF;
        f |= kZ80FlagH | kZ80FlagN;
        break;
      case 0x37: f = (f & 0xEC) | kZ80FlagC; break;  // SCF
      case 0x3F:  // CCF: H takes the old carry
        f = ((f & 0xED) | ((f & kZ80FlagC) << 4)) ^ kZ80FlagC;
        break;

      // ---- 40h-7Fh: LD, HALT ----
      OPERAND_ROW(0x40, SET_B)
      OPERAND_ROW(0x48, SET_C)
      OPERAND_ROW(0x50, SET_D)
      OPERAND_ROW(0x58, SET_E)
      OPERAND_ROW(0x60, SET_H)
      OPERAND_ROW(0x68, SET_L)
      OPERAND_ROW(0x78, SET_A)
      case 0x70: WRITE8(hl, B); break;
      case 0x71: WRITE8(hl, C); break;
      case 0x72: WRITE8(hl, D); break;
      case 0x73: WRITE8(hl, E); break;
      case 0x74: WRITE8(hl, H); break;
      case 0x75: WRITE8(hl, L); break;
      case 0x77: WRITE8(hl, a); break;
      case 0x76:  // HALT
        if (QEL_UNLIKELY(opcodeHook_ != nullptr)) {
          int32_t asked = 0x76;
          SYNC_OUT();
          const bool ok = AskOpcodeHook(&asked, 0);
          SYNC_IN();
          if (!ok) goto failed;
          if (asked < 0) break;  // done: charged, going on behind the HALT
          if (asked != 0x76) {
            op = static_cast<uint32_t>(asked) & 0xFF;
            goto replaced;
          }
        }
      halt:
        // The processor stays on the HALT, one step after the other, until an
        // NMI or an interrupt entry steps over it.
        pc = (pc - 1) & 0xFFFF;
        halted_ = true;
        break;

      // ---- 80h-BFh: ALU with a register or (HL) ----
      OPERAND_ROW(0x80, ALU_ADD)
      OPERAND_ROW(0x88, ALU_ADC)
      OPERAND_ROW(0x90, ALU_SUB)
      OPERAND_ROW(0x98, ALU_SBC)
      OPERAND_ROW(0xA0, ALU_AND)
      OPERAND_ROW(0xA8, ALU_XOR)
      OPERAND_ROW(0xB0, ALU_OR)
      OPERAND_ROW(0xB8, ALU_CP)

      // ---- C0h-FFh ----
      case 0xC0: RET_IF(COND_NZ)
      case 0xC8: RET_IF(COND_Z)
      case 0xD0: RET_IF(COND_NC)
      case 0xD8: RET_IF(COND_C)
      case 0xE0: RET_IF(COND_PO)
      case 0xE8: RET_IF(COND_PE)
      case 0xF0: RET_IF(COND_P)
      case 0xF8: RET_IF(COND_M)
      case 0xC2: JUMP_IF(COND_NZ)
      case 0xCA: JUMP_IF(COND_Z)
      case 0xD2: JUMP_IF(COND_NC)
      case 0xDA: JUMP_IF(COND_C)
      case 0xE2: JUMP_IF(COND_PO)
      case 0xEA: JUMP_IF(COND_PE)
      case 0xF2: JUMP_IF(COND_P)
      case 0xFA: JUMP_IF(COND_M)
      case 0xC4: CALL_IF(COND_NZ)
      case 0xCC: CALL_IF(COND_Z)
      case 0xD4: CALL_IF(COND_NC)
      case 0xDC: CALL_IF(COND_C)
      case 0xE4: CALL_IF(COND_PO)
      case 0xEC: CALL_IF(COND_PE)
      case 0xF4: CALL_IF(COND_P)
      case 0xFC: CALL_IF(COND_M)
      case 0xC3: {  // JP nn
        uint32_t t;
        FETCH16(t);
        pc = t;
      } break;
      case 0xCD: {  // CALL nn
        uint32_t t;
        FETCH16(t);
        PUSH16(pc);
        pc = t;
      } break;
      case 0xC9: POP16(pc); break;  // RET
      case 0xC1: POP16(bc); break;  // POP rr
      case 0xD1: POP16(de); break;
      case 0xE1: POP16(hl); break;
      case 0xF1: {  // POP AF: all eight bits of F as stored
        uint32_t t;
        POP16(t);
        f = t & 0xFF;
        a = t >> 8;
      } break;
      case 0xC5: PUSH16(bc); break;
      case 0xD5: PUSH16(de); break;
      case 0xE5: PUSH16(hl); break;
      case 0xF5: PUSH16(a << 8 | f); break;
      case 0xC6: {  // ADD A,n
        uint32_t t;
        FETCH8(t);
        ALU_ADD(t);
      } break;
      case 0xCE: {  // ADC A,n
        uint32_t t;
        FETCH8(t);
        ALU_ADC(t);
      } break;
      case 0xD6: {  // SUB n
        uint32_t t;
        FETCH8(t);
        ALU_SUB(t);
      } break;
      case 0xDE: {  // SBC A,n
        uint32_t t;
        FETCH8(t);
        ALU_SBC(t);
      } break;
      case 0xE6: {  // AND n
        uint32_t t;
        FETCH8(t);
        ALU_AND(t);
      } break;
      case 0xEE: {  // XOR n
        uint32_t t;
        FETCH8(t);
        ALU_XOR(t);
      } break;
      case 0xF6: {  // OR n
        uint32_t t;
        FETCH8(t);
        ALU_OR(t);
      } break;
      case 0xFE: {  // CP n
        uint32_t t;
        FETCH8(t);
        ALU_CP(t);
      } break;
      case 0xC7: RST(0)
      case 0xCF: RST(1)
      case 0xD7: RST(2)
      case 0xDF: RST(3)
      case 0xE7: RST(4)
      case 0xEF: RST(5)
      case 0xF7: RST(6)
      case 0xFF: RST(7)
      case 0xD3: {  // OUT (n),A: A on the high half of the port
        uint32_t n;
        FETCH8(n);
        SYNC_OUT();
        WritePort(a << 8 | n, static_cast<uint8_t>(a));
        SYNC_IN();
        if (breakMark_) goto failed;
      } break;
      case 0xDB: {  // IN A,(n); a port may ask for the IN to be repeated
        uint32_t n;
        FETCH8(n);
        uint8_t retry = 0;
        SYNC_OUT();
        const uint8_t value = ReadPort(a << 8 | n, &retry);
        SYNC_IN();
        if (breakMark_) goto failed;
        if (retry) {
          pc = start;
        } else {
          a = value;
        }
      } break;
      case 0xD9: {  // EXX
        const uint32_t tb = bc;
        const uint32_t td = de;
        const uint32_t th = hl;
        bc = ext.bc2;
        de = ext.de2;
        hl = ext.hl2;
        ext.bc2 = static_cast<uint16_t>(tb);
        ext.de2 = static_cast<uint16_t>(td);
        ext.hl2 = static_cast<uint16_t>(th);
      } break;
      case 0xE3: {  // EX (SP),HL
        uint32_t t;
        READ16(sp, t);
        WRITE16(sp, hl);
        hl = t;
      } break;
      case 0xE9: pc = hl; break;  // JP (HL)
      case 0xF9: sp = hl; break;  // LD SP,HL
      case 0xEB: {                // EX DE,HL
        const uint32_t t = de;
        de = hl;
        hl = t;
      } break;
      case 0xF3:  // DI
        interruptsAllowed_ = false;
        iff2_ = false;
        attention = nmiRequest_;
        break;
      case 0xFB:  // EI: the next instruction runs before an interrupt is taken
        interruptsAllowed_ = true;
        iff2_ = true;
        interruptDelay_ = 1;
        // The lines are looked at again once the delay has passed, and the
        // next step counts it down whether an interrupt is pending or not
        // (see PreStep).
        recheckInterrupts_ = true;
        attention = true;
        break;
      case 0xCB: PREFIXED(ExecuteCB())
      case 0xED: PREFIXED(ExecuteED())
      case 0xDD: PREFIXED(ExecuteIndexed(ext.ix))
      case 0xFD: PREFIXED(ExecuteIndexed(ext.iy))
    }
    ++executed;
    continue;

  replaced:
    // The opcode hook gave another opcode: executed in place of the HALT and
    // charged with the HALT's count; a HALT given this way runs without
    // asking the hook again.
    if (op == 0x76) goto halt;
    goto redispatch;
  }

  LOOP_END();
}

}  // namespace emu
