// Writes a drive settings file that mounts images at the machine's next
// start, the way the program itself leaves it at exit:
//
//   drive-settings OUT.drv [--fdd PATH] [--edd PATH] [--rom PATH]
//
// Each image goes to the first drive of its kind (floppy, RAM disk, ROM
// slot), latched. The paths are stored as given: for a Windows program they
// are Windows paths, which need not exist where this tool runs.
#include <cstdio>
#include <memory>
#include <string>

#include "common/stream.h"
#include "common/value_map.h"
#include "emu/framework/drive_manager.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: drive-settings OUT.drv [--fdd PATH] [--edd PATH] [--rom PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  emu::CDriveManager drives;
  for (int i = 2; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    int kind = -1;
    if (option == "--fdd") {
      kind = emu::kDriveFdd;
    } else if (option == "--edd") {
      kind = emu::kDriveCart;
    } else if (option == "--rom") {
      kind = emu::kDriveRom;
    } else {
      return Usage();
    }
    emu::CDriveManagerBase::CKindDrives& entry = drives.kinds[kind];
    entry.maxCount = 1;
    entry.latches[0] = true;
    entry.paths[0] = common::CPath(argv[i + 1]);
  }
  common::CFileStream file;
  if (!file.Create(common::CPath(argv[1]), true)) {
    std::fprintf(stderr, "drive-settings: cannot write %s\n", argv[1]);
    return 1;
  }
  std::unique_ptr<common::CValueMap> map(drives.CreateSettingsMap(false));
  const bool written = map && map->Write(file, "QELINI", "");
  file.Close();
  if (!written) {
    std::fprintf(stderr, "drive-settings: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
