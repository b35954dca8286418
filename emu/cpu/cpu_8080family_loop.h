#pragma once
// The helpers that the instruction loops of the 8080 family (the i8080 and
// Z80 executors, each of which includes this through its own ops header)
// share: memory and stack accesses with their fast paths and the
// synchronisation of the loop's locals with the core's fields. They are
// macros over the loop's locals (the registers a, f, bc, de, hl, sp, pc, the
// remaining budget rem, the charge of the running instruction need, its
// start, the code page codeBase/codeBytes) so that the compiler keeps those
// in host registers. A failed access jumps to the loop's label failed.
#include <cstdint>

#include "emu/cpu/cpu_8080family.h"

namespace emu {

// A code-page start that no 16-bit PC reaches: the loop has no code page.
constexpr uint32_t kLoopNoCodePage = 0x80000000u;

}  // namespace emu

#if defined(__GNUC__)
#define QEL_LIKELY(x) __builtin_expect(!!(x), 1)
#define QEL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define QEL_LIKELY(x) (x)
#define QEL_UNLIKELY(x) (x)
#endif

// While an instruction runs, its count is already taken from the remaining
// budget (rem); what the CPU base sees (and callbacks count) is the budget
// before the instruction: rem + charge. Between instructions charge is 0.
// Each core's ops header defines LOOP_SYNC_IN_CORE() for locals of its own.
#define SYNC_IN_CHARGED(charge)                                           \
  do {                                                                    \
    a = regs.a;                                                           \
    f = regs.f;                                                           \
    bc = regs.bc;                                                         \
    de = regs.de;                                                         \
    hl = regs.hl;                                                         \
    sp = regs.sp;                                                         \
    pc = regs.pc;                                                         \
    rem = remainingBudget_ - (charge);                                    \
    attention = nmiRequest_ || (recheckInterrupts_ && interruptsAllowed_); \
    stackHooks = stackRead_ || stackWrite_;                               \
    codeBase = kLoopNoCodePage;                                           \
    LOOP_SYNC_IN_CORE();                                                  \
  } while (0)

#define SYNC_OUT_CHARGED(charge)                       \
  do {                                                 \
    regs.a = static_cast<uint8_t>(a);                  \
    regs.f = static_cast<uint8_t>(f);                  \
    regs.bc = static_cast<uint16_t>(bc);               \
    regs.de = static_cast<uint16_t>(de);               \
    regs.hl = static_cast<uint16_t>(hl);               \
    regs.sp = static_cast<uint16_t>(sp);               \
    regs.pc = static_cast<uint16_t>(pc);               \
    remainingBudget_ = rem + (charge);                 \
    instructionStart_ = static_cast<uint16_t>(start);  \
  } while (0)

#define SYNC_IN() SYNC_IN_CHARGED(need)
#define SYNC_OUT() SYNC_OUT_CHARGED(need)
#define SYNC_IN_BETWEEN() SYNC_IN_CHARGED(0)
#define SYNC_OUT_BETWEEN() SYNC_OUT_CHARGED(0)

// The 8-bit registers inside the pairs.
#define B (bc >> 8)
#define C (bc & 0xFF)
#define D (de >> 8)
#define E (de & 0xFF)
#define H (hl >> 8)
#define L (hl & 0xFF)
#define SET_HIGH(pair, v) pair = ((pair) & 0x00FF) | (v) << 8
#define SET_LOW(pair, v) pair = ((pair) & 0xFF00) | (v)
#define SET_B(v) SET_HIGH(bc, v)
#define SET_C(v) SET_LOW(bc, v)
#define SET_D(v) SET_HIGH(de, v)
#define SET_E(v) SET_LOW(de, v)
#define SET_H(v) SET_HIGH(hl, v)
#define SET_L(v) SET_LOW(hl, v)
#define SET_A(v) a = (v)

// A byte read with a flag mask: in place on a plain page, else the full road
// of the CPU base.
#define READ8_MASKED(address_expr, out, mask)                                 \
  do {                                                                        \
    const uint32_t ra_ = (address_expr);                                      \
    const PageEntry* re_ = pages64k_[ra_ >> CMemoryMap::kPageShift];              \
    if (QEL_LIKELY((re_->flags & (mask)) == CMemoryMap::kRead)) {             \
      out = static_cast<const uint8_t*>(re_->readContext)[ra_ & 0x3FF];       \
    } else {                                                                  \
      uint8_t rv_ = 0;                                                        \
      SYNC_OUT();                                                             \
      const bool ok_ = ReadByteMasked(ra_, &rv_, (mask), false);              \
      SYNC_IN();                                                              \
      if (!ok_) goto failed;                                                  \
      out = rv_;                                                              \
    }                                                                         \
  } while (0)

