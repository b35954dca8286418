/*
 * Checks the user interface texts in English and Russian, both directly on the two tables and
 * through the global lookup. The fixture registers both tables; a test then selects a language and
 * GetText resolves a numeric id in it. The registered tables and the current language are global
 * state and separate from each other, so the fixture resets both. Ids run from 0 to 136, with
 * 10000 and 10001 on their own.
 */
#include "common/ui_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/text.h"

using common::CWideString;
using common::GetText;

namespace {

// Both emulator tables registered, as the application does at start-up.
class UiTextsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty registry, so that both registrations below must succeed whatever ran
    // before.
    common::ClearLanguageTables();
    ASSERT_TRUE(common::RegisterLanguageTable(common::kLanguageEnglish, new emu::CEnglishTexts()));
    ASSERT_TRUE(common::RegisterLanguageTable(common::kLanguageRussian, new emu::CRussianTexts()));
  }
  void TearDown() override {
    // Clearing the tables does not reset the current language, so it is put back to English here.
    // Otherwise a test that ends in Russian would pass that choice on to the next one.
    common::SelectLanguage(common::kLanguageEnglish);
    common::ClearLanguageTables();
  }
  common::CLanguageTable anchor_;
};

// Copies into a standard string so that the comparisons look at characters and not at pointers.
std::u16string Wide(const CWideString& text) { return std::u16string(text.GetWide()); }

// Widens byte by byte without any decoding, which is right only for ASCII, the range the English
// texts keep to.
std::u16string Widen(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != 0; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

struct TextCase {
  uint32_t id;
  const char* english;
  const char16_t* russian;  // null: the English text
};

// Written from the text lists, including the tab before a shortcut, the
// quotes and the leading blanks of 94, the Latin letters after the Cyrillic
// Te of 111 and the uneven blanks of 112.
const TextCase kCases[] = {
    {0, "Language", u"\u042F\u0437\u044B\u043A (Language)"},
    {12, "Save State\tF11",
     u"\u0421\u043E\u0445\u0440\u0430\u043D\u0438\u0442\u044C \u0441\u043E\u0441\u0442\u043E"
     u"\u044F\u043D\u0438\u0435\tF11"},
    {14, "Exit", u"\u0412\u044B\u0445\u043E\u0434"},
    {34, "2450 Hz (fastest emulation)",
     u"2450 \u0413\u0446 (\u0441\u043A\u043E\u0440\u043E\u0441\u0442\u043D\u0430\u044F "
     u"\u044D\u043C\u0443\u043B\u044F\u0446\u0438\u044F)"},
    {43, "Default", u"\u041F\u043E \u0443\u043C\u043E\u043B\u0447\u0430\u043D\u0438\u044E"},
    {86, "Select All", nullptr},
    {87, "Clear All", nullptr},
    {88, "renderer", u"renderer"},
    {94, "   [press middle button or \"Win\" key to release mouse]",
     u"   [\u043D\u0430\u0436\u043C\u0438\u0442\u0435 \u0441\u0440\u0435\u0434\u043D\u044E\u044E "
     u"\u043A\u043D\u043E\u043F\u043A\u0443 \u0438\u043B\u0438 \u043A\u043B\u0430\u0432\u0438"
     u"\u0448\u0443 \"Win\" \u0434\u043B\u044F \u043E\u0441\u0432\u043E\u0431\u043E\u0436\u0434"
     u"\u0435\u043D\u0438\u044F \u043C\u044B\u0448\u0438]"},
    {98, "512x256 (Black/White)",
     u"512x256 (\u0427\u0435\u0440\u043D\u043E/\u0431\u0435\u043B\u044B\u0439)"},
    {111, "Tandy / PCjr x16 Modes", u"\u0422andy / PCjr x16 \u0440\u0435\u0436\u0438\u043C\u044B"},
    {112, "Click  RUS  (Russian)",
     u"\u041D\u0430\u0436\u0430\u0442\u044C  \u0420\u0423\u0421 (\u0420\u0443\u0441\u0441\u043A"
     u"\u0438\u0439)"},
    {125, "Click \"Ctrl+Alt+Del\"", u"\u041D\u0430\u0436\u0430\u0442\u044C \"Ctrl+Alt+Del\""},
    {131, "Fullscreen\tAlt+Enter",
     u"\u041F\u043E\u043B\u043D\u044B\u0439 \u044D\u043A\u0440\u0430\u043D\tAlt+Enter"},
    {133, "Binary File", nullptr},
    {136, "Color Display", u"\u0426\u0432\u0435\u0442\u043D\u043E\u0439 \u0434\u0438\u0441\u043F"
                           u"\u043B\u0435\u0439"},
    {10000, "All Files", u"\u0412\u0441\u0435 \u0444\u0430\u0439\u043B\u044B"},
    {10001, "All Supported Files",
     u"\u0412\u0441\u0435 \u043F\u043E\u0434\u0434\u0435\u0440\u0436\u0438\u0432\u0430\u0435\u043C"
     u"\u044B\u0435 \u0444\u043E\u0440\u043C\u0430\u0442\u044B"},
};

}  // namespace

