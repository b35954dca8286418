/*
 * Binds string keys to variables of their owners and to nested maps, and writes or reads them as
 * one tagged stream. Reading follows the stream's order: a known key is filled through its bound
 * value, an unknown one is parsed and dropped, so stored and bound keys may differ. Nested maps
 * are offered to subMapReader_ and skipped if it does not take them. The map owns its values and
 * sub-maps but not the bound variables. Bindings must exist before a read to receive anything from
 * it.
 */
#include "common/value_map.h"

#include <cstring>
#include <vector>

#include "common/string_record.h"

namespace common {

namespace {

// Tag byte in front of each entry; kEntryEnd closes the map, so no entry count is stored.
constexpr uint8_t kEntryValue = 0x01;
constexpr uint8_t kEntrySubMap = 0x80;
constexpr uint8_t kEntryEnd = 0xFF;

// Dictionaries being read on this thread. Nested dictionaries are read by
// recursion, partly through the owners' callbacks, so the count is kept where
// every reader sees it.
thread_local int tReadDepth = 0;

// Counts one nesting level while it lives. A guard that found the limit reached added nothing, so
// its destructor must not subtract; entered_ remembers which case applies.
class DepthGuard {
 public:
  DepthGuard() : entered_(tReadDepth < CValueMap::kMaxDepth) {
    if (entered_) ++tReadDepth;
  }
  ~DepthGuard() {
    if (entered_) --tReadDepth;
  }
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

bool IsGiven(const char* text) { return text && *text; }

// Compares raw bytes without a terminator, and consumes them even when they differ.
bool ReadAndMatchText(CStream& stream, const char* text) {
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  std::vector<char> bytes(static_cast<size_t>(length));
  if (stream.Read(bytes.data(), length) != length) return false;
  return std::memcmp(bytes.data(), text, static_cast<size_t>(length)) == 0;
}

// Low byte first: 34 12 gives 0x1234.
bool ReadWord(CStream& stream, uint16_t* word) {
  uint8_t bytes[2];
  if (stream.Read(bytes, 2) != 2) return false;
  *word = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

}  // namespace

CValueMap::CValueMap() = default;

CValueMap::~CValueMap() {
  for (auto& entry : values_) delete entry.second;
  for (auto& entry : subMaps_) delete entry.second;
}

// ---- Binding -------------------------------------------------------------------

CBoundValue* CValueMap::Bind(const CAnsiString& key, int32_t kind, void* variable) {
  if (!variable) return nullptr;
  // The empty slot claims the key first, so a duplicate is turned away before anything is
  // allocated and the earlier binding stays.
  auto inserted = values_.emplace(key, nullptr);
  if (!inserted.second) return nullptr;
  CBoundValue* value = new CBoundValue();
  value->Bind(kind, variable);
  inserted.first->second = value;
  return value;
}

CBoundValue* CValueMap::BindInt32(const CAnsiString& key, int32_t* variable) {
  return Bind(key, kValueInt32, variable);
}
CBoundValue* CValueMap::BindBool(const CAnsiString& key, bool* variable) {
  return Bind(key, kValueBool, variable);
}
CBoundValue* CValueMap::BindUInt8(const CAnsiString& key, uint8_t* variable) {
  return Bind(key, kValueUInt8, variable);
}
CBoundValue* CValueMap::BindString(const CAnsiString& key, CString* variable) {
  return Bind(key, kValueString, variable);
}

int CValueMap::BindBoolArray(const CAnsiString& key, bool* variables, int count) {
  if (!variables || count < 1) return 0;
  int bound = 0;
  // With key "lamp" and count 3 the names are lamp[0], lamp[1] and lamp[2]. Names already taken
  // are passed over, so the result can be below count.
  for (int i = 0; i < count; ++i) {
    CAnsiString name;
    name.Format("%s[%ld]", key.GetAnsi(), static_cast<int32_t>(i));
    if (Bind(name, kValueBool, &variables[i])) ++bound;
  }
  return bound;
}

CBoundValue* CValueMap::BindAtomicBool(const CAnsiString& key, CAtomicBool* variable) {
  if (!variable) return nullptr;
  auto inserted = values_.emplace(key, nullptr);
  if (!inserted.second) return nullptr;
  CBoundValue* value = new CBoundValue();
  value->BindAtomicBool(variable);
  inserted.first->second = value;
  return value;
}

int CValueMap::BindAtomicBoolArray(const CAnsiString& key, CAtomicBool* variables, int count) {
  if (!variables || count < 1) return 0;
  int bound = 0;
  for (int i = 0; i < count; ++i) {
    CAnsiString name;
    name.Format("%s[%ld]", key.GetAnsi(), static_cast<int32_t>(i));
    if (BindAtomicBool(name, &variables[i])) ++bound;
  }
  return bound;
}

// Ownership passes to the map on true alone; after a duplicate key the caller still owns the map
// it offered.
bool CValueMap::InsertSubMap(const CAnsiString& key, CValueMap* map) {
  if (!map) return false;
  return subMaps_.emplace(key, map).second;
}

CValue* CValueMap::FindValue(const CAnsiString& key) const {
  auto found = values_.find(key);
  return found == values_.end() ? nullptr : found->second;
}

CValueMap* CValueMap::FindSubMap(const CAnsiString& key) const {
  auto found = subMaps_.find(key);
  return found == subMaps_.end() ? nullptr : found->second;
}

// ---- Writing -------------------------------------------------------------------

bool CValueMap::Write(CStream& stream, const char* prefix, const char* suffix) const {
  if (IsGiven(prefix) && !WriteText(stream, prefix)) return false;
  // Two 16-bit words, format and extension length. An empty map without prefix and suffix is thus
  // 00 00 00 00 FF.
  const uint8_t words[4] = {0, 0, 0, 0};
  if (stream.Write(words, 4) != 4) return false;
  for (const auto& entry : values_) {
    if (!entry.second) return false;
    if (stream.Write(&kEntryValue, 1) != 1) return false;
    if (!WriteStringRecord(stream, entry.first)) return false;
    if (!entry.second->WriteTo(stream)) return false;
  }
  for (const auto& entry : subMaps_) {
    if (!entry.second) return false;
    if (stream.Write(&kEntrySubMap, 1) != 1) return false;
    if (!WriteStringRecord(stream, entry.first)) return false;
    // Nested maps carry no prefix or suffix, which is also how SkipMap reads them.
    if (!entry.second->Write(stream, nullptr, nullptr)) return false;
  }
  if (stream.Write(&kEntryEnd, 1) != 1) return false;
  if (IsGiven(suffix)) return WriteText(stream, suffix);
  return true;
}

// ---- Reading -------------------------------------------------------------------

bool CValueMap::Read(CStream& stream, const char* prefix, const char* suffix) {
  bool scratch = false;
  return ReadEntries(stream, &scratch, false, prefix, suffix);
}

bool CValueMap::ReadAndCompare(CStream& stream, bool* changed, const char* prefix,
                               const char* suffix) {
  bool scratch = false;
  return ReadEntries(stream, changed ? changed : &scratch, true, prefix, suffix);
}

// An empty map knows no keys, so reading into it moves the stream past the map without storing its
// values.
bool CValueMap::SkipMap(CStream& stream) {
  CValueMap nobody;
  return nobody.Read(stream, nullptr, nullptr);
}

bool CValueMap::ReadEntries(CStream& stream, bool* changed, bool compare, const char* prefix,
                            const char* suffix) {
  DepthGuard depth;
  if (!depth.Entered()) return false;

  if (IsGiven(prefix) && !ReadAndMatchText(stream, prefix)) return false;
  uint16_t format = 0;
  uint16_t extension = 0;
  if (!ReadWord(stream, &format) || format != 0) return false;
  if (!ReadWord(stream, &extension)) return false;
  if (extension != 0) {
    // The extension word is a byte count to jump over, measured from the end of the two words.
    const int64_t position = stream.GetPosition();
    if (position < 0 || !stream.Seek(position + extension)) return false;
  }

  CStoredValue incoming;
  bool metSubMap = false;
  for (;;) {
    uint8_t entry = 0;
    if (stream.Read(&entry, 1) != 1) return false;
    if (entry == kEntryValue) {
      CAnsiString key;
      if (!ReadStringRecord(stream, &key)) return false;
      incoming.Reset();
      // Read before the key is looked up, so that an unknown key's value is passed over as well.
      if (!incoming.ReadFrom(stream)) return false;
      auto found = values_.find(key);
      if (found != values_.end() && found->second) {
        if (compare && !found->second->Equals(incoming)) *changed = true;
        found->second->CopyFrom(incoming);  // a value that does not fit is kept as it was
      }
    } else if (entry == kEntrySubMap) {
      if (!metSubMap) {
        metSubMap = true;
        // The null key is reported once in a complete read: here before the first sub-map, or at
        // the end marker if there was none.
        if (stepNotifier_ && !stepNotifier_(handlerContext_, nullptr)) return false;
      }
      CAnsiString key;
      if (!ReadStringRecord(stream, &key)) return false;
      const int64_t start = stream.GetPosition();
      if (subMapReader_ && !subMapReader_(handlerContext_, stream, key, changed)) {
        // A reader that refuses may have consumed part of the map, so the stream goes back for the
        // skip below.
        if (!stream.Seek(start)) return false;
      }
      // An unmoved position means the map is still unread: no reader is set, it refused, or it
      // accepted without reading.
      if (stream.GetPosition() == start && !SkipMap(stream)) return false;
      if (stepNotifier_ && !stepNotifier_(handlerContext_, &key)) return false;
    } else if (entry == kEntryEnd) {
      if (IsGiven(suffix) && !ReadAndMatchText(stream, suffix)) return false;
      if (!metSubMap && stepNotifier_) return stepNotifier_(handlerContext_, nullptr);
      return true;
    } else {
      return false;
    }
  }
}

}  // namespace common
