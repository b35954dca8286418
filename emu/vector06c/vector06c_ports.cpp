// The Vector-06C's ports: the machine's own (palette, AY) and what the two
// PPIs' ports mean on this board; the machine's state items, its settings
// key and its clock text.
#include "common/tagged_archive.h"
#include "common/value_map.h"
#include "emu/devices/external_rom.h"
#include "emu/devices/ppi_i8255.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/speaker.h"
#include "emu/devices/vector_keyboard.h"
#include "emu/devices/vector_video.h"
#include "emu/framework/port_map.h"
#include "emu/framework/renderer.h"
#include "emu/vector06c/vector06c_machine.h"

namespace emu {

// Port accesses arrive in static handlers that get the machine as owner, accept single bytes and
// look at the low 8 bits of the port. InstallPortHooks registers ReadPort and WritePort with the
// port map during Start, while the PPIs call ReadPpiPort and WritePpiPort, attached in
// CreateParts. The handlers forward to a device through the machine's pointer; when it is null, a
// write is dropped and a read gives a fixed value. The state methods must write and read the same
// items in the same order.
bool CVector06cMachine::InstallPortHooks() {
  CPortMap* ports = GetPartPortMap();
  bool ok = true;
  for (uint32_t port : {0x14u, 0x15u}) {
    // The leading ok stops further registrations after the first failure, and the result reaches
    // Start, which then fails too.
    ok = ok && ports->SetWriteHandler(port, this, &CVector06cMachine::WritePort) &&
         ports->SetReadHandler(port, this, &CVector06cMachine::ReadPort);
  }
  // Model 7 has port 85h in place of 0Ch to 0Fh, hence the early return.
  if (model_ == 7) {
    return ok && ports->SetWriteHandler(0x85, this, &CVector06cMachine::WritePort) &&
           ports->SetReadHandler(0x85, this, &CVector06cMachine::ReadPort);
  }
  for (uint32_t port = 0x0C; port <= 0x0F; ++port) {
    ok = ok && ports->SetWriteHandler(port, this, &CVector06cMachine::WritePort) &&
         ports->SetReadHandler(port, this, &CVector06cMachine::ReadPort);
  }
  return ok;
}

bool CVector06cMachine::ReadPort(void* owner, uint32_t port, uint32_t size, void* destination,
                                 bool quiet) {
  // A refused size leaves the destination untouched.
  if (size != 1) return false;
  CVector06cMachine* self = static_cast<CVector06cMachine*>(owner);
  switch (port & 0xFF) {
    // Reads do not tell the two ports apart, although writes do: 14h takes data and 15h the index.
    case 0x14:
    case 0x15:
      // The AY's data register.
      *static_cast<uint8_t*>(destination) = self->ay_ ? self->ay_->ReadData(quiet) : 0xFF;
      return true;
    // The palette ports end here as well: a read of 0Ch stores 0 and returns false.
    default:
      *static_cast<uint8_t*>(destination) = 0;
      return false;
  }
}

bool CVector06cMachine::WritePort(void* owner, uint32_t port, uint32_t size, const void* source) {
  if (size != 1) return false;
  CVector06cMachine* self = static_cast<CVector06cMachine*>(owner);
  const uint8_t value = *static_cast<const uint8_t*>(source);
  switch (port & 0xFF) {
    case 0x14:
      if (self->ay_) self->ay_->WriteData(value);
      return true;
    case 0x15:
      if (self->ay_) self->ay_->WriteIndex(value);
      return true;
    case 0x85:
      // The written value is ignored; the write just asks for a full redraw, if the video has a
      // renderer.
      if (CRenderer* renderer = self->video_ ? self->video_->GetRenderer() : nullptr) {
        renderer->RequestFullRedraw();
      }
      return true;
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F: {
      const uint32_t p = port & 0xFF;
      // Model 8 splits the range: 0Eh switches the boot ROM, 0Ch sets the palette, and 0Dh and 0Fh
      // are accepted without effect. On model 6 all four ports switch the boot ROM; on the other
      // models that have these ports, all four write the palette.
      if (self->model_ == 8) {
        if (p == 0x0E) self->WriteMappingBit(value);
        if (p == 0x0C && self->video_) self->video_->WritePalette(value);
      } else if (self->model_ == 6) {
        self->WriteMappingBit(value);
      } else if (self->video_) {
        self->video_->WritePalette(value);
      }
      return true;
    }
    default:
      return false;
  }
}

bool CVector06cMachine::ReadPpiPort(void* owner, uint32_t port, uint32_t size, void* destination,
                                    bool quiet) {
  if (size != 1) return false;
  CVector06cMachine* self = static_cast<CVector06cMachine*>(owner);
  uint8_t* value = static_cast<uint8_t*>(destination);
  switch (port & 0xFF) {
    case 0x01:  // PPI_1 C: the modifier keys
      *value = self->keyboard_ ? self->keyboard_->ReadModifiers(quiet) : 0xFF;
      return true;
    // Port A must have been written before this read, since its latch chooses the rows.
    case 0x02:  // PPI_1 B: the columns of the rows that port A selects
      *value = self->keyboard_ && self->ppi1_
                   ? self->keyboard_->ScanRows(self->ppi1_->GetA(), quiet)
                   : 0xFF;
      return true;
    case 0x00:
    case 0x03:
    case 0x04:
      return true;  // the latch as it is
    // The two address ports of the external ROM read back as 0, not as the address last written.
    case 0x05:
    case 0x07:
      *value = 0;
      return true;
    case 0x06:  // PPI_2 B: the external ROM's byte at its address
      *value = self->externalRom_ ? self->externalRom_->ReadData(quiet) : 0;
      return true;
    default:
      *value = 0;
      return false;
  }
}

bool CVector06cMachine::WritePpiPort(void* owner, uint32_t port, uint32_t size,
                                     const void* source) {
  if (size != 1) return false;
  CVector06cMachine* self = static_cast<CVector06cMachine*>(owner);
  const uint8_t value = *static_cast<const uint8_t*>(source);
  switch (port & 0xFF) {
    case 0x01:  // PPI_1 C: bit 0 the speaker, low = level 1
      if (self->speaker_) self->speaker_->SetLevel((value & 1) == 0);
      return true;
    case 0x02:  // PPI_1 B: border colour and screen mode
      if (self->video_) self->video_->WriteBorderRegister(value);
      return true;
    case 0x03:  // PPI_1 A: the row select, and the scroll while B is an output
      // While B is an input, the program is scanning the keyboard and A carries row selects;
      // passing those on would make the picture jump with each scan.
      if (self->video_ && self->ppi1_ && !self->ppi1_->IsBInput()) {
        self->video_->WriteScroll(value);
      }
      return true;
    // Port 05h gives the high and port 07h the low address byte; port 06h then reads the byte
    // there. For address 1234h the program writes 12h to 05h and 34h to 07h.
    case 0x05:
      if (self->externalRom_) self->externalRom_->SetAddressHigh(value);
      return true;
    case 0x07:
      if (self->externalRom_) self->externalRom_->SetAddressLow(value);
      return true;
    // Nothing on this board follows these writes, but true marks them as handled.
    case 0x00:
    case 0x04:
    case 0x06:
      return true;
    default:
      return false;
  }
}

// ---- State, settings, clock text ----------------------------------------------------

bool CVector06cMachine::SaveStateData(common::CTaggedArchive& archive) {
  // The first failing write ends the chain. LoadStateData depends on this order, as two items
  // share the name "MMDL".
  return CComputer::SaveStateData(archive) && archive.WriteUInt8(0, "VER") &&
         archive.WriteUInt8(static_cast<uint8_t>(model_), "MMDL") &&
         archive.WriteBool(bootRomMapped_, "MMDL") &&
         archive.WriteInt32(pendingInterrupts_, "IRQC");
}

bool CVector06cMachine::LoadStateData(common::CTaggedArchive& archive,
                                      common::CAnsiString* context) {
  // The computer's items precede the machine's in the archive, so they are read first.
  if (!CComputer::LoadStateData(archive, context)) return false;
  uint8_t version = 0xFF;
  uint8_t model = 0;
  bool mapped = false;
  int32_t pending = 0;
  // Values go into locals, so a refused state leaves the machine's own fields alone, though the
  // computer's part has been loaded by then. A state of model 2 is refused by a machine of model
  // 0, and so is a pending count of 2.
  if (!archive.ReadUInt8(version, "VER") || version != 0 || !archive.ReadUInt8(model, "MMDL") ||
      model != static_cast<uint8_t>(model_) || !archive.ReadBool(mapped, "MMDL") ||
      !archive.ReadInt32(pending, "IRQC") || pending < 0 || pending > 1) {
    return false;
  }
  // Only a machine that loaded its boot ROM can have it mapped.
  if (mapped && BootRomPages() == 0) return false;
  pendingInterrupts_ = pending;
  // Setting the flag directly would leave the page handlers and the opcode hook in their former
  // state.
  return SetBootRomMapped(mapped);
}

bool CVector06cMachine::BindSettings(common::CValueMap* settings, bool basicOnly) {
  // The computer's binding below runs in either case, with or without this key.
  if (settings && !basicOnly) settings->BindBool(common::CAnsiString("UseZ80"), &useZ80_);
  return CComputer::BindSettings(settings, basicOnly);
}

void CVector06cMachine::GetClockText(common::CAnsiString& out, bool flag) {
  CComputer::GetClockText(out, flag);
  // Without a running video the text ends after the computer's part.
  if (!video_ || !video_->IsRunning()) return;
  common::CAnsiString graph;
  if (video_->GetMode512()) {
    graph.Format(", GRAPH=%dx%dx%d", 512, 256, 4);
  } else {
    graph.Format(", GRAPH=%dx%dx%d", 256, 256, 16);
  }
  out.Append(graph);
}

}  // namespace emu
