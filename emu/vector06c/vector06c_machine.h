#pragma once
// The Vector-06C, the computer of this emulator: an i8080 at 3 MHz (a Z80
// from model 10 on) with 64 KB of RAM, the video, the keyboard, the i8253
// timer, the speaker, the AY-3-891X, two i8255 PPIs, the RAM disk, the
// external ROM and the WD179X floppy controller with two drives. Its
// children, in this order (the order of starts, resets and saved chunks):
//   the CPU, "Video Device", "Keyboard", "PIT I8253", "Speaker", "AY-3-891x",
//   "PPI_1 I8255", "PPI_2 I8255", "RAM Disk (EDD)", "External ROM",
//   "FDC WD179X"
//
// Models (the number is fixed at construction):
//   0  "Vector-06c w/BIOS"      "vector06c_w"   boots the first floppy
//                                               image or the ROM image
//   1  "Vector-06c.02  (1991)"  "vector6c"      a separator in the list
//   2  "Vector-06c.02  (1991)"  "vector06c_02"  boots its boot ROM file
// Models 6, 7 and 8 differ in the palette ports, model 7 also in its clock
// (2.5 MHz), model 11 boots from the boot ROM on a Z80; none of them
// starts. The machine id of every model is "vector6c".
//
// I/O ports, by their low 8 bits: 00h-03h PPI_1 (control, C, B, A),
// 04h-07h PPI_2, 08h PIT mode, 09h-0Bh PIT channels 2 to 0, 0Ch-0Fh
// palette, 10h RAM disk mode, 14h AY data, 15h AY index, 18h-1Ch floppy
// controller. PPI_1: A the keyboard row select and the vertical scroll, B
// the keyboard columns (read) and the border colour and screen mode
// (write), C the modifier keys (read) and the speaker (bit 0, written).
// PPI_2: A and C the external ROM's address, B its data.
//
// The frame interrupt of the video reaches the CPU as RST 7 through the
// machine, the interrupt service's only source: at most one is pending.
//
// Its items, after the computer's "_MCH" group:
//   F8 "VER" 00 00  F8 "MMDL" 00 model  F8 "MMDL" 40 boot ROM mapped
//   F8 "IRQC" 43 pending frame interrupts (0 or 1)
// A state of another model is refused.
//
// Everything runs on the emulation thread, or on the GUI thread while the
// emulation core holds it.
#include <cstdint>

#include "common/stream.h"
#include "emu/framework/computer.h"

namespace emu {

class CCpu8080Family;
class CDrive;
class CExternalRom;
class CFdcWd179x;
class CPitI8253;
class CPpiI8255;
class CPsgAy3891x;
class CRamDisk;
class CSpeaker;
class CVector06cKeyboard;
class CVideoDevice;

class CVector06cMachine : public CComputer {
 public:
  static constexpr int32_t kModelBios = 0;
  static constexpr int32_t kModelSeparator = 1;
  static constexpr int32_t kModelBootRom = 2;
  static constexpr int32_t kLastModel = 11;
  static constexpr uint32_t kRamSize = 0x10000;
  static constexpr uint32_t kMaxBootRomSize = 0x8000;
  static constexpr int32_t kAyClock = 1773400;
  static constexpr uint16_t kBootStart = 0x0100;
  static constexpr uint16_t kBootStack = 0x8000;
  static constexpr uint32_t kMaxRomBoot = 0xFF00;
  static constexpr int32_t kFrameInterruptLine = 7;

  CVector06cMachine();
  ~CVector06cMachine() override;

  // "UseZ80" (not with basicOnly), then the machine's and the devices' keys.
  bool BindSettings(common::CValueMap* settings, bool basicOnly) override;
  // The standard parts, the CPU and the devices, wired; the drives with
  // their file filters.
  bool CreateParts() override;
  // The devices go; the machine's pointers at them with them.
  void DestroyParts() override;
  // RAM, the computer's start, the interrupt source, the port hooks, then
  // the boot of the model.
  bool Start(int32_t* busRate) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  CComputer* CreateInstance() override;
  CComputer* CreateNextModel(bool* separator) override;
  const char* GetModelId() override;
  const char* GetMachineId() override;
  // The computer's text, then ", GRAPH=512x256x4" or ", GRAPH=256x256x16"
  // while the video runs.
  void GetClockText(common::CAnsiString& out, bool flag) override;
  bool UsesSyncFrequency() override;
  bool WarnsOfVSync() override;

