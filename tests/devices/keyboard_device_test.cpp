// The keyboard device base: the listener that every start registers, the
// "NumpadMode" check, the numpad mouse with its key repeat, the Input menu
// and the "_KEYBD" chunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/devices/keyboard_device.h"
#include "emu/framework/computer.h"
#include "emu/framework/emulator_menu.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/host_keyboard.h"
#include "emu/framework/host_mouse.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using emu::CKeyboardDevice;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// The equality operator lets the tests compare whole vectors of key events, order and up/down
// state included, with a single EXPECT_EQ.
struct CKey {
  int32_t key;
  bool down;
  bool operator==(const CKey& other) const { return key == other.key && down == other.down; }
};

// A keyboard that records what reaches OnKey.
class CTestKeyboard : public CKeyboardDevice {
 public:
  // The name set here is the chunk name "Keys" that the byte test at the end expects, so the two
  // must change together.
  CTestKeyboard() {
    SetName("Keys");
    SetShortId("KEYS");
  }
  // Gets just what the base class hands on. A key event missing from this record was used up by
  // the numpad mouse.
  void OnKey(int32_t key, bool down) override { keys.push_back({key, down}); }
  std::vector<CKey> keys;
};

// OnMouse fills this by position from a braced list, so the field order here must match the order
// there.
struct CMove {
  int32_t buttons;
  double x, y;
  int16_t rawX, rawY;
};

// A machine with only the keyboard, a record of the host mouse's events and
// the event bus at 88,200 Hz (1764 ticks a fiftieth).
class CKeyboardMachine : public emu::CComputer {
 public:
  explicit CKeyboardMachine(bool numpadMouse) {
    SetName("Test");
    CreateParts();
    keyboard = new CTestKeyboard();
    // Has to happen before the machine starts: a keyboard in a running machine refuses the change,
    // as the listener test checks.
    keyboard->SetNumpadMouseAvailable(numpadMouse);
    AddChild(keyboard, nullptr, nullptr);
  }
  ~CKeyboardMachine() override {
    // Most tests end with the machine still running. Stopping here happens while the members of
    // this class, moves among them, still exist.
    if (IsRunning()) Stop();
  }
  // Start reports the rate that the bus is then set to, so the order matters. The mouse listener
  // is added on each call, after the start, with this object as its owner.
  bool StartAll() {
    int32_t rate = 0;
    if (!Start(&rate)) return false;
    SetBusFrequency(rate, nullptr, true);
    return GetPartHostMouse()->AddListener(this, OnMouse);
  }
  // Runs the bus until the numpad event fired once more.
  void NextRepeatTick() {
    emu::CBusEvent* event = FindEvent("NumpadMouse");
    ASSERT_NE(event, nullptr);
    const uint64_t fired = event->fireCount;
    // Stops right at the fire, so the next call begins a full period. The limit of 2000 is above
    // the 1764 bus ticks between two fires; an event that never fires ends in a failed assertion,
    // not an endless loop.
    for (int i = 0; i < 2000 && event->fireCount == fired; ++i) GetPartEventBus()->Tick();
    ASSERT_EQ(event->fireCount, fired + 1);
  }
  emu::CBusEvent* FindEvent(const char* name) {
    for (emu::CBusEvent* e = GetPartEventBus()->GetFirstEvent(); e; e = e->next) {
      // An event may have no name, and building a std::string from a null pointer is undefined,
      // hence the check first. A null result means that no such event is registered.
      if (e->name && std::string(e->name) == name) return e;
    }
    return nullptr;
  }
  static void OnMouse(void* owner, const emu::CHostMouseEvent* event) {
    // The cast is valid because StartAll registers this object as a CKeyboardMachine pointer.
    // Button changes arrive here too, as entries with no movement.
    static_cast<CKeyboardMachine*>(owner)->moves.push_back(
        {event->buttons, event->x, event->y, event->rawX, event->rawY});
  }

