// The host keyboard and mouse services.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "emu/framework/host_keyboard.h"
#include "emu/framework/host_mouse.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using emu::CHostKeyboard;
using emu::CHostMouse;
using frameworktest::CBytes;
using KeyLog = std::vector<std::pair<int32_t, bool>>;

namespace {

// The owner is the log itself, so the log must outlive the registration. Each call appends one
// entry, which makes a missing or doubled notification visible as a wrong length.
void Listen(void* owner, int32_t key, bool down) {
  static_cast<KeyLog*>(owner)->emplace_back(key, down);
}
// Negates the code so that two callbacks can share one log and still be told apart: a press of key
// 65 leaves {65, true} from Listen and {-65, true} from here. Key 0 would look the same from both.
void ListenToo(void* owner, int32_t key, bool down) {
  static_cast<KeyLog*>(owner)->emplace_back(-key, down);
}
// What a mouse listener saw: the record's address and its fields.
struct CMouseSeen {
  const emu::CHostMouseEvent* record;
  int32_t buttons;
  double x;
  double y;
  int16_t rawX;
  int16_t rawY;
};
using MouseLog = std::vector<CMouseSeen>;

// A null event is logged as well, with a null record and zero fields, so a test can count it. The
// fields are copied during the call because the record belongs to the poster; the stored address
// is only good for an identity check.
void ListenMouse(void* owner, const emu::CHostMouseEvent* event) {
  CMouseSeen seen{event, 0, 0.0, 0.0, 0, 0};
  if (event) {
    seen.buttons = event->buttons;
    seen.x = event->x;
    seen.y = event->y;
    seen.rawX = event->rawX;
    seen.rawY = event->rawY;
  }
  static_cast<MouseLog*>(owner)->push_back(seen);
}

// Builds the expected state bytes from eight 32-bit words. Key k lives in word k / 32 at bit k %
// 32, so key 33 is the value 2 in L1.
frameworktest::Bytes KeysChunk(const uint32_t (&words)[8]) {
  CBytes bytes;
  bytes.ComponentHead("_KEYB", true).Begin("_KEYS").U8("VER", 0);
  const char* tags[8] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7"};
  for (int i = 0; i < 8; ++i) bytes.U32(tags[i], words[i]);
  return bytes.End("_KEYS").End("_KEYB").data;
}

}  // namespace

TEST(HostKeyboard, ListenersHearEveryChangeOnce) {
  CHostKeyboard keyboard;
  EXPECT_STREQ(keyboard.GetName(), "_KEYB");
  KeyLog log;
  EXPECT_TRUE(keyboard.AddListener(&log, Listen));
  EXPECT_TRUE(keyboard.AddListener(&log, Listen));  // once only
  emu::IHostKeyboard* host = &keyboard;  // what a device holds
  // A listener is identified by owner and callback together: the same log with another function is
  // a second entry, hence the count of 2.
  EXPECT_TRUE(host->AddListener(&log, ListenToo));
  EXPECT_EQ(keyboard.GetListenerCount(), 2);
  keyboard.SetKey(65, true);
  keyboard.SetKey(65, true);   // no change: nobody is told, counted once
  keyboard.SetKey(66, false);  // not down: nothing
  keyboard.SetKey(255, true);  // never stored
  EXPECT_FALSE(keyboard.IsKeyDown(255));
  EXPECT_EQ(keyboard.GetKeysDown(), 1);
  keyboard.SetKey(65, false);
  keyboard.SetKey(65, false);
  EXPECT_EQ(keyboard.GetKeysDown(), 0);  // never below 0
  // Six SetKey calls give four entries: only the first press and the first release of key 65
  // changed anything, and each reached both listeners in the order they were added.
  EXPECT_EQ(log, (KeyLog{{65, true}, {-65, true}, {65, false}, {-65, false}}));
  // Removing one pair leaves the other pair of the same owner in place, so Listen alone fills the
  // log from here on.
  host->RemoveListener(&log, ListenToo);
  log.clear();

  // Pressed out of numeric order on purpose: the ascending releases checked below must then come
  // from the key codes and not from the order of the presses.
  keyboard.SetKey(200, true);
  keyboard.SetKey(16, true);
  keyboard.SetKey(17, true);
  EXPECT_TRUE(keyboard.IsKeyDown(16));
  EXPECT_TRUE(keyboard.IsEitherKeyDown(1, 17));
  EXPECT_FALSE(keyboard.IsEitherKeyDown(1, 2));
  EXPECT_TRUE(keyboard.IsAnyOfThreeDown(1, 2, 200));
  EXPECT_FALSE(keyboard.IsAnyOfThreeDown(1, 2, 3));
  EXPECT_TRUE(keyboard.IsAnyKeyDown());
  log.clear();
  keyboard.ReleaseAllKeys();  // every release, ascending
  EXPECT_FALSE(keyboard.IsAnyKeyDown());
  EXPECT_EQ(log, (KeyLog{{16, false}, {17, false}, {200, false}}));
  log.clear();
  keyboard.ReleaseAllKeys();
  EXPECT_TRUE(log.empty());

  // A start sets every key up and removes the listeners; a stop removes them
  // and keeps the keys.
  keyboard.SetKey(5, true);
  keyboard.Stop();
  EXPECT_EQ(keyboard.GetListenerCount(), 0);
  EXPECT_TRUE(keyboard.IsKeyDown(5));
  // Stop has already emptied the list, so a listener is added again to give Start something to
  // remove.
  keyboard.AddListener(&log, Listen);
  int32_t rate = 0;
  EXPECT_TRUE(keyboard.Start(&rate));
  EXPECT_FALSE(keyboard.IsKeyDown(5));
  EXPECT_FALSE(keyboard.IsAnyKeyDown());
  EXPECT_EQ(keyboard.GetListenerCount(), 0);
}

