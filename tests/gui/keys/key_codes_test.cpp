#include "gui/keys/key_codes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(KeyCodes, CharactersOfTheInputLine) {
  std::map<int, char> expected = {
      {32, ' '},  {106, '*'}, {107, '+'}, {109, '-'}, {110, '.'}, {111, '/'},
      {152, '_'}, {230, '-'}, {231, '+'}, {232, '['}, {233, ']'}, {234, ':'},
      {235, ','}, {236, '.'}, {238, '\\'}, {239, '/'}, {240, '"'},
  };
  for (int code = 0; code < 10; ++code) expected[48 + code] = static_cast<char>('0' + code);
  for (int code = 0; code < 26; ++code) expected[65 + code] = static_cast<char>('A' + code);
  for (int code = -5; code < 300; ++code) {
    char out = '?';
    const bool typed = gui::KeyCodeToChar(code, &out);
    auto it = expected.find(code);
    if (it == expected.end()) {
      EXPECT_FALSE(typed) << code;
      EXPECT_EQ(out, '?') << code;  // untouched
    } else {
      EXPECT_TRUE(typed) << code;
      EXPECT_EQ(out, it->second) << code;
    }
  }
}

TEST(KeyCodes, NamedCodes) {
  EXPECT_EQ(gui::KeyBackspace, 8);
  EXPECT_EQ(gui::KeyEnter, 13);
  EXPECT_EQ(gui::KeyHome, 36);
  EXPECT_EQ(gui::KeyDelete, 46);
  EXPECT_EQ(gui::KeyPad1, 97);
  EXPECT_EQ(gui::KeyPadEnter, 108);
  EXPECT_EQ(gui::KeyLeftShift, 224);
  EXPECT_EQ(gui::KeyRightCtrl, 227);
  EXPECT_EQ(gui::KeyQuote, 240);
}

}  // namespace
