#pragma once
// One floppy drive of a drive host, attached to a media drive of the
// machine's drive manager (the slot the user mounts an image into). It learns
// the geometry of the image from its host, keeps the head position as
// cylinder, head and sector index, and holds one sector in a buffer that it
// reads on the first byte access and writes back once it was modified: when
// the drive moves to another sector, before a media change, at stop, when a
// state is saved or loaded, and when the drive is destroyed.
//
// Images are plain sector dumps: sector s of head h of cylinder c lies at
// ((c * heads + h) * sectors + s) * sector size. An image shorter than its
// geometry reads as zero bytes past its end and grows only when a sector
// there is written back.
//
// Its state, after the device's own chunks:
//   F8 "VER" 00 00
//   F0 "_DDRV"  "DSZ" 07, "DTCT" 40, "SPRT" 40, "FXED" 40, "HDS" "CYS" "SES"
//     "SSZ" "HDI" "CYI" "SEI" 07 each, "SCP" 43, "MTON" 40, "SEKS" 00,
//     "SEKT" 07, "SKTG" 47, "SRDS" 07, "DRDS" 07, "RDTG" 47   FF "_DDRV"
//
// A timed seek and a timed read step through the bus events "SeekEvent" and
// "ReadEvent" and report to the host; the controller moves and transfers at
// once and does not use them.
//
// Everything runs on the emulation thread.
#include <cstdint>
#include <memory>

#include "emu/framework/device.h"

namespace emu {

class CDrive;
class CDriveHost;
struct CBusEvent;

class CFloppyDrive : public CDevice {
 public:
  // The buffer position, as a byte position of ReadByte and WriteByte.
  static constexpr uint64_t kAtBuffer = ~uint64_t{0};
  static constexpr uint64_t kMaxSectorSize = 8192;

  using SeekCompleteCall = void (*)(void* context, int32_t number, bool success);
  using ReadDataCall = int64_t (*)(void* context, int32_t number, const uint8_t* data,
                                   int64_t count, uint64_t requested, uint64_t delivered);

  // Timed seek states.
  static constexpr int32_t kSeekIdle = 0;
  static constexpr int32_t kSeekDone = 1;
  static constexpr int32_t kSeekFailed = 2;
  static constexpr int32_t kSeekOutwards = 3;
  static constexpr int32_t kSeekInwards = 4;

  CFloppyDrive(CDrive* media, CDriveHost* host, int32_t number);
  // A modified sector of a writable image is written back first.
  ~CFloppyDrive() override;

  bool Start(int32_t* busRate) override;
  void Stop() override;
  // 0x200 writes a modified sector back; then a media drive marked changed
  // is attached again (none when it is being deleted).
  bool Reset(uint32_t flags) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  // Refuses, keeping the drive as it was, a state of another image size or
  // whose geometry or position does not fit the image attached now.
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;

  // Takes the media drive (or none) and its image: the geometry comes from
  // the host; an image the host refuses is reported and never touched.
  void AttachImage(CDrive* media);

  // ---- Moves: false outside the geometry, with nothing changed; false when
  // a modified sector cannot be written back first, the drive staying where
  // it is with its buffer position at the sector end, so that the sector
  // takes no byte meant for the next one. A move that succeeds sets the
  // buffer position to 0.
  bool Position(uint64_t cylinder, uint64_t head, uint64_t sector);
  bool SeekTrack(uint64_t cylinder);
  bool SetHead(uint64_t head);
  bool SetSector(uint64_t sector);
  // The next sector, head, then cylinder; false at the last sector.
  bool NextSector();

  // ---- Bytes of the current sector (position kAtBuffer: the buffer
  // position, which then moves past the byte).
  bool ReadByte(uint8_t* out, uint64_t position);
  bool WriteByte(uint8_t value, uint64_t position);
  // Up to count bytes, clipped at the sector end; the count moved.
  int64_t ReadBytes(uint8_t* out, int64_t count, uint64_t position);
  int64_t WriteBytes(const uint8_t* in, int64_t count, uint64_t position);

  // ---- The sector buffer ---------------------------------------------------
  bool LoadSector();
  // Writes a modified sector back; true when nothing needs writing.
  bool FlushSector();
  // Forgets the buffer; a modified sector is lost.
  void DropSector();

