#pragma once
// Loading a device's own part of a state (what follows its component head)
// straight from bytes, for the chunk tests of the sound devices.
#include <cstdint>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "emu/framework/component.h"

namespace soundtest {

using Bytes = std::vector<uint8_t>;

// LoadStateData on bytes; *consumed receives how many were read.
inline bool LoadData(emu::CComponent& component, const Bytes& bytes,
                     int64_t* consumed = nullptr) {
  common::CMemoryStream stream;
  if (!stream.Open(0, -1)) return false;
  if (!bytes.empty() && stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())) !=
                            static_cast<int64_t>(bytes.size())) {
    return false;
  }
  stream.Seek(0);
  bool ok = false;
  {
    common::CTaggedArchive archive(&stream, false);
    ok = component.LoadStateData(archive, nullptr);
  }
  if (consumed) *consumed = stream.GetPosition();
  return ok;
}

// SaveStateData into bytes.
inline Bytes SaveData(emu::CComponent& component) {
  common::CMemoryStream stream;
  Bytes bytes;
  if (!stream.Open(0, -1)) return bytes;
  {
    common::CTaggedArchive archive(&stream, false);
    if (!component.SaveStateData(archive)) return bytes;
  }
  bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  return bytes;
}

}  // namespace soundtest
