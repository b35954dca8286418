#pragma once
// The helpers of the i8080 instruction loop (i8080_execute.cpp, which alone
// includes this): memory and stack accesses with their fast paths, the
// synchronisation of the loop's locals with the core's fields, the flag rules
// and the instruction families. They are macros over the loop's locals (the
// registers a, f, bc, de, hl, sp, pc, the remaining budget rem, the charge of
// the running instruction need, its start) so that the compiler keeps those
// in host registers.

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
    codeBase = kNoCodePage;                                               \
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
#define ALU_ANA(v_expr)                                   \
  do {                                                    \
    const uint32_t v_ = (v_expr);                         \
    const uint32_t r_ = a & v_;                           \
    f = SZP(r_) | (((a | v_) & 0x08) << 1) | KEEP_FIXED;  \
    a = r_;                                               \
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
#define INR_FLAGS(r_) \
  (SZP(r_) | ((r_ & 0x0F) == 0 ? kI8080FlagAC : 0u) | KEEP_FIXED_AND_CARRY)
#define DCR_FLAGS(r_) \
  (SZP(r_) | ((r_ & 0x0F) != 0x0F ? kI8080FlagAC : 0u) | KEEP_FIXED_AND_CARRY)

#define INR(GET, SET)                        \
  do {                                       \
    const uint32_t r_ = ((GET) + 1) & 0xFF;  \
    f = INR_FLAGS(r_);                       \
    SET(r_);                                 \
  } while (0)

#define DCR(GET, SET)                        \
  do {                                       \
    const uint32_t r_ = ((GET) - 1) & 0xFF;  \
    f = DCR_FLAGS(r_);                       \
    SET(r_);                                 \
  } while (0)

#define DAD(pair_expr)                              \
  do {                                              \
    const uint32_t s_ = hl + (pair_expr);           \
    f = (f & ~uint32_t{kI8080FlagCY}) | (s_ >> 16); \
    hl = s_ & 0xFFFF;                               \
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

// A taken conditional CALL or RET costs more than one not taken, as on the
// chip: 17 against 11 and 11 against 5 in the standard timing (6 more), two
// machine cycles of 4 more on the Vector-06C. The tables hold the not-taken
// counts; the taken extra is charged here and may take the budget below 0.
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

// MOV d,r for the eight sources of one destination.
#define MOV_ROW(base, SET)                       \
  case base + 0: SET(B); break;                  \
  case base + 1: SET(C); break;                  \
  case base + 2: SET(D); break;                  \
  case base + 3: SET(E); break;                  \
  case base + 4: SET(H); break;                  \
  case base + 5: SET(L); break;                  \
  case base + 6: {                               \
    uint32_t m_;                                 \
    READ8(hl, m_);                               \
    SET(m_);                                     \
  } break;                                       \
  case base + 7: SET(a); break;

#define ALU_ROW(base, OP)                 \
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
