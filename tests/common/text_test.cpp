/*
 * Checks the lookup of texts by number in the registered language tables, and who owns and counts
 * those tables. A lookup tries the table of the current language and can then fall back to the
 * English one or to a default given by the caller. Menu items get their texts through the same
 * numbers. The tables and the current language are shared by the whole process, so the fixture
 * clears the tables around each test, and the tests without it have to leave a table count of 0
 * behind.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "common/menu.h"

using common::CLanguageTable;
using common::CWideString;
using common::GetText;

namespace {

// A table with texts chosen by the test. The map holds pointers, not copies, which works because
// the tests pass string literals. The optional counter goes up in the destructor, so a test can
// see when a table handed over for keeping is deleted.
class FixedTable : public CLanguageTable {
 public:
  explicit FixedTable(std::map<uint32_t, const char16_t*> texts, int* deaths = nullptr)
      : texts_(std::move(texts)), deaths_(deaths) {}
  ~FixedTable() override {
    if (deaths_) ++*deaths_;
  }
  bool LookUpText(uint32_t id, CWideString& out) const override {
    auto found = texts_.find(id);
    // Returning false, not an empty text, is what tells the lookup to try its next source.
    if (found == texts_.end()) return false;
    out.AssignWide(found->second);
    return true;
  }

 private:
  std::map<uint32_t, const char16_t*> texts_;
  int* deaths_;
};

// The anchor stands for the table the program makes in its static
// initialisation: while it lives, registering and clearing tables does not
// reset the current language.
class TextTest : public testing::Test {
 protected:
  void SetUp() override { common::ClearLanguageTables(); }
  void TearDown() override {
    // Has to come before the clearing: SelectLanguage ignores a language that has no table.
    common::SelectLanguage(common::kLanguageEnglish);
    common::ClearLanguageTables();
  }
  CLanguageTable anchor_;
  // The fallback tests rely on the gaps: 86 is in the English table alone, and 137 is in neither.
  // The tables are made with new because a successful registration passes their ownership on.
  void RegisterBoth() {
    ASSERT_TRUE(common::RegisterLanguageTable(
        0, new FixedTable({{88, u"renderer"}, {86, u"Select All"}, {93, u"Speed"}})));
    ASSERT_TRUE(common::RegisterLanguageTable(
        1, new FixedTable({{88, u"renderer"}, {93, u"\u0421\u043a\u043e\u0440\u043e\u0441\u0442\u044c"}})));
  }
};

}  // namespace

TEST_F(TextTest, WithoutTablesOnlyTheDefault) {
  EXPECT_TRUE(GetText(93).IsEmpty());
  EXPECT_EQ(GetText(93, "fallback").CompareAnsi("fallback"), 0);
  EXPECT_EQ(common::GetLanguageName(0), nullptr);
  common::SelectLanguage(1);  // not registered: ignored
  EXPECT_EQ(common::GetCurrentLanguage(), 0);
}

TEST_F(TextTest, CurrentLanguageThenEnglishThenDefault) {
  RegisterBoth();
  EXPECT_STREQ(common::GetLanguageName(0), "English");
  EXPECT_STREQ(common::GetLanguageName(1), "Russian");
  EXPECT_EQ(common::GetLanguageName(2), nullptr);
  EXPECT_EQ(common::GetLanguageName(-1), nullptr);

  EXPECT_EQ(GetText(93).CompareAnsi("Speed"), 0);
  common::SelectLanguage(1);
  EXPECT_EQ(common::GetCurrentLanguage(), 1);
  EXPECT_EQ(GetText(93).GetWideCharAt(0), 0x0421);
  EXPECT_EQ(GetText(88).CompareAnsi("renderer"), 0);
  // Not in the Russian table: the English text, unless a default is given.
  EXPECT_EQ(GetText(86).CompareAnsi("Select All"), 0);
  EXPECT_TRUE(GetText(86, "").IsEmpty());
  EXPECT_EQ(GetText(86, "mine").CompareAnsi("mine"), 0);
  // Known nowhere.
  EXPECT_TRUE(GetText(137).IsEmpty());
  EXPECT_TRUE(GetText(-1).IsEmpty());
  common::SelectLanguage(5);
  EXPECT_EQ(common::GetCurrentLanguage(), 1);
}

TEST_F(TextTest, CurrentLanguageWithoutTableFallsBackToEnglish) {
  // Registered just so that SelectLanguage(1) is accepted. Clearing then removes the table but
  // leaves language 1 current, and the lookup has to pass over the empty slot to the English
  // table.
  ASSERT_TRUE(common::RegisterLanguageTable(1, new FixedTable({{1, u"one"}})));
  common::SelectLanguage(1);
  common::ClearLanguageTables();
  ASSERT_TRUE(common::RegisterLanguageTable(0, new FixedTable({{1, u"English one"}})));
  EXPECT_EQ(common::GetCurrentLanguage(), 1);
  EXPECT_EQ(GetText(1).CompareAnsi("English one"), 0);
}

TEST_F(TextTest, RegistrationKeepsTheFirstTable) {
  int deaths = 0;
  FixedTable* first = new FixedTable({{1, u"first"}}, &deaths);
  // On the stack, so a refused registration must not take ownership: deleting this table would be
  // an error. The three refusals are a slot already in use, a number without a language, and a
  // null table.
  FixedTable second({{1, u"second"}});
  EXPECT_TRUE(common::RegisterLanguageTable(0, first));
  EXPECT_FALSE(common::RegisterLanguageTable(0, &second));
  EXPECT_FALSE(common::RegisterLanguageTable(2, &second));
  EXPECT_FALSE(common::RegisterLanguageTable(1, nullptr));
  EXPECT_EQ(GetText(1).CompareAnsi("first"), 0);
  common::ClearLanguageTables();
  // One death: clearing deletes the table that was accepted.
  EXPECT_EQ(deaths, 1);
}

TEST_F(TextTest, MenuItemsByTextId) {
  RegisterBoth();
  common::CMenuItem root;
  common::CMenu* item = root.AddItemById(93);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetTextId(), 93);
  EXPECT_EQ(item->GetText().CompareAnsi("Speed"), 0);

  // An unknown number still gives an item. It keeps the number and has an empty text.
  common::CMenu* unknown = root.AddItemById(137);
  EXPECT_EQ(unknown->GetTextId(), 137);
  EXPECT_TRUE(unknown->GetText().IsEmpty());

  bool flag = false;
  int32_t mode = 0;
  common::CMenu* check = root.AddCheckItemById(88, &flag);
  EXPECT_EQ(check->GetTextId(), 88);
  EXPECT_TRUE(check->IsCheckable());
  common::CMenu* radio = root.AddRadioItemById(86, &mode, 1);
  EXPECT_EQ(radio->GetTextId(), 86);
  EXPECT_TRUE(radio->IsRadioItem());
  // A switch that the emulation thread reads while the menu toggles it.
  common::CAtomicBool sound = true;
  bool running = false;
  // The last two arguments tie the item to a condition: it can be used while running is false.
  // Activating it turns sound from true to false, and once running is true Activate answers false
  // and leaves sound as it is.
  common::CMenu* atomic = root.AddAtomicCheckItemById(93, &sound, true, &running, false);
  ASSERT_NE(atomic, nullptr);
  EXPECT_EQ(atomic->GetTextId(), 93);
  EXPECT_EQ(atomic->GetText().CompareAnsi("Speed"), 0);
  EXPECT_TRUE(atomic->IsChecked());
  EXPECT_TRUE(atomic->Activate());
  EXPECT_FALSE(sound);
  EXPECT_FALSE(atomic->IsChecked());
  running = true;
  EXPECT_FALSE(atomic->Activate());  // disabled while running
  EXPECT_FALSE(sound);
  EXPECT_EQ(root.AddAtomicCheckItemById(93, nullptr), nullptr);

  // Setting an id fetches its text in the current language; -1 keeps the text.
  common::SelectLanguage(1);
  // Setting the number it already has still fetches the text again. This is how an item made in
  // English gets its Russian text.
  item->SetTextId(93);
  EXPECT_EQ(item->GetText().GetWideCharAt(0), 0x0421);
  item->SetTextId(-1);
  EXPECT_EQ(item->GetTextId(), -1);
  EXPECT_EQ(item->GetText().GetWideCharAt(0), 0x0421);
}

TEST(LanguageTables, TheFirstTableTakesTheLanguageOfTheLocale) {
  // The language is taken from the locale when the first table is made, so a table left over from
  // another test would make the checks below meaningless.
  ASSERT_EQ(common::GetLanguageTableCount(), 0);
#ifndef _WIN32
  const char* saved = std::getenv("LC_ALL");
  // Copied because the setenv calls below may invalidate the pointer from getenv.
  const std::string savedValue = saved ? saved : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_EQ(common::GetDefaultLanguage(), common::kLanguageRussian);
#endif
  {
    // The scope ends this table's life, so the count returns to 0 and the next table is a first
    // one again.
    CLanguageTable first;
    EXPECT_EQ(common::GetLanguageTableCount(), 1);
    EXPECT_EQ(common::GetCurrentLanguage(), common::GetDefaultLanguage());
  }
#ifndef _WIN32
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  EXPECT_EQ(common::GetDefaultLanguage(), common::kLanguageEnglish);
  {
    CLanguageTable first;
    EXPECT_EQ(common::GetCurrentLanguage(), common::kLanguageEnglish);
  }
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    // A variable that was not set is removed again, since an empty value is not the same as none.
    unsetenv("LC_ALL");
  }
#endif
  EXPECT_EQ(common::GetLanguageTableCount(), 0);
}

TEST(LanguageTables, CountedWhileTheyLiveAndNeverLeftDangling) {
  CLanguageTable* anchor = new CLanguageTable();
  int deaths = 0;
  auto* english = new FixedTable({{1, u"one"}}, &deaths);
  auto* russian = new FixedTable({{1, u"odin"}}, &deaths);
  ASSERT_TRUE(common::RegisterLanguageTable(0, english));
  ASSERT_TRUE(common::RegisterLanguageTable(1, russian));
  common::SelectLanguage(0);
  // The anchor counts as well as the two registered tables, although it has no slot.
  EXPECT_EQ(common::GetLanguageTableCount(), 3);
  // The static table goes at the end of the process; the registered ones
  // stay and keep answering.
  delete anchor;
  EXPECT_EQ(common::GetLanguageTableCount(), 2);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(GetText(1).CompareAnsi("one"), 0);
  // A registered table deleted by someone else leaves its slot.
  delete russian;
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(common::GetLanguageName(1), nullptr);
  common::SelectLanguage(1);
  EXPECT_EQ(common::GetCurrentLanguage(), 0);
  common::ClearLanguageTables();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(common::GetLanguageTableCount(), 0);
}