#define READ8(address_expr, out) READ8_MASKED(address_expr, out, kDataReadMask)

// A word read with a flag mask: in place inside one plain page, else two
// byte reads through the memory map.
#define READ16_MASKED(address_expr, out, mask)                                \
  do {                                                                        \
    const uint32_t ra_ = (address_expr);                                      \
    const PageEntry* re_ = pages64k_[ra_ >> CMemoryMap::kPageShift];              \
    if (QEL_LIKELY((ra_ & 0x3FF) != 0x3FF &&                                  \
                   (re_->flags & (mask)) == CMemoryMap::kRead)) {             \
      const uint8_t* rp_ = static_cast<const uint8_t*>(re_->readContext) +    \
                           (ra_ & 0x3FF);                                     \
      out = static_cast<uint32_t>(rp_[0] | rp_[1] << 8);                      \
    } else {                                                                  \
      uint16_t rv_ = 0;                                                       \
      SYNC_OUT();                                                             \
      const bool ok_ = ReadWordMasked(ra_, &rv_, (mask), false);              \
      SYNC_IN();                                                              \
      if (!ok_) goto failed;                                                  \
      out = rv_;                                                              \
    }                                                                         \
  } while (0)

#define READ16(address_expr, out) READ16_MASKED(address_expr, out, kDataReadMask)

#define WRITE8(address_expr, value_expr)                                      \
  do {                                                                        \
    const uint32_t wa_ = (address_expr);                                      \
    const uint8_t wv_ = static_cast<uint8_t>(value_expr);                     \
    PageEntry* we_ = pages64k_[wa_ >> CMemoryMap::kPageShift];                    \
    const uint32_t wf_ = we_->flags;                                          \
    if (QEL_LIKELY((wf_ & kWriteMask) == CMemoryMap::kWrite)) {               \
      static_cast<uint8_t*>(we_->writeContext)[wa_ & 0x3FF] = wv_;            \
      we_->flags = wf_ | kWrittenFlag;                                        \
    } else {                                                                  \
      SYNC_OUT();                                                             \
      const bool ok_ = WriteByte(wa_, wv_);                                   \
      SYNC_IN();                                                              \
      if (!ok_) goto failed;                                                  \
    }                                                                         \
  } while (0)

#define WRITE16(address_expr, value_expr)                                     \
  do {                                                                        \
    const uint32_t wa_ = (address_expr);                                      \
    const uint32_t wv_ = (value_expr);                                        \
    PageEntry* we_ = pages64k_[wa_ >> CMemoryMap::kPageShift];                    \
    const uint32_t wf_ = we_->flags;                                          \
    if (QEL_LIKELY((wa_ & 0x3FF) != 0x3FF &&                                  \
                   (wf_ & kWriteMask) == CMemoryMap::kWrite)) {               \
      uint8_t* wp_ = static_cast<uint8_t*>(we_->writeContext) + (wa_ & 0x3FF); \
      wp_[0] = static_cast<uint8_t>(wv_);                                     \
      wp_[1] = static_cast<uint8_t>(wv_ >> 8);                                \
      we_->flags = wf_ | kWrittenFlag;                                        \
    } else {                                                                  \
      SYNC_OUT();                                                             \
      const bool ok_ = WriteWord(wa_, static_cast<uint16_t>(wv_));            \
      SYNC_IN();                                                              \
      if (!ok_) goto failed;                                                  \
    }                                                                         \
  } while (0)

// Operand fetches at PC (flag mask 55h), from the code page when they lie in it.
#define FETCH8(out)                                           \
  do {                                                        \
    if (QEL_LIKELY(pc - codeBase < CMemoryMap::kPageSize)) {  \
      out = codeBytes[pc - codeBase];                         \
    } else {                                                  \
      READ8_MASKED(pc, out, kFetchMask);                      \
    }                                                         \
    pc = (pc + 1) & 0xFFFF;                                   \
  } while (0)

#define FETCH16(out)                                                \
  do {                                                              \
    if (QEL_LIKELY(pc - codeBase < CMemoryMap::kPageSize - 1)) {    \
      const uint8_t* fp_ = codeBytes + (pc - codeBase);             \
      out = static_cast<uint32_t>(fp_[0] | fp_[1] << 8);            \
    } else {                                                        \
      READ16_MASKED(pc, out, kFetchMask);                           \
    }                                                               \
    pc = (pc + 2) & 0xFFFF;                                         \
  } while (0)

