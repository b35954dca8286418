#pragma once
// The save -> load -> save check for every component with state.
//
// A factory builds a component tree as the machine would (names, children,
// fixed sizes such as the RAM); prepare gives the first tree some state of
// its own. The first tree is saved, the bytes are loaded into a second, fresh
// tree from the same factory, which must consume them all, and the second
// tree is saved again: the two byte strings must be identical. A field that
// is saved but not loaded (or loaded but not saved) shows up here.
//
// Header-only so that any test executable that links the framework can use it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "emu/framework/component.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;
using ComponentFactory = std::function<emu::CComponent*()>;
using ComponentPreparer = std::function<void(emu::CComponent*)>;

// The component's saved state; false (and the bytes written so far) when the
// save fails.
inline bool SaveComponentState(emu::CComponent& component, Bytes* bytes) {
  common::CMemoryStream stream;
  if (!stream.Open(0, -1)) return false;
  bool ok = false;
  {
    common::CTaggedArchive archive(&stream, false);
    ok = component.SaveState(archive);
  }
  const int64_t size = stream.GetSize();
  bytes->assign(stream.GetBuffer(), stream.GetBuffer() + size);
  return ok;
}

// Loads bytes into the component; *consumed receives how many were read.
inline bool LoadComponentState(emu::CComponent& component, const Bytes& bytes,
                               int64_t* consumed = nullptr,
                               common::CAnsiString* context = nullptr) {
  common::CMemoryStream stream;
  if (!stream.Open(static_cast<int64_t>(bytes.size()), 0)) return false;
  if (!bytes.empty() && stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())) !=
                            static_cast<int64_t>(bytes.size())) {
    return false;
  }
  stream.Seek(0);
  bool ok = false;
  {
    common::CTaggedArchive archive(&stream, false);
    ok = component.LoadState(archive, context);
  }
  if (consumed) *consumed = stream.GetPosition();
  return ok;
}

inline ::testing::AssertionResult StateRoundTrip(const ComponentFactory& factory,
                                                 const ComponentPreparer& prepare = nullptr,
                                                 Bytes* saved = nullptr) {
  std::unique_ptr<emu::CComponent> first(factory());
  if (!first) return ::testing::AssertionFailure() << "the factory made nothing";
  if (prepare) prepare(first.get());
  Bytes bytes1;
  if (!SaveComponentState(*first, &bytes1)) {
    return ::testing::AssertionFailure() << "the first save failed";
  }
  std::unique_ptr<emu::CComponent> second(factory());
  int64_t consumed = 0;
  common::CAnsiString reason;
  if (!LoadComponentState(*second, bytes1, &consumed, &reason)) {
    return ::testing::AssertionFailure()
           << "loading into a fresh tree failed after " << consumed << " of " << bytes1.size()
           << " bytes (" << reason.GetAnsi() << ")";
  }
  if (consumed != static_cast<int64_t>(bytes1.size())) {
    return ::testing::AssertionFailure()
           << "the load consumed " << consumed << " of " << bytes1.size() << " bytes";
  }
  Bytes bytes2;
  if (!SaveComponentState(*second, &bytes2)) {
    return ::testing::AssertionFailure() << "the second save failed";
  }
  if (bytes1 != bytes2) {
    size_t at = 0;
    while (at < bytes1.size() && at < bytes2.size() && bytes1[at] == bytes2[at]) ++at;
    return ::testing::AssertionFailure() << "the second save differs from byte " << at << " on ("
                                         << bytes1.size() << " and " << bytes2.size()
                                         << " bytes)";
  }
  if (saved) *saved = bytes1;
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
