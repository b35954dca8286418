#pragma once
// The emulator's two text tables, English and Russian, for the language
// module of common/text.h. Both are compiled in; the application registers
// the English table as language 0 and the Russian one as language 1. The
// texts are ids 0 to 136, 10000 and 10001; every other id is unknown.
#include <cstdint>

#include "common/string.h"
#include "common/text.h"
#include "common/types.h"

namespace emu {

// The common base of the emulator's tables.
class CEmuLanguageTable : public common::CLanguageTable {
 public:
  CEmuLanguageTable() = default;
};

// Plain ASCII texts, widened when they are looked up.
class CEnglishTexts : public CEmuLanguageTable {
 public:
  bool LookUpText(uint32_t id, common::CWideString& out) const override;
};

// UTF-16 texts; ids 86, 87 and 133 give the English texts.
class CRussianTexts : public CEmuLanguageTable {
 public:
  bool LookUpText(uint32_t id, common::CWideString& out) const override;
};

namespace detail {

struct UiText {
  uint32_t id;
  const char* english;
  const common::WideChar* russian;  // null: the English text
};

constexpr int kUiTextCount = 139;
// In id order (made from tools/ui_texts/texts.txt).
extern const UiText kUiTexts[kUiTextCount];

}  // namespace detail

}  // namespace emu
