#pragma once
// The value dictionary: named typed values and named sub-dictionaries. It is
// the in-memory form of every settings file and of the settings chunk of a
// saved state. Components bind their own fields to keys, so that reading a
// stream writes straight into the fields and writing one reads from them.
//
// Serialised form:
//   [prefix]  the characters of a narrow text, no terminator ("QELINI")
//   00 00     format word (a reader requires 0)
//   xx xx     extension length: bytes a reader skips before the first entry
//   01 key value          a value entry (key as a string record)
//   80 key dictionary     a sub-dictionary entry (its own words, entries, end)
//   FF                    end
//   [suffix]
// Values come first, then sub-dictionaries, each in key order (unsigned bytes,
// a shorter key before a longer one that starts with it).
//
// The reader is lenient: entries in any order, keys nobody bound are skipped,
// values that do not fit the bound field are ignored. It is also bounded:
// dictionaries nested deeper than kMaxDepth are refused.
#include <cstdint>
#include <map>

#include "common/atomic_bool.h"
#include "common/stream.h"
#include "common/string.h"
#include "common/value.h"

namespace common {

class CValueMap {
 public:
  // Called for each sub-dictionary entry after its key, with the stream at the
  // nested dictionary. Answers true when it handled the entry; when it answers
  // false (or reads nothing) the reader skips the nested dictionary itself.
  // changed is the flag given to ReadAndCompare (a scratch flag under Read).
  using SubMapReaderFunction = bool (*)(void* context, CStream& stream, const CAnsiString& key,
                                        bool* changed);
  // Called with key null once per dictionary when its own values are done
  // (at its first sub-dictionary entry, or at its end when it has none), and
  // with the key after each sub-dictionary entry. false fails the read.
  using StepNotifierFunction = bool (*)(void* context, const CAnsiString* key);

  // Dictionaries open at once while reading, the outermost one included.
  static constexpr int kMaxDepth = 64;

  CValueMap();
  virtual ~CValueMap();
  CValueMap(const CValueMap&) = delete;
  CValueMap& operator=(const CValueMap&) = delete;

  bool Write(CStream& stream, const char* prefix, const char* suffix) const;
  bool Read(CStream& stream, const char* prefix, const char* suffix);
  // As Read, and sets *changed when a bound value receives something other
  // than what it held; never clears it.
  bool ReadAndCompare(CStream& stream, bool* changed, const char* prefix, const char* suffix);
  // Consumes one nested dictionary without keeping anything.
  static bool SkipMap(CStream& stream);

  // Each binding returns the new value (owned by the dictionary), or null when
  // the variable is null or the key is already bound.
  CBoundValue* BindInt32(const CAnsiString& key, int32_t* variable);
  CBoundValue* BindBool(const CAnsiString& key, bool* variable);
  CBoundValue* BindUInt8(const CAnsiString& key, uint8_t* variable);
  CBoundValue* BindString(const CAnsiString& key, CString* variable);
  // Binds count consecutive bools under "key[0]" .. "key[count-1]"; keys
  // already bound are skipped. Returns how many were bound.
  int BindBoolArray(const CAnsiString& key, bool* variables, int count);
  // The same for bools that another thread reads (stored as kValueBool).
  CBoundValue* BindAtomicBool(const CAnsiString& key, CAtomicBool* variable);
  int BindAtomicBoolArray(const CAnsiString& key, CAtomicBool* variables, int count);

  // Takes ownership of map under key; refused (false, the caller keeps map)
  // when map is null or the key is taken.
  bool InsertSubMap(const CAnsiString& key, CValueMap* map);
  CValue* FindValue(const CAnsiString& key) const;
  CValueMap* FindSubMap(const CAnsiString& key) const;
  int GetValueCount() const { return static_cast<int>(values_.size()); }
  int GetSubMapCount() const { return static_cast<int>(subMaps_.size()); }
  bool IsEmpty() const { return values_.empty() && subMaps_.empty(); }

  void SetSubMapReader(SubMapReaderFunction reader) { subMapReader_ = reader; }
  void SetStepNotifier(StepNotifierFunction notifier) { stepNotifier_ = notifier; }
  void SetHandlerContext(void* context) { handlerContext_ = context; }

 private:
  struct KeyLess {
    bool operator()(const CAnsiString& a, const CAnsiString& b) const { return CAnsiStringLess(a, b); }
  };

  CBoundValue* Bind(const CAnsiString& key, int32_t kind, void* variable);
  bool ReadEntries(CStream& stream, bool* changed, bool compare, const char* prefix,
                   const char* suffix);

  std::map<CAnsiString, CValue*, KeyLess> values_;
  std::map<CAnsiString, CValueMap*, KeyLess> subMaps_;
  SubMapReaderFunction subMapReader_ = nullptr;
  void* handlerContext_ = nullptr;
  StepNotifierFunction stepNotifier_ = nullptr;
};

}  // namespace common
