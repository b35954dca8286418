// The Vector-06C's models, identities and parts: the CPU and the devices it
// creates and wires, and the drives with their file filters.
#include "emu/vector06c/vector06c_machine.h"

#include "emu/cpu/i8080.h"
#include "emu/cpu/z80.h"
#include "emu/devices/external_rom.h"
#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/pit_i8253.h"
#include "emu/devices/ppi_i8255.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/ram_disk.h"
#include "emu/devices/speaker.h"
#include "emu/devices/vector_keyboard.h"
#include "emu/devices/vector_video.h"
#include "emu/framework/drive_manager.h"

namespace emu {
namespace {

// Construction stores just the model number and its name; CreateParts then builds the parts for
// that number. New devices pass through AddDevice, which makes them children of the machine and
// fills the matching pointer field. The pointers are plain references into that child list, so
// ForgetDevices clears them before the children go. CreateDrives runs last because it connects the
// drives to the floppy controller, the RAM disk and the external ROM made before it. A failing
// step makes CreateParts return false without removing the devices added so far.
constexpr const char* kNameBios = "Vector-06c w/BIOS";
constexpr const char* kNameBootRom = "Vector-06c.02  (1991)";

bool IsZ80Model(int32_t model) { return model > 9; }
bool IsSlowModel(int32_t model) { return model == 7; }

}  // namespace

CVector06cMachine::CVector06cMachine() : CVector06cMachine(kModelBios) {}

CVector06cMachine::CVector06cMachine(int32_t model) : model_(model) {
  SetShortId("MB");
  // Preset because ModelName leaves the pointer alone for a number without a name, and SetName
  // still needs a string.
  const char* name = kNameBios;
  ModelName(model, &name);
  SetName(name);
}

CVector06cMachine::~CVector06cMachine() { bootRom_.Close(); }

// Writes the name only when it returns true. The separator shares its text with the boot ROM
// model.
bool CVector06cMachine::ModelName(int32_t model, const char** name) {
  switch (model) {
    case kModelBios:
      *name = kNameBios;
      return true;
    case kModelSeparator:
    case kModelBootRom:
      *name = kNameBootRom;
      return true;
    default:
      return false;
  }
}

CVector06cMachine* CVector06cMachine::CreateModel(int32_t model) {
  const char* name = nullptr;
  return ModelName(model, &name) ? new CVector06cMachine(model) : nullptr;
}

// A fresh machine of the same model; settings and running state are not carried over.
CComputer* CVector06cMachine::CreateInstance() { return CreateModel(model_); }

CComputer* CVector06cMachine::CreateNextModel(bool* separator) {
  // Answered from the current model and set even when null is returned below: true after models 0,
  // 3 and 8.
  if (separator) *separator = model_ == 0 || model_ == 3 || model_ == 8;
  const int32_t next = model_ + 1;
  // The unsigned comparison also refuses a negative number. Model 2 passes this check with next =
  // 3, but CreateModel knows no name for 3 and returns null, which ends the walk through the list.
  if (static_cast<uint32_t>(next) > kLastModel) return nullptr;
  return CreateModel(next);
}

const char* CVector06cMachine::GetModelId() {
  switch (model_) {
    case kModelBios:
      return "vector06c_w";
    case kModelBootRom:
      return "vector06c_02";
    default:
      return GetMachineId();
  }
}

const char* CVector06cMachine::GetMachineId() { return "vector6c"; }

bool CVector06cMachine::UsesSyncFrequency() { return false; }

bool CVector06cMachine::WarnsOfVSync() { return false; }

// ---- Parts ---------------------------------------------------------------------------

template <typename T>
bool CVector06cMachine::AddDevice(T* device, const char* name, const char* shortId, T** slot) {
  // A refused device is deleted here and its slot stays as it was, so the caller must not use the
  // pointer after false.
  if (!AddChild(device, name, shortId)) {
    delete device;
    return false;
  }
  if (slot) *slot = device;
  return true;
}

// Clears the pointers and deletes nothing; the children themselves are removed elsewhere.
void CVector06cMachine::ForgetDevices() {
  cpu_ = nullptr;
  pit_ = nullptr;
  speaker_ = nullptr;
  ay_ = nullptr;
  ppi1_ = ppi2_ = nullptr;
  video_ = nullptr;
  keyboard_ = nullptr;
  ramDisk_ = nullptr;
  externalRom_ = nullptr;
  fdc_ = nullptr;
}

void CVector06cMachine::DestroyParts() {
  // The pointers go first, so that the null checks in the port handlers hold as soon as the
  // devices are gone.
  ForgetDevices();
  CComputer::DestroyParts();
}

bool CVector06cMachine::CreateParts() {
  // Devices of an earlier creation would point at the parts made anew.
  ForgetDevices();
  // Without this a second creation would append its devices behind the old ones and upset the
  // child order that saved states follow.
  DeleteChildren();
  if (!CComputer::CreateParts()) return false;

  if (IsZ80Model(model_)) {
    CCpuZ80* z80 = new CCpuZ80();
    z80->SetConfiguredInterruptMode(3);
    // The slot is the local variable itself: cpu_ has the family's base type, which would not
    // match the template's T, so it is assigned separately.
    if (!AddDevice(z80, nullptr, nullptr, &z80)) return false;
    cpu_ = z80;
  } else {
    CCpuI8080* i8080 = new CCpuI8080();
    i8080->SetTimingModel(CCpuI8080::kVectorTiming);
    if (!AddDevice(i8080, nullptr, nullptr, &i8080)) return false;
    cpu_ = i8080;
  }
  cpu_->SetFrequency(IsSlowModel(model_) ? 2500000 : 3000000);
  // SetBootRomMapped later removes or reinstates this hook as the boot ROM is unmapped or mapped.
  cpu_->SetOpcodeHook(&CVector06cMachine::OnOpcode, this);

  if (!AddDevice(new CVideoDevice(), nullptr, nullptr, &video_)) return false;
  video_->SetInterruptOutput(kFrameInterruptLine, 1, true);
  video_->SetModel(IsSlowModel(model_) ? 1 : 0);

  if (!AddDevice(new CVector06cKeyboard(), nullptr, nullptr, &keyboard_)) return false;

  if (!AddDevice(new CPitI8253(), nullptr, nullptr, &pit_)) return false;
  // Channel numbers and ports run in opposite directions: channel 0 answers at 0Bh, channel 2 at
  // 09h.
  static constexpr int32_t kDataPorts[CPitI8253::kChannelCount] = {0x0B, 0x0A, 0x09};
  for (int i = 0; i < CPitI8253::kChannelCount; ++i) {
    CPitChannel* channel = pit_->GetChannel(i);
    // Half the CPU clock: 3000000 / 2 = 1500000, and 2500000 / 2 = 1250000 for the slow model.
    channel->ChannelClock = IsSlowModel(model_) ? 1250000 : 1500000;
    channel->AddDataPort(kDataPorts[i]);
    channel->SNDG = true;
    channel->KeepShapeOnSameCount = true;
  }
  pit_->AddModePort(0x08);

  if (!AddDevice(new CSpeaker(), "Speaker", nullptr, &speaker_)) return false;
  if (!AddDevice(new CPsgAy3891x(), "AY-3-891x", nullptr, &ay_)) return false;

  if (!AddDevice(new CPpiI8255(), "PPI_1 I8255", "PPI_1", &ppi1_)) return false;
  if (!AddDevice(new CPpiI8255(), "PPI_2 I8255", "PPI_2", &ppi2_)) return false;
  // Both PPIs share one pair of handlers, which tell the chips apart by port number: base 00h
  // gives 00h to 03h, base 04h gives 04h to 07h.
  if (!ppi1_->AttachPorts(this, &CVector06cMachine::ReadPpiPort, &CVector06cMachine::WritePpiPort,
                          0x00, true, true, true, true) ||
      !ppi2_->AttachPorts(this, &CVector06cMachine::ReadPpiPort, &CVector06cMachine::WritePpiPort,
                          0x04, true, true, true, true)) {
    return false;
  }

  if (!AddDevice(new CRamDisk(), nullptr, nullptr, &ramDisk_)) return false;
  if (!AddDevice(new CExternalRom(), nullptr, nullptr, &externalRom_)) return false;
  // The order of the conditions matters: AddDevice fills fdc_ before the next two calls use it.
  if (!AddDevice(new CFdcWd179x(), nullptr, nullptr, &fdc_) || !fdc_->SetInterfaceMode(1) ||
      !fdc_->AddPorts(0x18)) {
    return false;
  }
  return CreateDrives();
}

bool CVector06cMachine::CreateDrives() {
  CDriveManager* drives = GetPartDriveManager();
  if (!drives || !drives->SetFddCount(2)) return false;
  for (int i = 0; i < drives->GetDriveCount(kDriveFdd); ++i) {
    CDrive* drive = drives->GetDrive(kDriveFdd, i);
    if (!drive || !fdc_->AddDrive(drive, nullptr, nullptr)) return false;
    // A filter's pattern is the bare extension: the open dialog adds the "*.".
    drive->AddFileFilter(common::CAnsiString("Vector Disk Images"), common::CAnsiString("fdd"));
    for (const char* extension : {"img", "ima", "dsk"}) {
      drive->AddFileFilter(common::CAnsiString("Raw Disk Images"), common::CAnsiString(extension));
    }
  }
  // Model 0 gets no cartridge drive, so its RAM disk is left without an image drive.
  if (model_ != kModelBios) {
    if (!drives->SetCartCount(1)) return false;
    CDrive* cart = drives->GetDrive(kDriveCart, 0);
    if (!cart) return false;
    cart->AddFileFilter(common::CAnsiString("RAM Disk Image"), common::CAnsiString("img"));
    cart->AddFileFilter(common::CAnsiString("RAM Disk Image"), common::CAnsiString("edd"));
    cart->SetName("RAM Disk (EDD)", "EDD:");
    ramDisk_->SetDrive(cart);
  }
  if (!drives->SetRomCount(1)) return false;
  CDrive* rom = drives->GetDrive(kDriveRom, 0);
  if (!rom) return false;
  rom->AddFileFilter(common::CAnsiString("ROM Executable File"), common::CAnsiString("rom"));
  rom->SetName("External ROM", "ROM:");
  // The same drive serves the external ROM device and, on model 0, BootFromRom as the second
  // choice after the floppy.
  externalRom_->SetDrive(rom);
  return true;
}

}  // namespace emu
