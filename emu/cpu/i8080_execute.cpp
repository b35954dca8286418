// The i8080 instruction loop.
//
// The registers, the remaining budget and the fast path's tables live in
// locals while the loop runs, so that stores into emulated RAM cannot force
// the compiler to reload them. Every call that leaves the loop (handler pages,
// ports, hooks, interrupts) first writes the locals back (SYNC_OUT) and reads
// them again afterwards (SYNC_IN): callbacks may read and change the CPU, stop
// or break the run, add cycles, or give the memory map new tables.
//
// Accounting: an instruction runs only when its whole count fits into the
// remaining budget; otherwise it is suspended (opcode and resume PC kept, the
// rest of the budget charged to it) and finished first by the next call. A
// failed step (an access that finds the break mark set, a hook or a trace line
// that stops) is not charged and leaves PC at the instruction start, so that
// the instruction runs again from its start.
#include "emu/cpu/i8080.h"
#include "emu/cpu/i8080_execute_ops.h"
#include "emu/cpu/i8080_tables.h"

namespace emu {
namespace {

// A code-page start that no 16-bit PC reaches.
constexpr uint32_t kNoCodePage = 0x80000000u;

}  // namespace

int32_t CCpuI8080::Execute(int32_t budget) {
  executing_ = true;
  breakMark_ = false;
  budgetAtStart_ = remainingBudget_ = budget == 0 ? 1 : budget;
  // With a budget of 0 exactly one step runs, whatever it costs.
  const bool maySuspend = budget != 0;
  const int32_t takenExtra = takenExtra_;

  // The pairs hold the first-named register in their high byte.
  uint32_t a, f, bc, de, hl, sp, pc;
  int32_t rem;
  bool attention, stackHooks;
  uint32_t start = regs.pc;
  uint64_t executed = 0;
  // The cycles a resumed instruction was charged in the previous call.
  int32_t resumed = 0;
  uint32_t op = 0;
  int32_t need = 0;
  // The plain page that instructions were last fetched from: its first
  // address and its bytes. Any call out of the loop forgets it (the page's
  // flags may have changed there), and nothing else can change them.
  uint32_t codeBase = kNoCodePage;
  const uint8_t* codeBytes = nullptr;

  SYNC_IN_BETWEEN();

  if (suspendedCycles_ != 0 && rem > 0) {
    // Finish the suspended instruction first: no NMI step or interrupt poll
    // comes between its two halves.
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
  redispatch:
    switch (op) {
      // ---- 00h-3Fh ----
      case 0x00:  // NOP
      // 08h, 10h, 18h, 20h, 28h, 30h and 38h act as NOP (undocumented).
      case 0x08:
      case 0x10:
      case 0x18:
      case 0x20:
      case 0x28:
      case 0x30:
      case 0x38:
        break;
      case 0x01: FETCH16(bc); break;  // LXI B
      case 0x11: FETCH16(de); break;  // LXI D
      case 0x21: FETCH16(hl); break;  // LXI H
      case 0x31: FETCH16(sp); break;  // LXI SP
      case 0x02: WRITE8(bc, a); break;  // STAX B
      case 0x12: WRITE8(de, a); break;  // STAX D
      case 0x0A: READ8(bc, a); break;   // LDAX B
      case 0x1A: READ8(de, a); break;   // LDAX D
      case 0x22: {  // SHLD
        uint32_t t;
        FETCH16(t);
        WRITE16(t, hl);
      } break;
      case 0x2A: {  // LHLD
        uint32_t t;
        FETCH16(t);
        READ16(t, hl);
      } break;
      case 0x32: {  // STA
        uint32_t t;
        FETCH16(t);
        WRITE8(t, a);
      } break;
      case 0x3A: {  // LDA
        uint32_t t;
        FETCH16(t);
        READ8(t, a);
      } break;
      case 0x03: bc = (bc + 1) & 0xFFFF; break;  // INX
      case 0x13: de = (de + 1) & 0xFFFF; break;
      case 0x23: hl = (hl + 1) & 0xFFFF; break;
      case 0x33: sp = (sp + 1) & 0xFFFF; break;
      case 0x0B: bc = (bc - 1) & 0xFFFF; break;  // DCX
      case 0x1B: de = (de - 1) & 0xFFFF; break;
      case 0x2B: hl = (hl - 1) & 0xFFFF; break;
      case 0x3B: sp = (sp - 1) & 0xFFFF; break;
      case 0x04: INR(B, SET_B); break;
      case 0x0C: INR(C, SET_C); break;
      case 0x14: INR(D, SET_D); break;
      case 0x1C: INR(E, SET_E); break;
      case 0x24: INR(H, SET_H); break;
      case 0x2C: INR(L, SET_L); break;
      case 0x3C: INR(a, SET_A); break;
      case 0x34: {  // INR M
        uint32_t m;
        READ8(hl, m);
        m = (m + 1) & 0xFF;
        f = INR_FLAGS(m);
        WRITE8(hl, m);
      } break;
      case 0x05: DCR(B, SET_B); break;
      case 0x0D: DCR(C, SET_C); break;
      case 0x15: DCR(D, SET_D); break;
      case 0x1D: DCR(E, SET_E); break;
      case 0x25: DCR(H, SET_H); break;
      case 0x2D: DCR(L, SET_L); break;
      case 0x3D: DCR(a, SET_A); break;
      case 0x35: {  // DCR M
        uint32_t m;
        READ8(hl, m);
        m = (m - 1) & 0xFF;
        f = DCR_FLAGS(m);
        WRITE8(hl, m);
      } break;
      case 0x06: {  // MVI r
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
      case 0x36: {  // MVI M
        uint32_t t;
        FETCH8(t);
        WRITE8(hl, t);
      } break;
      case 0x07:  // RLC
        a = ((a << 1) | (a >> 7)) & 0xFF;
        f = (f & ~uint32_t{kI8080FlagCY}) | (a & 1);
        break;
      case 0x0F:  // RRC
        f = (f & ~uint32_t{kI8080FlagCY}) | (a & 1);
        a = ((a >> 1) | (a << 7)) & 0xFF;
        break;
      case 0x17: {  // RAL
        const uint32_t carry = f & kI8080FlagCY;
        f = (f & ~uint32_t{kI8080FlagCY}) | (a >> 7);
        a = ((a << 1) | carry) & 0xFF;
      } break;
      case 0x1F: {  // RAR
        const uint32_t carry = f & kI8080FlagCY;
        f = (f & ~uint32_t{kI8080FlagCY}) | (a & 1);
        a = (a >> 1) | (carry << 7);
      } break;
      case 0x09: DAD(bc); break;
      case 0x19: DAD(de); break;
      case 0x29: DAD(hl); break;
      case 0x39: DAD(sp); break;
      case 0x27: {  // DAA
        const uint32_t r =
            I8080DaaTable[a | (f & kI8080FlagCY) << 8 | (f & kI8080FlagAC) << 5];
        a = r >> 8;
        f = (r & kI8080FlagMask) | KEEP_FIXED;
      } break;
      case 0x2F: a ^= 0xFF; break;          // CMA
      case 0x37: f |= kI8080FlagCY; break;  // STC
      case 0x3F: f ^= kI8080FlagCY; break;  // CMC

      // ---- 40h-7Fh: MOV, HLT ----
      MOV_ROW(0x40, SET_B)
      MOV_ROW(0x48, SET_C)
      MOV_ROW(0x50, SET_D)
      MOV_ROW(0x58, SET_E)
      MOV_ROW(0x60, SET_H)
      MOV_ROW(0x68, SET_L)
      MOV_ROW(0x78, SET_A)
      case 0x70: WRITE8(hl, B); break;
      case 0x71: WRITE8(hl, C); break;
      case 0x72: WRITE8(hl, D); break;
      case 0x73: WRITE8(hl, E); break;
      case 0x74: WRITE8(hl, H); break;
      case 0x75: WRITE8(hl, L); break;
      case 0x77: WRITE8(hl, a); break;
      case 0x76:  // HLT
        if (QEL_UNLIKELY(opcodeHook_ != nullptr)) {
          int32_t asked = 0x76;
          SYNC_OUT();
          const bool ok = AskOpcodeHook(&asked, 0);
          SYNC_IN();
          if (!ok) goto failed;
          if (asked < 0) break;  // skipped: charged, going on at PC
          if (asked != 0x76) {
            op = static_cast<uint32_t>(asked) & 0xFF;
            goto replaced;
          }
        }
      halt:
        // The processor stays on the HLT, one step after the other, until an
        // interrupt entry steps over it. Only a HLT that has run is stepped
        // over (the halted flag): one the interrupt meets before it runs is
        // executed after the return, as on the chip.
        pc = (pc - 1) & 0xFFFF;
        halted_ = true;
        break;

      // ---- 80h-BFh: ALU with a register or M ----
      ALU_ROW(0x80, ALU_ADD)
      ALU_ROW(0x88, ALU_ADC)
      ALU_ROW(0x90, ALU_SUB)
      ALU_ROW(0x98, ALU_SBB)
      ALU_ROW(0xA0, ALU_ANA)
      ALU_ROW(0xA8, ALU_XRA)
      ALU_ROW(0xB0, ALU_ORA)
      ALU_ROW(0xB8, ALU_CMP)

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
      case 0xC3:  // JMP
      case 0xCB: {  // acts as JMP (undocumented)
        uint32_t t;
        FETCH16(t);
        pc = t;
      } break;
      case 0xCD:  // CALL
      case 0xDD:  // DDh, EDh and FDh act as CALL (undocumented)
      case 0xED:
      case 0xFD: {
        uint32_t t;
        FETCH16(t);
        PUSH16(pc);
        pc = t;
      } break;
      case 0xD9:  // acts as RET (undocumented); the machine may handle it
        if (QEL_UNLIKELY(opcodeHook_ != nullptr)) {
          int32_t asked = 0xD9;
          SYNC_OUT();
          const bool ok = AskOpcodeHook(&asked, 0);
          SYNC_IN();
          if (!ok) goto failed;
          if (asked < 0) break;
          if (asked != 0xD9) {
            op = static_cast<uint32_t>(asked) & 0xFF;
            goto replaced;
          }
        }
        [[fallthrough]];
      case 0xC9:  // RET
      ret:
        POP16(pc);
        break;
      case 0xC1: POP16(bc); break;  // POP B
      case 0xD1: POP16(de); break;  // POP D
      case 0xE1: POP16(hl); break;  // POP H
      case 0xF1: {                  // POP PSW: bits 5, 3 and 1 of F stay
        uint32_t t;
        POP16(t);
        f = (t & kI8080FlagMask) | KEEP_FIXED;
        a = t >> 8;
      } break;
      case 0xC5: PUSH16(bc); break;
      case 0xD5: PUSH16(de); break;
      case 0xE5: PUSH16(hl); break;
      case 0xF5: PUSH16(a << 8 | f); break;  // PUSH PSW: F as it is
      case 0xC6: {  // ADI
        uint32_t t;
        FETCH8(t);
        ALU_ADD(t);
      } break;
      case 0xCE: {  // ACI
        uint32_t t;
        FETCH8(t);
        ALU_ADC(t);
      } break;
      case 0xD6: {  // SUI
        uint32_t t;
        FETCH8(t);
        ALU_SUB(t);
      } break;
      case 0xDE: {  // SBI
        uint32_t t;
        FETCH8(t);
        ALU_SBB(t);
      } break;
      case 0xE6: {  // ANI
        uint32_t t;
        FETCH8(t);
        ALU_ANA(t);
      } break;
      case 0xEE: {  // XRI
        uint32_t t;
        FETCH8(t);
        ALU_XRA(t);
      } break;
      case 0xF6: {  // ORI
        uint32_t t;
        FETCH8(t);
        ALU_ORA(t);
      } break;
      case 0xFE: {  // CPI
        uint32_t t;
        FETCH8(t);
        ALU_CMP(t);
      } break;
      case 0xC7: RST(0)
      case 0xCF: RST(1)
      case 0xD7: RST(2)
      case 0xDF: RST(3)
      case 0xE7: RST(4)
      case 0xEF: RST(5)
      case 0xF7: RST(6)
      case 0xFF: RST(7)
      case 0xD3: {  // OUT p
        uint32_t port;
        FETCH8(port);
        SYNC_OUT();
        WritePort(port, static_cast<uint8_t>(a));
        SYNC_IN();
        if (breakMark_) goto failed;
      } break;
      case 0xDB: {  // IN p; a port may ask for the IN to be repeated
        uint32_t port;
        FETCH8(port);
        uint8_t retry = 0;
        SYNC_OUT();
        const uint8_t value = ReadPort(port, &retry);
        SYNC_IN();
        if (breakMark_) goto failed;
        if (retry) {
          pc = start;
        } else {
          a = value;
        }
      } break;
      case 0xE3: {  // XTHL
        uint32_t t;
        READ16(sp, t);
        WRITE16(sp, hl);
        hl = t;
      } break;
      case 0xE9: pc = hl; break;  // PCHL
      case 0xF9: sp = hl; break;  // SPHL
      case 0xEB: {                // XCHG
        const uint32_t t = de;
        de = hl;
        hl = t;
      } break;
      case 0xF3:  // DI
        interruptsAllowed_ = false;
        attention = nmiRequest_;
        break;
      case 0xFB:  // EI: the next instruction runs before an interrupt is taken
        interruptsAllowed_ = true;
        interruptDelay_ = 1;
        // The lines are looked at again once the delay has passed, and the
        // next step counts it down whether an interrupt is pending or not
        // (see PreStep): with EI; HLT an interrupt raised while halted is
        // taken at the next step.
        recheckInterrupts_ = true;
        attention = true;
        break;
    }
    ++executed;
    continue;

  replaced:
    // The opcode hook gave another opcode: executed in place of the queried
    // one and charged with the queried one's count; HLT and D9h given this way
    // run without asking the hook again.
    if (op == 0x76) goto halt;
    if (op == 0xD9) goto ret;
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
