// Finding, opening and loading the files a machine needs beside the program
// (ROM images), by up to five alternative names.
#include <cstdint>

#include "common/path.h"
#include "common/stream.h"
#include "emu/framework/computer.h"
#include "emu/framework/device.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/resource_bindings.h"

namespace emu {

namespace {

constexpr int kNameCount = 5;

bool IsSeparator(common::WideChar c) { return c == u'\\' || c == u'/'; }

// A name stays below the search folders: not absolute ("\x", "/x", "C:x")
// and without a ".." element.
bool StaysInSearchFolders(const common::CPath& name) {
  const int length = name.GetLength();
  if (length == 0 || IsSeparator(name.GetWideCharAt(0))) return false;
  if (length >= 2 && name.GetWideCharAt(1) == u':') return false;
  int start = 0;
  // The loop runs one step past the last character so that the final element is checked too. In
  // "a/../b", start is 2 when i reaches the separator at 4, so the two dots are found and the name
  // is refused; the last element of "a/..b" has three characters and passes.
  for (int i = 0; i <= length; ++i) {
    if (i < length && !IsSeparator(name.GetWideCharAt(i))) continue;
    if (i - start == 2 && name.GetWideCharAt(start) == u'.' &&
        name.GetWideCharAt(start + 1) == u'.') {
      return false;
    }
    start = i + 1;
  }
  return true;
}

// The four search folders of a root, in search order.
void SearchFolders(const common::CPath& root, const common::CPath& modelId,
                   const common::CPath& machineId, common::CPath folders[4]) {
  const common::CPath none;
  const common::CPath configs(root, common::CPath("configs"), none, none);
  // The order sets precedence: a file in the model's folder hides one of the same name in the
  // machine's folder, in configs or in the root.
  folders[0] = common::CPath(configs, modelId, none, none);
  folders[1] = common::CPath(configs, machineId, none, none);
  folders[2] = configs;
  folders[3] = root;
}

// The search tests existence only and ends at the first hit, so a file that later proves unusable
// still hides those of the same name further down. path is written only on a hit.
bool FindBelow(const common::CPath& root, const common::CPath& modelId,
               const common::CPath& machineId, const common::CPath& name, common::CPath& path) {
  common::CPath folders[4];
  SearchFolders(root, modelId, machineId, folders);
  for (const common::CPath& folder : folders) {
    const common::CPath candidate(folder, common::CPath(), name, common::CPath());
    if (!candidate.IsEmpty() && common::FileExists(candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

// "%ld" takes 32 bits; the limits are printed as such.
int32_t Limit(uint32_t value) { return static_cast<int32_t>(value); }

unsigned long long Position(uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

bool CDevice::FindDataFile(const common::CPath& name, common::CPath& path) {
  if (name.IsEmpty() || !StaysInSearchFolders(name)) {
    path.Clear();
    return false;
  }
  // The cast gives null for a machine that is no computer and also for a null machine_, as before
  // Bind; the search then goes on without ids.
  CComputer* computer = dynamic_cast<CComputer*>(machine_);
  const common::CPath machineId(computer ? computer->GetMachineId() : nullptr);
  const common::CPath modelId(computer ? computer->GetModelId() : nullptr);
  // The program folder is searched completely first, so even a copy in its root wins over a
  // model's own copy in the data folder.
  if (FindBelow(common::GetProgramFolder(), modelId, machineId, name, path)) return true;
  const common::CPath data = common::GetProgramDataFolder(common::CPath("QELTavikEmu"), false);
  if (common::IsDirectory(data) && FindBelow(data, modelId, machineId, name, path)) return true;
  path.Clear();
  return false;
}

// FindDataFile resolves each name to one path. If that file cannot be opened or is empty, the next
// name is tried, not the next folder for the same name. The loaders use the answered position to
// get back to the name.
int CDevice::OpenDataFile(common::CFileStream& stream, const common::CAnsiString& description,
                          const common::CPath& name1, const common::CPath& name2,
                          const common::CPath& name3, const common::CPath& name4,
                          const common::CPath& name5, bool logLoaded) {
  stream.Close();
  const common::CPath* names[kNameCount] = {&name1, &name2, &name3, &name4, &name5};
  if (name1.IsEmpty()) return 0;
  int tried = 0;
  for (int k = 1; k <= kNameCount; ++k) {
    const common::CPath& name = *names[k - 1];
    if (name.IsEmpty()) break;
    tried = k;
    common::CPath found;
    if (!FindDataFile(name, found)) continue;
    if (stream.Open(found, false) && stream.GetSize() != 0) {
      if (logLoaded) Print("[INIT] Loaded file \"%s\" (%s)", name.GetAnsi(), description.GetAnsi());
      return k;
    }
    // Drops a stream that opened on an empty file before the next name uses it, and leaves the
    // stream closed when no name succeeds.
    stream.Close();
  }
  if (tried == 1) {
    PrintError("[ERROR] File \"%s\" (%s) not found!", name1.GetAnsi(), description.GetAnsi());
    return 0;
  }
  PrintError("[ERROR] No one of files found (%s): ", description.GetAnsi());
  for (int k = 1; k <= tried; ++k) {
    if (k == kNameCount) {
      PrintError("   \"%s\"", names[k - 1]->GetAnsi());
    } else {
      PrintError("   \"%s\"%s", names[k - 1]->GetAnsi(), k < tried ? " or " : "");
    }
  }
  return 0;
}

namespace {

// Open with the size limits of the loaders: the index and the stream open on
// the file, or 0 after the failure's line.
int OpenWithLimits(CDevice& device, common::CFileStream& stream, uint32_t minSize, uint32_t maxSize,
                   const common::CAnsiString& description,
                   const common::CPath* const names[kNameCount]) {
  // Success is not logged here, because the size limits and the copy can still fail; the loaders
  // print their own line afterwards.
  const int k = device.OpenDataFile(stream, description, *names[0], *names[1], *names[2], *names[3],
                                    *names[4], false);
  if (k == 0) return 0;
  const common::CPath& name = *names[k - 1];
  const int64_t size = stream.GetSize();
  common::CAnsiString line;
  // Both limits are inclusive: with minSize 2000h and maxSize 4000h, a file of 2000h bytes passes
  // and one of 1FFFh is too small. Comparing in 64 bits keeps a file over 4 GB from looking small.
  // A wrong size ends the load without trying later names.
  if (minSize != 0 && size < static_cast<int64_t>(minSize)) {
    line.Format("[ERROR] File \"%s\" is too small to be loaded (<%ld)!", name.GetAnsi(),
                Limit(minSize));
  } else if (maxSize != 0 && size > static_cast<int64_t>(maxSize)) {
    line.Format("[ERROR] File \"%s\" is too big to be loaded (>%ld)!", name.GetAnsi(),
                Limit(maxSize));
  } else {
    return k;
  }
  stream.Close();
  // The text goes through "%s" so that a percent sign in a file name is not taken as a format
  // directive.
  device.PrintError("%s", line.GetAnsi());
  return 0;
}

}  // namespace

int CDevice::LoadDataFile(common::CMemoryStream& target, uint32_t minSize, uint32_t maxSize,
                          const common::CAnsiString& description, const common::CPath& name1,
                          const common::CPath& name2, const common::CPath& name3,
                          const common::CPath& name4, const common::CPath& name5) {
  target.Close();
  const common::CPath* names[kNameCount] = {&name1, &name2, &name3, &name4, &name5};
  common::CFileStream file;
  const int k = OpenWithLimits(*this, file, minSize, maxSize, description, names);
  if (k == 0) return 0;
  const common::CPath& name = *names[k - 1];
  const int64_t size = file.GetSize();
  // The buffer is asked for only once Open has succeeded, and a count other than the full size,
  // such as a short read, is a failure.
  const bool loaded =
      target.Open(size, -1) && file.ReadAt(target.GetBuffer(), 0, target.GetSize()) == size;
  file.Close();
  if (!loaded) {
    PrintError("[ERROR] Can not load file \"%s\" to memory (%s)!", name.GetAnsi(),
               description.GetAnsi());
    return 0;
  }
  Print("[INIT] File \"%s\" loaded to memory (%s)", name.GetAnsi(), description.GetAnsi());
  return k;
}

namespace {

// Copies an open file into the RAM from address on; false after the line.
bool CopyToRam(CDevice& device, common::CFileStream& file, uint32_t address,
               const common::CPath& name, const common::CAnsiString& description) {
  CMemoryMap* memory = device.GetMemoryMap();
  common::CAnsiString line;
  // The tests run left to right, so LoadRam is reached only with a memory map and an address
  // inside the RAM: with 100000h bytes of RAM, FFFFFh is accepted and 100000h refused. The last
  // argument 1 puts the bytes side by side, where the pair loader passes 2.
  if (!memory || address >= memory->GetRamSize() || !file.Seek(0) ||
      !memory->LoadRam(&file, address, 1, 1)) {
    line.Format("[ERROR] Can not load file \"%s\" to memory at position %llXh (%s)!",
                name.GetAnsi(), Position(address), description.GetAnsi());
    device.PrintError("%s", line.GetAnsi());
    return false;
  }
  line.Format("[INIT] File \"%s\" loaded to memory at position %llXh (%s)", name.GetAnsi(),
              Position(address), description.GetAnsi());
  device.Print("%s", line.GetAnsi());
  return true;
}

}  // namespace

int CDevice::LoadDataFileAt(uint32_t address, uint32_t minSize, uint32_t maxSize,
                            const common::CAnsiString& description, const common::CPath& name1,
                            const common::CPath& name2, const common::CPath& name3,
                            const common::CPath& name4, const common::CPath& name5) {
  const common::CPath* names[kNameCount] = {&name1, &name2, &name3, &name4, &name5};
  common::CFileStream file;
  const int k = OpenWithLimits(*this, file, minSize, maxSize, description, names);
  if (k == 0) return 0;
  const bool copied = CopyToRam(*this, file, address, *names[k - 1], description);
  file.Close();
  return copied ? k : 0;
}

int64_t CDevice::LoadDataFileBytesAt(uint32_t address, uint32_t minSize, uint32_t maxSize,
                                     const common::CAnsiString& description,
                                     const common::CPath& name1, const common::CPath& name2,
                                     const common::CPath& name3, const common::CPath& name4,
                                     const common::CPath& name5) {
  const common::CPath* names[kNameCount] = {&name1, &name2, &name3, &name4, &name5};
  common::CFileStream file;
  const int k = OpenWithLimits(*this, file, minSize, maxSize, description, names);
  if (k == 0) return 0;
  const int64_t size = file.GetSize();
  const bool copied = CopyToRam(*this, file, address, *names[k - 1], description);
  file.Close();
  return copied ? size : 0;
}

// The read length comes from the file alone, so the caller's maxSize is what keeps it within the
// buffer; 0 sets no limit. address has no part in the read and serves only the printed position.
int64_t CDevice::LoadDataFileToBuffer(void* buffer, uint64_t address, uint32_t minSize,
                                      uint32_t maxSize, const common::CAnsiString& description,
                                      const common::CPath& name1, const common::CPath& name2,
                                      const common::CPath& name3, const common::CPath& name4,
                                      const common::CPath& name5) {
  if (!buffer) return 0;
  const common::CPath* names[kNameCount] = {&name1, &name2, &name3, &name4, &name5};
  common::CFileStream file;
  const int k = OpenWithLimits(*this, file, minSize, maxSize, description, names);
  if (k == 0) return 0;
  const common::CPath& name = *names[k - 1];
  const int64_t size = file.GetSize();
  const int64_t count = file.ReadAt(buffer, 0, size);
  file.Close();
  common::CAnsiString line;
  // The printed position is address less the count read, so address acts as an end address:
  // 100000h with 2000h bytes read prints FE000h. A negative count is taken as 0 and leaves address
  // unchanged.
  const uint64_t position = address - static_cast<uint64_t>(count > 0 ? count : 0);
  if (count != size) {
    line.Format("[ERROR] Can not load file \"%s\" to memory at position %llXh (%s)!",
                name.GetAnsi(), Position(position), description.GetAnsi());
    PrintError("%s", line.GetAnsi());
    return 0;
  }
  line.Format("[INIT] File \"%s\" loaded to memory at position %llXh (%s)", name.GetAnsi(),
              Position(position), description.GetAnsi());
  Print("%s", line.GetAnsi());
  return count;
}

// The start address depends on the size, so the file is opened once to learn it, then
// LoadDataFileAt searches again, checks the limits and loads. For endAddress 100000h and 2000h
// bytes, the load runs from FE000h to FFFFFh.
int CDevice::LoadDataFileBelow(uint32_t endAddress, uint32_t minSize, uint32_t maxSize,
                               const common::CAnsiString& description, const common::CPath& name1,
                               const common::CPath& name2, const common::CPath& name3,
                               const common::CPath& name4, const common::CPath& name5) {
  common::CFileStream file;
  if (OpenDataFile(file, description, name1, name2, name3, name4, name5, false) == 0) return 0;
  const int64_t size = file.GetSize();
  file.Close();
  // Keeps the subtraction below from wrapping; a file exactly endAddress bytes long is allowed and
  // starts at 0. The refusal itself prints nothing.
  if (size > static_cast<int64_t>(endAddress)) return 0;
  return LoadDataFileAt(endAddress - static_cast<uint32_t>(size), minSize, maxSize, description,
                        name1, name2, name3, name4, name5);
}

bool CDevice::LoadDataFilePairAt(uint32_t address, const common::CAnsiString& description,
                                 const common::CPath& first, const common::CPath& second,
                                 const common::CPath& firstAlternative,
                                 const common::CPath& secondAlternative) {
  const common::CPath none;
  common::CFileStream firstFile;
  common::CFileStream secondFile;
  if (OpenDataFile(firstFile, description, first, firstAlternative, none, none, none, false) == 0 ||
      OpenDataFile(secondFile, description, second, secondAlternative, none, none, none, false) ==
          0) {
    return false;
  }
  common::CAnsiString line;
  if (firstFile.GetSize() != secondFile.GetSize()) {
    PrintError("[ERROR] Files \"%s\" and \"%s\" should have equal sizes!", first.GetAnsi(),
               second.GetAnsi());
    return false;
  }
  CMemoryMap* memory = GetMemoryMap();
  // Computed in 64 bits: for address FFFFFFFFh it is 100000000h, which the range test refuses,
  // where 32 bits would wrap to 0. As odd is the higher start address, testing it covers address
  // too.
  const uint64_t odd = uint64_t{address} + 1;
  // A step of 2 leaves every other address to the other file. From C0000h, the first file fills
  // C0000h, C0002h and so on, the second C0001h, C0003h. If the second copy fails, bytes of the
  // first are already in the RAM although the answer is false.
  if (!memory || odd >= memory->GetRamSize() || !memory->LoadRam(&firstFile, address, 1, 2) ||
      !memory->LoadRam(&secondFile, static_cast<uint32_t>(odd), 1, 2)) {
    line.Format("[ERROR] Can not load file \"%s\" to memory at position %llXh (%s)!",
                first.GetAnsi(), Position(address), description.GetAnsi());
    PrintError("%s", line.GetAnsi());
    return false;
  }
  line.Format("[INIT] Files \"%s\" and \"%s\" loaded to memory at position %llXh (%s)",
              first.GetAnsi(), second.GetAnsi(), Position(address), description.GetAnsi());
  Print("%s", line.GetAnsi());
  return true;
}

bool CDevice::LoadDataFilePairBelow(uint32_t endAddress, const common::CAnsiString& description,
                                    const common::CPath& first, const common::CPath& second) {
  const common::CPath none;
  common::CFileStream firstFile;
  common::CFileStream secondFile;
  if (OpenDataFile(firstFile, description, first, none, none, none, none, false) == 0 ||
      OpenDataFile(secondFile, description, second, none, none, none, none, false) == 0) {
    return false;
  }
  // The block is as long as both files together: two files of 1000h bytes below 100000h start at
  // FE000h. LoadDataFilePairAt opens both again and checks that their sizes are equal.
  const int64_t total = firstFile.GetSize() + secondFile.GetSize();
  firstFile.Close();
  secondFile.Close();
  if (total > static_cast<int64_t>(endAddress)) return false;
  return LoadDataFilePairAt(endAddress - static_cast<uint32_t>(total), description, first, second,
                            none, none);
}

// The binding holds the addresses of irqSignal_ and irqLine_, so it must not outlive the device;
// the destructor deletes the binding list first. The old binding is removed before the fields
// change, and a failed removal or a negative line leaves them as they were.
void CDevice::DeclareIrq(int32_t line, bool flag, uint8_t count) {
  if (!bindings_->Remove("IRQ") || line < 0) return;
  irqSignal_ = flag;
  irqLine_ = line;
  bindings_->AddSignal("IRQ", count, &irqSignal_, &irqLine_);
}

}  // namespace emu
