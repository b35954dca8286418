#pragma once
// A 32-bit surface for tests whose rows are separate allocations of exactly
// the surface width, so that the address sanitizer catches any write past
// the right edge of a row; a row table entry may also be left without
// memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/image.h"

namespace testsupport {

class CTestSurface : public common::CImageHolder {
 public:
  CTestSurface(int width, int height, uint32_t fill = 0x12345678u) {
    Resize(width, height, fill);
  }

  void Resize(int width, int height, uint32_t fill = 0x12345678u) {
    rows_.clear();
    CreateRows(width, height);
    for (int y = 0; y < height; ++y) {
      rows_.emplace_back(new uint32_t[width > 0 ? width : 1]);
      for (int x = 0; x < width; ++x) rows_.back()[x] = fill;
      GetRowTable()[y] = rows_.back().get();
    }
  }

  // Leaves row y without memory.
  void DropRow(int y) { GetRowTable()[y] = nullptr; }

  uint32_t At(int x, int y) const { return GetRow(y)[x]; }

  // Counts the pixels of one colour.
  int Count(uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < GetHeight(); ++y)
      for (int x = 0; x < GetWidth(); ++x)
        if (GetRow(y) != nullptr && GetRow(y)[x] == colour) ++n;
    return n;
  }

 private:
  std::vector<std::unique_ptr<uint32_t[]>> rows_;
};

}  // namespace testsupport
