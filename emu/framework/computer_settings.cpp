// The machine settings store: the drive settings file and the device
// settings file in the "settings" folder, and the device settings (without
// the debugging switches) as the "_EMUINIT" chunk of a saved state.
#include <cstdint>
#include <memory>

#include "common/path.h"
#include "common/stream.h"
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/framework/computer.h"
#include "emu/framework/drive_manager.h"

namespace emu {

namespace {

const char kDataFolder[] = "QELTavikEmu";
const char kSettingsFolder[] = "settings";
const char kPrefix[] = "QELINI";

// The file in the data folder's "settings", or in the program folder's when
// it is missing there.
common::CPath PathForReading(const char* name, const char* extension) {
  const common::CAnsiString folder(kSettingsFolder);
  const common::CAnsiString file(name);
  const common::CAnsiString type(extension);
  common::CPath path(common::GetProgramDataFolder(common::CPath(kDataFolder), false), folder, file,
                     type);
  // Looked up anew on each call, so a file once saved to the data folder wins over the program
  // folder's. The second path is returned without a test; a file missing in both places shows up
  // when the caller opens it.
  if (common::FileExists(path)) return path;
  return common::CPath(common::GetProgramFolder(), folder, file, type);
}

}  // namespace

bool CComputer::MatchSettingsNode(void* context, common::CStream& stream,
                                  const common::CAnsiString& key, bool* changed) {
  const CSettingsNodeContext* node = static_cast<const CSettingsNodeContext*>(context);
  const char* name = node->computer->GetSettingsName();
  // A model without any identifier answers null, which is compared as an empty name.
  if (key.CompareAnsi(name ? name : "") != 0) return false;
  return node->computer->ApplySettingsTree(&stream, node->stateOnly, changed);
}

bool CComputer::LoadSettings() {
  if (CDriveManager* drives = GetPartDriveManager()) {
    // The outcome of the drive settings is not looked at: the function's answer speaks for the
    // device settings file alone.
    drives->LoadSettingsFile(PathForReading(GetMachineId(), "drv"));
  }
  common::CFileStream file;
  if (!file.Open(PathForReading(GetSettingsName(), "ini"), false)) return false;
  common::CValueMap top;
  CSettingsNodeContext context{this, false};
  // The map is given only the address of context, which therefore has to stay alive until Read has
  // returned.
  top.SetHandlerContext(&context);
  top.SetSubMapReader(MatchSettingsNode);
  const bool result = top.Read(file, kPrefix, nullptr);
  file.Close();
  return result;
}

bool CComputer::SaveSettings() {
  const common::CPath root = common::GetProgramDataFolder(common::CPath(kDataFolder), true);
  const common::CAnsiString folder(kSettingsFolder);
  // Both files below go into this folder, so it is created before either is written.
  common::CreateFolder(common::CPath(root, common::CPath(), folder, common::CPath()));
  if (CDriveManager* drives = GetPartDriveManager()) {
    drives->SaveSettingsFile(common::CPath(root, folder, common::CAnsiString(GetMachineId()),
                                           common::CAnsiString("drv")));
  }
  std::unique_ptr<common::CValueMap> tree(new common::CValueMap());
  if (!BuildSettingsTree(tree.get(), false)) return false;
  common::CValueMap top;
  // The unique_ptr keeps the tree until top has taken it over: a failed insertion frees it on
  // return, and after a successful one release() prevents a second delete.
  if (!top.InsertSubMap(common::CAnsiString(GetSettingsName()), tree.get())) return false;
  tree.release();
  // The old file is replaced only once the new one is complete.
  return common::WriteFileReplacing(
      common::CPath(root, folder, common::CAnsiString(GetSettingsName()),
                    common::CAnsiString("ini")),
      [](common::CStream& file, void* context) {
        // The lambda captures nothing and receives top through the context pointer.
        return static_cast<common::CValueMap*>(context)->Write(file, kPrefix, nullptr);
      },
      &top);
}

bool CComputer::SaveSettingsChunk(common::CTaggedArchive& archive) {
  std::unique_ptr<common::CValueMap> tree(new common::CValueMap());
  if (!BuildSettingsTree(tree.get(), true)) return false;
  common::CValueMap top;
  if (!top.InsertSubMap(common::CAnsiString(GetSettingsName()), tree.get())) return false;
  tree.release();
  common::CMemoryStream image;
  // Written without the prefix, and LoadSettingsChunk reads it back without one; the two calls
  // have to agree.
  if (!image.Open(0, -1) || !top.Write(image, nullptr, nullptr)) return false;
  const int64_t length = image.GetSize();
  // The size field has 64 bits, but an image of 4,294,967,296 bytes or more is refused, before
  // anything of the chunk has reached the archive.
  if (length > INT64_C(0xFFFFFFFF)) return false;
  if (!archive.BeginGroup("_EMUINIT") ||
      !archive.WriteUInt64(static_cast<uint64_t>(length), "SIZE")) {
    return false;
  }
  // An empty image gets no "DATA" entry; the loader relies on a "SIZE" of 0 to know that none
  // follows.
  if (length != 0 && !archive.WriteBlob(image.GetBuffer(), length, "DATA")) return false;
  return archive.EndGroup("_EMUINIT");
}

bool CComputer::LoadSettingsChunk(common::CTaggedArchive& archive, bool* changed) {
  bool scratch = false;
  // Gives a caller that passes null a place to write to, so the steps below can set *changed
  // without testing it.
  if (!changed) changed = &scratch;
  if (!archive.ReadHeader("_EMUINIT", common::CTaggedArchive::kGroupBegin, nullptr)) return false;
  uint64_t size = 0;
  if (!archive.ReadUInt64(size, "SIZE")) return false;
  *changed = false;
  if (size != 0) {
    // The stored size comes from the file: it must fit in what is left of
    // the stream before anything is allocated for it.
    common::CStream* stream = archive.GetStream();
    if (!stream) return false;
    const int64_t left = stream->GetSize() - stream->GetPosition();
    // The negative case must be ruled out first, since the cast would turn it into a huge number
    // that lets any size through. With 100 bytes left, a size of 101 fails. The bound also keeps
    // the casts of size to int64_t below in range.
    if (left < 0 || size > static_cast<uint64_t>(left)) return false;
    common::CMemoryStream image;
    if (!image.Open(static_cast<int64_t>(size), 0) ||
        !archive.ReadBlob(image.GetBuffer(), static_cast<int64_t>(size), "DATA")) {
      return false;
    }
    common::CValueMap top;
    // stateOnly is true as in SaveSettingsChunk, so the image is applied under the same selection
    // with which it was built.
    CSettingsNodeContext context{this, true};
    top.SetHandlerContext(&context);
    top.SetSubMapReader(MatchSettingsNode);
    // An image that cannot be read does not fail the load, it only reports a change. The blob has
    // already been taken from the archive whole, so the group end can still be read after it.
    if (!top.ReadAndCompare(image, changed, nullptr, nullptr)) *changed = true;
  }
  return archive.ReadHeader("_EMUINIT", common::CTaggedArchive::kGroupEnd, nullptr);
}

}  // namespace emu
