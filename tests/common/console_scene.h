#pragma once
// The reference picture of the console scene.
namespace testdata {
constexpr const char* kConsoleScene = "";
}
