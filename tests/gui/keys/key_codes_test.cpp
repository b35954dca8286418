/*
 * Checks the translation of Windows virtual keys into key codes, and of key codes into the
 * characters they type. ExpectedKeys builds a table by hand, independent of the code under test,
 * and the first test sweeps 512 inputs against it: 256 keys, each without and with the extended
 * flag. The other tests cover input bits that are masked off, the character for each code from -5
 * to 299, and the numeric values behind a choice of named constants. The tests share no state, so
 * their order does not matter.
 */
#include "gui/keys/key_codes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace {

constexpr int kExt = gui::kExtendedKeyFlag;

// Every key that has a code, written out key by key: (virtual key with the
// extended flag, code).
std::map<int, int> ExpectedKeys() {
  std::map<int, int> keys = {
      {0x08, 0x08}, {0x09, 0x09}, {0x0D, 0x0D}, {0x13, 0x13}, {0x14, 0x14}, {0x1B, 0x1B},
      {0x20, 0x20}, {0x2C, 0x2C}, {0x90, 0x90}, {0x91, 0x91},
      // The keypad without Num Lock gives the keypad digits.
      {0x0C, 0x65}, {0x21, 0x69}, {0x22, 0x63}, {0x23, 0x61}, {0x24, 0x67}, {0x25, 0x64},
      {0x26, 0x68}, {0x27, 0x66}, {0x28, 0x62}, {0x2D, 0x60}, {0x2E, 0x6E},
      // The navigation block keeps its own codes.
      {kExt | 0x21, 0x21}, {kExt | 0x22, 0x22}, {kExt | 0x23, 0x23}, {kExt | 0x24, 0x24},
      {kExt | 0x25, 0x25}, {kExt | 0x26, 0x26}, {kExt | 0x27, 0x27}, {kExt | 0x28, 0x28},
      {kExt | 0x2D, 0x2D}, {kExt | 0x2E, 0x2E},
      // Keypad keys that Windows flags as extended.
      {kExt | 0x6A, 0x6A}, {kExt | 0x6B, 0x6B}, {kExt | 0x6D, 0x6D}, {kExt | 0x6F, 0x6F},
      {kExt | 0x0D, 0x6C},
      {0x10, 0xE0}, {kExt | 0x10, 0xE1}, {0x11, 0xE2}, {kExt | 0x11, 0xE3},
      {0x12, 0xE4}, {kExt | 0x12, 0xE5},
      {0xBD, 0xE6}, {0xBB, 0xE7}, {0xDB, 0xE8}, {0xDD, 0xE9}, {0xBA, 0xEA}, {0xBC, 0xEB},
      {0xBE, 0xEC}, {0xDC, 0xEE}, {0xBF, 0xEF}, {0xDE, 0xF0}, {0xC0, 0xF1},
  };
  for (int key = 0x30; key <= 0x39; ++key) keys[key] = key;  // digits
  for (int key = 0x41; key <= 0x5A; ++key) keys[key] = key;  // letters
  // The two keypad ranges leave out 0x6C. The plain separator key has no code, while the value
  // 0x6C is used as a code by the extended Enter key, so a single range from 0x60 to 0x6F would
  // expect one key too many.
  for (int key = 0x60; key <= 0x6B; ++key) keys[key] = key;  // keypad with Num Lock
  for (int key = 0x6D; key <= 0x6F; ++key) keys[key] = key;
  for (int key = 0x70; key <= 0x7B; ++key) keys[key] = key;  // F1..F12
  return keys;
}

TEST(KeyCodes, EveryVirtualKeyWithAndWithoutTheExtendedFlag) {
  const std::map<int, int> expected = ExpectedKeys();
  std::set<int> codes;
  for (int flag : {0, kExt}) {
    for (int key = 0; key < 256; ++key) {
      auto found = expected.find(flag | key);
      // A key that is absent from the table must give 0xFF, so the sweep also catches keys that
      // get a code by mistake.
      const int want = found == expected.end() ? 0xFF : found->second;
      EXPECT_EQ(gui::VirtualKeyToKeyCode(flag | key), want) << std::hex << (flag | key);
      if (want != 0xFF) codes.insert(want);
    }
  }
  // The table's 116 keys give 101 codes: the 11 keypad keys without Num Lock repeat codes of the
  // keypad with Num Lock, and the 4 flagged operators repeat the plain ones.
  EXPECT_EQ(codes.size(), 101u);
  EXPECT_EQ(codes.count(0xED), 0u);
}

TEST(KeyCodes, OnlyTheLowByteAndTheExtendedFlagCount) {
  const std::pair<int, int> cases[] = {
      {0x0141, 0x41},           // bits 8 to 15 are ignored
      {0x7F0D, 0x0D},
      {0x20000 | 0x24, 0x67},   // other high bits too
      {kExt | 0x0141, 0xFF},    // extended 'A' has no code
      {kExt | 0x90, 0xFF},      // beyond the table (index 0x190)
      {kExt | 0x5B, 0xFF},      // the Windows key
      {0x5B, 0xFF},
      {0x7C, 0xFF},             // F13
      {0x6C, 0xFF},             // the separator key
      {0x07, 0xFF},             // below the table
      {kExt | 0x07, 0xFF},
      {-1, 0xFF},
  };
  for (const auto& [key, code] : cases) {
    EXPECT_EQ(gui::VirtualKeyToKeyCode(key), code) << std::hex << key;
  }
}

TEST(KeyCodes, CharactersOfTheInputLine) {
  // Letters come out in upper case only. Codes 0x60 to 0x69, the keypad digits, are absent and so
  // must type nothing, unlike the keypad operators and the decimal point.
  std::map<int, char> expected = {
      {0x20, ' '}, {0x6A, '*'}, {0x6B, '+'}, {0x6D, '-'}, {0x6E, '.'}, {0x6F, '/'},
      {0xE6, '-'}, {0xE7, '+'}, {0xE8, '['}, {0xE9, ']'}, {0xEA, ':'}, {0xEB, ','},
      {0xEC, '.'}, {0xEE, '\\'}, {0xEF, '/'}, {0xF0, '"'},
  };
  for (int code = 0; code < 10; ++code) expected[0x30 + code] = static_cast<char>('0' + code);
  for (int code = 0; code < 26; ++code) expected[0x41 + code] = static_cast<char>('A' + code);
  for (int code = -5; code < 300; ++code) {
    // '?' is not among the expected characters, so a write to out for a code without a character
    // shows up.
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
  const std::pair<int, int> names[] = {
      {gui::KeyBackspace, 0x08},      {gui::KeyEnter, 0x0D},       {gui::KeyHome, 0x24},
      {gui::KeyDelete, 0x2E},         {gui::KeyDigit0, 0x30},      {gui::KeyZ, 0x5A},
      {gui::KeyNumpad1, 0x61},        {gui::KeyNumpadEnter, 0x6C}, {gui::KeyF1, 0x70},
      {gui::KeyF12, 0x7B},            {gui::KeyScrollLock, 0x91},  {gui::KeyLeftShift, 0xE0},
      {gui::KeyRightControl, 0xE3},   {gui::KeyRightAlt, 0xE5},    {gui::KeyBackslash, 0xEE},
      {gui::KeyQuote, 0xF0},          {gui::KeyBackquote, 0xF1},   {gui::KeyNone, 0xFF},
  };
  for (const auto& [name, value] : names) EXPECT_EQ(name, value);
}

}  // namespace