  // A new machine of a model that has a name (0 to 2); null for others.
  static CVector06cMachine* CreateModel(int32_t model);
  int32_t GetModel() const { return model_; }
  // The model's name; false for a model that has none (no machine).
  static bool ModelName(int32_t model, const char** name);

  // ---- The hooks -------------------------------------------------------------------
  static bool ReadPort(void* owner, uint32_t port, uint32_t size, void* destination, bool quiet);
  static bool WritePort(void* owner, uint32_t port, uint32_t size, const void* source);
  static bool ReadPpiPort(void* owner, uint32_t port, uint32_t size, void* destination,
                          bool quiet);
  static bool WritePpiPort(void* owner, uint32_t port, uint32_t size, const void* source);
  static bool ReadMemory(void* owner, uint32_t address, uint32_t size, void* destination,
                         bool peek);
  static bool WriteMemory(void* owner, uint32_t address, uint32_t size, const void* source);
  static bool OnOpcode(void* owner, ICpu* cpu, uint16_t address, int32_t* opcode, int32_t mode);
  static bool AcknowledgeInterrupt(void* owner, uint8_t commit, int32_t* number, int32_t* level,
                                   int32_t* vector);
  static bool RaiseInterrupt(void* owner, int32_t line, bool level);

  // ---- Fields ------------------------------------------------------------------------
  bool IsBootRomMapped() const { return bootRomMapped_; }
  int32_t GetPendingInterrupts() const { return pendingInterrupts_; }
  const common::CMemoryStream& GetBootRom() const { return bootRom_; }
  bool GetUseZ80() const { return useZ80_; }

  CCpu8080Family* GetCore() const { return cpu_; }
  CVideoDevice* GetVideo() const { return video_; }
  CVector06cKeyboard* GetKeyboard() const { return keyboard_; }
  CPitI8253* GetPit() const { return pit_; }
  CSpeaker* GetSpeaker() const { return speaker_; }
  CPsgAy3891x* GetAy() const { return ay_; }
  CPpiI8255* GetPpi1() const { return ppi1_; }
  CPpiI8255* GetPpi2() const { return ppi2_; }
  CRamDisk* GetRamDisk() const { return ramDisk_; }
  CExternalRom* GetExternalRom() const { return externalRom_; }
  CFdcWd179x* GetFdc() const { return fdc_; }

 protected:
  // The factories' construction: the model and its name.
  explicit CVector06cMachine(int32_t model);

 private:
  // Adds a created device (deleted when the machine refuses it).
  template <typename T>
  bool AddDevice(T* device, const char* name, const char* shortId, T** slot);
  void ForgetDevices();
  bool CreateDrives();
  bool InstallPortHooks();
  // Maps or unmaps the boot ROM over its pages.
  bool SetBootRomMapped(bool mapped);
  // The direct boot of model 0 from the first floppy image or the ROM image.
  bool BootFromFile();
  bool BootFromFloppy();
  bool BootFromRom();
  // Reads count bytes of the drive's image from offset (none for a negative
  // one) into RAM at load; false, with the line, when fewer arrive.
  bool LoadProgram(CDrive* drive, const common::CAnsiString& name, int64_t offset, int64_t count,
                   uint32_t load);
  // The program is in RAM: the registers, the RST 7 entry and the line.
  void EnterProgram(const common::CString& file, uint16_t start, uint16_t load, int64_t size);
  void WriteMappingBit(uint8_t value);
  uint32_t BootRomPages() const;

  common::CMemoryStream bootRom_;
  bool bootRomMapped_ = false;
  bool bootRomPagesMapped_ = false;
  CCpu8080Family* cpu_ = nullptr;
  CPitI8253* pit_ = nullptr;
  CSpeaker* speaker_ = nullptr;
  CPsgAy3891x* ay_ = nullptr;
  CPpiI8255* ppi1_ = nullptr;
  CPpiI8255* ppi2_ = nullptr;
  CVideoDevice* video_ = nullptr;
  CVector06cKeyboard* keyboard_ = nullptr;
  CRamDisk* ramDisk_ = nullptr;
  CExternalRom* externalRom_ = nullptr;
  CFdcWd179x* fdc_ = nullptr;
  int32_t pendingInterrupts_ = 0;
  bool useZ80_ = false;
  int32_t model_ = kModelBios;
};

}  // namespace emu
