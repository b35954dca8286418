// The Vector-06C keyboard: the key map, the row scans and the modifier bits
// as the PPI reads them, keys from the host keyboard, and the state.
#include <gtest/gtest.h>

#include <cstdint>

#include "devices/board_rig.h"
#include "devices/state_bytes.h"
#include "emu/devices/vector_keyboard.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;

namespace {

// Puts the keyboard under the board's machine before Start, so that it is started with the rest
// and hears the host's keys.
struct CKeyboardRig : boardtest::CBoardRig {
  CKeyboardRig() {
    keyboard = new emu::CVector06cKeyboard();
    machine.AddChild(keyboard, nullptr, nullptr);
    EXPECT_TRUE(Start());
  }
  // Goes through the machine's host keyboard, unlike a direct OnKey call, which changes the key
  // matrix alone.
  void Key(int32_t key, bool down) { machine.SetHostKey(key, down); }
  emu::CVector06cKeyboard* keyboard = nullptr;
};

}  // namespace

TEST(VectorKeyboard, KeysMapToTheirRowAndColumn) {
  struct Case {
    int32_t key;
    int row, column;
  };
  const Case cases[] = {
      {0x09, 0, 0}, {0x0D, 0, 2}, {0x08, 0, 3}, {0x25, 0, 4}, {0x2E, 0, 4}, {0x26, 0, 5},
      {0x27, 0, 6}, {0x28, 0, 7}, {0xE4, 1, 2}, {0x70, 1, 3}, {0x74, 1, 7}, {0x30, 2, 0},
      {0x37, 2, 7}, {0x38, 3, 0}, {0x39, 3, 1}, {0xEA, 3, 2}, {0xEB, 3, 4}, {0xE6, 3, 5},
      {0xEC, 3, 6}, {0xEF, 3, 7}, {0x41, 4, 1}, {0x47, 4, 7}, {0x48, 5, 0}, {0x4F, 5, 7},
      {0x50, 6, 0}, {0x57, 6, 7}, {0x58, 7, 0}, {0x59, 7, 1}, {0x5A, 7, 2}, {0xE8, 7, 3},
      {0xEE, 7, 4}, {0xE9, 7, 5}, {0x20, 7, 7}, {0xE0, 8, 0}, {0xE1, 8, 1}, {0xE2, 8, 3},
      {0xE3, 8, 4}, {0x14, 8, 5},
  };
  for (const Case& c : cases) {
    // The outputs start at -1 so that the refusal loop below can show that a key without a
    // position leaves the row unwritten.
    int row = -1;
    int column = -1;
    ASSERT_TRUE(emu::CVector06cKeyboard::MapKey(c.key, &row, &column)) << std::hex << c.key;
    EXPECT_EQ(row, c.row) << std::hex << c.key;
    EXPECT_EQ(column, c.column) << std::hex << c.key;
  }
  // Keys the Vector-06C does not have, and codes outside 8..239.
  for (int32_t key : {0x1B, 0x75, 0x7B, 0x24, 0x23, 0x21, 0x22, 0x2D, 0x60, 0x69, 0x6B, 0xE5, 0xE7,
                      0xED, 0x07, 0x00, 0xF0, 0xFF, 0x1FF, -1}) {
    int row = -1;
    int column = -1;
    EXPECT_FALSE(emu::CVector06cKeyboard::MapKey(key, &row, &column)) << std::hex << key;
    EXPECT_EQ(row, -1);
  }
}

// A zero bit in the select byte picks its row, and a pressed key clears its column's bit. 0xEF
// picks row 4, where A in column 1 gives 0xFD. 0xAF picks rows 4 and 6 together, so A and P clear
// bits 1 and 0 and give 0xFC.
TEST(VectorKeyboard, ARowScanGivesTheInvertedColumnsOfTheSelectedRows) {
  CKeyboardRig rig;
  EXPECT_EQ(rig.keyboard->ScanRows(0x00, false), 0xFF);
  rig.Key(0x41, true);  // A: row 4, column 1
  rig.Key(0x50, true);  // P: row 6, column 0
  struct Case {
    uint8_t select;
    uint8_t columns;
  };
  for (const Case& c : {Case{0xEF, 0xFD}, Case{0xBF, 0xFE}, Case{0x00, 0xFC}, Case{0xFF, 0xFF},
                        Case{0xFE, 0xFF}, Case{0xAF, 0xFC}}) {
    EXPECT_EQ(rig.keyboard->ScanRows(c.select, false), c.columns) << std::hex << int{c.select};
  }
  rig.Key(0x41, false);
  // With A released, P still clears bit 0.
  EXPECT_EQ(rig.keyboard->ScanRows(0x00, false), 0xFE);
  // The modifier row is never scanned.
  rig.Key(0xE0, true);
  EXPECT_EQ(rig.keyboard->ScanRows(0x00, false), 0xFE);
}