// Stack transfers: the family's hooks when installed, else memory.
#define PUSH16(value_expr)                                    \
  do {                                                        \
    const uint32_t pv_ = (value_expr) & 0xFFFF;               \
    if (QEL_UNLIKELY(stackHooks)) {                           \
      SYNC_OUT();                                             \
      const bool ok_ = PushWord(static_cast<uint16_t>(pv_));  \
      SYNC_IN();                                              \
      if (!ok_) goto failed;                                  \
    } else {                                                  \
      const uint32_t pa_ = (sp - 2) & 0xFFFF;                 \
      WRITE16(pa_, pv_);                                      \
      sp = pa_;                                               \
    }                                                         \
  } while (0)

#define POP16(out)                                            \
  do {                                                        \
    if (QEL_UNLIKELY(stackHooks)) {                           \
      uint16_t pv_ = 0;                                       \
      SYNC_OUT();                                             \
      const bool ok_ = PopWord(&pv_);                         \
      SYNC_IN();                                              \
      if (!ok_) goto failed;                                  \
      out = pv_;                                              \
    } else {                                                  \
      const uint32_t pa_ = sp;                                \
      READ16(pa_, out);                                       \
      sp = (pa_ + 2) & 0xFFFF;                                \
    }                                                         \
  } while (0)

// ---- The frame of the instruction loop ----
//
// LOOP_BEGIN declares the loop's locals, reads the core's fields into them
// and resumes a suspended instruction (at the label dispatch). Each pass of
// the loop (while rem > 0) begins with LOOP_STEP_START: the NMI step and the
// interrupt poll when attention is set (the core's PreStep), the opcode
// fetch, the suspension of an instruction whose count does not fit (which
// ends the run) and the charge of the count. LOOP_END is the end of a run
// (label finish) and of a failed step (labels failed and failed_between).
//
// Accounting: an instruction runs only when its whole count fits into the
// remaining budget; otherwise it is suspended (opcode and resume PC kept, the
// rest of the budget charged to it) and finished first by the next call. A
// failed step (an access that finds the break mark set, a hook or a trace
// line that stops) is not charged and leaves PC at the instruction start, so
// that the instruction runs again from its start. The core provides
// cycles_[256], suspendedOpcode_, suspendedPc_ and PreStep().
#define LOOP_BEGIN(budget_expr)                                           \
  executing_ = true;                                                      \
  breakMark_ = false;                                                     \
  budgetAtStart_ = remainingBudget_ = (budget_expr) == 0 ? 1 : (budget_expr); \
  /* With a budget of 0 exactly one step runs, whatever it costs. */      \
  const bool maySuspend = (budget_expr) != 0;                             \
  /* The pairs hold the first-named register in their high byte. */       \
  uint32_t a, f, bc, de, hl, sp, pc;                                      \
  int32_t rem;                                                            \
  bool attention, stackHooks;                                             \
  uint32_t start = regs.pc;                                               \
  uint64_t executed = 0;                                                  \
  /* The cycles a resumed instruction was charged in the previous call. */ \
  int32_t resumed = 0;                                                    \
  uint32_t op = 0;                                                        \
  int32_t need = 0;                                                       \
  /* The plain page that instructions were last fetched from: its first   \
     address and its bytes. Any call out of the loop forgets it (the      \
     page's flags may have changed there), and nothing else can. */       \
  uint32_t codeBase = kLoopNoCodePage;                                    \
  const uint8_t* codeBytes = nullptr;                                     \
  SYNC_IN_BETWEEN();                                                      \
  if (suspendedCycles_ != 0 && rem > 0) {                                 \
    /* Finish the suspended instruction first: no NMI step or interrupt   \
       poll comes between its two halves. */                              \
    op = suspendedOpcode_;                                                \
    pc = suspendedPc_;                                                    \
    resumed = suspendedCycles_;                                           \
    need = cycles_[op] - resumed;                                         \
    suspendedCycles_ = 0;                                                 \
    goto dispatch;                                                        \
  }

