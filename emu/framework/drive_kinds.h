#pragma once
// The names of the five drive kinds, by DriveKind.
namespace emu {

struct DriveKindNames {
  const char* name;          // "FDD"
  const char* statePrefix;   // "FD"
  const char* settingsStem;  // "fdd"
  const char* messageName;   // "FDD" in "[FDD_%ld ERROR]"
};

extern const DriveKindNames kDriveKindNames[5];

}  // namespace emu
