// The Z80 instruction loop: the unprefixed opcodes.
//
// The loop follows the i8080's: the registers, the remaining budget and the
// fast path's tables live in locals while the loop runs; every call that
// leaves the loop (handler pages, ports, hooks, interrupts, the prefixed
// groups) first writes the locals back (SYNC_OUT) and reads them again
// afterwards (SYNC_IN).
//
// Accounting: an unprefixed instruction runs only when its whole count fits
// into the remaining budget; otherwise it is suspended (opcode and resume PC
// kept, the rest of the budget charged to it) and finished first by the next
// call. CBh, DDh, EDh and FDh count 0 here: their groups charge their own
// counts after the step, so a prefixed instruction is never suspended and may
// overrun the budget. A failed step (an access that finds the break mark set,
// a hook or a trace line that stops) is not charged and leaves PC at the
// instruction start, so that the instruction runs again from its start.
#include <climits>

#include "emu/cpu/z80.h"
#include "emu/cpu/z80_execute_ops.h"
#include "emu/cpu/z80_tables.h"

namespace emu {

int32_t CCpuZ80::Execute(int32_t budget) {
  executing_ = true;
  breakMark_ = false;
  budgetAtStart_ = remainingBudget_ = budget == 0 ? 1 : budget;
  // With a budget of 0 exactly one step runs, whatever it costs.
  const bool maySuspend = budget != 0;

  // The pairs hold the first-named register in their high byte.
  uint32_t a, f, bc, de, hl, sp, pc;
  int32_t rem;
  bool attention, stackHooks, counting;
  uint32_t start = regs.pc;
  uint64_t executed = 0;
  // The cycles a resumed instruction was charged in the previous call.
  int32_t resumed = 0;
  uint32_t op = 0;
  int32_t need = 0;
  // The plain page that instructions were last fetched from (see the i8080).
  uint32_t codeBase = kLoopNoCodePage;
  const uint8_t* codeBytes = nullptr;

  SYNC_IN_BETWEEN();

  if (suspendedCycles_ != 0 && rem > 0) {
    // Finish the suspended instruction first: no NMI or interrupt comes
    // between its two halves.
    op = suspendedOpcode_;
    pc = suspendedPc_;
    resumed = suspendedCycles_;
    need = cycles_[op] - resumed;
    suspendedCycles_ = 0;
    goto dispatch;
  }

  while (rem > 0) {
    start = pc;
    if (QEL_UNLIKELY(attention)) {
      SYNC_OUT_BETWEEN();
      const int step = PreStep();
      SYNC_IN_BETWEEN();
      if (step > 0) continue;
      if (step < 0) goto failed_between;
    }
    {  // the opcode
      const PageEntry* oe;
      if (QEL_LIKELY(pc - codeBase < CMemoryMap::kPageSize)) {
        op = codeBytes[pc - codeBase];
      } else if (oe = pages64k_[pc >> CMemoryMap::kPageShift],
                 (oe->flags & kFetchMask) == CMemoryMap::kRead) {
        codeBase = pc & ~uint32_t{0x3FF};
        codeBytes = static_cast<const uint8_t*>(oe->readContext);
        op = codeBytes[pc & 0x3FF];
      } else {
        uint8_t ov = 0;
        SYNC_OUT_BETWEEN();
        const bool ok = ReadByteMasked(pc, &ov, kFetchMask, false);
        SYNC_IN_BETWEEN();
        if (!ok) goto failed_between;
        op = ov;
      }
      pc = (pc + 1) & 0xFFFF;
    }
    need = cycles_[op];
  dispatch:
    if (QEL_UNLIKELY(need > rem) && maySuspend && rem > 0) {
      suspendedOpcode_ = static_cast<uint8_t>(op);
      suspendedPc_ = static_cast<uint16_t>(pc);
      suspendedCycles_ = (executed == 0 ? resumed : 0) + rem;
      rem = 0;
      pc = start;
      break;
    }
    rem -= need;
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
      case 0x06: {  // LD r,n
        uint32_t t;
        FETCH8(t);
        SET_B(t);
      } break;
      case 0x0E: {
        uint32_t t;
        FETCH8(t);
        SET_C(t);
      } break;
      case 0x16: {
        uint32_t t;
        FETCH8(t);
        SET_D(t);
      } break;
      case 0x1E: {
        uint32_t t;
        FETCH8(t);
        SET_E(t);
      } break;
      case 0x26: {
        uint32_t t;
        FETCH8(t);
        SET_H(t);
      } break;
      case 0x2E: {
        uint32_t t;
        FETCH8(t);
        SET_L(t);
      } break;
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
      LD_ROW(0x40, SET_B)
      LD_ROW(0x48, SET_C)
      LD_ROW(0x50, SET_D)
      LD_ROW(0x58, SET_E)
      LD_ROW(0x60, SET_H)
      LD_ROW(0x68, SET_L)
      LD_ROW(0x78, SET_A)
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
      ALU_ROW(0x80, ALU_ADD)
      ALU_ROW(0x88, ALU_ADC)
      ALU_ROW(0x90, ALU_SUB)
      ALU_ROW(0x98, ALU_SBC)
      ALU_ROW(0xA0, ALU_AND)
      ALU_ROW(0xA8, ALU_XOR)
      ALU_ROW(0xB0, ALU_OR)
      ALU_ROW(0xB8, ALU_CP)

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
        attention = nmiRequest_ || recheckInterrupts_;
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

finish:
  SYNC_OUT_BETWEEN();
  instructionCount_ += executed;
  {
    int64_t used = int64_t{budgetAtStart_} - remainingBudget_;
    if (used == 0) used = breakMark_ ? 0 : 1;
    baseCycles_ += used;
    budgetAtStart_ = 0;
    remainingBudget_ = 0;
    if (breakMark_) {
      breakMark_ = false;
      regs.pc = instructionStart_;
    }
    executing_ = false;
    return used > INT32_MAX ? INT32_MAX : static_cast<int32_t>(used);
  }

failed:
  // Not charged; the instruction runs again from its start. A suspended
  // instruction that failed stays suspended.
  rem += need;
failed_between:
  pc = start;
  if (executed == 0 && resumed != 0) suspendedCycles_ = resumed;
  goto finish;
}

}  // namespace emu