#define LOOP_STEP_START()                                                 \
  start = pc;                                                             \
  if (QEL_UNLIKELY(attention)) {                                          \
    SYNC_OUT_BETWEEN();                                                   \
    const int step_ = PreStep();                                          \
    SYNC_IN_BETWEEN();                                                    \
    if (step_ > 0) continue;                                              \
    if (step_ < 0) goto failed_between;                                   \
  }                                                                       \
  {                                                                       \
    const PageEntry* oe_;                                                 \
    if (QEL_LIKELY(pc - codeBase < CMemoryMap::kPageSize)) {              \
      op = codeBytes[pc - codeBase];                                      \
    } else if (oe_ = pages64k_[pc >> CMemoryMap::kPageShift],             \
               (oe_->flags & kFetchMask) == CMemoryMap::kRead) {          \
      codeBase = pc & ~uint32_t{0x3FF};                                   \
      codeBytes = static_cast<const uint8_t*>(oe_->readContext);          \
      op = codeBytes[pc & 0x3FF];                                         \
    } else {                                                              \
      uint8_t ov_ = 0;                                                    \
      SYNC_OUT_BETWEEN();                                                 \
      const bool ok_ = ReadByteMasked(pc, &ov_, kFetchMask, false);       \
      SYNC_IN_BETWEEN();                                                  \
      if (!ok_) goto failed_between;                                      \
      op = ov_;                                                           \
    }                                                                     \
    pc = (pc + 1) & 0xFFFF;                                               \
  }                                                                       \
  need = cycles_[op];                                                     \
  dispatch:                                                               \
  if (QEL_UNLIKELY(need > rem) && maySuspend && rem > 0) {                \
    suspendedOpcode_ = static_cast<uint8_t>(op);                          \
    suspendedPc_ = static_cast<uint16_t>(pc);                             \
    suspendedCycles_ = (executed == 0 ? resumed : 0) + rem;               \
    rem = 0;                                                              \
    pc = start;                                                           \
    break;                                                                \
  }                                                                       \
  rem -= need

#define LOOP_END()                                                        \
  finish:                                                                 \
  SYNC_OUT_BETWEEN();                                                     \
  instructionCount_ += executed;                                          \
  {                                                                       \
    int64_t used_ = int64_t{budgetAtStart_} - remainingBudget_;           \
    if (used_ == 0) used_ = breakMark_ ? 0 : 1;                           \
    baseCycles_ += used_;                                                 \
    budgetAtStart_ = 0;                                                   \
    remainingBudget_ = 0;                                                 \
    if (breakMark_) {                                                     \
      breakMark_ = false;                                                 \
      regs.pc = instructionStart_;                                        \
    }                                                                     \
    executing_ = false;                                                   \
    return used_ > INT32_MAX ? INT32_MAX : static_cast<int32_t>(used_);   \
  }                                                                       \
  failed:                                                                 \
  /* Not charged; the instruction runs again from its start. A suspended  \
     instruction that failed stays suspended. */                          \
  rem += need;                                                            \
  failed_between:                                                         \
  pc = start;                                                             \
  if (executed == 0 && resumed != 0) suspendedCycles_ = resumed;          \
  goto finish

// ---- Instruction families of both cores ----
// The conditions: both cores keep S, Z, P (P/V) and C at bits 7, 6, 2, 0.
#define COND_NZ (!(f & 0x40))
#define COND_Z (f & 0x40)
#define COND_NC (!(f & 0x01))
#define COND_C (f & 0x01)
#define COND_PO (!(f & 0x04))
#define COND_PE (f & 0x04)
#define COND_P (!(f & 0x80))
#define COND_M (f & 0x80)

#define JUMP_IF(cond)          \
  {                            \
    uint32_t t_;               \
    FETCH16(t_);               \
    if (cond) pc = t_;         \
  }                            \
  break;

// A taken CALL or RET costs the core's local callTakenExtra or
// returnTakenExtra more.
#define CALL_IF(cond)             \
  {                               \
    uint32_t t_;                  \
    FETCH16(t_);                  \
    if (cond) {                   \
      PUSH16(pc);                 \
      pc = t_;                    \
      rem -= callTakenExtra;      \
    }                             \
  }                               \
  break;

#define RET_IF(cond)                \
  if (cond) {                       \
    uint32_t t_;                    \
    POP16(t_);                      \
    pc = t_;                        \
    rem -= returnTakenExtra;        \
  }                                 \
  break;

// RST n: the core's EnterRst; the interrupt service may take the entry and
// report cycles of its own.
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

// A register loaded with the byte after the opcode.
#define LOAD_IMMEDIATE(SET)  \
  {                          \
    uint32_t t_;             \
    FETCH8(t_);              \
    SET(t_);                 \
  }                          \
  break;

// An operation on the eight operands of a register field: B, C, D, E, H, L,
// the byte at HL, A (the LD/MOV rows and the ALU rows).
#define OPERAND_ROW(base, OP)             \
  case base + 0: OP(B); break;            \
  case base + 1: OP(C); break;            \
  case base + 2: OP(D); break;            \
  case base + 3: OP(E); break;            \
  case base + 4: OP(H); break;            \
  case base + 5: OP(L); break;            \
  case base + 6: {                        \
    uint32_t m_;                          \
    READ8(hl, m_);                        \
    OP(m_);                               \
  } break;                                \
  case base + 7: OP(a); break;