// Switches the language for each row, so the lookup is also exercised across repeated changes. A
// row without Russian text expects the English one while Russian is selected.
TEST_F(UiTextsTest, ExactTextsInBothLanguages) {
  for (const TextCase& c : kCases) {
    common::SelectLanguage(common::kLanguageEnglish);
    EXPECT_EQ(Wide(GetText(static_cast<int32_t>(c.id))), Widen(c.english)) << c.id;
    common::SelectLanguage(common::kLanguageRussian);
    const std::u16string russian = c.russian ? std::u16string(c.russian) : Widen(c.english);
    EXPECT_EQ(Wide(GetText(static_cast<int32_t>(c.id))), russian) << c.id;
  }
}

// Asks the tables directly, so no fallback between languages can hide a gap. The loop runs past
// 10001 to cover the border of the upper group as well. An unknown id must return false and leave
// the output as it was.
TEST_F(UiTextsTest, EveryKnownIdHasATextInBothTablesAndNoOtherIdHas) {
  emu::CEnglishTexts english;
  emu::CRussianTexts russian;
  for (uint32_t id = 0; id < 10100; ++id) {
    const bool known = id <= 136 || id == 10000 || id == 10001;
    CWideString text(u"untouched");
    EXPECT_EQ(english.LookUpText(id, text), known) << id;
    if (known) {
      EXPECT_FALSE(text.IsEmpty()) << id;
      // English texts are plain ASCII.
      for (int i = 0; i < text.GetLength(); ++i) EXPECT_LT(text.GetWideCharAt(i), 0x80) << id;
    } else {
      EXPECT_EQ(text.CompareAnsi("untouched"), 0) << id;
    }
    CWideString other(u"untouched");
    EXPECT_EQ(russian.LookUpText(id, other), known) << id;
    if (!known) {
      EXPECT_EQ(other.CompareAnsi("untouched"), 0) << id;
    }
  }
  CWideString text;
  // The largest id is what -1 becomes as an unsigned value.
  EXPECT_FALSE(english.LookUpText(0xFFFFFFFFu, text));
  EXPECT_FALSE(russian.LookUpText(10002, text));
}

// 137 is the first id after the lower group and 9999 the last before the upper one. Without a
// default, or with an empty one, the result is an empty text, so callers never need to handle a
// failure.
TEST_F(UiTextsTest, UnknownIdsFallBackToTheDefaultOrNothing) {
  for (int language : {common::kLanguageEnglish, common::kLanguageRussian}) {
    common::SelectLanguage(language);
    EXPECT_TRUE(GetText(137).IsEmpty());
    EXPECT_TRUE(GetText(137, "").IsEmpty());
    EXPECT_EQ(GetText(137, "mine").CompareAnsi("mine"), 0);
    EXPECT_TRUE(GetText(-1).IsEmpty());
    EXPECT_TRUE(GetText(9999).IsEmpty());
  }
  // A known id ignores the default text.
  EXPECT_NE(GetText(7, "mine").CompareAnsi("mine"), 0);
}

// A language has a name only while its table is registered. After the clear, registering English
// alone does not bring the Russian name back.
TEST_F(UiTextsTest, LanguageNamesFollowTheRegisteredTables) {
  EXPECT_STREQ(common::GetLanguageName(0), "English");
  EXPECT_STREQ(common::GetLanguageName(1), "Russian");
  EXPECT_EQ(common::GetLanguageName(2), nullptr);
  common::SelectLanguage(common::kLanguageRussian);
  common::ClearLanguageTables();
  EXPECT_EQ(common::GetLanguageName(1), nullptr);
  ASSERT_TRUE(common::RegisterLanguageTable(common::kLanguageEnglish, new emu::CEnglishTexts()));
  EXPECT_EQ(common::GetLanguageName(1), nullptr);
  // Russian stays current without a table: the English texts answer.
  EXPECT_EQ(common::GetCurrentLanguage(), common::kLanguageRussian);
  // The current language has no table here, so the lookup falls through to English instead of
  // returning an empty text.
  EXPECT_EQ(GetText(7).CompareAnsi("Start"), 0);
}
