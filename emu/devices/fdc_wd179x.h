#pragma once
// The WD179X floppy disk controller "FDC WD179X" ("FDC"): a drive host whose
// register file works on the sector buffer of the selected floppy drive.
// Nothing is timed: a command acts when it is written and a data byte moves
// when the data register is read or written; the busy phases that programs
// poll for come from counting status reads.
//
// Interface modes: 1 the Vector-06C layout; 2 the seven-port layout; any
// other value (0 at construction) the generic layout. Ports by the low three
// bits of the port number:
//
//   bits   modes other than 2 (read/write)   mode 2 (read / write)
//   0      DATA                              STATUS / COMMAND
//   1      SECTOR                            TRACK
//   2      TRACK                             SECTOR
//   3      STATUS / COMMAND                  DATA
//   4      DRIVE                             IRQSTS / DRIVE
//   6      -                                 MOTOR: reads 1, writes ignored
//
// Register numbers of the trace and break switches: 0 DATA, 1 SECTOR,
// 2 TRACK, 3 COMMAND / STATUS, 4 DRIVE / IRQSTS, 5 none, 6 MOTOR; settings
// keys "TraceReadREG[n]", "BreakReadREG[n]", "TraceWriteREG[n]",
// "BreakWriteREG[n]".
//
// Its state, after the device's own chunks:
//   F8 "VER" 00 00, "DIDX" 00 (drive + 1, 0 none), "WMOD" 00, then 43 each:
//   "DRVR" "CMDR" "STSR" "TRKR" "SECR" "DATR" "IMSK" "HIDX" "TSTP" "SCTD"
//   "BYTD", "WIRQ" 40, "RSSB" 43, "IRDS" 43
// (the drives follow as its children). A state whose values the registers
// could not hold is refused and the controller keeps what it had.
//
// Everything runs on the emulation thread; the switches may be flipped from
// the GUI thread.
#include <cstdint>

#include "emu/devices/drive_host.h"

namespace emu {

class CFdcWd179x : public CDriveHost {
 public:
  static constexpr int kRegisterCount = 7;
  enum Register : int { kData = 0, kSector = 1, kTrack = 2, kCommand = 3, kDrive = 4, kMotor = 6 };
  // Command states.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kReading = 1;
  static constexpr int32_t kWriting = 2;
  static constexpr int32_t kPositioning = 3;

