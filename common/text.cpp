#include "common/text.h"

namespace common {

namespace {

struct LanguageModule {
  CLanguageTable* tables[kLanguageCount] = {nullptr, nullptr};
  int current = kLanguageEnglish;
};

LanguageModule& Module() {
  static LanguageModule module;
  return module;
}

bool IsLanguageIndex(int index) { return index >= 0 && index < kLanguageCount; }

}  // namespace

bool CLanguageTable::LookUpText(uint32_t, CWideString&) const { return false; }

CLanguageTable::~CLanguageTable() = default;

bool RegisterLanguageTable(int index, CLanguageTable* table) {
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
  text.Clear();
  return text;
}

}  // namespace common
