// State files. The GUI thread writes and reads the outer group, the
// machine's settings chunk and the machine's own part while the emulation
// thread, held at a safe point, writes or reads the run loop's group.
//
// A save goes to a temporary file beside the state file, which replaces the
// old one only once it is complete and on the disk: a failed save keeps the
// previous state. A failed load leaves the emulation as it was before: a
// running one is put back from a snapshot taken just before the load (its
// settings, its state, running or in break as it was); a stopped one is
// stopped again with its settings and its machine's state (the mounted
// media among them) as they were.
#include <cmath>
#include <cstring>

#include "common/path.h"
#include "common/sysutil.h"
#include "common/tagged_archive.h"
#include "emu/core/emu_core.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"

namespace emu {

namespace {

constexpr const char* kStateGroup = "QELSTATE";
constexpr const char* kRunGroup = "_EMUCORE";
constexpr const char* kDataFolder = "QELTavikEmu";
constexpr const char* kStatesFolder = "states";
constexpr const char* kStateExtension = "sav";
constexpr const char* kFormatReason = "incorrect version or format";

bool WriteDouble(common::CTaggedArchive& archive, double value, const char* tag) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return archive.WriteBlob(bytes, 8, tag);
}

bool ReadDouble(common::CTaggedArchive& archive, double* value, const char* tag) {
  uint8_t bytes[8];
  if (!archive.ReadBlob(bytes, 8, tag)) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

// The folder with its closing separator.
common::CPath WithSeparator(const common::CPath& folder) {
  const int length = folder.GetLength();
  if (length == 0) return folder;
  const common::WideChar last = folder.GetWideCharAt(length - 1);
  if (last == '/' || last == '\\') return folder;
  const common::WideChar separator[2] = {common::GetPathSeparator(), 0};
  common::CPath result(folder);
  result.AppendWide(separator);
  return result;
}

// The folder without its closing separator (for creating it).
common::CPath WithoutSeparator(const common::CPath& folder) {
  common::CPath result(folder);
  int length = result.GetLength();
  while (length > 1) {
    const common::WideChar last = result.GetWideCharAt(length - 1);
    if (last != '/' && last != '\\') break;
    result.Erase(length - 1, 1);
    --length;
  }
  return result;
}

common::CPath StatesFolderOf(const common::CPath& root) {
  return WithSeparator(common::CPath(root, common::CPath(), common::CAnsiString(kStatesFolder),
                                     common::CPath()));
}

common::CPath StateFile(const common::CPath& folder, const char* name) {
  return common::CPath(folder, common::CPath(), common::CAnsiString(name),
                       common::CAnsiString(kStateExtension));
}

}  // namespace

// ---- The run loop's group ------------------------------------------------------

bool CEmuCore::WriteRunState(common::CTaggedArchive& archive) {
  const CRunLoopState& r = run_;
  // A break parks the step's real budget; that one is the position.
  const int32_t budget = r.budgetSaved ? r.savedBudget : r.stepBudget;
  return archive.BeginGroup(kRunGroup) && archive.WriteUInt8(1, "VER") &&
         archive.WriteUInt8(1, "VERR") && archive.WriteUInt8(0, "MAXS") &&
         archive.WriteInt32(budget, "PC") && archive.WriteInt32(r.heldBack, "PCR") &&
         archive.WriteInt32(r.stepsLeft, "PI") && WriteDouble(archive, r.sliceRemainder, "PFC") &&
         WriteDouble(archive, r.cyclesPerFiftieth, "CPF") &&
         archive.WriteInt32(r.ticksPerFiftieth, "IPF") && archive.WriteInt32(r.fiftieths, "FI") &&
         archive.EndGroup(kRunGroup);
}

bool CEmuCore::ReadRunState(common::CTaggedArchive& archive) {
  CRunLoopState& r = run_;
  uint8_t version = 0;
  uint8_t revision = 0;
  uint8_t maximumSpeed = 0;
  if (!archive.ReadHeader(kRunGroup, common::CTaggedArchive::kGroupBegin, nullptr) ||
      !archive.ReadUInt8(version, "VER") || version == 0 ||
      !archive.ReadUInt8(revision, "VERR") || revision != 1 ||
      !archive.ReadUInt8(maximumSpeed, "MAXS") || maximumSpeed > 1) {
    return false;
  }
  if (maximumSpeed == 1) {
    loadError_.AssignAnsi("Enable \"Max CPU Speed\"!");
    return false;
  }
  int32_t budget = 0;
  int32_t heldBack = 0;
  int32_t stepsLeft = 0;
  double remainder = 0.0;
  double cycles = 0.0;
  int32_t ticks = 0;
  int32_t fiftieths = 0;
  if (!archive.ReadInt32(budget, "PC") || !archive.ReadInt32(heldBack, "PCR") ||
      !archive.ReadInt32(stepsLeft, "PI") || !ReadDouble(archive, &remainder, "PFC") ||
      !ReadDouble(archive, &cycles, "CPF") || !archive.ReadInt32(ticks, "IPF") ||
      !archive.ReadInt32(fiftieths, "FI")) {
    return false;
  }
  // The position must be one this run can stand at: its own ticks per
  // fiftieth and its own CPU cycles per fiftieth (the machine's clock, which
  // the settings loaded before have set), a step inside the fiftieth, and
  // budgets and remainder inside one fiftieth's cycles.
  const double ownCycles = r.cyclesPerFiftieth;
  if (ticks != r.ticksPerFiftieth || stepsLeft < 0 || stepsLeft > ticks ||
      !std::isfinite(remainder) || !std::isfinite(cycles) || cycles <= 0.0 ||
      !(std::fabs(cycles - ownCycles) <= ownCycles * 1e-9) || remainder > cycles ||
      remainder < -cycles || fiftieths < 0 || fiftieths >= 50 || heldBack < 0 ||
      heldBack > cycles || budget > cycles || budget < -cycles) {
    return false;
  }
  MeasureTiming(false);
  if (!archive.ReadHeader(kRunGroup, common::CTaggedArchive::kGroupEnd, nullptr)) return false;
  r.stepBudget = budget;
  r.heldBack = heldBack;
  r.stepsLeft = stepsLeft;
  r.sliceRemainder = remainder;
  r.cyclesPerFiftieth = cycles;
  r.ticksPerFiftieth = ticks;
  r.halfTicks = ticks / 2;
  r.fiftieths = fiftieths;
  r.budgetSaved = false;
  return true;
}

bool CEmuCore::HandOverStateRequest(common::CTaggedArchive* writer,
                                    common::CTaggedArchive* reader) {
  std::atomic<common::CTaggedArchive*>& slot = writer ? saveWriter_ : loadReader_;
  stateRequestFailed_.store(true);
  if (reader) loadError_.Clear();
  slot.store(writer ? writer : reader);
  checkRequests_.store(true);
  worker_.Resume();
  while (slot.load() != nullptr) {
    if (!inLoop_.load() || !alive_.load()) {
      // The run loop is gone: the request is withdrawn and fails.
      slot.store(nullptr);
      return false;
    }
    common::SleepMs(1);
  }
  return !stateRequestFailed_.load();
}

// ---- Saving ------------------------------------------------------------------

bool CEmuCore::SaveState(common::CStream& stream, bool alreadyLocked, bool printMessages) {
  common::CLockGuard guard(alreadyLocked ? nullptr : &coreLock_);
  if (!alive_.load() || !inLoop_.load()) return false;
  worker_.Resume();
  HoldAtSafePoint(true);
  bool ok = machine_ != nullptr && stream.CanWrite() && (stream.GetSize() == 0 || stream.Seek(0));
  if (ok) {
    common::CTaggedArchive archive(&stream, false);
    ok = archive.WriteHeader(common::CTaggedArchive::kGroupBegin, kStateGroup) &&
         archive.WriteInt8(static_cast<int8_t>(runMode_.load()), "_MAXCPU_") &&
         machine_->SaveSettingsChunk(archive) && HandOverStateRequest(&archive, nullptr) &&
         machine_->SaveState(archive) &&
         archive.WriteHeader(common::CTaggedArchive::kGroupEnd, kStateGroup);
    // A longer state written before does not trail this one.
    if (ok && stream.GetSize() > stream.GetPosition()) ok = stream.SetSize(stream.GetPosition());
  }
  if (printMessages) {
    if (ok) {
      PrintColoured(kColourInfo, "State saved to memory");
    } else {
      PrintColoured(kColourError, "[ERROR] Error while saving state to memory");
    }
  }
  HoldAtSafePoint(false);
  if (paused_.load()) worker_.RequestPause();
  return ok;
}

bool CEmuCore::SaveStateToFile(common::CPath folder, bool alreadyLocked) {
  common::CLockGuard guard(alreadyLocked ? nullptr : &coreLock_);
  if (!alive_.load() || !inLoop_.load() || !machine_) return false;
  const char* name = machine_->GetStateFileName();
  if (!name || !*name) return false;
  if (folder.IsEmpty()) {
    folder = StatesFolderOf(common::GetProgramDataFolder(common::CPath(kDataFolder), true));
  }
  common::CreateFolder(WithoutSeparator(folder));
  folder = WithSeparator(folder);
  const common::CPath path = StateFile(folder, name);
  worker_.Resume();
  HoldAtSafePoint(true);
  // The new state is written beside the old one and takes its place only
  // once it is complete.
  const bool ok = common::WriteFileReplacing(
      path,
      [](common::CStream& file, void* context) {
        return static_cast<CEmuCore*>(context)->SaveState(file, true, false);
      },
      this);
  const common::CAnsiString fileName(path.GetFileName());
  if (ok) {
    PrintColoured(kColourInfo, "State saved to file \"%s\"", fileName.GetAnsi());
  } else {
    PrintColoured(kColourError, "[ERROR] Error while saving state to file \"%s\"",
                  fileName.GetAnsi());
  }
  HoldAtSafePoint(false);
  if (paused_.load()) worker_.RequestPause();
  return ok;
}

// ---- Loading -----------------------------------------------------------------

CEmuCore::ELoadResult CEmuCore::LoadSequence(common::CStream& stream, bool alreadyLocked,
                                             bool skipBoot, common::CMemoryStream* startSnapshot,
                                             common::CAnsiString* reason) {
  common::CLockGuard guard(alreadyLocked ? nullptr : &coreLock_);
  if (!alive_.load()) return kLoadNotAlive;
  worker_.Resume();
  HoldAtSafePoint(true);
  bool startedHere = false;
  common::CTaggedArchive archive(&stream, false);
  bool ok = machine_ != nullptr && stream.CanRead() && stream.Seek(0) &&
            archive.ReadHeader(kStateGroup, common::CTaggedArchive::kGroupBegin, nullptr);
  int8_t mode = 0;
  bool changed = false;
  if (ok) {
    machine_->AttachRenderer(screenRenderer_);
    machine_->SetSoundOutput(soundOutput_);
    ok = archive.ReadInt8(mode, "_MAXCPU_") && machine_->LoadSettingsChunk(archive, &changed);
  }
  if (ok) {
    if (!changed && mode != runMode_.load()) changed = true;
    // Other settings need a fresh start.
    if (changed && active_.load()) StopEmulation();
    if (!active_.load()) {
      machine_->SetLoadingState(true);
      machine_->SetLoadingStateFile(skipBoot);
      ok = StartEmulation(true, false);
      machine_->SetLoadingState(false);
      machine_->SetLoadingStateFile(false);
      startedHere = ok;
      if (ok && startSnapshot) {
        // The machine as it starts, before anything of the state reaches it.
        if (!startSnapshot->Open(0, -1) || !SaveState(*startSnapshot, true, false)) {
          startSnapshot->Close();
        }
      }
    }
  }
  ok = ok && inLoop_.load();
  if (ok) {
    ok = HandOverStateRequest(nullptr, &archive);
    if (!ok) reason->Assign(loadError_);
  }
  ok = ok && machine_->LoadState(archive, reason) &&
       archive.ReadHeader(kStateGroup, common::CTaggedArchive::kGroupEnd, nullptr);
  HoldAtSafePoint(false);
  if (paused_.load()) worker_.RequestPause();
  // A run started for the load runs on from the loaded state.
  if (ok && startedHere) Resume();
  return ok ? kLoadDone : kLoadFailed;
}

bool CEmuCore::LoadWithRecovery(common::CStream& stream, bool alreadyLocked, bool isFile,
                                const common::CString& fileName) {
  common::CLockGuard guard(alreadyLocked ? nullptr : &coreLock_);
  if (!alive_.load()) return false;
  const bool wasActive = active_.load() && inLoop_.load();
  const bool wasPaused = wasActive && paused_.load();
  // What the way back needs: the settings, and the running state.
  common::CMemoryStream settings;
  bool haveSettings = false;
  if (machine_ && settings.Open(0, -1)) {
    common::CTaggedArchive archive(&settings, false);
    haveSettings = machine_->SaveSettingsChunk(archive);
  }
  common::CMemoryStream before;
  bool haveBefore = false;
  if (wasActive && before.Open(0, -1)) haveBefore = SaveState(before, true, false);
  common::CMemoryStream atStart;

  common::CAnsiString reason(kFormatReason);
  const ELoadResult result =
      LoadSequence(stream, true, isFile, wasActive ? nullptr : &atStart, &reason);
  if (result == kLoadNotAlive) return false;
  const bool ok = result == kLoadDone;
  if (!ok) {
    common::CAnsiString ignored;
    if (wasActive) {
      bool restored = false;
      if (haveBefore) restored = LoadSequence(before, true, true, nullptr, &ignored) == kLoadDone;
      if (restored) {
        if (wasPaused && !paused_.load()) Pause(false);
        if (!wasPaused && paused_.load()) Resume();
      } else {
        StopEmulation();
      }
    } else {
      if (atStart.GetSize() > 0 && active_.load() && inLoop_.load()) {
        LoadSequence(atStart, true, true, nullptr, &ignored);
      }
      StopEmulation();
      if (haveSettings && settings.Seek(0)) {
        common::CTaggedArchive archive(&settings, false);
        bool differs = false;
        machine_->LoadSettingsChunk(archive, &differs);
      }
    }
  }
  // After the way back, which may have started the machine afresh (a start
  // clears the console).
  const common::CAnsiString name(fileName);
  if (ok) {
    if (isFile) {
      PrintColoured(kColourInfo, "State loaded from file \"%s\"", name.GetAnsi());
    } else {
      PrintColoured(kColourInfo, "State loaded from file memory");
    }
  } else if (isFile) {
    PrintColoured(kColourError, "[ERROR] Error while loading state from file \"%s\" (%s)",
                  name.GetAnsi(), reason.GetAnsi());
  } else {
    PrintColoured(kColourError, "[ERROR] Error while loading state from memory (%s)",
                  reason.GetAnsi());
  }
  mediaChanged_.store(true);
  uiChanged_.store(true);
  return ok;
}

bool CEmuCore::LoadState(common::CStream& stream, bool alreadyLocked) {
  return LoadWithRecovery(stream, alreadyLocked, false, common::CAnsiString());
}

bool CEmuCore::LoadStateFromFile(common::CPath folder, bool alreadyLocked) {
  common::CLockGuard guard(alreadyLocked ? nullptr : &coreLock_);
  if (!alive_.load() || !machine_) return false;
  const char* name = machine_->GetStateFileName();
  if (!name || !*name) return false;
  common::CPath path;
  if (folder.IsEmpty()) {
    path = StateFile(StatesFolderOf(common::GetProgramDataFolder(common::CPath(kDataFolder), false)),
                     name);
    if (!common::FileExists(path)) {
      const common::CPath own = StateFile(StatesFolderOf(common::GetProgramFolder()), name);
      if (common::FileExists(own)) path = own;
    }
  } else {
    path = StateFile(WithSeparator(folder), name);
  }
  const common::CAnsiString fileName(path.GetFileName());
  if (!common::FileExists(path)) {
    if (!active_.load()) {
      console_.Clear();
      console_.SetCentred(false);
    }
    PrintColoured(kColourInfo,
                  "State not loaded, because file \"%s\" did not exists (no state was saved?)",
                  fileName.GetAnsi());
    return true;
  }
  common::CFileStream file;
  if (!file.OpenReadOnly(path)) {
    PrintColoured(kColourError, "[ERROR] Error while loading state from file \"%s\" (%s)",
                  fileName.GetAnsi(), kFormatReason);
    mediaChanged_.store(true);
    uiChanged_.store(true);
    return false;
  }
  return LoadWithRecovery(file, true, true, fileName);
}

}  // namespace emu
