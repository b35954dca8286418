#pragma once
// Typed values: a small tagged union that every settings key goes through.
// CStoredValue holds its own value; CBoundValue points at a field of some
// component and reads and writes it in place.
//
// Integer widths convert in both directions only when the number fits the
// target (the fit rule): a value that does not fit is refused, never cut.
//
// Serialised form: check byte, kind byte, payload. check = ((kind >> 4) ^
// kind) & 0x0F; integers little-endian at the kind's width, bools 0xFF or
// 0x00, strings as a string record. Bool true is 04 40 FF.
#include <cstdint>

#include "common/atomic_bool.h"
#include "common/stream.h"
#include "common/string.h"

namespace common {

enum ValueKind : int32_t {
  kValueNone = 0,
  kValuePointer = 1,
  kValueUInt8 = 0x11,
  kValueUInt16 = 0x12,
  kValueUInt32 = 0x14,
  kValueUInt64 = 0x18,
  kValueInt8 = 0x31,
  kValueInt16 = 0x32,
  kValueInt32 = 0x34,
  kValueInt64 = 0x38,
  kValueBool = 0x40,
  kValueString = 0x80,
};

// Any kind with bit 0x10 set.
inline bool IsIntegerKind(int32_t kind) { return (kind & 0x10) != 0; }

class CValue {
 public:
  int32_t GetKind() const { return kind_; }

  virtual ~CValue();
  virtual bool Reset() = 0;
  // Keeps the kind: integers 0, bool false, pointer null, string emptied.
  virtual bool SetZero() = 0;
  virtual bool SetUInt8(uint8_t value) = 0;
  virtual bool SetUInt16(uint16_t value) = 0;
  virtual bool SetUInt32(uint32_t value) = 0;
  virtual bool SetUInt64(uint64_t value) = 0;
  virtual bool SetByte(uint8_t value) = 0;
  virtual bool SetWord(uint16_t value) = 0;
  virtual bool SetDWord(uint32_t value) = 0;
  virtual bool SetQWord(uint64_t value) = 0;
  virtual bool SetInt8(int8_t value) = 0;
  virtual bool SetInt16(int16_t value) = 0;
  virtual bool SetInt32(int32_t value) = 0;
  virtual bool SetInt64(int64_t value) = 0;
  virtual bool SetBool(bool value) = 0;
  virtual bool SetString(const CString& value) = 0;
  virtual bool SetPointer(void* value) = 0;
  virtual bool GetUInt8(uint8_t& out) const = 0;
  virtual bool GetUInt16(uint16_t& out) const = 0;
  virtual bool GetUInt32(uint32_t& out) const = 0;
  virtual bool GetUInt64(uint64_t& out) const = 0;
  virtual bool GetByte(uint8_t& out) const = 0;
  virtual bool GetWord(uint16_t& out) const = 0;
  virtual bool GetDWord(uint32_t& out) const = 0;
  virtual bool GetQWord(uint64_t& out) const = 0;
  virtual bool GetInt8(int8_t& out) const = 0;
  virtual bool GetInt16(int16_t& out) const = 0;
  virtual bool GetInt32(int32_t& out) const = 0;
  virtual bool GetInt64(int64_t& out) const = 0;
  virtual bool GetBool(bool& out) const = 0;
  virtual bool GetString(CString& out) const = 0;
  // The string object itself, still owned by the value (or by the component).
  virtual bool GetStringObject(CString*& out) const = 0;
  // A new copy of the string, owned by the caller; null unless a string.
  virtual CString* CloneString() const = 0;
  virtual bool GetPointer(void*& out) const = 0;

  // Copies source's value into this one by the source's kind.
  bool CopyFrom(const CValue& source);
  bool WriteTo(CStream& stream) const;
  bool ReadFrom(CStream& stream);
  // ReadFrom, and sets *changed when this value then differs from what it held
  // (never clears it).
  bool ReadFromAndCompare(CStream& stream, bool* changed);
  // Whether incoming holds what this value holds, judged by this value's kind
  // (the comparison of a settings reader that reports changes).
  bool Equals(const CValue& incoming) const;

 protected:
  CValue() = default;
  CValue(const CValue&) = delete;
  CValue& operator=(const CValue&) = delete;

  int32_t kind_ = kValueNone;
};

class CStoredValue : public CValue {
 public:
  CStoredValue() = default;
  ~CStoredValue() override;

