// The Vector-06C's start: RAM, the interrupt source, the port hooks and the
// boot of the model, through the boot ROM (model 2) or straight from the
// first floppy image or the ROM image (model 0); the boot ROM's memory
// handlers and the opcode hook that ends the boot.
#include <cstring>
#include <memory>
#include <new>

#include "common/path.h"
#include "emu/cpu/cpu_8080family.h"
#include "emu/devices/fdc_wd179x.h"
#include "emu/devices/pit_i8253.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/port_map.h"
#include "emu/vector06c/vector06c_machine.h"

namespace emu {
namespace {

// The direct-boot floppy header: load address, start address and size in
// KB (0: 0100h, 0100h, 22), the program from offset 128.
constexpr int64_t kHeaderSize = 128;
// With both default addresses, 22 * 1024 = 22528 bytes fill 0100h to 58FFh.
constexpr uint16_t kDefaultBootKb = 22;

common::CAnsiString FileNameOf(const CDrive& drive) {
  return common::CAnsiString(drive.path.GetFileName());
}

// Accepts null, so callers can pass the result of GetDrive unchecked.
bool IsUsable(const CDrive* drive) {
  return drive && drive->latched && drive->image.IsOpen() && drive->sourceReady;
}

}  // namespace

bool CVector06cMachine::Start(int32_t* busRate) {
  CMemoryMap* memory = GetPartMemoryMap();
  CPortMap* ports = GetPartPortMap();
  CInterruptService* interrupts = GetPartInterruptService();
  if (!memory || !ports || !interrupts || !memory->AllocateRam(kRamSize, 0)) return false;
  // Cleared so that SetBootRomMapped installs the handlers again on a restart; a leftover true
  // would make it take the pages as mapped already.
  bootRomPagesMapped_ = false;
  if (!CComputer::Start(busRate)) return false;
  // A lower limit: 1000 becomes 2000, 5000 stays.
  if (busRate && *busRate < 2000) *busRate = 2000;

  // A frame interrupt left from an earlier run must not reach the CPU in this one.
  pendingInterrupts_ = 0;
  interrupts->AddSource(this, &CVector06cMachine::AcknowledgeInterrupt,
                        &CVector06cMachine::RaiseInterrupt, nullptr);
  if (!memory->SetPageAccess(3, 0, kRamSize / CMemoryMap::kPageSize)) return false;
  if (ay_ && !ay_->SetClock(kAyClock)) return false;
  if (!InstallPortHooks()) return false;
  // Matches the handlers, which also look at the low 8 bits: 0114h means port 14h.
  ports->SetCommonMask(0xFF);

  // Closed for each model, so that BootRomPages gives 0 on model 0 and no page handlers are
  // installed there.
  bootRom_.Close();
  if (model_ == kModelBootRom || model_ == 11) {
    if (!LoadDataFile(bootRom_, 0, kMaxBootRomSize, common::CAnsiString("Boot Loader"),
                      common::CPath("vector06c.rom"), common::CPath("vector.epr"),
                      common::CPath("kish2.bin"), common::CPath(), common::CPath())) {
      return false;
    }
  } else if (model_ != kModelBios) {
    // Models other than 0, 2 and 11 have no way to boot, so their start fails here.
    return false;
  }
  if (!SetBootRomMapped(true)) return false;

  for (int i = 0; i < CPitI8253::kChannelCount; ++i) {
    CPitChannel* channel = pit_ ? pit_->GetChannel(i) : nullptr;
    if (!channel) continue;
    channel->SetGate(true);
    channel->SetSoundOutput(true, false, true);
  }

  if (model_ != kModelBios) {
    // Without a disk the loader's first SECTOR read sees FFh.
    CDriveManager* drives = GetPartDriveManager();
    if (fdc_ && !IsUsable(drives ? drives->GetDrive(kDriveFdd, 0) : nullptr)) {
      fdc_->SetForcedSectorReads(1);
    }
    return true;
  }
  // Model 0 has no ROM pages; this takes back the flag and the opcode hook that the call above
  // set.
  SetBootRomMapped(false);
  // A state being loaded brings its own memory and registers, so no image is needed and a missing
  // one must not fail the start.
  if (IsLoadingStateFile()) return true;
  return BootFromFile();
}

// ---- The boot ROM --------------------------------------------------------------------

uint32_t CVector06cMachine::BootRomPages() const {
  // Rounds up, so a ROM that ends inside a page still gets that whole page: one byte needs one
  // page, kPageSize + 1 bytes need two. A closed ROM gives 0.
  const int64_t size = bootRom_.IsOpen() ? bootRom_.GetSize() : 0;
  return static_cast<uint32_t>((size + CMemoryMap::kPageSize - 1) / CMemoryMap::kPageSize);
}

// The flag and the opcode hook follow each call, while the page handlers change only when their
// state differs from the one asked for. bootRomPagesMapped_ keeps that state apart from the flag,
// which can be true without a ROM.
bool CVector06cMachine::SetBootRomMapped(bool mapped) {
  bootRomMapped_ = mapped;
  // The opcode hook has nothing to do while the ROM is not mapped: without
  // it a HLT loop runs at the core's own pace.
  if (cpu_) cpu_->SetOpcodeHook(mapped ? &CVector06cMachine::OnOpcode : nullptr, this);
  // The handlers serve the pages only while the ROM overlays them, so that
  // the program below runs from plain RAM afterwards.
  CMemoryMap* memory = GetPartMemoryMap();
  const uint32_t pages = BootRomPages();
  // Nothing to map counts as success, which lets Start call this for model 0 too.
  if (!memory || pages == 0 || mapped == bootRomPagesMapped_) return true;
  if (mapped) {
    if (!memory->MapHandlers(0, pages, this, &CVector06cMachine::ReadMemory,
                             &CVector06cMachine::WriteMemory, false, false)) {
      return false;
    }
  } else {
    // Takes the same page count as the mapping did, so the ROM must stay open and unchanged
    // between the two.
    memory->Unmap(0, pages, this, false);
  }
  bootRomPagesMapped_ = mapped;
  return true;
}

bool CVector06cMachine::ReadMemory(void* owner, uint32_t address, uint32_t size,
                                   void* destination, bool) {
  if (size != 1) return false;
  const CVector06cMachine* self = static_cast<const CVector06cMachine*>(owner);
  uint8_t value = 0xFF;
  if (self->bootRomMapped_) {
    // The rest of the ROM's last page, past the end of its data, reads as FFh.
    if (address < static_cast<uint64_t>(self->bootRom_.GetSize())) {
      value = self->bootRom_.GetBuffer()[address];
    }
  } else {
    // With the flag off the handler answers from RAM, as if the page had no handler.
    const CMemoryMap* memory = self->GetPartMemoryMap();
    if (!memory || address >= memory->GetRamSize()) return false;
    value = memory->GetRam()[address];
  }
  *static_cast<uint8_t*>(destination) = value;
  return true;
}

// Writes go to RAM even while reads come from the ROM. The loader can thus place a program beneath
// itself, and the program appears once the ROM is unmapped.
bool CVector06cMachine::WriteMemory(void* owner, uint32_t address, uint32_t size,
                                    const void* source) {
  if (size != 1) return false;
  const CMemoryMap* memory = static_cast<CVector06cMachine*>(owner)->GetPartMemoryMap();
  if (!memory || address >= memory->GetRamSize()) return false;
  memory->GetRam()[address] = *static_cast<const uint8_t*>(source);
  return true;
}

bool CVector06cMachine::OnOpcode(void* owner, ICpu* cpu, uint16_t address, int32_t* opcode,
                                 int32_t mode) {
  CVector06cMachine* self = static_cast<CVector06cMachine*>(owner);
  // 76h is HLT. Both limits belong to the range: a HLT at 00A0h or 00EFh ends the boot, one at
  // 009Fh or 00F0h is an ordinary HLT.
  if (!self->bootRomMapped_ || *opcode != 0x76 || address < 0x00A0 || address > 0x00EF) {
    return true;
  }
  // The boot loader ends by halting in A0h..EFh: the program in RAM goes on
  // at 0100h with interrupts off. The disassembler's question changes nothing.
  *opcode = -1;
  if (mode != 0) return true;
  if (self->cpu_) self->cpu_->regs.pc = kBootStart;
  if (cpu) cpu->SetInterruptsEnabled(false);
  // This also removes the hook that is running now, so the handover happens once per mapping.
  self->SetBootRomMapped(false);
  return true;
}

// Bit 0 works inverted: 00h maps the ROM, 01h unmaps it, and the other bits do not count.
void CVector06cMachine::WriteMappingBit(uint8_t value) { SetBootRomMapped((value & 1) == 0); }

// ---- The frame interrupt ---------------------------------------------------------

bool CVector06cMachine::RaiseInterrupt(void* owner, int32_t, bool) {
  // Set, not counted up: two frames without an acknowledge still give one interrupt. This also
  // keeps the value within the 0 to 1 that LoadStateData accepts.
  static_cast<CVector06cMachine*>(owner)->pendingInterrupts_ = 1;
  return true;
}

bool CVector06cMachine::AcknowledgeInterrupt(void* owner, uint8_t commit, int32_t* number,
                                             int32_t* level, int32_t* vector) {
  CVector06cMachine* self = static_cast<CVector06cMachine*>(owner);
  // False tells the service that this source has nothing pending. The outputs are optional and
  // stay unwritten in that case.
  if (self->pendingInterrupts_ == 0) return false;
  if (number) *number = 7;
  if (level) *level = 7;
  // The RST 7 entry: 7 * 8 = 56 = 0038h.
  if (vector) *vector = 0x0038;
  // With commit 0 the call is a mere query, and the interrupt stays pending for the real
  // acknowledge.
  if (commit) self->pendingInterrupts_ = 0;
  return true;
}

// ---- The direct boot ------------------------------------------------------------------

bool CVector06cMachine::BootFromFile() {
  // The ROM image is tried after any floppy failure, a bad header included, so the floppy's own
  // message may come before a successful ROM boot.
  if (!BootFromFloppy() && !BootFromRom()) {
    PrintMachineError("[ERROR] Insert bootable floppy disk or ROM image and restart computer...");
    return false;
  }
  // Drive 0, head 0, as the loader leaves it.
  if (fdc_) fdc_->WriteDrive(0x34);
  return true;
}

bool CVector06cMachine::BootFromFloppy() {
  CDriveManager* drives = GetPartDriveManager();
  CDrive* drive = drives ? drives->GetDrive(kDriveFdd, 0) : nullptr;
  if (!IsUsable(drive)) return false;
  drive->MarkAccessed();
  const common::CAnsiString name = FileNameOf(*drive);
  uint16_t words[3] = {};
  // Reads three little-endian words at offsets 0, 2 and 4: bytes 00h 01h give 0100h. A short read
  // counts as 0 and so takes the default below.
  for (int i = 0; i < 3; ++i) {
    uint8_t bytes[2] = {};
    const int64_t read = drive->image.ReadAt(bytes, 2 * i, 2);
    if (read > 0) drive->readActivity = true;
    words[i] = read == 2 ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8) : 0;
  }
  // Held in 32 bits so that load + count cannot wrap at 10000h in the checks below.
  const uint32_t load = words[0] ? words[0] : kBootStart;
  const uint32_t start = words[1] ? words[1] : kBootStart;
  const int64_t count = int64_t{words[2] ? words[2] : kDefaultBootKb} * 1024;
  const int64_t imageSize = drive->image.GetSize();
  if (imageSize <= 0) {
    PrintMachineError("[ERROR] Can not boot from file \"%s\": the file is empty", name.GetAnsi());
    return false;
  }
  // The program may end exactly at 10000h. From 0100h there are 65280 bytes, so 63 KB (64512) fit
  // and 64 KB (65536) do not.
  if (count > int64_t{0x10000} - load) {
    PrintMachineError("[ERROR] Can not boot from file \"%s\": %ld bytes at %.4lXh do not fit "
                      "below 10000h",
                      name.GetAnsi(), static_cast<long>(count), static_cast<unsigned long>(load));
    return false;
  }
  // The end is exclusive: for 22 KB at 0100h, a start of 58FFh passes and 5900h is refused.
  if (start < load || start >= load + count) {
    PrintMachineError("[ERROR] Can not boot from file \"%s\": the start address %.4lXh lies "
                      "outside %.4lXh-%.4lXh",
                      name.GetAnsi(), static_cast<unsigned long>(start),
                      static_cast<unsigned long>(load),
                      static_cast<unsigned long>(load + count - 1));
    return false;
  }
  // An image smaller than the program gets offset -1, so nothing is read and LoadProgram reports 0
  // bytes. An image that holds the program but not the header as well fails by a short read: 22528
  // bytes leave 22400 after the header.
  if (!LoadProgram(drive, name, count <= imageSize ? kHeaderSize : -1, count, load)) return false;
  EnterProgram(name, static_cast<uint16_t>(start), static_cast<uint16_t>(load), count);
  return true;
}

