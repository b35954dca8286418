#pragma once
// User-interface texts by number. The language module keeps two table slots,
// 0 English and 1 Russian, and the current language; every text of the front
// end's menus, buttons and dialogs is fetched with GetText. The tables
// themselves belong to the front end and are registered by it.
#include <cstdint>

#include "common/string.h"

namespace common {

class CLanguageTable {
 public:
  CLanguageTable() = default;
  // Stores the text of id in out and answers true; the base class knows no
  // text and leaves out alone.
  virtual bool LookUpText(uint32_t id, CWideString& out) const;
  virtual ~CLanguageTable();

 protected:
  CLanguageTable(const CLanguageTable&) = default;
  CLanguageTable& operator=(const CLanguageTable&) = default;
};

constexpr int kLanguageEnglish = 0;
constexpr int kLanguageRussian = 1;
constexpr int kLanguageCount = 2;

// Stores table in slot index and takes ownership of it. Ignored (the caller
// keeps the table) when the index is outside 0..1, the table is null or the
// slot is taken; answers whether the table was taken.
bool RegisterLanguageTable(int index, CLanguageTable* table);
// Makes index the current language; ignored when its slot is empty.
void SelectLanguage(int index);
int GetCurrentLanguage();
// "English" or "Russian" when that slot holds a table, else null.
const char* GetLanguageName(int index);
// Deletes the registered tables and empties both slots; the current language
// stays. For the end of the process and for tests.
void ClearLanguageTables();

// The text of id in the current language's table (the English one when the
// current language has none). An id that table does not know gives
// defaultText when one is given (also an empty one), else the English text,
// else an empty text. Without any table: defaultText or an empty text.
CWideString GetText(int32_t id, const char* defaultText = nullptr);

}  // namespace common