TEST(HostKeyboard, KeysChunkHoldsOneBitPerKey) {
  CHostKeyboard keyboard;
  keyboard.SetKey(0, true);
  keyboard.SetKey(33, true);
  keyboard.SetKey(254, true);
  // Key 0 is bit 0 of L0 (1), key 33 is bit 1 of L1 (2), and key 254 = 7 * 32 + 30 is bit 30 of L7
  // (0x40000000).
  const frameworktest::Bytes golden = KeysChunk({1, 2, 0, 0, 0, 0, 0, 0x40000000u});
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(keyboard, &saved));
  EXPECT_EQ(saved, golden);

  CHostKeyboard fresh;
  KeyLog log;
  fresh.SetKey(100, true);  // replaced by the state
  fresh.AddListener(&log, Listen);
  log.clear();
  ASSERT_TRUE(testsupport::LoadComponentState(fresh, golden));
  EXPECT_TRUE(log.empty());  // loading tells nobody
  // The count has to follow the loaded bits: one key was down before the load and three are down
  // after it. A stale count would also mislead IsAnyKeyDown.
  EXPECT_EQ(fresh.GetKeysDown(), 3);
  EXPECT_TRUE(fresh.IsKeyDown(0));
  EXPECT_TRUE(fresh.IsKeyDown(33));
  EXPECT_TRUE(fresh.IsKeyDown(254));
  EXPECT_FALSE(fresh.IsKeyDown(100));

  // Code 255 is never down, not even from a state.
  ASSERT_TRUE(
      testsupport::LoadComponentState(fresh, KeysChunk({0, 0, 0, 0, 0, 0, 0, 0xC0000000u})));
  // 0xC0000000 in L7 sets bits 30 and 31, codes 254 and 255. Only 254 survives the load, so the
  // count is 1 and not 2.
  EXPECT_EQ(fresh.GetKeysDown(), 1);
  EXPECT_FALSE(fresh.IsKeyDown(255));
  fresh.ReleaseAllKeys();
  EXPECT_FALSE(fresh.IsAnyKeyDown());

  // A wrong version, or a missing item: refused; what was restored stays and
  // is counted.
  frameworktest::Bytes wrong =
      CBytes().ComponentHead("_KEYB", true).Begin("_KEYS").U8("VER", 1).data;
  EXPECT_FALSE(testsupport::LoadComponentState(fresh, wrong));
  // L0 = 0x3 puts keys 0 and 1 down, then L2 stands where L1 is due and the load fails. The two
  // keys already read stay down, so a caller can't take a failed load as having changed nothing.
  frameworktest::Bytes cut = CBytes()
                                 .ComponentHead("_KEYB", true)
                                 .Begin("_KEYS")
                                 .U8("VER", 0)
                                 .U32("L0", 0x3)
                                 .U32("L2", 0)
                                 .data;
  EXPECT_FALSE(testsupport::LoadComponentState(fresh, cut));
  EXPECT_EQ(fresh.GetKeysDown(), 2);
  EXPECT_TRUE(fresh.IsKeyDown(1));

  // The keys sit at word edges, where a wrong shift or index would show: 31 ends L0, 32 starts L1,
  // 128 starts L4, 191 ends L5, 224 starts L7, and 254 is the highest code that is stored.
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new CHostKeyboard(); },
                                          [](emu::CComponent* component) {
                                            auto* keys = static_cast<CHostKeyboard*>(component);
                                            for (int32_t key : {3, 31, 32, 128, 191, 224, 254}) {
                                              keys->SetKey(key, true);
                                            }
                                          }));
}