  CTestKeyboard* keyboard;
  std::vector<CMove> moves;
};

// The digit keys have consecutive codes, which is why the diagonal checks below use 0x67 for
// numpad 7 and 0x63 for numpad 3.
constexpr int32_t kNumpad4 = 0x64;
constexpr int32_t kNumpad5 = 0x65;
constexpr int32_t kNumpad6 = 0x66;
constexpr int32_t kSeparator = 0x6C;

}  // namespace

TEST(KeyboardDevice, NumpadModeIsCheckedAgainstTheKeyboard) {
  struct Case {
    bool available;
    int32_t mode, expected;
    bool ok;
  };
  // Mode 1 is valid just when the numpad mouse is available, mode 0 in both cases. For a bad mode
  // ValidateSettings returns false and also puts the mode back to 0.
  const Case cases[] = {{false, 0, 0, true}, {false, 1, 0, false}, {false, 2, 0, false},
                        {false, -1, 0, false}, {true, 1, 1, true},  {true, 0, 0, true},
                        {true, 2, 0, false},  {true, -3, 0, false}};
  for (const Case& c : cases) {
    // Gives each case its own number in a failure message: available with mode -3 shows as 97,
    // unavailable with mode -1 as -1.
    SCOPED_TRACE(c.available * 100 + c.mode);
    CTestKeyboard keyboard;
    keyboard.SetNumpadMouseAvailable(c.available);
    keyboard.SetNumpadMode(c.mode);
    EXPECT_EQ(keyboard.ValidateSettings(false), c.ok);
    EXPECT_EQ(keyboard.GetNumpadMode(), c.expected);
  }
}

TEST(KeyboardDevice, EveryStartListensOnceToTheHostKeyboard) {
  CKeyboardMachine machine(false);
  ASSERT_TRUE(machine.StartAll());
  machine.SetHostKey(0x41, true);
  machine.SetHostKey(0x41, false);
  machine.Stop();
  // The host keyboard dropped every listener; the next start adds it again.
  ASSERT_TRUE(machine.StartAll());
  EXPECT_EQ(machine.GetPartHostKeyboard()->GetListenerCount(), 1);
  machine.SetHostKey(0x42, true);
  // The record runs on over both starts. A listener registered twice would show up as a second
  // entry for 0x42.
  const std::vector<CKey> expected = {{0x41, true}, {0x41, false}, {0x42, true}};
  EXPECT_EQ(machine.keyboard->keys, expected);
  // Without the numpad mouse no repeat event is registered.
  EXPECT_EQ(machine.FindEvent("NumpadMouse"), nullptr);
  EXPECT_FALSE(machine.keyboard->SetNumpadMouseAvailable(true));
}

TEST(KeyboardDevice, WithNumpadModeZeroEveryKeyReachesTheSubclass) {
  CKeyboardMachine machine(true);
  ASSERT_TRUE(machine.StartAll());
  // Numpad 6, numpad 5 and the separator would be taken by the mouse in mode 1. Here the mode is
  // left at its default, so both halves of each press must arrive and no key stays held.
  const int32_t keys[] = {kNumpad6, kNumpad5, kSeparator, 0x6A, 0x0D};
  std::vector<CKey> expected;
  for (int32_t key : keys) {
    machine.SetHostKey(key, true);
    machine.SetHostKey(key, false);
    expected.push_back({key, true});
    expected.push_back({key, false});
    EXPECT_EQ(machine.keyboard->GetHeldKey(), CKeyboardDevice::kNoKey);
  }
  EXPECT_EQ(machine.keyboard->keys, expected);
  EXPECT_TRUE(machine.moves.empty());
}

