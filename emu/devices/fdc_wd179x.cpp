// The controller frame: construction, interface modes and their ports, the
// reset, the interrupt request, media changes and the disk formats.
#include "emu/devices/fdc_wd179x.h"

#include "emu/devices/floppy_drive.h"
#include "emu/framework/drive.h"
#include "emu/framework/resource_bindings.h"

namespace emu {

namespace {

struct Format {
  uint64_t size, cylinders, heads, sectors, sectorSize;
};

// Image sizes of the formats whose layout is the same in every mode.
constexpr Format kFormats[] = {
    {163840, 40, 1, 8, 512},   {184320, 40, 1, 9, 512},   {204800, 40, 1, 10, 512},
    {327680, 40, 2, 8, 512},   {368640, 40, 2, 9, 512},   {409600, 40, 2, 10, 512},
    {655360, 80, 2, 8, 512},   {737280, 80, 2, 9, 512},   {1228800, 80, 2, 15, 512},
    {1474560, 80, 2, 18, 512}, {2949120, 80, 2, 36, 512},
};

constexpr uint64_t kVectorSize = 819200;     // 80 x 2 x 5 x 1024
constexpr uint64_t kVector82Size = 839680;   // 82 cylinders
constexpr uint64_t kHalfVectorSize = 409600;  // 40 x 2 x 5 x 1024, when not listed
// In mode 0 an image this short is taken as 819,200 bytes.
constexpr uint64_t kShortVectorSize = 740000;

void Set(const Format& format, uint64_t* cylinders, uint64_t* heads, uint64_t* sectors,
         uint64_t* sectorSize) {
  *cylinders = format.cylinders;
  *heads = format.heads;
  *sectors = format.sectors;
  *sectorSize = format.sectorSize;
}

}  // namespace

CFdcWd179x::CFdcWd179x() {
  SetName("FDC WD179X");
  SetShortId("FDC");
}

CFdcWd179x::~CFdcWd179x() = default;

bool CFdcWd179x::SetInterfaceMode(int32_t mode) {
  if (IsRunning()) return false;
  interfaceMode_ = mode;
  return true;
}

bool CFdcWd179x::AddPorts(int32_t base) {
  if (!bindings_->Remove("PORTS")) return false;
  if (base < 0) return true;
  if (interfaceMode_ == 2) {
    return bindings_->AddPorts("PORTS", 1, uint8_t{1}, base, 7, ReadPort7, WritePort7);
  }
  return bindings_->AddPorts("PORTS", 1, uint8_t{1}, base, 5, ReadPort5, WritePort5);
}

// ---- Ports ----------------------------------------------------------------------------

namespace {

CFdcWd179x* Controller(void* context) {
  return static_cast<CFdcWd179x*>(static_cast<CDevice*>(context));
}

}  // namespace

bool CFdcWd179x::ReadPort5(void* context, uint32_t port, uint32_t size, void* destination,
                           bool peek) {
  if (size != 1) return false;
  CFdcWd179x* fdc = Controller(context);
  int32_t value = 0;
  switch (port & 7) {
    case 0: value = fdc->ReadData(peek); break;
    case 1: value = fdc->ReadSector(peek); break;
    case 2: value = fdc->ReadTrack(peek); break;
    case 3: value = fdc->ReadStatus(peek, false); break;
    case 4: value = fdc->ReadDrive(peek); break;
    default: return false;
  }
  *static_cast<uint8_t*>(destination) = static_cast<uint8_t>(value);
  return true;
}

bool CFdcWd179x::WritePort5(void* context, uint32_t port, uint32_t size, const void* source) {
  if (size != 1) return false;
  CFdcWd179x* fdc = Controller(context);
  const int32_t value = *static_cast<const uint8_t*>(source);
  switch (port & 7) {
    case 0: fdc->WriteData(value); break;
    case 1: fdc->WriteSector(value); break;
    case 2: fdc->WriteTrack(value); break;
    case 3: fdc->WriteCommand(value); break;
    case 4: fdc->WriteDrive(value); break;
    default: return false;
  }
  return true;
}

bool CFdcWd179x::ReadPort7(void* context, uint32_t port, uint32_t size, void* destination,
                           bool peek, uint8_t* flag) {
  if (size != 1) return false;
  CFdcWd179x* fdc = Controller(context);
  int32_t value = 0;
  switch (port & 7) {
    case 0: value = fdc->ReadStatus(peek, false); break;
    case 1: value = fdc->ReadTrack(peek); break;
    case 2: value = fdc->ReadSector(peek); break;
    case 3: value = fdc->ReadData(peek); break;
    case 4: {
      uint8_t wait = 0;
      value = fdc->ReadIrqStatus(peek, &wait);
      if (flag && wait) *flag = 1;
      break;
    }
    case 6: value = 1; break;
    default: return false;
  }
  *static_cast<uint8_t*>(destination) = static_cast<uint8_t>(value);
  return true;
}

bool CFdcWd179x::WritePort7(void* context, uint32_t port, uint32_t size, const void* source) {
  if (size != 1) return false;
  CFdcWd179x* fdc = Controller(context);
  const int32_t value = *static_cast<const uint8_t*>(source);
  switch (port & 7) {
    case 0: fdc->WriteCommand(value); break;
    case 1: fdc->WriteTrack(value); break;
    case 2: fdc->WriteSector(value); break;
    case 3: fdc->WriteData(value); break;
    case 4: fdc->WriteDrive(value); break;
    case 6: break;  // MOTOR: accepted, no effect
    default: return false;
  }
  return true;
}

// ---- Reset, readiness, interrupt and media changes ----------------------------------------

bool CFdcWd179x::Start(int32_t* busRate) {
  current_ = nullptr;
  if (!CDriveHost::Start(busRate)) return false;
  drive_ = command_ = status_ = track_ = data_ = 0;
  interruptMask_ = head_ = stepDirection_ = 0;
  commandState_ = kIdle;
  statusReadsLeft_ = 0;
  forcedSectorReads_ = 0;
  sector_ = 1;
  intrq_ = false;
  return true;
}

bool CFdcWd179x::IsCurrentDriveReady() const {
  if (!current_ || !current_->IsGeometryAccepted() || !current_->IsEnabled()) return false;
  const CDrive* media = current_->GetMediaDrive();
  return media && media->latched;
}

void CFdcWd179x::CheckIntrqConditions() {
  if (IsCurrentDriveReady()) {
    if (interruptMask_ & 1) {
      interruptMask_ &= ~1;
      RaiseIntrq();
    }
  } else if (interruptMask_ & 2) {
    interruptMask_ &= ~2;
    RaiseIntrq();
  }
}

void CFdcWd179x::OnDriveChanged(int32_t number) {
  CFloppyDrive* drive = GetDrive(number);
  if (!drive || drive != current_) return;
  commandState_ = kIdle;
  status_ |= 0x80;
  RaiseIntrq();
}

// ---- Disk formats ---------------------------------------------------------------------------
//
//   size (bytes)         cylinders x heads x sectors x bytes
//   163,840 .. 737,280   the 40- and 80-cylinder 512-byte formats (kFormats)
//   819,200              80 x 2 x 5 x 1024; mode 2: 80 x 2 x 10 x 512
//   839,680              mode 1: 82 x 2 x 5 x 1024; else 82 x 2 x 20 x 256
//   1,228,800 ..         80 x 2 x 15, 18 or 36 x 512
//   819,200 + up to 102,399 more: 80 x 2 x 5 x 1024 (the rest is not used)
//   409,600 + up to 51,199 more:  40 x 2 x 5 x 1024
//   mode 0, 740,000 .. 819,199:   80 x 2 x 5 x 1024 (the missing end reads as zeros)
//
// An image that declared its own geometry must be one of 80 x 2, 40 x 2 or
// 80 x 1 cylinders x heads of 5 x 1024.

bool CFdcWd179x::GetGeometry(int32_t number, bool detected, uint64_t* cylinders,
                             uint64_t* heads, uint64_t* sectors, uint64_t* sectorSize) {
  CFloppyDrive* drive = GetDrive(number);
  if (!drive) return false;
  if (detected) {
    if (*sectors != 5 || *sectorSize != 1024) return false;
    return (*cylinders == 80 && (*heads == 2 || *heads == 1)) ||
           (*cylinders == 40 && *heads == 2);
  }
  if (!drive->GetMediaDrive()) return false;
  uint64_t size = drive->GetImageSize();
  if (interfaceMode_ == 0 && size >= kShortVectorSize && size < kVectorSize) size = kVectorSize;
  for (const Format& format : kFormats) {
    if (format.size == size) {
      Set(format, cylinders, heads, sectors, sectorSize);
      return true;
    }
  }
  if (size == kVectorSize) {
    Set(interfaceMode_ == 2 ? Format{size, 80, 2, 10, 512} : Format{size, 80, 2, 5, 1024},
        cylinders, heads, sectors, sectorSize);
    return true;
  }
  if (size == kVector82Size) {
    Set(interfaceMode_ == 1 ? Format{size, 82, 2, 5, 1024} : Format{size, 82, 2, 20, 256},
        cylinders, heads, sectors, sectorSize);
    return true;
  }
  if (size >= kVectorSize && size <= kVectorSize + 102399) {
    Set(Format{size, 80, 2, 5, 1024}, cylinders, heads, sectors, sectorSize);
    return true;
  }
  if (size >= kHalfVectorSize && size <= kHalfVectorSize + 51199) {
    Set(Format{size, 40, 2, 5, 1024}, cylinders, heads, sectors, sectorSize);
    return true;
  }
  return false;
}

}  // namespace emu
