#pragma once
// Key codes of the windowing toolkit. The toolkit translates host keys into
// these codes (all below 256) before it hands them to the emulation core and
// to the text console. The file is portable: the console that consumes the
// codes is built on every platform.
namespace gui {

enum KeyCode : int {
  KeyBackspace = 8,
  KeyEnter = 13,
  KeyEscape = 27,
  KeySpace = 32,
  // The keys of the separate navigation block.
  KeyPageUp = 33,
  KeyPageDown = 34,
  KeyEnd = 35,
  KeyHome = 36,
  KeyLeft = 37,
  KeyUp = 38,
  KeyRight = 39,
  KeyDown = 40,
  KeyDelete = 46,
  Key0 = 48,  // digit keys 48..57
  Key9 = 57,
  KeyA = 65,  // letter keys 65..90
  KeyZ = 90,
  // Keypad digits whatever the NumLock state (keypad 1 is also keypad End).
  KeyPad0 = 96,
  KeyPad1 = 97,
  KeyPad9 = 105,
  KeyPadMultiply = 106,
  KeyPadAdd = 107,
  KeyPadEnter = 108,
  KeyPadSubtract = 109,
  KeyPadDecimal = 110,
  KeyPadDivide = 111,
  // Types an underscore into the console's input line.
  KeyUnderscore = 152,
  KeyLeftShift = 224,
  KeyRightShift = 225,
  KeyLeftCtrl = 226,
  KeyRightCtrl = 227,
  KeyLeftAlt = 228,
  KeyRightAlt = 229,
  KeyMinus = 230,
  KeyEquals = 231,  // the equals / plus key
  KeyLeftBracket = 232,
  KeyRightBracket = 233,
  KeySemicolon = 234,
  KeyComma = 235,
  KeyPeriod = 236,
  KeyBackslash = 238,
  KeySlash = 239,
  KeyQuote = 240,
};

// The character that a key types into the console's input line, without any
// Shift handling. False (and *out untouched) for keys that type nothing and
// for codes outside 0..255.
bool KeyCodeToChar(int keyCode, char* out);

}  // namespace gui
