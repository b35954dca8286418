/*
 * Writes the effect texts of conditional transfers and ALU operations into the effect buffer.
 * ConditionalEffect asks ConditionHolds whether the flags let the transfer happen and passes the
 * answer to DirectionMark for the sign in front. AluEffect picks word and sign from a table; for
 * register and memory operands it writes the left side first and appends the values.
 */
#include "emu/cpu/disassembly_text.h"

namespace emu {
namespace {

struct ConditionEffect {
  const char* letter;  // lower case: taken when the flag is clear
  const char* names[3];  // jump, call, return
};
const ConditionEffect kConditionEffects[8] = {
    {"z", {"jnz", "callnz", "retnz"}}, {"Z", {"jz", "callz", "retz"}},
    {"c", {"jnc", "callnc", "retnc"}}, {"C", {"jc", "callc", "retc"}},
    {"p", {"jnp", "callnp", "retnp"}}, {"P", {"jp", "callp", "retp"}},
    {"s", {"jns", "callns", "retns"}}, {"S", {"js", "calls", "rets"}},
};

struct AluWord {
  const char* word;
  const char* sign;
};
const AluWord kAluWords[8] = {
    {"add", "+"}, {"adc", "+"}, {"sub", "-"}, {"sbc", "-"},
    {"and", " & "}, {"xor", "^"}, {"or", "|"}, {"cmp", "-"},
};

}  // namespace

bool CDisassemblyText::ConditionHolds(int condition, uint8_t f) {
  static const uint8_t kMasks[4] = {0x40, 0x01, 0x04, 0x80};
  // Bits 2-1 pick the flag and bit 0 the state it must have: condition 3 tests 01h and holds when
  // it is set, condition 2 when it is clear.
  const bool set = (f & kMasks[(condition >> 1) & 3]) != 0;
  return (condition & 1) ? set : !set;
}

const char* CDisassemblyText::DirectionMark(bool taken, uint16_t target, uint16_t next) {
  if (!taken || target == next) return "";
  return target > next ? "+" : "-";
}

void CDisassemblyText::ConditionalEffect(Transfer transfer, int condition, uint8_t f,
                                         uint16_t target, uint16_t next) {
  const ConditionEffect& effect = kConditionEffects[condition & 7];
  const bool taken = ConditionHolds(condition, f);
  // Condition 0 with the zero flag clear, target 1234h and next 1003h gives "+jnz 1234h (z ?
  // YES)".
  Effect("%s%s %.4Xh (%s ? %s)", DirectionMark(taken, target, next),
         effect.names[static_cast<int>(transfer)], static_cast<unsigned>(target), effect.letter,
         taken ? "YES" : "no");
}

void CDisassemblyText::AluEffect(int operation, const char* name, bool immediate, unsigned hl,
                                 unsigned a, unsigned v, unsigned carry, unsigned result,
                                 const char* letters) {
  const AluWord& alu = kAluWords[operation & 7];
  const bool compare = (operation & 7) == 7;
  const bool withCarry = (operation & 7) == 1 || (operation & 7) == 3;
  if (immediate) {
    if (compare) {
      // A compare keeps no result, so the flag letters stand in its place.
      Effect("cmp A-%.2Xh=%.2Xh-%.2Xh ? %s", v, a, v, letters);
    } else if (withCarry) {
      Effect("%s A%s%.2Xh=%.2Xh%s%.2Xh%s%u:=%.2Xh", alu.word, alu.sign, v, a, alu.sign, v,
             alu.sign, carry, result);
    } else {
      // Adding 05h to 10h gives "add A+05h=10h+05h:=15h".
      Effect("%s A%s%.2Xh=%.2Xh%s%.2Xh:=%.2Xh", alu.word, alu.sign, v, a, alu.sign, v, result);
    }
    return;
  }
  if (name) {
    // Effect starts the buffer afresh, so it has to come before the AppendEffect calls below.
    Effect("%s A%s%s=", alu.word, alu.sign, name);
  } else {
    Effect("%s A%s[HL=%.4Xh]=", alu.word, alu.sign, hl);
  }
  if (compare) {
    AppendEffect("%.2Xh-%.2Xh ? %s", a, v, letters);
  } else if (withCarry) {
    AppendEffect("%.2Xh%s%.2Xh%s%u:=%.2Xh", a, alu.sign, v, alu.sign, carry, result);
  } else {
    AppendEffect("%.2Xh%s%.2Xh:=%.2Xh", a, alu.sign, v, result);
  }
}

}  // namespace emu
