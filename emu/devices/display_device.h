#pragma once
// The base of raster display devices. To the video-RAM device it adds the
// render mode and the aspect ratio (settings and Video-menu items), the
// hand-off of the frame size and of every finished frame to the screen
// renderer, two video pages of which one is displayed, the display
// parameters, a block of frame data, a generic line-timing engine driven by
// four named render events, and helpers that unpack 1, 2 or 4 bits per pixel
// through a palette.
//
// Its chunk follows the video-RAM device's "_VIDP":
//   F0 "_VIDD"  F8 "VER" 00 01  F8 "PID" 00 page  F8 "SCSW" 43 width
//   F8 "SCSH" 43 height  F8 "SCLN" 43 line  F8 "RNDT" 47 generation
//   F8 "APCT" C0 8 bytes (the aspect ratio as a little-endian double)
//   F8 "ENBL" 40 0|1  F8 "GMOD" 40 0|1  F8 "VPAR" 43 bits
//   [F8 "VMOD" .. "LINS" 43 value, parameter i only when bit i of VPAR is set]
//   F8 "TMOD" 43 mode  [F8 "T0SC" "T0FR" "T0SP" "T0SZ" 43 each, when TMOD is 0]
//   F8 "FSIZ" 43 size  [F8 "FDAT" C0 size bytes, when size > 0]  F8 "LGRI" 43
//   FF "_VIDD"
//
// Everything runs on the emulation thread; the display holds no lock (the
// renderer's SetFrameSize and EndFrame take the renderer's own).
#include <cstdint>

#include "common/stream.h"
#include "emu/devices/video_ram_device.h"

namespace emu {

struct CBusEvent;
class ICpu;

class CDisplayDevice : public CVideoRamDevice {
 public:
  static constexpr int32_t kMenuVideo = 3;
  // Text ids of the Video-menu items.
  static constexpr int32_t kTextFrameRendering = 40;
  static constexpr int32_t kTextScanlineRendering = 41;
  static constexpr int32_t kTextAspectRatio = 42;
  static constexpr int32_t kTextAspectDefault = 43;
  static constexpr int32_t kAspectCount = 6;  // index 0 and the five fixed ratios
  static constexpr int kParameterCount = 9;
  // The display parameters in their saved order.
  enum Parameter {
    kVideoMode = 0,
    kColumnCount,
    kRowCount,
    kColumns,
    kRows,
    kCharWidth,
    kCharHeight,
    kPixelBits,
    kLines,
  };

  CDisplayDevice();
  ~CDisplayDevice() override;

  // "RenderMode" and "AspectIndex" while the references are the own values,
  // and "ColorDisplay" (none with stateOnly), then the group's keys.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  // A render mode other than 0 and 1 (or 0 without frame rendering) becomes
  // 1, an aspect index outside 0..5 becomes 0; false when one changed.
  bool ValidateSettings(bool stateOnly) override;
  bool Start(int32_t* busRate) override;
  void Stop() override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // With flag 80h the renderer gets a full redraw request.
  bool Reset(uint32_t flags) override;

  // ---- Display operations -------------------------------------------------
  // Draws one line of width pixels into row; width 0 and a null row for a
  // line that needs no drawing or lies outside the frame. true when pixels
  // changed. The base draws nothing.
  virtual bool RenderLine(int line, int reserved, int width, uint32_t* row, int flags,
                          int group);
  // Gives the renderer the screen size when it has another; true when the
  // frame was made anew.
  virtual bool PrepareFrame();
  // Called four times per frame by the "_FrRenderEvent0" timing.
  virtual void OnFrameEvent(int phase, int phases);
  // The displayed block through the mapping's offset; bytes beyond the size
  // are not written and read FFh.
  virtual void WriteByte(uint32_t address, uint8_t value);
  virtual uint8_t ReadByte(uint32_t address);
  // Mode, screen size, columns, rows and colours (1 << bits per pixel);
  // answers whether the device runs. Any pointer may be null.
  virtual bool GetDisplayInfo(int* mode, int* width, int* height, int* columnCount,
                              int* rowCount, int* colours, int* a, int* b, int* c);
  virtual bool IsTextMode();

  // ---- Pages, frame and timing ---------------------------------------------
  // Shows page 0 or 1; false when the page does not exist.
  bool SelectPage(int32_t index);
  // Draws every line of the screen that needs it; true when pixels changed
  // or the frame was made anew.
  bool RenderLines();
  // The generic line timing: kind 0 four bus events per frame, 1 one bus
  // event per step of lines, 2 one CPU event per line, 3 two bus events per
  // frame. A negative line or frame count keeps the current one.
  bool SetTiming(int32_t width, int32_t height, int32_t linesPerFrame, int32_t framesPerSecond,
                 int32_t kind);
  // A second page (created as a video-RAM device when none is given);
  // answers 1, or -1 when it cannot be added.
  int32_t AddPage(CVideoRamDevice* device, const char* name, const char* id);
  bool MapPage(int32_t index, int32_t firstPage, int32_t pageCount, bool enabled, uint8_t kind);
  bool SetPageSize(int32_t index, int32_t sizeKb, uint32_t mask);
  bool SetFrameData(const void* data, int32_t size);
  bool LoadFrameData(common::CStream* stream);
  void SetFrameDataLimits(int32_t minimum, int32_t maximum) {
    frameDataMinimum_ = minimum;
    frameDataMaximum_ = maximum;
  }

