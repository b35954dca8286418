#include "gui/keys/key_codes.h"

namespace gui {

bool KeyCodeToChar(int keyCode, char* out) {
  char c = 0;
  if (keyCode >= Key0 && keyCode <= Key9) {
    c = static_cast<char>('0' + (keyCode - Key0));
  } else if (keyCode >= KeyA && keyCode <= KeyZ) {
    c = static_cast<char>('A' + (keyCode - KeyA));
  } else {
    switch (keyCode) {
      case KeySpace: c = ' '; break;
      case KeyPadMultiply: c = '*'; break;
      case KeyPadAdd: c = '+'; break;
      case KeyPadSubtract: c = '-'; break;
      case KeyPadDecimal: c = '.'; break;
      case KeyPadDivide: c = '/'; break;
      case KeyUnderscore: c = '_'; break;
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