TEST(VectorKeyboard, DeleteAndLeftShareOnePosition) {
  CKeyboardRig rig;
  rig.Key(0x25, true);
  rig.Key(0x2E, true);
  EXPECT_EQ(rig.keyboard->ScanRows(0xFE, false), 0xEF);
  rig.Key(0x2E, false);
  // The matrix has one state per position and doesn't count keys: releasing Delete frees row 0,
  // column 4 although Left is still down.
  EXPECT_EQ(rig.keyboard->ScanRows(0xFE, false), 0xFF);
}

TEST(VectorKeyboard, ModifierBits) {
  struct Case {
    int32_t key;
    uint8_t value;
  };
  // 0xE0 and 0xE1 share bit 5, 0xE2 has bit 6, and 0xE3 and 0x14 share bit 7. A pressed key clears
  // its bit; 0xE4 and 0x41 lie outside the modifier row and change nothing.
  for (const Case& c : {Case{0xE0, 0xDF}, Case{0xE1, 0xDF}, Case{0xE2, 0xBF}, Case{0xE3, 0x7F},
                        Case{0x14, 0x7F}, Case{0xE4, 0xFF}, Case{0x41, 0xFF}}) {
    CKeyboardRig rig;
    EXPECT_EQ(rig.keyboard->ReadModifiers(false), 0xFF);
    rig.Key(c.key, true);
    EXPECT_EQ(rig.keyboard->ReadModifiers(false), c.value) << std::hex << c.key;
    rig.Key(c.key, false);
    EXPECT_EQ(rig.keyboard->ReadModifiers(false), 0xFF);
  }
  CKeyboardRig rig;
  rig.Key(0xE1, true);
  rig.Key(0xE2, true);
  rig.Key(0x14, true);
  // One key from each of the three groups clears bits 5, 6 and 7, which leaves 0x1F.
  EXPECT_EQ(rig.keyboard->ReadModifiers(false), 0x1F);
}

TEST(VectorKeyboard, AStartReleasesEveryKey) {
  CKeyboardRig rig;
  // The keys are set directly in the matrix, so the host holds neither of them when the machine
  // starts again.
  rig.keyboard->OnKey(0x20, true);
  rig.keyboard->OnKey(0xE0, true);
  rig.Stop();
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(rig.keyboard->ScanRows(0x00, false), 0xFF);
  EXPECT_EQ(rig.keyboard->ReadModifiers(false), 0xFF);
  // The keyboard listens again after the restart.
  rig.Key(0x20, true);
  EXPECT_TRUE(rig.keyboard->IsDown(7, 7));
}

TEST(VectorKeyboardState, ItemsFollowTheKeyboardGroup) {
  CKeyboardRig rig;
  CBytes expected;
  // Two versions are stored: one inside the shared keyboard group and, after it, this keyboard's
  // own.
  expected.DeviceChunks().Begin("_KEYBD").U8("VER", 0).End("_KEYBD").U8("VER", 0);
  EXPECT_EQ(soundtest::SaveData(*rig.keyboard), expected.data);
  CBytes wrong;
  // Only the second version is wrong here, so the refusal comes from the keyboard's own check.
  wrong.DeviceChunks().Begin("_KEYBD").U8("VER", 0).End("_KEYBD").U8("VER", 2);
  EXPECT_FALSE(soundtest::LoadData(*rig.keyboard, wrong.data));
}

TEST(VectorKeyboardState, ALoadTakesTheKeysTheHostHoldsDown) {
  CKeyboardRig rig;
  // A is down in the matrix but not on the host, which separates keys kept from before the load
  // from keys taken from the host.
  rig.keyboard->OnKey(0x41, true);  // only in the matrix
  rig.Key(0x20, true);              // Space, held on the host
  rig.Key(0xE3, true);              // right Ctrl
  ASSERT_TRUE(testsupport::StateRoundTrip([] { return new emu::CVector06cKeyboard(); }));
  testsupport::Bytes bytes;
  ASSERT_TRUE(testsupport::SaveComponentState(*rig.keyboard, &bytes));
  ASSERT_TRUE(testsupport::LoadComponentState(*rig.keyboard, bytes));
  EXPECT_TRUE(rig.keyboard->IsDown(7, 7));
  // The load rebuilds the matrix from the host's keys: A is gone, while Space stays at row 7,
  // column 7.
  EXPECT_FALSE(rig.keyboard->IsDown(4, 1));
  // Modifiers are taken over as well: 0xE3 clears bit 7.
  EXPECT_EQ(rig.keyboard->ReadModifiers(false), 0x7F);
}