TEST(HostMouse, EventsPassThroughToTheListeners) {
  CHostMouse mouse;
  EXPECT_STREQ(mouse.GetName(), "_MOUSE");
  MouseLog first;
  MouseLog second;
  EXPECT_TRUE(mouse.AddListener(&first, ListenMouse));
  // Adding the same pair twice returns true but keeps one entry; the single record in the first
  // log after one post proves it.
  EXPECT_TRUE(mouse.AddListener(&first, ListenMouse));
  EXPECT_TRUE(mouse.AddListener(&second, ListenMouse));
  emu::CHostMouseEvent record;  // as the core fills it
  record.buttons = emu::CHostMouseEvent::kButton1 | emu::CHostMouseEvent::kButton2;
  record.x = 120.5;
  record.y = 64.25;
  record.rawX = -7;
  record.rawY = 300;
  emu::IHostMouse* host = &mouse;  // what a device holds
  host->PostEvent(&record);
  for (const MouseLog* log : {&first, &second}) {
    ASSERT_EQ(log->size(), 1u);
    const CMouseSeen& seen = log->front();
    // Listeners get the poster's own address and no copy is made, so one that needs the values
    // after the call must copy them, as ListenMouse does.
    EXPECT_EQ(seen.record, &record);  // the poster's record, unchanged
    EXPECT_EQ(seen.buttons, 3);
    EXPECT_EQ(seen.x, 120.5);
    EXPECT_EQ(seen.y, 64.25);
    EXPECT_EQ(seen.rawX, -7);
    EXPECT_EQ(seen.rawY, 300);
  }
  mouse.RemoveListener(&first, ListenMouse);
  // A null post is passed on like any other. The second log grows to 2, while the first stays at 1
  // because its listener was just removed.
  mouse.PostEvent(nullptr);
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(second.size(), 2u);
  int32_t rate = 0;
  EXPECT_TRUE(mouse.Start(&rate));
  EXPECT_EQ(mouse.GetListenerCount(), 0);
  // Start dropped the remaining listener, so a new one is needed to show that Stop drops listeners
  // too.
  mouse.AddListener(&first, ListenMouse);
  mouse.Stop();
  EXPECT_EQ(mouse.GetListenerCount(), 0);

  // The mouse state holds a version and nothing else. The event posted above leaves no trace in
  // the bytes, and listeners aren't saved either.
  const frameworktest::Bytes golden = CBytes()
                                          .ComponentHead("_MOUSE", true)
                                          .Begin("_MOUS")
                                          .U8("VER", 0)
                                          .End("_MOUS")
                                          .End("_MOUSE")
                                          .data;
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(mouse, &saved));
  EXPECT_EQ(saved, golden);
  EXPECT_TRUE(testsupport::LoadComponentState(mouse, golden));
  EXPECT_FALSE(testsupport::LoadComponentState(
      mouse, CBytes().ComponentHead("_MOUSE", true).Begin("_MOUS").U8("VER", 2).data));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new CHostMouse(); }));
}
