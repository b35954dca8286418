/*
 * Moves integers, bools, strings and pointers between a tagged 64-bit holder, a bound variable and
 * a byte stream. CopyFrom, WriteTo and ReadFrom work through the virtual getters and setters, so
 * the same code serves both value classes. The setters decide the result: a stored value takes
 * over the kind of what it is given, while a bound value keeps its kind and refuses what does not
 * match or fit. Range checks mostly go through Number, which pairs 64 bits with a signedness.
 */
#include "common/value.h"

#include <memory>

#include "common/string_record.h"

namespace common {

namespace {

// Width and signedness of an integer kind; false for anything else.
bool IntegerShape(int32_t kind, bool* isSigned, int* size) {
  // Bit 0x10 marks an integer, the low four bits are its width in bytes and bit 0x20 its sign.
  // Higher bits are ignored here, so 0x51 has the shape of an unsigned byte just as 0x11 does.
  if (!IsIntegerKind(kind)) return false;
  const int width = kind & 0x0F;
  // Refusing widths such as 3 here lets LoadBits and StoreBits treat their default case as 8
  // bytes.
  if (width != 1 && width != 2 && width != 4 && width != 8) return false;
  *isSigned = (kind & 0x20) != 0;
  *size = width;
  return true;
}

// A number with the signedness of the kind it came from; bits holds an
// int64_t in two's complement when isSigned.
struct Number {
  // Decides whether 64 one bits mean -1 or the largest uint64_t.
  bool isSigned;
  uint64_t bits;

  static Number FromSigned(int64_t value) { return {true, static_cast<uint64_t>(value)}; }
  static Number FromUnsigned(uint64_t value) { return {false, value}; }
  bool IsNegative() const { return isSigned && static_cast<int64_t>(bits) < 0; }

