/*
 * Adds the layer of a complete computer to CMachine: log lines around the run, a closing "_MCH"
 * group in the state, and default names and texts. The identifiers fall back on one another
 * through virtual calls, from settings name to machine id to model id, so a model that overrides
 * only GetModelId has them all named.
 */
#include "emu/framework/computer.h"

#include "common/list.h"
#include "common/tagged_archive.h"
#include "emu/framework/cpu_interface.h"

namespace emu {

CComputer::CComputer() { SetShortId("PC"); }

CComputer::~CComputer() = default;

bool CComputer::Start(int32_t* busRate) {
  // Logged before the machine starts, so the line appears even when that start fails.
  Print("[INIT] Started emulation of %s", GetNameString().GetAnsi());
  return CMachine::Start(busRate);
}

void CComputer::Stop() {
  CMachine::Stop();
  Print("[DONE] Emulation stopped!");
}

bool CComputer::SaveStateData(common::CTaggedArchive& archive) {
  // The tag is "VER" here but "_VER" in a component's head; writer and reader must keep that
  // difference.
  return CMachine::SaveStateData(archive) && archive.BeginGroup("_MCH") &&
         archive.WriteUInt8(0, "VER") && archive.EndGroup("_MCH");
}

bool CComputer::LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) {
  uint8_t version = 0xFF;
  return CMachine::LoadStateData(archive, context) &&
         archive.ReadHeader("_MCH", common::CTaggedArchive::kGroupBegin, nullptr) &&
         archive.ReadUInt8(version, "VER") && version == 0 &&
         archive.ReadHeader("_MCH", common::CTaggedArchive::kGroupEnd, nullptr);
}

uint32_t CComputer::ExecuteCommand(const common::CString& command,
                                   common::CTokenIterator* parameters, bool flag,
                                   bool* wrongState) {
  return CMachine::ExecuteCommand(command, parameters, flag, wrongState);
}

CComputer* CComputer::CreateInstance() { return nullptr; }

CComputer* CComputer::CreateNextModel(bool*) { return nullptr; }

const char* CComputer::GetModelId() { return nullptr; }

const char* CComputer::GetMachineId() { return GetModelId(); }

const char* CComputer::GetSettingsName() { return GetMachineId(); }

const char* CComputer::GetStateFileName() { return GetModelId(); }

void CComputer::GetClockText(common::CAnsiString& out, bool) {
  ICpu* cpu = GetCpu();
  // Without a CPU, out keeps whatever the caller had in it.
  if (!cpu) return;
  CDevice* device = GetCpuDevice(0);
  const char* name = device ? device->GetNameString().GetAnsi() : "";
  // Running is tested first, so a maximum-speed CPU shows its current clock without the "@" while
  // it runs. The factor turns hertz into MHz: 3,500,000 prints as "3.50 MHz".
  if (IsRunning()) {
    out.Format("%s=%.2f MHz", name, cpu->GetCurrentFrequency() * 0.000001);
  } else if (cpu->IsMaxSpeed()) {
    out.Format("%s=@%.2f MHz", name, cpu->GetFrequency() * 0.000001);
  } else {
    out.Format("%s=%.2f MHz", name, cpu->GetFrequency() * 0.000001);
  }
}

void CComputer::GetInfoText(common::CStringList& lines) {
  common::CAnsiString line;
  line.Format("Computer \"%s\"", GetNameString().GetAnsi());
  lines.Add(line);
}

bool CComputer::UsesSyncFrequency() { return true; }

bool CComputer::WarnsOfVSync() { return true; }

common::CWideString CComputer::GetDisplayName() { return common::CWideString(GetNameString()); }

}  // namespace emu
