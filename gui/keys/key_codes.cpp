#include "gui/keys/key_codes.h"

#include <cstdint>

namespace gui {

namespace {

// The table covers the indexes 8..367: the virtual key's low byte, plus
// 0x100 for an extended key.
constexpr int kFirstIndex = 0x08;
constexpr int kLastIndex = 0x16F;
constexpr int kExtended = 0x100;

struct KeyTable {
  uint8_t codes[kLastIndex - kFirstIndex + 1];
};

struct Remap {
  int index;
  uint8_t code;
};

// Keys that Windows reports under one virtual key, and the punctuation keys.
constexpr Remap kRemapped[] = {
    // The keypad without Num Lock: its navigation keys are its digits.
    {0x0C, KeyNumpad5}, {0x21, KeyNumpad9}, {0x22, KeyNumpad3}, {0x23, KeyNumpad1},
    {0x24, KeyNumpad7}, {0x25, KeyNumpad4}, {0x26, KeyNumpad8}, {0x27, KeyNumpad6},
    {0x28, KeyNumpad2}, {0x2D, KeyNumpad0}, {0x2E, KeyNumpadDecimal},
    {kExtended | 0x0D, KeyNumpadEnter},
    {0x10, KeyLeftShift}, {kExtended | 0x10, KeyRightShift},
    {0x11, KeyLeftControl}, {kExtended | 0x11, KeyRightControl},
    {0x12, KeyLeftAlt}, {kExtended | 0x12, KeyRightAlt},
    {0xBD, KeyMinus}, {0xBB, KeyEquals}, {0xDB, KeyLeftBracket}, {0xDD, KeyRightBracket},
    {0xBA, KeySemicolon}, {0xBC, KeyComma}, {0xBE, KeyPeriod}, {0xDC, KeyBackslash},
    {0xBF, KeySlash}, {0xDE, KeyQuote}, {0xC0, KeyBackquote},
};

constexpr void Keep(KeyTable& table, int first, int last, int flag) {
  for (int key = first; key <= last; ++key) {
    table.codes[(key | flag) - kFirstIndex] = static_cast<uint8_t>(key);
  }
}

constexpr KeyTable BuildTable() {
  KeyTable table{};
  for (uint8_t& code : table.codes) code = KeyNone;
  // Keys without the extended flag that keep their virtual-key value.
  Keep(table, 0x08, 0x09, 0);
  Keep(table, 0x0D, 0x0D, 0);
  Keep(table, 0x13, 0x14, 0);
  Keep(table, 0x1B, 0x1B, 0);
  Keep(table, 0x20, 0x20, 0);
  Keep(table, 0x2C, 0x2C, 0);
  Keep(table, 0x30, 0x39, 0);
  Keep(table, 0x41, 0x5A, 0);
  Keep(table, 0x60, 0x6B, 0);
  Keep(table, 0x6D, 0x7B, 0);
  Keep(table, 0x90, 0x91, 0);
  // Extended keys that keep theirs: the navigation block and keypad keys
  // that Windows flags as extended.
  Keep(table, 0x21, 0x28, kExtended);
  Keep(table, 0x2D, 0x2E, kExtended);
  Keep(table, 0x6A, 0x6B, kExtended);
  Keep(table, 0x6D, 0x6D, kExtended);
  Keep(table, 0x6F, 0x6F, kExtended);
  for (const Remap& remap : kRemapped) table.codes[remap.index - kFirstIndex] = remap.code;
  return table;
}

constexpr KeyTable kKeyTable = BuildTable();

}  // namespace

int VirtualKeyToKeyCode(int key) {
  const int index = (key & 0xFF) | ((key & kExtendedKeyFlag) != 0 ? kExtended : 0);
  if (index < kFirstIndex || index > kLastIndex) return KeyNone;
  return kKeyTable.codes[index - kFirstIndex];
}

bool KeyCodeToChar(int keyCode, char* out) {
  char c = 0;
  if ((keyCode >= KeyDigit0 && keyCode <= KeyDigit9) || (keyCode >= KeyA && keyCode <= KeyZ)) {
    c = static_cast<char>(keyCode);
  } else {
    switch (keyCode) {
      case KeySpace: c = ' '; break;
      case KeyNumpadMultiply: c = '*'; break;
      case KeyNumpadAdd: c = '+'; break;
      case KeyNumpadSubtract: c = '-'; break;
      case KeyNumpadDecimal: c = '.'; break;
      case KeyNumpadDivide: c = '/'; break;
      case KeyMinus: c = '-'; break;
      case KeyEquals: c = '+'; break;
      case KeyLeftBracket: c = '['; break;
      case KeyRightBracket: c = ']'; break;
      case KeySemicolon: c = ':'; break;
      case KeyComma: c = ','; break;
      case KeyPeriod: c = '.'; break;
      case KeyBackslash: c = '\\'; break;
      case KeySlash: c = '/'; break;
      case KeyQuote: c = '"'; break;
      default: return false;
    }
  }
  if (out != nullptr) *out = c;
  return true;
}

}  // namespace gui