  bool Reset() override;
  bool SetZero() override;
  bool SetUInt8(uint8_t value) override;
  bool SetUInt16(uint16_t value) override;
  bool SetUInt32(uint32_t value) override;
  bool SetUInt64(uint64_t value) override;
  bool SetByte(uint8_t value) override;
  bool SetWord(uint16_t value) override;
  bool SetDWord(uint32_t value) override;
  bool SetQWord(uint64_t value) override;
  bool SetInt8(int8_t value) override;
  bool SetInt16(int16_t value) override;
  bool SetInt32(int32_t value) override;
  bool SetInt64(int64_t value) override;
  bool SetBool(bool value) override;
  bool SetString(const CString& value) override;
  bool SetPointer(void* value) override;
  bool GetUInt8(uint8_t& out) const override;
  bool GetUInt16(uint16_t& out) const override;
  bool GetUInt32(uint32_t& out) const override;
  bool GetUInt64(uint64_t& out) const override;
  bool GetByte(uint8_t& out) const override;
  bool GetWord(uint16_t& out) const override;
  bool GetDWord(uint32_t& out) const override;
  bool GetQWord(uint64_t& out) const override;
  // With a signed kind these write the number narrowed to their width first
  // and then answer whether it is the held number; do not use out after false.
  bool GetInt8(int8_t& out) const override;
  bool GetInt16(int16_t& out) const override;
  bool GetInt32(int32_t& out) const override;
  bool GetInt64(int64_t& out) const override;
  bool GetBool(bool& out) const override;
  bool GetString(CString& out) const override;
  bool GetStringObject(CString*& out) const override;
  CString* CloneString() const override;
  bool GetPointer(void*& out) const override;

 private:
  void Release();
  void StoreUnsigned(int32_t kind, uint64_t value);
  void StoreSigned(int32_t kind, int64_t value);

  union {
    uint64_t bits;
    bool flag;
    void* pointer;
    CString* string;  // owned
  } data_ = {0};
};

// A value that lives in a variable of its owner. The kind says what the
// variable is (kValueInt32: int32_t, kValueUInt8: uint8_t, kValueBool: bool,
// kValueString: a CString object, kValuePointer: a void*). The variable is
// never freed and must outlive the binding.
class CBoundValue : public CValue {
 public:
  CBoundValue() = default;
  ~CBoundValue() override;

  void Bind(int32_t kind, void* variable);
  // A kValueBool whose variable is a CAtomicBool (relaxed loads and stores).
  void BindAtomicBool(CAtomicBool* variable);
  void* GetVariable() const { return variable_; }

  bool Reset() override;
  bool SetZero() override;
  bool SetUInt8(uint8_t value) override;
  bool SetUInt16(uint16_t value) override;
  bool SetUInt32(uint32_t value) override;
  bool SetUInt64(uint64_t value) override;
  bool SetByte(uint8_t value) override;
  bool SetWord(uint16_t value) override;
  bool SetDWord(uint32_t value) override;
  bool SetQWord(uint64_t value) override;
  bool SetInt8(int8_t value) override;
  bool SetInt16(int16_t value) override;
  bool SetInt32(int32_t value) override;
  bool SetInt64(int64_t value) override;
  bool SetBool(bool value) override;
  bool SetString(const CString& value) override;
  bool SetPointer(void* value) override;
  bool GetUInt8(uint8_t& out) const override;
  bool GetUInt16(uint16_t& out) const override;
  bool GetUInt32(uint32_t& out) const override;
  bool GetUInt64(uint64_t& out) const override;
  bool GetByte(uint8_t& out) const override;
  bool GetWord(uint16_t& out) const override;
  bool GetDWord(uint32_t& out) const override;
  bool GetQWord(uint64_t& out) const override;
  bool GetInt8(int8_t& out) const override;
  bool GetInt16(int16_t& out) const override;
  bool GetInt32(int32_t& out) const override;
  bool GetInt64(int64_t& out) const override;
  bool GetBool(bool& out) const override;
  bool GetString(CString& out) const override;
  bool GetStringObject(CString*& out) const override;
  CString* CloneString() const override;
  bool GetPointer(void*& out) const override;

 private:
  void* variable_ = nullptr;
  bool atomic_ = false;
};

}  // namespace common
