#pragma once
// User-interface texts by number. The language module keeps two table slots,
// 0 English and 1 Russian, and the current language; every text of the front
// end's menus, buttons and dialogs is fetched with GetText. The tables
// themselves belong to the front end and are registered by it. The module's
// state is process-wide and unlocked: it is used on the GUI thread.
#include <cstdint>

#include "common/string.h"

namespace common {

// The table base. The module counts the live tables: the first one of the
// process empties both slots and chooses the current language from the
// user's locale (the program makes one in its static initialisation for
// that); when the last one goes, the registered tables are deleted. A table
// that is deleted while registered leaves its slot.
class CLanguageTable {
 public:
  CLanguageTable();
  CLanguageTable(const CLanguageTable&) = delete;
  CLanguageTable& operator=(const CLanguageTable&) = delete;
  // Stores the text of id in out and answers true; the base class knows no
  // text and leaves out alone.
  virtual bool LookUpText(uint32_t id, CWideString& out) const;
  virtual ~CLanguageTable();
};

constexpr int kLanguageEnglish = 0;
constexpr int kLanguageRussian = 1;
constexpr int kLanguageCount = 2;

// 1 (Russian) when the user's default language is Russian, else 0 (English).
int GetDefaultLanguage();
// The number of live tables.
int GetLanguageTableCount();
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
