#pragma once
// Key codes of the windowing toolkit. Every host key is translated into one
// of these 8-bit codes before it reaches an element, the emulation core or
// the text console. The codes keep the Windows virtual-key values where they
// are unambiguous and give keys of their own to what Windows reports under
// one virtual key: the left and right Shift, Control and Alt keys, the
// keypad with and without Num Lock, the keypad Enter, and the punctuation
// keys. The file is portable: the console that consumes the codes is built on
// every platform. Nothing here keeps state; any thread may call it.
namespace gui {

// Carried in a signed 32-bit integer where it crosses interfaces; -1 is no
// code at all (the window procedure passes it for the second key of a
// modifier pair).
enum KeyCode : int {
  KeyBackspace = 0x08,
  KeyTab = 0x09,
  KeyEnter = 0x0D,
  KeyPause = 0x13,
  KeyCapsLock = 0x14,
  KeyEscape = 0x1B,
  KeySpace = 0x20,
  // The keys of the separate navigation block.
  KeyPageUp = 0x21,
  KeyPageDown = 0x22,
  KeyEnd = 0x23,
  KeyHome = 0x24,
  KeyLeft = 0x25,
  KeyUp = 0x26,
  KeyRight = 0x27,
  KeyDown = 0x28,
  KeyPrintScreen = 0x2C,
  KeyInsert = 0x2D,
  KeyDelete = 0x2E,
  KeyDigit0 = 0x30,  // the digit keys 0x30..0x39
  KeyDigit9 = 0x39,
  KeyA = 0x41,  // the letter keys 0x41..0x5A
  KeyZ = 0x5A,
  // Keypad digits whatever the Num Lock state: keypad 1 is also keypad End.
  KeyNumpad0 = 0x60,
  KeyNumpad1 = 0x61,
  KeyNumpad2 = 0x62,
  KeyNumpad3 = 0x63,
  KeyNumpad4 = 0x64,
  KeyNumpad5 = 0x65,
  KeyNumpad6 = 0x66,
  KeyNumpad7 = 0x67,
  KeyNumpad8 = 0x68,
  KeyNumpad9 = 0x69,
  KeyNumpadMultiply = 0x6A,
  KeyNumpadAdd = 0x6B,
  KeyNumpadEnter = 0x6C,
  KeyNumpadSubtract = 0x6D,
  KeyNumpadDecimal = 0x6E,
  KeyNumpadDivide = 0x6F,
  KeyF1 = 0x70,  // F1..F12 are 0x70..0x7B
  KeyF5 = 0x74,
  KeyF7 = 0x76,
  KeyF8 = 0x77,
  KeyF11 = 0x7A,
  KeyF12 = 0x7B,
  KeyNumLock = 0x90,
  KeyScrollLock = 0x91,
  KeyLeftShift = 0xE0,
  KeyRightShift = 0xE1,
  KeyLeftControl = 0xE2,
  KeyRightControl = 0xE3,
  KeyLeftAlt = 0xE4,
  KeyRightAlt = 0xE5,
  KeyMinus = 0xE6,
  KeyEquals = 0xE7,  // the equals / plus key
  KeyLeftBracket = 0xE8,
  KeyRightBracket = 0xE9,
  KeySemicolon = 0xEA,
  KeyComma = 0xEB,
  KeyPeriod = 0xEC,
  KeyBackslash = 0xEE,
  KeySlash = 0xEF,
  KeyQuote = 0xF0,
  KeyBackquote = 0xF1,
  KeyNone = 0xFF,  // a key without a code; receivers ignore it
};

// Bit of VirtualKeyToKeyCode's argument that marks an extended key.
constexpr int kExtendedKeyFlag = 0x10000;

// The key code of a Windows virtual key: key holds the virtual-key code in
// its low 8 bits (bits 8 to 15 are ignored) and kExtendedKeyFlag for an
// extended key. KeyNone for every key without a code.
int VirtualKeyToKeyCode(int key);

// The character that a key types into the console's input line, without any
// Shift or Caps Lock handling (letters are capitals). False (and *out
// untouched) for keys that type nothing and for codes outside 0..255.
bool KeyCodeToChar(int keyCode, char* out);

}  // namespace gui
