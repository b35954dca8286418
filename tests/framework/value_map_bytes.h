#pragma once
// An encoder of the value dictionary's byte form for writing expected
// settings files and chunks by hand in the tests:
//   [text] 00 00 00 00, entries (01 key value | 80 key dictionary), FF
// with values as check byte, kind byte, payload; keys as narrow string
// records and string values as wide string records (92 check length chars).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/archive_bytes.h"

namespace frameworktest {

class CMapBytes {
 public:
  // The two words that open every dictionary, after an optional text.
  CMapBytes& Open(const char* text = nullptr) {
    if (text) bytes_.data.insert(bytes_.data.end(), text, text + std::strlen(text));
    bytes_.Raw({0x00, 0x00, 0x00, 0x00});
    return *this;
  }
  CMapBytes& U8(const char* key, uint8_t value) {
    Value(key, 0x11).Raw({value});
    return *this;
  }
  CMapBytes& Bool(const char* key, bool value) {
    Value(key, 0x40).Raw({static_cast<uint8_t>(value ? 0xFF : 0x00)});
    return *this;
  }
  CMapBytes& I32(const char* key, int32_t value) {
    Value(key, 0x34);
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_.data.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  CMapBytes& Wide(const char* key, const std::u16string& text) {
    Value(key, 0x80);
    const size_t length = text.size() * 2;
    bytes_.Raw({0x92, static_cast<uint8_t>(0x92 ^ (length & 0xFF) ^ (length >> 8)),
                static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
    for (char16_t c : text) {
      bytes_.Raw({static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    }
    return *this;
  }
  // A nested dictionary follows (its own Open and End).
  CMapBytes& Sub(const char* key) {
    bytes_.Raw({0x80}).Name(key);
    return Open();
  }
  CMapBytes& End() {
    bytes_.Raw({0xFF});
    return *this;
  }
  const Bytes& data() const { return bytes_.data; }

 private:
  CBytes& Value(const char* key, uint8_t kind) {
    const uint8_t check = static_cast<uint8_t>(((kind >> 4) ^ kind) & 0x0F);
    return bytes_.Raw({0x01}).Name(key).Raw({check, kind});
  }
  CBytes bytes_;
};

}  // namespace frameworktest
