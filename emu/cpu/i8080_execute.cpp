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
#include "emu/cpu/i8080_tables.h"

#if defined(__GNUC__)
#define QEL_LIKELY(x) __builtin_expect(!!(x), 1)
#define QEL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define QEL_LIKELY(x) (x)
#define QEL_UNLIKELY(x) (x)
#endif

namespace emu {

int32_t CCpuI8080::Execute(int32_t budget) {
  executing_ = true;
  breakMark_ = false;
  budgetAtStart_ = remainingBudget_ = budget == 0 ? 1 : budget;
  // With a budget of 0 exactly one step runs, whatever it costs.
  const bool maySuspend = budget != 0;
  const int32_t* const cycles = cycles_;
  const int32_t takenExtra = takenExtra_;

  uint32_t a, f, b, c, d, e, h, l, sp, pc;
  int32_t rem;
  uint32_t lowLimit;
  PageEntry* pages;
  PageEntry* const* blocks;
  bool attention, stackHooks;
  uint32_t start = regs.pc;
  uint64_t executed = 0;
  int32_t resumed = 0;
  uint32_t op = 0;
  int32_t need = 0;

#define SYNC_IN()                                                         \
  do {                                                                    \
    a = regs.a;                                                           \
    f = regs.f;                                                           \
    b = regs.bc >> 8;                                                     \
    c = regs.bc & 0xFF;                                                   \
    d = regs.de >> 8;                                                     \
    e = regs.de & 0xFF;                                                   \
    h = regs.hl >> 8;                                                     \
    l = regs.hl & 0xFF;                                                   \
    sp = regs.sp;                                                         \
    pc = regs.pc;                                                         \
    rem = remainingBudget_;                                               \
    lowLimit = lowLimit_;                                                 \
    pages = pageTable_;                                                   \
    blocks = blockTable_;                                                 \
    attention = nmiRequest_ || (recheckInterrupts_ && interruptsAllowed_); \
    stackHooks = stackRead_ || stackWrite_;                               \
  } while (0)

#define SYNC_OUT()                                   \
  do {                                               \
    regs.a = static_cast<uint8_t>(a);                \
    regs.f = static_cast<uint8_t>(f);                \
    regs.bc = static_cast<uint16_t>(b << 8 | c);     \
    regs.de = static_cast<uint16_t>(d << 8 | e);     \
    regs.hl = static_cast<uint16_t>(h << 8 | l);     \
    regs.sp = static_cast<uint16_t>(sp);             \
    regs.pc = static_cast<uint16_t>(pc);             \
    remainingBudget_ = rem;                          \
    instructionStart_ = static_cast<uint16_t>(start); \
  } while (0)

#define BC (b << 8 | c)
#define DE (d << 8 | e)
#define HL (h << 8 | l)

// The page entry of an address and the offset in it.
#define LOOKUP(address, entry, offset)                             \
  if ((address) < lowLimit) {                                      \
    entry = pages + ((address) >> CMemoryMap::kPageShift);         \
    offset = (address) & CMemoryMap::kPageOffsetMask;              \
  } else {                                                         \
    entry = blocks[(address) >> CMemoryMap::kBlockShift];          \
    offset = (address) & CMemoryMap::kBlockOffsetMask;             \
  }

// A byte read with a flag mask: in place on a plain page, else the slow road.
#define READ8_MASKED(address_expr, out, mask)                                         \
  do {                                                                                \
    const uint32_t ra_ = (address_expr);                                              \
    PageEntry* re_;                                                                   \
    uint32_t ro_;                                                                     \
    LOOKUP(ra_, re_, ro_);                                                            \
    if (QEL_LIKELY((re_->flags & (mask)) == CMemoryMap::kRead)) {                     \
      out = static_cast<const uint8_t*>(re_->readContext)[ro_];                       \
    } else {                                                                          \
      uint8_t rv_ = 0;                                                                \
      SYNC_OUT();                                                                     \
      const bool ok_ = ReadByteSlow(re_, ra_, &rv_, false, (mask));                   \
      SYNC_IN();                                                                      \
      if (!ok_) goto failed;                                                          \
      out = rv_;                                                                      \
    }                                                                                 \
  } while (0)

#define READ8(address_expr, out) READ8_MASKED(address_expr, out, kDataReadMask)

// A word read with a flag mask: in place inside one plain page, else two
// byte reads through the memory map.
#define READ16_MASKED(address_expr, out, mask)                                         \
  do {                                                                                 \
    const uint32_t ra_ = (address_expr);                                               \
    PageEntry* re_;                                                                    \
    uint32_t ro_;                                                                      \
    LOOKUP(ra_, re_, ro_);                                                             \
    if (QEL_LIKELY((ra_ & CMemoryMap::kPageOffsetMask) != CMemoryMap::kPageOffsetMask && \
                   (re_->flags & (mask)) == CMemoryMap::kRead)) {                      \
      const uint8_t* rp_ = static_cast<const uint8_t*>(re_->readContext) + ro_;        \
      out = static_cast<uint32_t>(rp_[0] | rp_[1] << 8);                               \
    } else {                                                                           \
      uint16_t rv_ = 0;                                                                \
      SYNC_OUT();                                                                      \
      const bool ok_ = ReadWordSlow(ra_, &rv_, false);                                 \
      SYNC_IN();                                                                       \
      if (!ok_) goto failed;                                                           \
      out = rv_;                                                                       \
    }                                                                                  \
  } while (0)

#define READ16(address_expr, out) READ16_MASKED(address_expr, out, kDataReadMask)

#define WRITE8(address_expr, value_expr)                                \
  do {                                                                  \
    const uint32_t wa_ = (address_expr);                                \
    const uint8_t wv_ = static_cast<uint8_t>(value_expr);               \
    PageEntry* we_;                                                     \
    uint32_t wo_;                                                       \
    LOOKUP(wa_, we_, wo_);                                              \
    const uint32_t wf_ = we_->flags;                                    \
    if (QEL_LIKELY((wf_ & kWriteMask) == CMemoryMap::kWrite)) {         \
      static_cast<uint8_t*>(we_->writeContext)[wo_] = wv_;              \
      we_->flags = wf_ | kWrittenFlag;                                  \
    } else {                                                            \
      SYNC_OUT();                                                       \
      const bool ok_ = WriteByteSlow(we_, wa_, wv_);                    \
      SYNC_IN();                                                        \
      if (!ok_) goto failed;                                            \
    }                                                                   \
  } while (0)

#define WRITE16(address_expr, value_expr)                                                  \
  do {                                                                                     \
    const uint32_t wa_ = (address_expr);                                                   \
    const uint32_t wv_ = (value_expr);                                                     \
    PageEntry* we_;                                                                        \
    uint32_t wo_;                                                                          \
    LOOKUP(wa_, we_, wo_);                                                                 \
    const uint32_t wf_ = we_->flags;                                                       \
    if (QEL_LIKELY((wa_ & CMemoryMap::kPageOffsetMask) != CMemoryMap::kPageOffsetMask &&   \
                   (wf_ & kWriteMask) == CMemoryMap::kWrite)) {                            \
      uint8_t* wp_ = static_cast<uint8_t*>(we_->writeContext) + wo_;                       \
      wp_[0] = static_cast<uint8_t>(wv_);                                                  \
      wp_[1] = static_cast<uint8_t>(wv_ >> 8);                                             \
      we_->flags = wf_ | kWrittenFlag;                                                     \
    } else {                                                                               \
      SYNC_OUT();                                                                          \
      const bool ok_ = WriteWordSlow(wa_, static_cast<uint16_t>(wv_));                     \
      SYNC_IN();                                                                           \
      if (!ok_) goto failed;                                                               \
    }                                                                                      \
  } while (0)

// Opcode and operand fetches at PC (flag mask 55h).
#define FETCH8(out)                                  \
  do {                                               \
    READ8_MASKED(pc, out, kFetchMask);               \
    pc = (pc + 1) & 0xFFFF;                          \
  } while (0)

#define FETCH16(out)                                 \
  do {                                               \
    READ16_MASKED(pc, out, kFetchMask);              \
    pc = (pc + 2) & 0xFFFF;                          \
  } while (0)

// Stack transfers: the family's hooks when installed, else memory.
#define PUSH16(value_expr)                                         \
  do {                                                             \
    const uint32_t pv_ = (value_expr) & 0xFFFF;                    \
    if (QEL_UNLIKELY(stackHooks)) {                                \
      SYNC_OUT();                                                  \
      const bool ok_ = PushWord(static_cast<uint16_t>(pv_));       \
      SYNC_IN();                                                   \
      if (!ok_) goto failed;                                       \
    } else {                                                       \
      const uint32_t pa_ = (sp - 2) & 0xFFFF;                      \
      WRITE16(pa_, pv_);                                           \
      sp = pa_;                                                    \
    }                                                              \
  } while (0)

#define POP16(out)                                                 \
  do {                                                             \
    if (QEL_UNLIKELY(stackHooks)) {                                \
      uint16_t pv_ = 0;                                            \
      SYNC_OUT();                                                  \
      const bool ok_ = PopWord(&pv_);                              \
      SYNC_IN();                                                   \
      if (!ok_) goto failed;                                       \
      out = pv_;                                                   \
    } else {                                                       \
      const uint32_t pa_ = sp;                                     \
      READ16(pa_, out);                                            \
      sp = (pa_ + 2) & 0xFFFF;                                     \
    }                                                              \
  } while (0)

// ---- Flags ----
// Every flag result keeps bits 5, 3 and 1 of the old F.
#define SZP(value) static_cast<uint32_t>(I8080SzpTable[(value) & 0xFF])
#define KEEP_FIXED (f & kI8080FixedBits)
#define KEEP_FIXED_AND_CARRY (f & (kI8080FixedBits | kI8080FlagCY))

#define ALU_ADD(v_expr)                                                         \
  do {                                                                          \
    const uint32_t v_ = (v_expr);                                               \
    const uint32_t r_ = a + v_;                                                 \
    f = SZP(r_) | ((r_ >> 8) & 1) | ((a ^ v_ ^ r_) & kI8080FlagAC) | KEEP_FIXED; \
    a = r_ & 0xFF;                                                              \
  } while (0)

#define ALU_ADC(v_expr)                                                         \
  do {                                                                          \
    const uint32_t v_ = (v_expr);                                               \
    const uint32_t r_ = a + v_ + (f & kI8080FlagCY);                            \
    f = SZP(r_) | ((r_ >> 8) & 1) | ((a ^ v_ ^ r_) & kI8080FlagAC) | KEEP_FIXED; \
    a = r_ & 0xFF;                                                              \
  } while (0)

// Subtraction: CY is the borrow (bit 8 of the wide result); AC is set when
// no borrow left bit 3.
#define SUB_FLAGS(v_, r_) \
  (SZP(r_) | ((r_ >> 8) & 1) | (~(a ^ v_ ^ r_) & kI8080FlagAC) | KEEP_FIXED)

#define ALU_SUB(v_expr)                  \
  do {                                   \
    const uint32_t v_ = (v_expr);        \
    const uint32_t r_ = a - v_;          \
    f = SUB_FLAGS(v_, r_);               \
    a = r_ & 0xFF;                       \
  } while (0)

#define ALU_SBB(v_expr)                                 \
  do {                                                  \
    const uint32_t v_ = (v_expr);                       \
    const uint32_t r_ = a - v_ - (f & kI8080FlagCY);    \
    f = SUB_FLAGS(v_, r_);                              \
    a = r_ & 0xFF;                                      \
  } while (0)

// ANA sets AC from bit 3 of (A OR v), as the i8080 does.
#define ALU_ANA(v_expr)                                              \
  do {                                                               \
    const uint32_t v_ = (v_expr);                                    \
    const uint32_t r_ = a & v_;                                      \
    f = SZP(r_) | (((a | v_) & 0x08) << 1) | KEEP_FIXED;             \
    a = r_;                                                          \
  } while (0)

#define ALU_XRA(v_expr)         \
  do {                          \
    a ^= (v_expr);              \
    f = SZP(a) | KEEP_FIXED;    \
  } while (0)

#define ALU_ORA(v_expr)         \
  do {                          \
    a |= (v_expr);              \
    f = SZP(a) | KEEP_FIXED;    \
  } while (0)

#define ALU_CMP(v_expr)                  \
  do {                                   \
    const uint32_t v_ = (v_expr);        \
    const uint32_t r_ = a - v_;          \
    f = SUB_FLAGS(v_, r_);               \
  } while (0)

// INR: AC when the low nibble was Fh; DCR: AC when it was not 0. CY stays.
#define INR(reg)                                                                   \
  do {                                                                             \
    reg = (reg + 1) & 0xFF;                                                        \
    f = SZP(reg) | ((reg & 0x0F) == 0 ? kI8080FlagAC : 0u) | KEEP_FIXED_AND_CARRY; \
  } while (0)

#define DCR(reg)                                                                      \
  do {                                                                                \
    reg = (reg - 1) & 0xFF;                                                           \
    f = SZP(reg) | ((reg & 0x0F) != 0x0F ? kI8080FlagAC : 0u) | KEEP_FIXED_AND_CARRY; \
  } while (0)

#define DAD(pair_expr)                              \
  do {                                              \
    const uint32_t s_ = HL + (pair_expr);           \
    f = (f & ~uint32_t{kI8080FlagCY}) | (s_ >> 16); \
    h = (s_ >> 8) & 0xFF;                           \
    l = s_ & 0xFF;                                  \
  } while (0)

#define COND_NZ (!(f & kI8080FlagZ))
#define COND_Z (f & kI8080FlagZ)
#define COND_NC (!(f & kI8080FlagCY))
#define COND_C (f & kI8080FlagCY)
#define COND_PO (!(f & kI8080FlagP))
#define COND_PE (f & kI8080FlagP)
#define COND_P (!(f & kI8080FlagS))
#define COND_M (f & kI8080FlagS)

#define JUMP_IF(cond)          \
  {                            \
    uint32_t t_;               \
    FETCH16(t_);               \
    if (cond) pc = t_;         \
  }                            \
  break;

#define CALL_IF(cond)          \
  {                            \
    uint32_t t_;               \
    FETCH16(t_);               \
    if (cond) {                \
      PUSH16(pc);              \
      pc = t_;                 \
      rem -= takenExtra;       \
    }                          \
  }                            \
  break;

#define RET_IF(cond)           \
  if (cond) {                  \
    uint32_t t_;               \
    POP16(t_);                 \
    pc = t_;                   \
    rem -= takenExtra;         \
  }                            \
  break;

#define RST(n)                                      \
  {                                                 \
    uint64_t extra_ = 0;                            \
    SYNC_OUT();                                     \
    const bool ok_ = EnterRst(n, &extra_);          \
    SYNC_IN();                                      \
    if (!ok_) goto failed;                          \
    rem -= static_cast<int32_t>(extra_);            \
  }                                                 \
  break;

#define MOV_ROW(base, dst)             \
  case base + 0: dst = b; break;       \
  case base + 1: dst = c; break;       \
  case base + 2: dst = d; break;       \
  case base + 3: dst = e; break;       \
  case base + 4: dst = h; break;       \
  case base + 5: dst = l; break;       \
  case base + 6: READ8(HL, dst); break; \
  case base + 7: dst = a; break;

#define ALU_ROW(base, OP)                 \
  case base + 0: OP(b); break;            \
  case base + 1: OP(c); break;            \
  case base + 2: OP(d); break;            \
  case base + 3: OP(e); break;            \
  case base + 4: OP(h); break;            \
  case base + 5: OP(l); break;            \
  case base + 6: {                        \
    uint32_t m_;                          \
    READ8(HL, m_);                        \
    OP(m_);                               \
  } break;                                \
  case base + 7: OP(a); break;

  SYNC_IN();

  if (suspendedCycles_ != 0 && rem > 0) {
    // Finish the suspended instruction first: no NMI step or interrupt poll
    // comes between its two halves.
    op = suspendedOpcode_;
    pc = suspendedPc_;
    resumed = suspendedCycles_;
    need = cycles[op] - resumed;
    suspendedCycles_ = 0;
    goto dispatch;
  }

  while (rem > 0) {
    start = pc;
    if (QEL_UNLIKELY(attention)) {
      SYNC_OUT();
      const int step = PreStep();
      SYNC_IN();
      if (step > 0) continue;
      if (step < 0) goto failed;
    }
    FETCH8(op);
    need = cycles[op];
  dispatch:
    if (QEL_UNLIKELY(need > rem) && maySuspend && rem > 0) {
      suspendedOpcode_ = static_cast<uint8_t>(op);
      suspendedPc_ = static_cast<uint16_t>(pc);
      suspendedCycles_ = (executed == 0 ? resumed : 0) + rem;
      rem = 0;
      pc = start;
      break;
    }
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
      case 0x01: {  // LXI B
        uint32_t t;
        FETCH16(t);
        b = t >> 8;
        c = t & 0xFF;
      } break;
      case 0x11: {  // LXI D
        uint32_t t;
        FETCH16(t);
        d = t >> 8;
        e = t & 0xFF;
      } break;
      case 0x21: {  // LXI H
        uint32_t t;
        FETCH16(t);
        h = t >> 8;
        l = t & 0xFF;
      } break;
      case 0x31: {  // LXI SP
        uint32_t t;
        FETCH16(t);
        sp = t;
      } break;
      case 0x02: WRITE8(BC, a); break;  // STAX B
      case 0x12: WRITE8(DE, a); break;  // STAX D
      case 0x0A: READ8(BC, a); break;   // LDAX B
      case 0x1A: READ8(DE, a); break;   // LDAX D
      case 0x22: {  // SHLD
        uint32_t t;
        FETCH16(t);
        WRITE16(t, HL);
      } break;
      case 0x2A: {  // LHLD
        uint32_t t, v;
        FETCH16(t);
        READ16(t, v);
        h = v >> 8;
        l = v & 0xFF;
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
      case 0x03:  // INX B
        if (++c > 0xFF) {
          c = 0;
          b = (b + 1) & 0xFF;
        }
        break;
      case 0x13:  // INX D
        if (++e > 0xFF) {
          e = 0;
          d = (d + 1) & 0xFF;
        }
        break;
      case 0x23:  // INX H
        if (++l > 0xFF) {
          l = 0;
          h = (h + 1) & 0xFF;
        }
        break;
      case 0x33: sp = (sp + 1) & 0xFFFF; break;  // INX SP
      case 0x0B:  // DCX B
        if (c-- == 0) {
          c = 0xFF;
          b = (b - 1) & 0xFF;
        }
        break;
      case 0x1B:  // DCX D
        if (e-- == 0) {
          e = 0xFF;
          d = (d - 1) & 0xFF;
        }
        break;
      case 0x2B:  // DCX H
        if (l-- == 0) {
          l = 0xFF;
          h = (h - 1) & 0xFF;
        }
        break;
      case 0x3B: sp = (sp - 1) & 0xFFFF; break;  // DCX SP
      case 0x04: INR(b); break;
      case 0x0C: INR(c); break;
      case 0x14: INR(d); break;
      case 0x1C: INR(e); break;
      case 0x24: INR(h); break;
      case 0x2C: INR(l); break;
      case 0x3C: INR(a); break;
      case 0x34: {  // INR M
        uint32_t m;
        READ8(HL, m);
        INR(m);
        WRITE8(HL, m);
      } break;
      case 0x05: DCR(b); break;
      case 0x0D: DCR(c); break;
      case 0x15: DCR(d); break;
      case 0x1D: DCR(e); break;
      case 0x25: DCR(h); break;
      case 0x2D: DCR(l); break;
      case 0x3D: DCR(a); break;
      case 0x35: {  // DCR M
        uint32_t m;
        READ8(HL, m);
        DCR(m);
        WRITE8(HL, m);
      } break;
      case 0x06: FETCH8(b); break;  // MVI r
      case 0x0E: FETCH8(c); break;
      case 0x16: FETCH8(d); break;
      case 0x1E: FETCH8(e); break;
      case 0x26: FETCH8(h); break;
      case 0x2E: FETCH8(l); break;
      case 0x3E: FETCH8(a); break;
      case 0x36: {  // MVI M
        uint32_t t;
        FETCH8(t);
        WRITE8(HL, t);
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
      case 0x09: DAD(BC); break;
      case 0x19: DAD(DE); break;
      case 0x29: DAD(HL); break;
      case 0x39: DAD(sp); break;
      case 0x27: {  // DAA
        const uint32_t r =
            I8080DaaTable[a | (f & kI8080FlagCY) << 8 | (f & kI8080FlagAC) << 5];
        a = r >> 8;
        f = (r & kI8080FlagMask) | KEEP_FIXED;
      } break;
      case 0x2F: a ^= 0xFF; break;                // CMA
      case 0x37: f |= kI8080FlagCY; break;        // STC
      case 0x3F: f ^= kI8080FlagCY; break;        // CMC

      // ---- 40h-7Fh: MOV, HLT ----
      MOV_ROW(0x40, b)
      MOV_ROW(0x48, c)
      MOV_ROW(0x50, d)
      MOV_ROW(0x58, e)
      MOV_ROW(0x60, h)
      MOV_ROW(0x68, l)
      MOV_ROW(0x78, a)
      case 0x70: WRITE8(HL, b); break;
      case 0x71: WRITE8(HL, c); break;
      case 0x72: WRITE8(HL, d); break;
      case 0x73: WRITE8(HL, e); break;
      case 0x74: WRITE8(HL, h); break;
      case 0x75: WRITE8(HL, l); break;
      case 0x77: WRITE8(HL, a); break;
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
        // interrupt entry steps over it.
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
      case 0xCB:  // acts as JMP (undocumented)
      {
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
      {
        uint32_t t;
        POP16(t);
        pc = t;
      } break;
      case 0xC1: {  // POP B
        uint32_t t;
        POP16(t);
        b = t >> 8;
        c = t & 0xFF;
      } break;
      case 0xD1: {  // POP D
        uint32_t t;
        POP16(t);
        d = t >> 8;
        e = t & 0xFF;
      } break;
      case 0xE1: {  // POP H
        uint32_t t;
        POP16(t);
        h = t >> 8;
        l = t & 0xFF;
      } break;
      case 0xF1: {  // POP PSW: bits 5, 3 and 1 of F stay
        uint32_t t;
        POP16(t);
        f = (t & kI8080FlagMask) | KEEP_FIXED;
        a = t >> 8;
      } break;
      case 0xC5: PUSH16(BC); break;
      case 0xD5: PUSH16(DE); break;
      case 0xE5: PUSH16(HL); break;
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
        WRITE16(sp, HL);
        h = t >> 8;
        l = t & 0xFF;
      } break;
      case 0xE9: pc = HL; break;  // PCHL
      case 0xF9: sp = HL; break;  // SPHL
      case 0xEB: {                // XCHG
        const uint32_t t1 = d, t2 = e;
        d = h;
        e = l;
        h = t1;
        l = t2;
      } break;
      case 0xF3:  // DI
        interruptsAllowed_ = false;
        attention = nmiRequest_;
        break;
      case 0xFB:  // EI: the next instruction runs before an interrupt is taken
        interruptsAllowed_ = true;
        interruptDelay_ = 1;
        attention = nmiRequest_ || recheckInterrupts_;
        break;
    }
    rem -= need;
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
  SYNC_OUT();
  instructionCount_ += executed;
  {
    int32_t used = budgetAtStart_ - remainingBudget_;
    if (used == 0) used = breakMark_ ? 0 : 1;
    baseCycles_ += used;
    budgetAtStart_ = 0;
    remainingBudget_ = 0;
    if (breakMark_) {
      breakMark_ = false;
      regs.pc = instructionStart_;
    }
    executing_ = false;
    return used;
  }

failed:
  // Not charged; the instruction runs again from its start. A suspended
  // instruction that failed stays suspended.
  pc = start;
  if (executed == 0 && resumed != 0) suspendedCycles_ = resumed;
  goto finish;
}

}  // namespace emu