TEST(KeyboardDevice, NumpadMouseMovesAtOnceThenRepeatsAfterFiveTicks) {
  CKeyboardMachine machine(true);
  machine.keyboard->SetNumpadMode(1);
  ASSERT_TRUE(machine.StartAll());
  emu::CBusEvent* repeat = machine.FindEvent("NumpadMouse");
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(repeat->servedRate, 50);
  // Lines the test up with the repeat event: the key is pressed just after a fire, so a whole
  // period passes before the first counted tick.
  machine.NextRepeatTick();

  machine.SetHostKey(kNumpad6, true);
  ASSERT_EQ(machine.moves.size(), 1u);
  EXPECT_EQ(machine.moves[0].x, 10.0);
  EXPECT_EQ(machine.moves[0].y, 0.0);
  EXPECT_EQ(machine.moves[0].rawX, 10);
  // Four ticks wait, the fifth (100 ms) moves, then every tick (20 ms).
  const size_t expectedAfterTick[] = {1, 1, 1, 1, 2, 3, 4};
  for (size_t expected : expectedAfterTick) {
    machine.NextRepeatTick();
    EXPECT_EQ(machine.moves.size(), expected);
  }
  EXPECT_EQ(machine.moves.back().x, 10.0);
  // Releasing stops the repeat and passes the key-up on.
  machine.SetHostKey(kNumpad6, false);
  machine.NextRepeatTick();
  machine.NextRepeatTick();
  EXPECT_EQ(machine.moves.size(), 4u);
  // The key-down was used up as a movement but the key-up is passed on, so a subclass must cope
  // with a release that had no press before it.
  EXPECT_EQ(machine.keyboard->keys, (std::vector<CKey>{{kNumpad6, false}}));
  EXPECT_EQ(machine.keyboard->GetHeldKey(), CKeyboardDevice::kNoKey);
}

TEST(KeyboardDevice, AnotherDirectionKeyTakesOverTheRepeat) {
  CKeyboardMachine machine(true);
  machine.keyboard->SetNumpadMode(1);
  ASSERT_TRUE(machine.StartAll());
  machine.NextRepeatTick();
  machine.SetHostKey(kNumpad6, true);
  // Two ticks use up part of the first key's delay, so the check below can tell a restarted
  // countdown from one that merely runs on.
  machine.NextRepeatTick();
  machine.NextRepeatTick();
  machine.SetHostKey(kNumpad4, true);
  EXPECT_EQ(machine.keyboard->GetHeldKey(), kNumpad4);
  EXPECT_EQ(machine.keyboard->GetRepeatCountdown(), CKeyboardDevice::kRepeatDelay);
  // One move from each press; the two ticks between them were still inside the delay.
  ASSERT_EQ(machine.moves.size(), 2u);
  EXPECT_EQ(machine.moves[1].x, -10.0);
  // Releasing the old key only passes it on; numpad 4 goes on repeating.
  machine.SetHostKey(kNumpad6, false);
  EXPECT_EQ(machine.keyboard->GetHeldKey(), kNumpad4);
  // Five ticks from the takeover give exactly one more move. A countdown kept from numpad 6 would
  // have moved earlier and more often.
  for (int i = 0; i < 5; ++i) machine.NextRepeatTick();
  ASSERT_EQ(machine.moves.size(), 3u);
  EXPECT_EQ(machine.moves[2].x, -10.0);
  // Diagonals: numpad 7 moves up and left, numpad 3 down and right.
  machine.SetHostKey(0x67, true);
  // Positive y points down, so up and left is negative on both axes.
  EXPECT_EQ(machine.moves.back().x, -10.0);
  EXPECT_EQ(machine.moves.back().y, -10.0);
  machine.SetHostKey(0x63, true);
  EXPECT_EQ(machine.moves.back().x, 10.0);
  EXPECT_EQ(machine.moves.back().y, 10.0);
  EXPECT_EQ(machine.moves.back().rawY, 10);
}

