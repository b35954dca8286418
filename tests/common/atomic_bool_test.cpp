/*
 * Checks that CAtomicBool can stand in for a plain bool in the settings and the menus. The
 * settings test binds both kinds under the same names, compares the written bytes and reads the
 * plain form's bytes back into the atomic flags. The menu tests hand the address of a flag to an
 * item, so a change made through the item must show in the flag, and a change of a flag in the
 * item.
 */
#include "common/atomic_bool.h"

#include <gtest/gtest.h>

#include "common/menu.h"
#include "common/stream.h"
#include "common/value_map.h"
#include "tests/common/stream_bytes.h"

using common::CAtomicBool;
using common::CMemoryStream;
using common::CValueMap;
using testsupport::Bytes;

namespace {

// Serializes the map into an empty memory stream and returns the bytes, so that two maps can be
// compared whole; Read has to be given the same "QELINI" text.
Bytes Written(const CValueMap& map) {
  CMemoryStream stream;
  testsupport::OpenEmpty(stream);
  EXPECT_TRUE(map.Write(stream, "QELINI", nullptr));
  return testsupport::Contents(stream);
}

}  // namespace

TEST(AtomicBool, ReadsAndAssignsLikeABool) {
  CAtomicBool flags[3] = {false, true, false};
  EXPECT_FALSE(flags[0]);
  EXPECT_TRUE(flags[1]);
  flags[0] = true;
  // Assignment from one element to another, like the copy below, is something std::atomic<bool>
  // does not offer.
  flags[2] = flags[1];
  EXPECT_TRUE(flags[0] && flags[2]);
  const CAtomicBool copy = flags[0];
  EXPECT_TRUE(copy.Get());
}

// A switch bound through the atomic forms is stored exactly as a plain bool.
TEST(AtomicBool, SettingsStoreItAsABool) {
  bool plain[2] = {true, false};
  CAtomicBool atomic[2] = {true, false};
  bool single = true;
  CAtomicBool atomicSingle = true;
  CValueMap plainMap;
  CValueMap atomicMap;
  EXPECT_EQ(plainMap.BindBoolArray("TraceWriteREG", plain, 2), 2);
  EXPECT_EQ(atomicMap.BindAtomicBoolArray("TraceWriteREG", atomic, 2), 2);
  ASSERT_NE(plainMap.BindBool("TraceAll", &single), nullptr);
  ASSERT_NE(atomicMap.BindAtomicBool("TraceAll", &atomicSingle), nullptr);
  EXPECT_EQ(atomicMap.BindAtomicBool("TraceAll", &atomicSingle), nullptr);  // bound already
  EXPECT_EQ(atomicMap.BindAtomicBool("Null", nullptr), nullptr);
  const Bytes bytes = Written(plainMap);
  EXPECT_EQ(Written(atomicMap), bytes);

  // All three flags are set opposite to their stored values, so the checks after Read pass only if
  // each one was really restored.
  atomic[0] = false;
  atomic[1] = true;
  atomicSingle = false;
  CMemoryStream stream;
  testsupport::OpenWith(stream, bytes);
  ASSERT_TRUE(atomicMap.Read(stream, "QELINI", nullptr));
  EXPECT_TRUE(atomic[0]);
  EXPECT_FALSE(atomic[1]);
  EXPECT_TRUE(atomicSingle);
}

TEST(AtomicBool, MenuItemsShowAndSetIt) {
  common::CMenuItem root;
  CAtomicBool trace = false;
  CAtomicBool breaks[3] = {false, true, false};
  bool running = false;
  // The last two arguments enable the item only while running is false, which is why setting it to
  // true below disables the item.
  common::CMenu* item = root.AddAtomicCheckItem("Trace Write MODE", &trace, true, &running, false);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsCheckable());
  EXPECT_FALSE(item->IsChecked());
  EXPECT_TRUE(item->Activate());
  EXPECT_TRUE(trace);
  EXPECT_TRUE(item->IsChecked());
  running = true;
  EXPECT_FALSE(item->IsEnabled());
  EXPECT_EQ(root.AddAtomicCheckItem("Null", nullptr), nullptr);

  common::CMenu* all = root.AddItem("Select All");
  // Activate reports whether a flag changed: the first call sets elements 0 and 2, the second
  // finds all three already true.
  ASSERT_TRUE(all->AddActionAtomicBoolArray(breaks, true, 3));
  EXPECT_TRUE(all->Activate());
  EXPECT_TRUE(breaks[0] && breaks[1] && breaks[2]);
  EXPECT_FALSE(all->Activate());  // nothing left to change
  common::CMenu* clear = root.AddItem("Clear One");
  ASSERT_TRUE(clear->AddActionAtomicBool(&breaks[1], false));
  // Bound to the value false, the check mark is inverted: it is off while breaks[1] is true and
  // appears once the action clears it.
  ASSERT_TRUE(clear->BindCheckToAtomic(&breaks[1], false));
  EXPECT_FALSE(clear->IsChecked());
  EXPECT_TRUE(clear->Activate());
  EXPECT_FALSE(breaks[1]);
  EXPECT_TRUE(clear->IsChecked());
}

// An item enabled by switches that the emulation thread also reads: any
// enable binding that holds is enough.
TEST(AtomicBool, MenuItemsAreEnabledByIt) {
  common::CMenuItem root;
  CAtomicBool noise = false;
  CAtomicBool sound = false;
  CAtomicBool muted = true;
  common::CMenu* item = root.AddAtomicCheckItem("Enable Noise", &noise);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->BindEnableToAtomic(&sound, true));
  ASSERT_TRUE(item->BindEnableToAtomic(&muted, false));
  // The expected result is sound || !muted, so only sound off with muted on disables the item.
  struct Case {
    bool sound, muted, enabled;
  } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}, {true, false, true}};
  for (const Case& c : cases) {
    sound = c.sound;
    muted = c.muted;
    // noise carries over between cases, so each is judged against the value before it: it stays
    // false, then turns true, false and true.
    const bool before = noise;
    EXPECT_EQ(item->IsEnabled(), c.enabled);
    EXPECT_EQ(item->Activate(), c.enabled);
    EXPECT_EQ(noise.Get(), c.enabled ? !before : before);
  }
  EXPECT_FALSE(item->BindEnableToAtomic(nullptr, true));
  EXPECT_FALSE(root.AddSeparator()->BindEnableToAtomic(&sound, true));
}
