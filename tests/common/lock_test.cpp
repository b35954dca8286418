/*
 * Checks that a lock can be entered repeatedly by its holder and counts its entries, directly or
 * through scoped guards. A guard adds one entry and its destructor takes one back.
 */
#include "common/lock.h"

#include <gtest/gtest.h>

using common::CLock;
using common::CLockGuard;

namespace {

TEST(Lock, NestedGuardsCountTheirEntries) {
  CLock lock;
  EXPECT_EQ(lock.GetEntryCount(), 0);
  {
    CLockGuard outer(&lock);
    EXPECT_EQ(lock.GetEntryCount(), 1);
    {
      CLockGuard middle(&lock);
      CLockGuard inner(&lock);
      EXPECT_EQ(lock.GetEntryCount(), 3);
    }
    EXPECT_EQ(lock.GetEntryCount(), 1);
    CLockGuard none(nullptr);  // does nothing
    EXPECT_EQ(lock.GetEntryCount(), 1);
  }
  EXPECT_EQ(lock.GetEntryCount(), 0);
}

TEST(Lock, UnmatchedUnlockDoesNothing) {
  CLock lock;
  // An unlock without an entry must not push the count below zero, or the next Lock would start
  // from a wrong depth.
  lock.Unlock();
  EXPECT_EQ(lock.GetEntryCount(), 0);
  lock.Lock();
  lock.Unlock();
  lock.Unlock();
  EXPECT_EQ(lock.GetEntryCount(), 0);
  // The lock still works after the stray unlocks.
  lock.Lock();
  lock.Lock();
  EXPECT_EQ(lock.GetEntryCount(), 2);
  lock.Unlock();
  lock.Unlock();
  EXPECT_EQ(lock.GetEntryCount(), 0);
}

}  // namespace