  // The fit rule: true when the number's value lies in the target's range.
  bool Fits(bool targetSigned, int size) const {
    // A negative number never fits an unsigned target. For a signed byte lowest is -(1 << 7) =
    // -128, so -128 passes and -129 is refused.
    if (IsNegative()) {
      if (!targetSigned) return false;
      // Any negative int64_t fits in 8 bytes. Leaving here also avoids computing lowest for size
      // 8, where the negation would overflow.
      if (size == 8) return true;
      const int64_t lowest = -(int64_t(1) << (8 * size - 1));
      return static_cast<int64_t>(bits) >= lowest;
    }
    // From here the value is zero or more, so an unsigned comparison is correct even when
    // isSigned. With size 1 the limit is 127 for a signed target and 255 for an unsigned one. The
    // 8-byte unsigned limit is spelled out because shifting a 64-bit value by 64 is undefined.
    const uint64_t highest = targetSigned ? (uint64_t(1) << (8 * size - 1)) - 1
                             : size == 8  ? ~uint64_t(0)
                                          : (uint64_t(1) << (8 * size)) - 1;
    return bits <= highest;
  }
};

// Reads an integer of the given shape from memory, extended to 64 bits.
uint64_t LoadBits(const void* variable, bool isSigned, int size) {
  // Signed values are widened to int64_t before the cast, which copies the sign upwards: an int8_t
  // of -1 becomes 64 one bits, which Number reads as -1 again.
  switch (size) {
    case 1:
      return isSigned ? static_cast<uint64_t>(int64_t(*static_cast<const int8_t*>(variable)))
                      : *static_cast<const uint8_t*>(variable);
    case 2:
      return isSigned ? static_cast<uint64_t>(int64_t(*static_cast<const int16_t*>(variable)))
                      : *static_cast<const uint16_t*>(variable);
    case 4:
      return isSigned ? static_cast<uint64_t>(int64_t(*static_cast<const int32_t*>(variable)))
                      : *static_cast<const uint32_t*>(variable);
    default:
      // At full width there is nothing to extend, so signedness makes no difference.
      return *static_cast<const uint64_t*>(variable);
  }
}

// Keeps the low size bytes, which is the right two's complement pattern for negative numbers as
// well: -2 at size 2 is stored as 0xFFFE. The cut is silent, so StoreBound checks the range first.
void StoreBits(void* variable, int size, uint64_t bits) {
  switch (size) {
    case 1: *static_cast<uint8_t*>(variable) = static_cast<uint8_t>(bits); break;
    case 2: *static_cast<uint16_t*>(variable) = static_cast<uint16_t>(bits); break;
    case 4: *static_cast<uint32_t*>(variable) = static_cast<uint32_t>(bits); break;
    default: *static_cast<uint64_t*>(variable) = bits; break;
  }
}

// The integer kinds that have a serialised form: 0x10 | size, 0x20 added
// for signed. A kind with further bits set is none of them.
bool IsSerialisedInteger(int32_t kind) {
  switch (kind) {
    case kValueUInt8: case kValueUInt16: case kValueUInt32: case kValueUInt64:
    case kValueInt8: case kValueInt16: case kValueInt32: case kValueInt64:
      return true;
    default:
      return false;
  }
}

// Mixes the kind's two hex digits into one: for kValueInt32, 0x34, this is 3 ^ 4 = 7, so the
// header is 07 34.
uint8_t CheckByte(int32_t kind) {
  const uint8_t low = static_cast<uint8_t>(kind & 0xFF);
  return static_cast<uint8_t>(((low >> 4) ^ low) & 0x0F);
}

// The caller owns the returned string and must delete it or hand it on.
CString* CopyOf(const CString& string) { return string.Substring(0, string.GetLength()); }

}  // namespace

// ---- CValue ----------------------------------------------------------------

CValue::~CValue() = default;

// Reads with the getter of the source's own kind and passes the result to the matching setter.
// Copying an Int32 of 300 into a bound UInt8 returns false and leaves the variable alone, while a
// stored target becomes an Int32 holding 300. A source of kind none copies nothing and returns
// false.
bool CValue::CopyFrom(const CValue& source) {
  switch (source.GetKind()) {
    case kValueUInt8: {
      uint8_t v;
      // The && keeps v, which starts uninitialised, from reaching the setter when the getter
      // fails.
      return source.GetByte(v) && SetByte(v);
    }
    case kValueUInt16: {
      uint16_t v;
      return source.GetWord(v) && SetWord(v);
    }
    case kValueUInt32: {
      uint32_t v;
      return source.GetDWord(v) && SetDWord(v);
    }
    case kValueUInt64: {
      uint64_t v;
      return source.GetQWord(v) && SetQWord(v);
    }
    case kValueInt8: {
      int8_t v;
      return source.GetInt8(v) && SetInt8(v);
    }
    case kValueInt16: {
      int16_t v;
      return source.GetInt16(v) && SetInt16(v);
    }
    case kValueInt32: {
      int32_t v;
      return source.GetInt32(v) && SetInt32(v);
    }
    case kValueInt64: {
      int64_t v;
      return source.GetInt64(v) && SetInt64(v);
    }
    case kValueBool: {
      bool v;
      return source.GetBool(v) && SetBool(v);
    }
    case kValueString: {
      // The clone belongs to this case and the setters make their own copy, so it can be freed on
      // leaving.
      std::unique_ptr<CString> clone(source.CloneString());
      return clone && SetString(*clone);
    }
    case kValuePointer: {
      void* v;
      return source.GetPointer(v) && SetPointer(v);
    }
    default:
      return false;
  }
}

// The header goes out before the kind is examined, so after false the stream may hold part of a
// record. Kinds none and pointer have no payload form and end that way.
bool CValue::WriteTo(CStream& stream) const {
  const uint8_t header[2] = {CheckByte(kind_), static_cast<uint8_t>(kind_ & 0xFF)};
  if (stream.Write(header, 2) != 2) return false;

  bool isSigned = false;
  int size = 0;
  // IsSerialisedInteger turns away kinds with stray high bits, which IntegerShape alone would
  // accept.
  if (IsSerialisedInteger(kind_) && IntegerShape(kind_, &isSigned, &size)) {
    uint64_t bits = 0;
    bool ok = false;
    if (isSigned) {
      int64_t value = 0;
      switch (size) {
        // Assigning the narrow v to value extends its sign; the byte loop below then takes just
        // the low size bytes.
        case 1: { int8_t v; ok = GetInt8(v); value = v; break; }
        case 2: { int16_t v; ok = GetInt16(v); value = v; break; }
        case 4: { int32_t v; ok = GetInt32(v); value = v; break; }
        default: ok = GetInt64(value); break;
      }
      bits = static_cast<uint64_t>(value);
    } else {
      switch (size) {
        case 1: { uint8_t v; ok = GetByte(v); bits = v; break; }
        case 2: { uint16_t v; ok = GetWord(v); bits = v; break; }
        case 4: { uint32_t v; ok = GetDWord(v); bits = v; break; }
        default: ok = GetQWord(bits); break;
      }
    }
    if (!ok) return false;
    uint8_t payload[8];
    // Lowest byte first on any machine: a UInt16 of 0x1234 goes out as 34 12.
    for (int i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(bits >> (8 * i));
    return stream.Write(payload, size) == size;
  }
  if (kind_ == kValueBool) {
    bool value = false;
    if (!GetBool(value)) return false;
    const uint8_t byte = value ? 0xFF : 0x00;
    return stream.Write(&byte, 1) == 1;
  }
  if (kind_ == kValueString) {
    std::unique_ptr<CString> clone(CloneString());
    return clone && WriteStringRecord(stream, *clone);
  }
  return false;
}

// Consumes one record and calls the setter of the recorded kind, so 03 12 34 12 ends in
// SetWord(0x1234). A bound value can return false even for a well-formed record, when the number
// does not fit or the kind differs; the stream has then moved past the record all the same.
bool CValue::ReadFrom(CStream& stream) {
  uint8_t header[2];
  if (stream.Read(header, 2) != 2) return false;
  const int32_t kind = header[1];
  // Checked before the payload is touched, because the kind byte decides how many bytes to read.
  if (header[0] != CheckByte(kind)) return false;

  bool isSigned = false;
  int size = 0;
  if (IsSerialisedInteger(kind) && IntegerShape(kind, &isSigned, &size)) {
    uint8_t payload[8];
    if (stream.Read(payload, size) != size) return false;
    uint64_t bits = 0;
    // Each byte is widened before the shift, since shifts reach 56 bits for an 8-byte number.
    for (int i = 0; i < size; ++i) bits |= uint64_t(payload[i]) << (8 * i);
    if (isSigned) {
      switch (size) {
        // The payload is not sign-extended, so the cast to the narrow signed type brings the sign
        // back: 0xFF becomes -1.
        case 1: return SetInt8(static_cast<int8_t>(bits));
        case 2: return SetInt16(static_cast<int16_t>(bits));
        case 4: return SetInt32(static_cast<int32_t>(bits));
        default: return SetInt64(static_cast<int64_t>(bits));
      }
    }
    switch (size) {
      case 1: return SetByte(static_cast<uint8_t>(bits));
      case 2: return SetWord(static_cast<uint16_t>(bits));
      case 4: return SetDWord(static_cast<uint32_t>(bits));
      default: return SetQWord(bits);
    }
  }
  if (kind == kValueBool) {
    uint8_t byte = 0;
    if (stream.Read(&byte, 1) != 1) return false;
    // Any non-zero byte counts as true, not just the 0xFF that WriteTo produces.
    return SetBool(byte != 0);
  }
  if (kind == kValueString) {
    std::unique_ptr<CString> text(ReadStringRecord(stream, nullptr));
    return text && SetString(*text);
  }
  return false;
}

// Parsing into a separate value means that a malformed record changes neither this value nor
// *changed.
bool CValue::ReadFromAndCompare(CStream& stream, bool* changed) {
  CStoredValue incoming;
  if (!incoming.ReadFrom(stream)) return false;
  // Has to come before CopyFrom, which overwrites the value being compared against.
  if (changed && !Equals(incoming)) *changed = true;
  return CopyFrom(incoming);
}

// Integers are compared by value across widths and signs: a UInt8 of 5 equals an incoming Int32 of
// 5, but an incoming -1 is unequal because GetQWord refuses it. Bools, strings and pointers need
// the same kind on both sides, and a getter that fails counts as unequal.
bool CValue::Equals(const CValue& incoming) const {
  switch (kind_) {
    case kValueUInt8:
    case kValueUInt16:
    case kValueUInt32:
    case kValueUInt64: {
      uint64_t mine = 0, theirs = 0;
      return GetQWord(mine) && incoming.GetQWord(theirs) && mine == theirs;
    }
    case kValueInt8:
    case kValueInt16:
    case kValueInt32:
    case kValueInt64: {
      int64_t mine = 0, theirs = 0;
      return GetInt64(mine) && incoming.GetInt64(theirs) && mine == theirs;
    }
    case kValueBool: {
      bool mine = false, theirs = false;
      return incoming.GetKind() == kValueBool && GetBool(mine) && incoming.GetBool(theirs) &&
             mine == theirs;
    }
    case kValueString: {
      CString* mine = nullptr;
      CString* theirs = nullptr;
      if (incoming.GetKind() != kValueString || !GetStringObject(mine) ||
          !incoming.GetStringObject(theirs))
        return false;
      // Two bound values can refer to the same CString, in which case the contents need no
      // comparison.
      return mine == theirs || mine->Compare(*theirs) == 0;
    }
    case kValuePointer: {
      void* mine = nullptr;
      void* theirs = nullptr;
      return incoming.GetKind() == kValuePointer && GetPointer(mine) && incoming.GetPointer(theirs) &&
             mine == theirs;
    }
    case kValueNone:
      return incoming.GetKind() == kValueNone;
    default:
      return false;
  }
}

// ---- CStoredValue -----------------------------------------------------------

CStoredValue::~CStoredValue() { Release(); }

// Frees by the current kind, so it has to run before kind_ changes; otherwise an owned string
// would leak or a number would be deleted as a pointer. Clearing bits leaves no stale pointer for
// a second Release.
void CStoredValue::Release() {
  if (kind_ == kValueString) delete data_.string;
  data_.bits = 0;
}

bool CStoredValue::Reset() {
  Release();
  kind_ = kValueNone;
  return true;
}

bool CStoredValue::SetZero() {
  switch (kind_) {
    case kValueString:
      // The string object is emptied in place rather than deleted, so a pointer obtained from
      // GetStringObject stays usable, unlike after Reset.
      if (data_.string) data_.string->Clear();
      break;
    case kValueBool: data_.flag = false; break;
    case kValuePointer: data_.pointer = nullptr; break;
    default: data_.bits = 0; break;
  }
  return true;
}

// The setters pass a value whose type has the kind's own width, so no range check is needed here.
void CStoredValue::StoreUnsigned(int32_t kind, uint64_t value) {
  Release();
  kind_ = kind;
  data_.bits = value;
}

// The sign fills all 64 bits, so an Int8 of -1 is held as 64 one bits. The getters depend on this
// when they turn bits back into an int64_t.
void CStoredValue::StoreSigned(int32_t kind, int64_t value) {
  Release();
  kind_ = kind;
  data_.bits = static_cast<uint64_t>(value);
}

// These setters replace the old content and kind whatever they were, so the fit rule plays no part
// until the number is read.
bool CStoredValue::SetUInt8(uint8_t value) { StoreUnsigned(kValueUInt8, value); return true; }
bool CStoredValue::SetUInt16(uint16_t value) { StoreUnsigned(kValueUInt16, value); return true; }
bool CStoredValue::SetUInt32(uint32_t value) { StoreUnsigned(kValueUInt32, value); return true; }
bool CStoredValue::SetUInt64(uint64_t value) { StoreUnsigned(kValueUInt64, value); return true; }
bool CStoredValue::SetByte(uint8_t value) { return SetUInt8(value); }
bool CStoredValue::SetWord(uint16_t value) { return SetUInt16(value); }
bool CStoredValue::SetDWord(uint32_t value) { return SetUInt32(value); }
bool CStoredValue::SetQWord(uint64_t value) { return SetUInt64(value); }
bool CStoredValue::SetInt8(int8_t value) { StoreSigned(kValueInt8, value); return true; }
bool CStoredValue::SetInt16(int16_t value) { StoreSigned(kValueInt16, value); return true; }
bool CStoredValue::SetInt32(int32_t value) { StoreSigned(kValueInt32, value); return true; }
bool CStoredValue::SetInt64(int64_t value) { StoreSigned(kValueInt64, value); return true; }

bool CStoredValue::SetBool(bool value) {
  Release();
  kind_ = kValueBool;
  data_.flag = value;
  return true;
}

bool CStoredValue::SetString(const CString& value) {
  CString* copy = CopyOf(value);  // before Release: value may be our own string
  Release();
  kind_ = kValueString;
  data_.string = copy;
  return true;
}

// The pointer is kept as given and not owned; Release deletes strings only.
bool CStoredValue::SetPointer(void* value) {
  Release();
  kind_ = kValuePointer;
  data_.pointer = value;
  return true;
}

namespace {

// Getters of a stored number: the held bits read by the kind's signedness.
template <typename T>
bool GetStoredUnsigned(int32_t kind, uint64_t bits, T& out) {
  // The held kind may be signed or wider than T: an Int32 of 200 can be read as uint8_t, while 256
  // and -1 are refused and leave out unchanged.
  bool isSigned = false;
  int size = 0;
  if (!IntegerShape(kind, &isSigned, &size)) return false;
  const Number number = isSigned ? Number::FromSigned(static_cast<int64_t>(bits))
                                 : Number::FromUnsigned(bits);
  if (!number.Fits(false, sizeof(T))) return false;
  out = static_cast<T>(bits);
  return true;
}

// Signed kinds take a shortcut for targets below 64 bits, where out is written before the answer
// is known. An unsigned kind or an int64_t target goes through Fits and leaves out untouched on
// failure.
template <typename T>
bool GetStoredSigned(int32_t kind, uint64_t bits, T& out) {
  bool isSigned = false;
  int size = 0;
  if (!IntegerShape(kind, &isSigned, &size)) return false;
  if (isSigned && sizeof(T) < 8) {
    // Narrowed first, then compared with the held number.
    out = static_cast<T>(static_cast<int64_t>(bits));
    // Widening again exposes any loss: 300 narrowed to int8_t is 44, which differs from 300, so
    // the result is false.
    return static_cast<int64_t>(out) == static_cast<int64_t>(bits);
  }
  const Number number = isSigned ? Number::FromSigned(static_cast<int64_t>(bits))
                                 : Number::FromUnsigned(bits);
  if (!number.Fits(true, sizeof(T))) return false;
  out = static_cast<T>(static_cast<int64_t>(bits));
  return true;
}

}  // namespace

bool CStoredValue::GetUInt8(uint8_t& out) const { return GetStoredUnsigned(kind_, data_.bits, out); }
bool CStoredValue::GetUInt16(uint16_t& out) const { return GetStoredUnsigned(kind_, data_.bits, out); }
bool CStoredValue::GetUInt32(uint32_t& out) const { return GetStoredUnsigned(kind_, data_.bits, out); }
bool CStoredValue::GetUInt64(uint64_t& out) const { return GetStoredUnsigned(kind_, data_.bits, out); }
bool CStoredValue::GetByte(uint8_t& out) const { return GetUInt8(out); }
bool CStoredValue::GetWord(uint16_t& out) const { return GetUInt16(out); }
bool CStoredValue::GetDWord(uint32_t& out) const { return GetUInt32(out); }
bool CStoredValue::GetQWord(uint64_t& out) const { return GetUInt64(out); }
bool CStoredValue::GetInt8(int8_t& out) const { return GetStoredSigned(kind_, data_.bits, out); }
bool CStoredValue::GetInt16(int16_t& out) const { return GetStoredSigned(kind_, data_.bits, out); }
bool CStoredValue::GetInt32(int32_t& out) const { return GetStoredSigned(kind_, data_.bits, out); }
bool CStoredValue::GetInt64(int64_t& out) const { return GetStoredSigned(kind_, data_.bits, out); }

bool CStoredValue::GetBool(bool& out) const {
  if (kind_ != kValueBool) return false;
  out = data_.flag;
  return true;
}

bool CStoredValue::GetString(CString& out) const {
  if (kind_ != kValueString || !data_.string) return false;
  out.Assign(*data_.string);
  return true;
}

// Lends the held string without giving it up. The next setter call, Reset or destruction deletes
// it, so the pointer must not be kept beyond that.
bool CStoredValue::GetStringObject(CString*& out) const {
  if (kind_ != kValueString || !data_.string) return false;
  out = data_.string;
  return true;
}

CString* CStoredValue::CloneString() const {
  if (kind_ != kValueString || !data_.string) return nullptr;
  return CopyOf(*data_.string);
}

bool CStoredValue::GetPointer(void*& out) const {
  if (kind_ != kValuePointer) return false;
  out = data_.pointer;
  return true;
}

// ---- CBoundValue ------------------------------------------------------------

namespace {

// The bound variable's number, read at the kind's width and signedness.
bool LoadBound(int32_t kind, const void* variable, Number* number) {
  bool isSigned = false;
  int size = 0;
  if (!variable || !IntegerShape(kind, &isSigned, &size)) return false;
  number->isSigned = isSigned;
  number->bits = LoadBits(variable, isSigned, size);
  return true;
}

// Writes the number into the bound variable when it fits; else leaves it.
bool StoreBound(int32_t kind, void* variable, const Number& number) {
  bool isSigned = false;
  int size = 0;
  if (!variable || !IntegerShape(kind, &isSigned, &size)) return false;
  if (!number.Fits(isSigned, size)) return false;
  // Fits has passed, so the upper bytes dropped here are mere sign or zero extension.
  StoreBits(variable, size, number.bits);
  return true;
}

// Reads the variable afresh on each call, so changes made directly by its owner are seen. The
// output is written after the range check has passed.
template <typename T>
bool GetBound(int32_t kind, const void* variable, T& out) {
  Number number;
  if (!LoadBound(kind, variable, &number)) return false;
  // Converting -1 gives a value below zero for a signed T and the maximum for an unsigned one,
  // which tells the two apart.
  const bool targetSigned = static_cast<T>(-1) < static_cast<T>(0);
  if (!number.Fits(targetSigned, sizeof(T))) return false;
  out = static_cast<T>(number.bits);
  return true;
}

}  // namespace

CBoundValue::~CBoundValue() = default;

// The kind has to match the variable's real type, since later accesses cast the pointer by it.
void CBoundValue::Bind(int32_t kind, void* variable) {
  kind_ = kind;
  variable_ = variable;
  // Rebinding from an atomic bool must clear this, or SetBool and GetBool would treat a plain bool
  // as a CAtomicBool.
  atomic_ = false;
}

void CBoundValue::BindAtomicBool(CAtomicBool* variable) {
  kind_ = kValueBool;
  variable_ = variable;
  atomic_ = true;
}

// Detaches by kind: with kValueNone the getters and setters return false, though variable_ keeps
// its address and the variable its content. Binding again makes the value usable.
bool CBoundValue::Reset() {
  kind_ = kValueNone;
  return true;
}

bool CBoundValue::SetZero() {
  if (!variable_) return false;
  bool isSigned = false;
  int size = 0;
  if (IntegerShape(kind_, &isSigned, &size)) {
    // Zero fits every width and sign, so no range check is needed.
    StoreBits(variable_, size, 0);
    return true;
  }
  switch (kind_) {
    // Goes through SetBool so that a CAtomicBool is written by its own Set.
    case kValueBool: return SetBool(false);
    case kValuePointer: *static_cast<void**>(variable_) = nullptr; return true;
    case kValueString: static_cast<CString*>(variable_)->Clear(); return true;
    default: return false;
  }
}

// The argument type supplies just the signedness; the permitted range comes from kind_.
// SetUInt32(200) therefore works on a UInt8 variable, while SetUInt32(256) returns false and
// changes nothing.
bool CBoundValue::SetUInt8(uint8_t value) { return StoreBound(kind_, variable_, Number::FromUnsigned(value)); }
bool CBoundValue::SetUInt16(uint16_t value) { return StoreBound(kind_, variable_, Number::FromUnsigned(value)); }
bool CBoundValue::SetUInt32(uint32_t value) { return StoreBound(kind_, variable_, Number::FromUnsigned(value)); }
bool CBoundValue::SetUInt64(uint64_t value) { return StoreBound(kind_, variable_, Number::FromUnsigned(value)); }
bool CBoundValue::SetByte(uint8_t value) { return SetUInt8(value); }
bool CBoundValue::SetWord(uint16_t value) { return SetUInt16(value); }
bool CBoundValue::SetDWord(uint32_t value) { return SetUInt32(value); }
bool CBoundValue::SetQWord(uint64_t value) { return SetUInt64(value); }
// An unsigned variable accepts SetInt32(5) but refuses SetInt32(-5).
bool CBoundValue::SetInt8(int8_t value) { return StoreBound(kind_, variable_, Number::FromSigned(value)); }
bool CBoundValue::SetInt16(int16_t value) { return StoreBound(kind_, variable_, Number::FromSigned(value)); }
bool CBoundValue::SetInt32(int32_t value) { return StoreBound(kind_, variable_, Number::FromSigned(value)); }
bool CBoundValue::SetInt64(int64_t value) { return StoreBound(kind_, variable_, Number::FromSigned(value)); }

bool CBoundValue::SetBool(bool value) {
  if (kind_ != kValueBool || !variable_) return false;
  if (atomic_) {
    static_cast<CAtomicBool*>(variable_)->Set(value);
  } else {
    *static_cast<bool*>(variable_) = value;
  }
  return true;
}

bool CBoundValue::SetString(const CString& value) {
  if (kind_ != kValueString || !variable_) return false;
  CString* target = static_cast<CString*>(variable_);
  // The argument can be the bound string itself, obtained through GetStringObject; there is then
  // nothing to assign.
  if (target != &value) target->Assign(value);
  return true;
}

bool CBoundValue::SetPointer(void* value) {
  if (kind_ != kValuePointer || !variable_) return false;
  *static_cast<void**>(variable_) = value;
  return true;
}

bool CBoundValue::GetUInt8(uint8_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetUInt16(uint16_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetUInt32(uint32_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetUInt64(uint64_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetByte(uint8_t& out) const { return GetUInt8(out); }
bool CBoundValue::GetWord(uint16_t& out) const { return GetUInt16(out); }
bool CBoundValue::GetDWord(uint32_t& out) const { return GetUInt32(out); }
bool CBoundValue::GetQWord(uint64_t& out) const { return GetUInt64(out); }
bool CBoundValue::GetInt8(int8_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetInt16(int16_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetInt32(int32_t& out) const { return GetBound(kind_, variable_, out); }
bool CBoundValue::GetInt64(int64_t& out) const { return GetBound(kind_, variable_, out); }

bool CBoundValue::GetBool(bool& out) const {
  if (kind_ != kValueBool || !variable_) return false;
  // The address alone does not tell the type behind it; atomic_ does.
  out = atomic_ ? static_cast<const CAtomicBool*>(variable_)->Get()
                : *static_cast<const bool*>(variable_);
  return true;
}

bool CBoundValue::GetString(CString& out) const {
  if (kind_ != kValueString || !variable_) return false;
  const CString* source = static_cast<const CString*>(variable_);
  if (source != &out) out.Assign(*source);
  return true;
}

// Lends the component's own string, so writing through the result changes the component directly.
bool CBoundValue::GetStringObject(CString*& out) const {
  if (kind_ != kValueString || !variable_) return false;
  out = static_cast<CString*>(variable_);
  return true;
}

CString* CBoundValue::CloneString() const {
  if (kind_ != kValueString || !variable_) return nullptr;
  return CopyOf(*static_cast<const CString*>(variable_));
}

bool CBoundValue::GetPointer(void*& out) const {
  if (kind_ != kValuePointer || !variable_) return false;
  // variable_ is the address of a void*, so one dereference is needed to return the pointer stored
  // there.
  out = *static_cast<void* const*>(variable_);
  return true;
}

}  // namespace common