  // ---- Pixel unpacking -----------------------------------------------------
  // n pixels from packed palette indices; mostSignificantFirst: the highest
  // bits of a byte give the leftmost pixel.
  static void UnpackPixels1(const uint8_t* source, uint32_t* destination,
                            const uint32_t* palette, int count, bool mostSignificantFirst);
  static void UnpackPixels2(const uint8_t* source, uint32_t* destination,
                            const uint32_t* palette, int count, bool mostSignificantFirst);
  static void UnpackPixels4(const uint8_t* source, uint32_t* destination,
                            const uint32_t* palette, int count, bool mostSignificantFirst);

  // ---- Video-menu items (shared with the display selector) -------------------
  // "Frame Rendering" and / or "Scanline Rendering" on mode, enabled while
  // *running is false; true when an item was added.
  static bool AddRenderModeItems(common::CMenu* menu, int32_t* mode, bool frameItem,
                                 bool scanlineItem, bool* running);
  // The "Aspect Ratio" submenu on index: "Default", a separator and the five
  // fixed ratios, whose choice lights the submenu's check mark.
  static void AddAspectMenu(common::CMenu* menu, int32_t* index, bool* running);

  // The aspect ratio of an aspect index (the default one outside 1..5).
  float AspectForIndex(int32_t index) const;
  // The ratio for aspect index 0 from a screen size: 1.4166666 corrected
  // by the screen's shape, limited to 4/3 .. 5/3.
  static float DefaultAspectForScreen(int32_t width, int32_t height);

  // ---- Render events ---------------------------------------------------------
  static bool OnHiRenderEvent(CComponent* owner, int32_t* period, int64_t* value, ICpu* cpu);
  static bool OnLoRenderEvent(CComponent* owner, CBusEvent* event);
  static bool OnFrRenderEvent(CComponent* owner, CBusEvent* event);
  static bool OnPsRenderEvent(CComponent* owner, CBusEvent* event);

  // ---- Fields for the owner, the selector and the tests -----------------------
  int32_t GetRenderMode() const { return *renderModeRef_; }
  int32_t GetAspectIndex() const { return *aspectIndexRef_; }
  // The values actually used; a display selector points them at its own.
  void SetSharedSettings(int32_t* renderMode, int32_t* aspectIndex) {
    renderModeRef_ = renderMode ? renderMode : &renderMode_;
    aspectIndexRef_ = aspectIndex ? aspectIndex : &aspectIndex_;
  }
  bool UsesOwnRenderMode() const { return renderModeRef_ == &renderMode_; }
  bool UsesOwnAspectIndex() const { return aspectIndexRef_ == &aspectIndex_; }
  void SetRenderMode(int32_t mode) { renderMode_ = mode; }
  void SetAspectIndex(int32_t index) { aspectIndex_ = index; }
  float GetAspect() const { return aspect_; }
  float GetDefaultAspect() const { return defaultAspect_; }
  int32_t GetDisplayedPage() const { return displayedPage_; }
  uint8_t* GetDisplayedData() const { return displayedData_; }
  CVideoRamDevice* GetPage(int index) const {
    return index >= 0 && index < 2 ? pages_[index] : nullptr;
  }
  int32_t GetScreenWidth() const { return screenWidth_; }
  int32_t GetScreenHeight() const { return screenHeight_; }
  int32_t GetCurrentLine() const { return currentLine_; }
  int32_t GetTimingMode() const { return timingMode_; }
  int64_t GetTimingGeneration() const { return timingGeneration_; }
  int32_t GetLinesPerFrame() const { return linesPerFrame_; }
  int32_t GetFramesPerSecond() const { return framesPerSecond_; }
  int32_t GetStepSize() const { return stepSize_; }
  int32_t GetLineGroup() const { return lineGroup_; }
  int32_t GetParameter(int index) const {
    return index >= 0 && index < kParameterCount ? parameters_[index] : -1;
  }
  void SetParameter(int index, int32_t value) {
    if (index >= 0 && index < kParameterCount) parameters_[index] = value;
  }
  common::CMemoryStream& GetFrameData() { return frameData_; }

 protected:
  // Draws a line when it needs it (RenderLine, then MarkLineDrawn), else
  // skips it, both with the group; changed := true when the drawing changed
  // pixels. skipOnly skips it in any case.
  void StepLine(int line, int group, bool skipOnly, bool* changed);
  // RenderLine with an empty row for a line that is not drawn.
  void SkipLine(int line) { RenderLine(line, 0, 0, nullptr, 0, -1); }
  // The whole frame at once, the lines below the screen skipped, and the
  // frame handed over when something changed.
  void FullFrameEnd();
  void HandOverFrame();

  bool colourDisplay_ = true;
  int32_t renderMode_ = 1;
  int32_t aspectIndex_ = 0;
  CVideoRamDevice* pages_[2] = {this, nullptr};
  int32_t displayedPage_ = -1;
  uint8_t* displayedData_ = nullptr;
  bool displayEnabled_ = false;
  bool graphicsMode_ = false;
  int32_t parameters_[kParameterCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t* renderModeRef_;
  int32_t* aspectIndexRef_;
  int32_t timingMode_ = -1;
  int32_t linesPerFrame_ = 0;
  int32_t framesPerSecond_ = 0;
  int32_t stepAccumulator_ = 0;
  int32_t stepSize_ = 0;
  int64_t timingGeneration_ = 0;
  int32_t currentLine_ = 0;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  float aspect_ = 0.0f;
  float defaultAspect_;
  bool frameRenderingAllowed_ = true;
  bool scanlineItemShown_ = false;
  int32_t lineGroup_ = -1;
  common::CMemoryStream frameData_;
  int32_t frameDataMinimum_ = -1;
  int32_t frameDataMaximum_ = -1;
};

}  // namespace emu
