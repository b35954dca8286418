#pragma once
// The Vector-06C keyboard "Keyboard" ("KEYB"): the host's keys as an 8 x 8
// matrix plus a row of modifier keys. The machine's PPI hook reads it: port
// B gives the inverted column bits of the rows that port A selects (bit r
// = 0 selects row r), port C the modifier bits.
//
// Key map (framework key codes; row, column):
//   row 0: Tab 0, Enter 2, Backspace 3, Left and Delete 4, Up 5, Right 6, Down 7
//   row 1: left Alt 2, F1-F5 3-7
//   row 2: digits 0-7
//   row 3: 8 0, 9 1, ";" 2, "," 4, "-" 5, "." 6, "/" 7
//   row 4: A-G 1-7        row 5: H-O 0-7        row 6: P-W 0-7
//   row 7: X 0, Y 1, Z 2, "[" 3, "\" 4, "]" 5, Space 7
//   row 8 (modifiers): left Shift 0, right Shift 1, left Ctrl 3,
//                      right Ctrl 4, Caps Lock 5
// Modifier byte: FFh with bit 5 clear while a Shift is down, bit 6 while
// left Ctrl is, bit 7 while right Ctrl or Caps Lock is.
//
// State, after the keyboard base's "_KEYBD" group: F8 "VER" 00 00. The
// matrix is not saved: a load takes it from the keys the host holds down.
//
// Everything runs on the emulation thread.
#include <cstdint>

#include "emu/devices/keyboard_device.h"

namespace emu {

class CVector06cKeyboard : public CKeyboardDevice {
 public:
  static constexpr int kRows = 11;
  static constexpr int kColumns = 8;
  static constexpr int kModifierRow = 8;

  CVector06cKeyboard();
  ~CVector06cKeyboard() override;

  // The base's start; then every key up.
  bool Start(int32_t* busRate) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  void OnKey(int32_t key, bool down) override;

  // The matrix position of a framework key code; false for a key the
  // keyboard does not have.
  static bool MapKey(int32_t key, int* row, int* column);
  // The inverted OR of the columns down in the rows whose select bit is 0.
  uint8_t ScanRows(uint8_t rowSelect, bool quiet) const;
  uint8_t ReadModifiers(bool quiet) const;

  bool IsDown(int row, int column) const { return matrix_[row][column] != 0; }

 private:
  void Clear();

  uint8_t matrix_[kRows][kColumns] = {};
};

}  // namespace emu
