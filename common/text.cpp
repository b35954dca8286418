/*
 * Keeps one process-wide record of two table slots, a current language and a count of live tables,
 * and answers text requests from it. Constructing a table raises the count but fills no slot;
 * RegisterLanguageTable does that, and SelectLanguage accepts only a filled slot. The language
 * chosen from the locale may therefore have no table yet, and GetText then turns to the English
 * slot.
 */
#include "common/text.h"

#include "common/system.h"

namespace common {

namespace {

struct LanguageModule {
  CLanguageTable* tables[kLanguageCount] = {nullptr, nullptr};
  int current = kLanguageEnglish;
  int instances = 0;
};

// Constant-initialised, so that tables made during static initialisation
// find it ready.
LanguageModule g_module;

LanguageModule& Module() { return g_module; }

// The user's default language is Russian when its primary language is 0x19.
constexpr uint16_t kPrimaryLanguageRussian = 0x19;

bool IsLanguageIndex(int index) { return index >= 0 && index < kLanguageCount; }

}  // namespace

CLanguageTable::CLanguageTable() {
  LanguageModule& module = Module();
  if (module.instances == 0) {
    module.tables[kLanguageEnglish] = nullptr;
    module.tables[kLanguageRussian] = nullptr;
    module.current = GetDefaultLanguage();
  }
  ++module.instances;
}

bool CLanguageTable::LookUpText(uint32_t, CWideString&) const { return false; }

CLanguageTable::~CLanguageTable() {
  LanguageModule& module = Module();
  // A slot never names a deleted table.
  for (CLanguageTable*& table : module.tables) {
    if (table == this) table = nullptr;
  }
  if (module.instances > 0) --module.instances;
  if (module.instances == 0) ClearLanguageTables();
}

int GetDefaultLanguage() {
  // The low byte of the language id decides: 0x0419 gives 0x19 and selects Russian, 0x0409 gives
  // 0x09 and falls to English.
  return (sys::UserDefaultLanguage() & 0xFF) == kPrimaryLanguageRussian ? kLanguageRussian
                                                                         : kLanguageEnglish;
}

int GetLanguageTableCount() { return Module().instances; }

bool RegisterLanguageTable(int index, CLanguageTable* table) {
  // The index is tested first, so that the subscript at the end is not reached with a bad one.
  if (!IsLanguageIndex(index) || !table || Module().tables[index]) return false;
  Module().tables[index] = table;
  return true;
}

void SelectLanguage(int index) {
  if (IsLanguageIndex(index) && Module().tables[index]) Module().current = index;
}

int GetCurrentLanguage() { return Module().current; }

const char* GetLanguageName(int index) {
  static const char* const kNames[kLanguageCount] = {"English", "Russian"};
  if (!IsLanguageIndex(index) || !Module().tables[index]) return nullptr;
  return kNames[index];
}

void ClearLanguageTables() {
  for (CLanguageTable*& table : Module().tables) {
    CLanguageTable* doomed = table;
    // The slot is emptied before the delete because the destructor walks the same slots and may
    // call this function again; it must not meet the dying table there.
    table = nullptr;
    delete doomed;
  }
}

CWideString GetText(int32_t id, const char* defaultText) {
  const LanguageModule& module = Module();
  const CLanguageTable* table = module.tables[module.current];
  if (!table) table = module.tables[kLanguageEnglish];
  CWideString text;
  if (!table) {
    if (defaultText) text.AssignAnsi(defaultText, -1);
    return text;
  }
  const uint32_t key = static_cast<uint32_t>(id);
  if (table->LookUpText(key, text)) return text;
  if (defaultText) {
    text.AssignAnsi(defaultText, -1);
    return text;
  }
  const CLanguageTable* english = module.tables[kLanguageEnglish];
  if (english && english != table && english->LookUpText(key, text)) return text;
  // A failed lookup in a derived table may have written to text, so the answer is emptied.
  text.Clear();
  return text;
}

}  // namespace common
