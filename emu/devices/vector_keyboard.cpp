// The Vector-06C keyboard: the key map, the row scan, the modifier byte and
// the state.
#include "emu/devices/vector_keyboard.h"

#include <cstring>

#include "common/tagged_archive.h"
#include "emu/framework/host_keyboard.h"

namespace emu {
namespace {

struct CKeyRange {
  int32_t first;
  int32_t last;
  int row;
  int column;  // of the first key; the others follow
};

// Framework key codes: the Windows virtual-key codes, with the left and
// right modifier keys and the punctuation keys at E0h and above.
constexpr CKeyRange kKeyMap[] = {
    {0x09, 0x09, 0, 0},  // Tab
    {0x0D, 0x0D, 0, 2},  // Enter
    {0x08, 0x08, 0, 3},  // Backspace
    {0x25, 0x25, 0, 4},  // Left
    {0x2E, 0x2E, 0, 4},  // Delete
    {0x26, 0x26, 0, 5},  // Up
    {0x27, 0x27, 0, 6},  // Right
    {0x28, 0x28, 0, 7},  // Down
    {0xE4, 0xE4, 1, 2},  // left Alt
    {0x70, 0x74, 1, 3},  // F1-F5
    {0x30, 0x37, 2, 0},  // 0-7
    {0x38, 0x39, 3, 0},  // 8, 9
    {0xEA, 0xEA, 3, 2},  // ;
    {0xEB, 0xEB, 3, 4},  // ,
    {0xE6, 0xE6, 3, 5},  // -
    {0xEC, 0xEC, 3, 6},  // .
    {0xEF, 0xEF, 3, 7},  // /
    {0x41, 0x47, 4, 1},  // A-G
    {0x48, 0x4F, 5, 0},  // H-O
    {0x50, 0x57, 6, 0},  // P-W
    {0x58, 0x5A, 7, 0},  // X-Z
    {0xE8, 0xE8, 7, 3},  // [
    {0xEE, 0xEE, 7, 4},  // backslash
    {0xE9, 0xE9, 7, 5},  // ]
    {0x20, 0x20, 7, 7},  // Space
    {0xE0, 0xE0, 8, 0},  // left Shift
    {0xE1, 0xE1, 8, 1},  // right Shift
    {0xE2, 0xE2, 8, 3},  // left Ctrl
    {0xE3, 0xE3, 8, 4},  // right Ctrl
    {0x14, 0x14, 8, 5},  // Caps Lock
};

}  // namespace

CVector06cKeyboard::CVector06cKeyboard() {
  SetName("Keyboard");
  SetShortId("KEYB");
  SetNumpadMode(0);
}

CVector06cKeyboard::~CVector06cKeyboard() = default;

void CVector06cKeyboard::Clear() { std::memset(matrix_, 0, sizeof matrix_); }

bool CVector06cKeyboard::Start(int32_t* busRate) {
  if (!CKeyboardDevice::Start(busRate)) return false;
  Clear();
  return true;
}

bool CVector06cKeyboard::MapKey(int32_t key, int* row, int* column) {
  if (key < 8 || key > 239) return false;
  for (const CKeyRange& range : kKeyMap) {
    if (key >= range.first && key <= range.last) {
      *row = range.row;
      *column = range.column + (key - range.first);
      return true;
    }
  }
  return false;
}

void CVector06cKeyboard::OnKey(int32_t key, bool down) {
  int row = 0;
  int column = 0;
  if (MapKey(key, &row, &column)) matrix_[row][column] = down ? 1 : 0;
}

uint8_t CVector06cKeyboard::ScanRows(uint8_t rowSelect, bool) const {
  uint8_t columns = 0;
  for (int row = 0; row < 8; ++row) {
    if (rowSelect & (1 << row)) continue;
    for (int column = 0; column < kColumns; ++column) {
      if (matrix_[row][column]) columns |= static_cast<uint8_t>(1 << column);
    }
  }
  return static_cast<uint8_t>(~columns);
}

uint8_t CVector06cKeyboard::ReadModifiers(bool) const {
  const uint8_t* keys = matrix_[kModifierRow];
  uint8_t value = 0xFF;
  if (keys[0] || keys[1]) value &= ~0x20;  // either Shift
  if (keys[2] || keys[3]) value &= ~0x40;  // left Ctrl
  if (keys[4] || keys[5]) value &= ~0x80;  // right Ctrl, Caps Lock
  return value;
}

bool CVector06cKeyboard::SaveStateData(common::CTaggedArchive& archive) {
  return CKeyboardDevice::SaveStateData(archive) && archive.WriteUInt8(0, "VER");
}

bool CVector06cKeyboard::LoadStateData(common::CTaggedArchive& archive,
                                       common::CAnsiString* context) {
  uint8_t version = 0xFF;
  if (!CKeyboardDevice::LoadStateData(archive, context) || !archive.ReadUInt8(version, "VER") ||
      version != 0) {
    return false;
  }
  // The keys are where the host holds them now.
  Clear();
  if (hostKeyboard_) {
    for (int32_t key = 0; key < 256; ++key) {
      int row = 0;
      int column = 0;
      if (MapKey(key, &row, &column) && hostKeyboard_->IsKeyDown(key)) matrix_[row][column] = 1;
    }
  }
  return true;
}

}  // namespace emu
