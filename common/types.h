#pragma once
// Basic types shared by every part of the program.
#include <cstddef>
#include <cstdint>

namespace common {

// Wide characters are 16-bit code units on every build, so that texts written
// to files are byte-identical between the Windows and the native builds.
using WideChar = char16_t;
using AnsiChar = char;

}  // namespace common