TEST(KeyboardDevice, NumpadFiveAndSeparatorAreTheButtons) {
  CKeyboardMachine machine(true);
  machine.keyboard->SetNumpadMode(1);
  ASSERT_TRUE(machine.StartAll());
  machine.SetHostKey(kNumpad5, true);
  machine.SetHostKey(kSeparator, true);
  machine.SetHostKey(kNumpad5, false);
  machine.SetHostKey(kSeparator, false);
  ASSERT_EQ(machine.moves.size(), 4u);
  // Numpad 5 is bit 0 and the separator bit 1, and each event carries the state of both: 5 down
  // gives 1, separator down 3, 5 up 2, separator up 0.
  const int32_t buttons[] = {1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(machine.moves[i].buttons, buttons[i]) << i;
    EXPECT_EQ(machine.moves[i].x, 0.0);
  }
  // Other keys, the keypad's * and + among them, go on to the subclass.
  machine.SetHostKey(0x6A, true);
  machine.SetHostKey(0x6B, true);
  machine.SetHostKey(0x41, true);
  // Neither the presses nor the releases of the two button keys are in the record, unlike a
  // direction key, whose release is passed on.
  EXPECT_EQ(machine.keyboard->keys,
            (std::vector<CKey>{{0x6A, true}, {0x6B, true}, {0x41, true}}));
}

TEST(KeyboardDevice, InputMenuOffersNumpadUsageOnlyWithTheNumpadMouse) {
  CTestKeyboard without;
  emu::CEmulatorMenu empty;
  without.BuildMenu(&empty, CKeyboardDevice::kMenuInput);
  EXPECT_EQ(empty.GetChildCount(), 0);

  // Declared before the menu, so the keyboard outlives the items that change its mode.
  CTestKeyboard with;
  ASSERT_TRUE(with.SetNumpadMouseAvailable(true));
  emu::CEmulatorMenu menu;
  // A request for a different menu must add nothing, even with the numpad mouse available.
  with.BuildMenu(&menu, 3);
  EXPECT_EQ(menu.GetChildCount(), 0);
  with.BuildMenu(&menu, CKeyboardDevice::kMenuInput);
  ASSERT_EQ(menu.GetChildCount(), 1);
  common::CMenu* usage = menu.GetChild(0);
  EXPECT_EQ(usage->GetTextId(), CKeyboardDevice::kTextNumpadUsage);
  ASSERT_EQ(usage->GetChildCount(), 3);
  EXPECT_EQ(usage->GetChild(0)->GetTextId(), CKeyboardDevice::kTextNumpadDefault);
  EXPECT_TRUE(usage->GetChild(1)->IsSeparator());
  EXPECT_EQ(usage->GetChild(2)->GetTextId(), CKeyboardDevice::kTextNumpadAsMouse);
  EXPECT_TRUE(usage->GetChild(0)->IsChecked());
  // The parent item carries a check mark just while the mode differs from the default. After the
  // activation below it shows as checked without the menu being built again.
  EXPECT_FALSE(usage->IsChecked());
  ASSERT_TRUE(usage->GetChild(2)->Activate());
  EXPECT_EQ(with.GetNumpadMode(), 1);
  EXPECT_TRUE(usage->IsChecked());
}

TEST(KeyboardDevice, ChunkBytesAndRoundTrip) {
  CTestKeyboard keyboard;
  Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(keyboard, &saved));
  CBytes expected;
  // The keyboard's own chunk holds nothing but a version byte of 0 for a fresh device.
  expected.ComponentHead("Keys", true).DeviceChunks().Begin("_KEYBD").U8("VER", 0);
  expected.End("_KEYBD").End("Keys");
  EXPECT_EQ(saved, expected.data);
  CBytes version1;
  version1.ComponentHead("Keys", true).DeviceChunks().Begin("_KEYBD").U8("VER", 1);
  version1.End("_KEYBD").End("Keys");
  CTestKeyboard other;
  // The data differs from the accepted layout in the version byte alone, so the refusal must come
  // from the version check.
  EXPECT_FALSE(testsupport::LoadComponentState(other, version1.data));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new CTestKeyboard(); }));
}