// A ROM image has no header: it is copied from its first byte to 0100h and started there.
bool CVector06cMachine::BootFromRom() {
  CDriveManager* drives = GetPartDriveManager();
  CDrive* drive = drives ? drives->GetDrive(kDriveRom, 0) : nullptr;
  if (!IsUsable(drive)) return false;
  drive->MarkAccessed();
  const common::CAnsiString name = FileNameOf(*drive);
  int64_t count = drive->image.GetSize();
  // FF00h bytes from 0100h end at FFFFh; a longer image is cut to that size, not refused.
  if (count > kMaxRomBoot) count = kMaxRomBoot;
  if (count <= 0) {
    PrintMachineError("[ERROR] Can not boot from file \"%s\": the file is empty", name.GetAnsi());
    return false;
  }
  if (!LoadProgram(drive, name, 0, count, kBootStart)) return false;
  EnterProgram(name, kBootStart, kBootStart, count);
  return true;
}

bool CVector06cMachine::LoadProgram(CDrive* drive, const common::CAnsiString& name,
                                    int64_t offset, int64_t count, uint32_t load) {
  // Read aside first: RAM changes only when the whole program arrived.
  std::unique_ptr<uint8_t[]> program(new (std::nothrow) uint8_t[static_cast<size_t>(count)]);
  // A failed allocation and a negative offset both give a read count of 0, so they share the error
  // path below.
  const int64_t read =
      program && offset >= 0 ? drive->image.ReadAt(program.get(), offset, count) : 0;
  if (read > 0) drive->readActivity = true;
  if (read != count) {
    PrintMachineError("[ERROR] Can not boot from file \"%s\": %ld of its %ld program bytes "
                      "could be read",
                      name.GetAnsi(), static_cast<long>(read), static_cast<long>(count));
    return false;
  }
  // The callers must have made sure that load + count stays within 10000h; there is no check here.
  std::memcpy(GetPartMemoryMap()->GetRam() + load, program.get(), static_cast<size_t>(count));
  return true;
}

void CVector06cMachine::EnterProgram(const common::CString& file, uint16_t start, uint16_t load,
                                     int64_t size) {
  if (cpu_) {
    // The stack grows down, so the first push lands at 7FFEh and 7FFFh. Registers other than SP
    // and PC are left as they are.
    cpu_->regs.sp = kBootStack;
    cpu_->regs.pc = start;
  }
  Print("[INIT] Boot from file \"%s\" with start at %.4lXh (pos=%.4lXh, size=%ld)",
        common::CAnsiString(file).GetAnsi(), static_cast<unsigned long>(start),
        static_cast<unsigned long>(load), static_cast<long>(size));
  // Must follow the copy of the program, which could otherwise overwrite these two bytes when
  // loaded below 003Ah. With them, a frame interrupt that comes before the program sets up its own
  // handler returns at once with interrupts enabled again.
  uint8_t* ram = GetPartMemoryMap()->GetRam();
  ram[0x0038] = 0xFB;  // EI
  ram[0x0039] = 0xC9;  // RET
}

}  // namespace emu
