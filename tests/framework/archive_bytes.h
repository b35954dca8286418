#pragma once
// A small encoder of the tagged record format for writing expected state
// bytes by hand in the tests (and damaged variants of them):
//   string record: kind 81, check = 81 ^ len_lo ^ len_hi, 16-bit length, bytes
//   group begin F0 name, group end FF name, record F8 tag type value
//   strings: type 80, 32-bit count of characters with the terminator, text
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace frameworktest {

using Bytes = std::vector<uint8_t>;

class CBytes {
 public:
  CBytes& Raw(std::initializer_list<uint8_t> bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
  CBytes& Name(const char* text) {
    const size_t length = std::strlen(text);
    data.push_back(0x81);
    data.push_back(static_cast<uint8_t>(0x81 ^ (length & 0xFF) ^ (length >> 8)));
    data.push_back(static_cast<uint8_t>(length));
    data.push_back(static_cast<uint8_t>(length >> 8));
    data.insert(data.end(), text, text + length);
    return *this;
  }
  CBytes& Begin(const char* name) { return Raw({0xF0}).Name(name); }
  CBytes& End(const char* name) { return Raw({0xFF}).Name(name); }
  CBytes& Record(const char* tag, uint8_t type) { return Raw({0xF8}).Name(tag).Raw({type}); }
  CBytes& U8(const char* tag, uint8_t value) { return Record(tag, 0x00).Raw({value}); }
  CBytes& Bool(const char* tag, bool value) {
    return Record(tag, 0x40).Raw({static_cast<uint8_t>(value ? 1 : 0)});
  }
  CBytes& U32(const char* tag, uint32_t value) {
    Record(tag, 0x03);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  CBytes& I32(const char* tag, int32_t value) {
    Record(tag, 0x43);
    for (int i = 0; i < 4; ++i) {
      data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    return *this;
  }
  // A narrow string: count of characters with the terminator, then them.
  CBytes& Str(const char* tag, const char* text) {
    const uint32_t count = static_cast<uint32_t>(std::strlen(text)) + 1;
    Record(tag, 0x80);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(count >> (8 * i)));
    data.insert(data.end(), text, text + count);
    return *this;
  }
  CBytes& U64(const char* tag, uint64_t value) {
    Record(tag, 0x07);
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  CBytes& Blob(const char* tag, const uint8_t* bytes, uint32_t length) {
    Record(tag, 0xC0);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(length >> (8 * i)));
    data.insert(data.end(), bytes, bytes + length);
    return *this;
  }
  // A component's group head: begin, "_VER" 0, "_ENBL".
  CBytes& ComponentHead(const char* name, bool enabled) {
    return Begin(name).U8("_VER", 0).Bool("_ENBL", enabled);
  }
  // The device base's two chunks.
  CBytes& DeviceChunks() {
    return Begin("_CFP").U8("VER", 0).End("_CFP").Begin("_DEV").U8("VER", 0).End("_DEV");
  }

  Bytes data;
};

}  // namespace frameworktest
