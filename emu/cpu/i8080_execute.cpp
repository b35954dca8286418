// The i8080 instruction loop.
//
// The registers, the remaining budget and the fast path's tables live in
// locals while the loop runs, so that stores into emulated RAM cannot force
// the compiler to reload them. Every call that leaves the loop (handler pages,
// ports, hooks, interrupts) first writes the locals back (SYNC_OUT) and reads
// them again afterwards (SYNC_IN): callbacks may read and change the CPU, stop
// or break the run, add cycles, or give the memory map new tables. The frame
// of the loop (locals, fetch, suspension, the end of a run) and its
// accounting are the family's (cpu_8080family_loop.h).
#include "emu/cpu/i8080.h"
#include "emu/cpu/i8080_execute_ops.h"
#include "emu/cpu/i8080_tables.h"

namespace emu {

int32_t CCpuI8080::Execute(int32_t budget) {
  // A taken conditional CALL or RET costs more than one not taken, as on the
  // chip: 17 against 11 and 11 against 5 in the standard timing (6 more), two
  // machine cycles of 4 more on the Vector-06C. The tables hold the not-taken
  // counts; the taken extra is charged by CALL_IF and RET_IF and may take the
  // budget below 0.
  const int32_t callTakenExtra = takenExtra_;
  const int32_t returnTakenExtra = takenExtra_;
  LOOP_BEGIN(budget);

  while (rem > 0) {
    LOOP_STEP_START();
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
      case 0x06: LOAD_IMMEDIATE(SET_B)  // MVI r
      case 0x0E: LOAD_IMMEDIATE(SET_C)
      case 0x16: LOAD_IMMEDIATE(SET_D)
      case 0x1E: LOAD_IMMEDIATE(SET_E)
      case 0x26: LOAD_IMMEDIATE(SET_H)
      case 0x2E: LOAD_IMMEDIATE(SET_L)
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
      OPERAND_ROW(0x80, ALU_ADD)
      OPERAND_ROW(0x88, ALU_ADC)
      OPERAND_ROW(0x90, ALU_SUB)
      OPERAND_ROW(0x98, ALU_SBB)
      OPERAND_ROW(0xA0, ALU_ANA)
      OPERAND_ROW(0xA8, ALU_XRA)
      OPERAND_ROW(0xB0, ALU_ORA)
      OPERAND_ROW(0xB8, ALU_CMP)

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

  LOOP_END();
}

}  // namespace emu