  CFdcWd179x();
  ~CFdcWd179x() override;

  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  // Outside mode 2 the switches of registers 5 and 6 are cleared.
  bool ValidateSettings(bool stateOnly) override;
  // The controller reset: no drive selected, the registers cleared (SECTOR
  // 1); the sector and byte counts keep their values.
  bool Start(int32_t* busRate) override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  // A state that the controller or one of its drives refuses leaves all of
  // them as they were.
  bool LoadState(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // A new image in the selected drive ends the command, sets Not Ready and
  // raises the interrupt request.
  void OnDriveChanged(int32_t number) override;
  // The Vector-06C formats by image size (see fdc_wd179x.cpp). An image of
  // 740,000 to 819,199 bytes in mode 0 is taken as 819,200 bytes, its
  // missing end reading as zeros; the file is never changed here.
  bool GetGeometry(int32_t number, bool detected, uint64_t* cylinders, uint64_t* heads,
                   uint64_t* sectors, uint64_t* sectorSize) override;

  // false while running.
  bool SetInterfaceMode(int32_t mode);
  int32_t GetInterfaceMode() const { return interfaceMode_; }
  // Replaces the "PORTS" binding by the layout's ports from base on (none
  // for a negative base).
  bool AddPorts(int32_t base);

  // ---- Interrupt request ------------------------------------------------------
  void RaiseIntrq() { intrq_ = true; }
  // Bit 0 of the mask: raise once when the selected drive is ready; bit 1:
  // once when it is not (or none is selected).
  void CheckIntrqConditions();
  bool IsIntrqRaised() const { return intrq_; }

  // ---- Registers ------------------------------------------------------------------
  void WriteDrive(int32_t value);
  void WriteCommand(int32_t value);
  void WriteTrack(int32_t value);
  void WriteSector(int32_t value);
  void WriteData(int32_t value);
  // A peek changes nothing and prints nothing; an internal evaluation (the
  // controller's own) consumes like a read but neither breaks nor prints.
  int32_t ReadStatus(bool peek, bool internal);
  int32_t ReadData(bool peek);
  int32_t ReadDrive(bool peek);
  int32_t ReadTrack(bool peek);
  int32_t ReadSector(bool peek);
  // wait receives 1 while no interrupt is pending (the CPU repeats its IN).
  int32_t ReadIrqStatus(bool peek, uint8_t* wait);

  static bool ReadPort5(void* context, uint32_t port, uint32_t size, void* destination,
                        bool peek);
  static bool WritePort5(void* context, uint32_t port, uint32_t size, const void* source);
  static bool ReadPort7(void* context, uint32_t port, uint32_t size, void* destination,
                        bool peek, uint8_t* flag);
  static bool WritePort7(void* context, uint32_t port, uint32_t size, const void* source);

  // The machine's boot-ROM model makes the first SECTOR reads answer FFh.
  void SetForcedSectorReads(int32_t count) { forcedSectorReads_ = count < 0 ? 0 : count; }

  // ---- What tests and the debugger look at ----------------------------------
  CFloppyDrive* GetCurrentDrive() const { return current_; }
  bool IsCurrentDriveReady() const;
  int32_t GetCommandState() const { return commandState_; }
  int32_t GetStatusRegister() const { return status_; }
  int32_t GetTrackRegister() const { return track_; }
  int32_t GetSectorRegister() const { return sector_; }
  int32_t GetDataRegister() const { return data_; }
  int32_t GetInterruptMask() const { return interruptMask_; }
  int32_t GetHeadIndex() const { return head_; }
  int32_t GetStepDirection() const { return stepDirection_; }
  int32_t GetSectorsToDo() const { return sectorsToDo_; }
  int32_t GetBytesToDo() const { return bytesToDo_; }

  CDebugSwitch traceRead[kRegisterCount];
  CDebugSwitch breakRead[kRegisterCount];
  CDebugSwitch traceWrite[kRegisterCount];
  CDebugSwitch breakWrite[kRegisterCount];

 private:
  struct Loaded;

  // The busy check of the command, track and sector writes.
  bool IsBusy();
  // Marks the media drive of drive in use (the status line's indicator).
  static void MarkAccessed(CFloppyDrive* drive);
  // Decodes a DRIVE byte: the drive number (-1 for none) and the head.
  void DecodeDrive(int32_t value, int32_t* number, int32_t* head) const;
  void TraceDriveWrite(int32_t value, int32_t number, int32_t head, bool* abandoned);
  // The next sector of a multi-sector transfer once the current one is done.
  void AdvanceSector();
  // The first position line value of a data write.
  int32_t BytePosition() const;
  // Sets the state's values; CheckLoaded decides first.
  bool CheckLoaded(const Loaded& state) const;

  int32_t interfaceMode_ = 0;
  CFloppyDrive* current_ = nullptr;
  int32_t commandState_ = kIdle;
  int32_t drive_ = 0;
  int32_t command_ = 0;
  int32_t status_ = 0;
  int32_t track_ = 0;
  int32_t sector_ = 1;
  int32_t data_ = 0;
  int32_t interruptMask_ = 0;
  int32_t head_ = 0;
  int32_t stepDirection_ = 0;
  int32_t sectorsToDo_ = 0;
  int32_t bytesToDo_ = 0;
  bool intrq_ = false;
  int32_t statusReadsLeft_ = 0;
  int32_t forcedSectorReads_ = 0;
  // Advances on every consuming status evaluation that finds no ready
  // drive; its low four bits make the busy bit flicker (7 of 16 reads).
  uint32_t statusPolls_ = 0;
};

}  // namespace emu