  // ---- Timed moves (no caller in this system) -------------------------------
  // false while the seek state is not idle: a seek runs, or one ended that
  // no seek-complete call reported (its outcome stays until stop or start).
  bool StartSeek(uint64_t cylinder);
  bool StartRead(uint64_t bytes);
  void SetCalls(SeekCompleteCall seekComplete, ReadDataCall readData, void* context);

  // ---- What the controller reads ---------------------------------------------
  int32_t GetNumber() const { return number_; }
  CDriveHost* GetHost() const { return host_; }
  CDrive* GetMediaDrive() const { return media_; }
  uint64_t GetImageSize() const { return imageSize_; }
  bool IsGeometryKnown() const { return geometryKnown_; }
  bool IsGeometryAccepted() const { return geometryAccepted_; }
  bool IsAddressedBySector() const { return fixed_; }
  // An image present and its geometry accepted.
  bool IsReady() const { return ready_; }
  // Ready, not write-protected, and the image accepts writes.
  bool IsWritable() const { return writable_; }
  uint64_t GetCylinders() const { return cylinders_; }
  uint64_t GetHeads() const { return heads_; }
  uint64_t GetSectors() const { return sectors_; }
  uint64_t GetSectorSize() const { return sectorSize_; }
  uint64_t GetCylinder() const { return cylinder_; }
  uint64_t GetHead() const { return head_; }
  uint64_t GetSector() const { return sector_; }
  int32_t GetBufferPosition() const { return bufferPosition_; }
  bool IsLoaded() const { return loaded_; }
  bool IsModified() const { return modified_; }
  bool IsMotorOn() const { return motor_; }
  int32_t GetSeekState() const { return seekState_; }
  uint64_t GetReadDelivered() const { return readDelivered_; }

  static bool OnSeekEvent(CComponent* owner, CBusEvent* event);
  static bool OnReadEvent(CComponent* owner, CBusEvent* event);

 private:
  struct Geometry {
    uint64_t cylinders = 0, heads = 0, sectors = 0, sectorSize = 0;
    bool operator==(const Geometry& other) const {
      return cylinders == other.cylinders && heads == other.heads && sectors == other.sectors &&
             sectorSize == other.sectorSize;
    }
  };
  struct Loaded;

  // The image's offset of the current sector.
  uint64_t SectorOffset() const;
  // The media drive's image can be used: attached, accepted, present.
  bool HasUsableImage() const;
  // Ready and writable from the media drive's flags now.
  void ComputeAccess();
  // Writes a modified sector back at stop, before a media change and at
  // destruction, and reports a sector that could not be written.
  void FlushOrReport();
  // "[FDD_n ERROR] ..." with the media drive's number and file.
  void PrintDriveError(const char* what);
  // The byte position a byte access means, or false when it lies outside.
  bool ResolvePosition(uint64_t position, uint64_t* at);
  // The state items, checked against the image attached now.
  bool CheckLoaded(const Loaded& state) const;
  int64_t CurrentImageSize() const;
  void RegisterEventNames();
  bool SeekTick(CBusEvent* event);
  bool ReadTick(CBusEvent* event);

  CDriveHost* host_;
  int32_t number_;
  CDrive* media_ = nullptr;
  uint64_t imageSize_ = 0;
  bool geometryKnown_ = false;
  bool geometryAccepted_ = false;
  bool fixed_ = false;
  uint64_t heads_ = 0, cylinders_ = 0, sectors_ = 0, sectorSize_ = 0;
  uint64_t head_ = 0, cylinder_ = 0, sector_ = 0;
  int32_t bufferPosition_ = 0;
  bool motor_ = false;
  int32_t seekState_ = kSeekIdle;
  uint64_t seekTarget_ = 0;
  int64_t seekTag_ = 0;
  uint64_t readSize_ = 0;
  uint64_t readDelivered_ = 0;
  int64_t readTag_ = 0;
  bool ready_ = false;
  bool writable_ = false;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t bufferSize_ = 0;
  uint64_t bufferOffset_ = 0;
  bool loaded_ = false;
  bool modified_ = false;
  SeekCompleteCall seekComplete_ = nullptr;
  ReadDataCall readData_ = nullptr;
  void* callContext_ = nullptr;
};

}  // namespace emu
