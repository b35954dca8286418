#pragma once
// The Vector-06C video, "Video Device" / "VID". The picture lies in main RAM
// as four 8 KB bit planes (plane 0 at 8000h, 1 at A000h, 2 at C000h, 3 at
// E000h); the byte at offset column * 256 + row of a plane holds eight
// horizontally adjacent positions of one line, bit 7 leftmost, columns 0..31
// from left to right. Screen line y shows row (scroll - y) & FFh.
//
//   256 x 256, 16 colours: pixel colour index = p0 << 3 | p1 << 2 | p2 << 1 | p3
//   512 x 256, 4 colours:  each position gives two pixels, the left one from
//                          planes 2 and 3 (entries 0..3), the right one from
//                          planes 0 and 1 (entries 0, 4, 8, 12)
//
// A CPU-timed line event runs every 192 cycles at 3 MHz (nearest(clock /
// 15600)), 312 events a frame: the events that bring the line counter to
// 40..295 draw screen lines 0..255 as the beam passes them, the one that
// brings it to 296 ends the frame: the frame goes to the renderer, the frame
// interrupt is raised and the scroll register is taken over. A change of
// palette, mode or scroll, and any CPU write to 8000h-FFFFh, makes the next
// 256 drawn lines draw again, so a change in the middle of a frame shows
// from the beam's line on.
//
// Its state, after the display's "_VIDP" and "_VIDD" chunks, without a group:
//   F8 "VER" 00 00  F8 "SMOD" 43 mode  F8 "PALD" C0 64 bytes (16 colours,
//   entry 0 first, little-endian)  F8 "BCID" 00 index  F8 "SCRA" 00 latch
//   F8 "SCRN" 00 pending  F8 "RDRS" 43 line counter  F8 "MODL" 00 model
//   F8 "VBLK" 40 0|1
//
// Everything runs on the emulation thread.
#include <atomic>
#include <cstdint>

#include "emu/devices/display_device.h"

namespace emu {

class CVideoDevice : public CDisplayDevice {
 public:
  static constexpr int32_t kLinesPerFrame = 312;
  static constexpr int32_t kFirstVisibleEvent = 39;  // the event count before screen line 0
  static constexpr int32_t kFrameEndLine = 296;
  static constexpr int32_t kScreenLines = 256;
  static constexpr uint32_t kPictureStart = 0x8000;
  static constexpr uint32_t kPlaneSize = 0x2000;

  CVideoDevice();
  ~CVideoDevice() override;

  // "TraceScreenRender", "BreakScreenRender", "TraceWritePALETTE" and
  // "BreakWritePALETTE" (none with stateOnly), then the display's keys.
  bool BindSettings(common::CValueMap* settings, bool stateOnly) override;
  // A render mode other than 0 and 1 becomes 1 and an aspect index outside
  // 0..5 becomes 0 (false when one changed): a mode the line event does not
  // know would stop every frame and frame interrupt.
  bool ValidateSettings(bool stateOnly) override;
  // The display's start, then the start palette and scroll, the observer on
  // the picture pages and the line event; false when either cannot be had.
  bool Start(int32_t* busRate) override;
  // Takes the observer off the picture pages, then the display's stop.
  void Stop() override;
  // Every reset (a new frame, a new renderer, rebound memory, a loaded
  // state) forgets what the lines last showed.
  bool Reset(uint32_t flags) override;
  void BuildMenu(common::CMenu* menu, int32_t kind) override;
  bool SaveStateData(common::CTaggedArchive& archive) override;
  bool LoadStateData(common::CTaggedArchive& archive, common::CAnsiString* context) override;
  // After a load: the whole loaded picture drawn and handed over at once.
  bool Refresh(common::CAnsiString* context) override;

  // ---- The registers -----------------------------------------------------------
  // The palette port (0Ch-0Fh): the entry of the palette index gets the
  // colour of the value (bits 0-2 red, 3-5 green, 6-7 blue); traced as
  // "=>PALETTE[i]=v = RGB(r,g,b)"; a granted break leaves it unchanged.
  void WritePalette(uint8_t value);
  // The border-colour register (PPI port B): bits 0-3 the palette index,
  // bit 4 the 512-pixel mode (a change redraws every line).
  void WriteBorderRegister(uint8_t value);
  // The scroll register (PPI port A): traced as "=>SCROLL=v"; a granted break
  // leaves it unchanged. It takes effect at the next frame end.
  void WriteScroll(uint8_t value);
  // Replaces the "IRQ" binding by one on line (nothing for a negative line).
  void SetInterruptOutput(int32_t line, uint8_t count, bool enabled);

  // The colour of a palette value: 0xFF000000 | R << 16 | G << 8 | B.
  static uint32_t ColourOf(uint8_t value);

  // ---- Drawing -----------------------------------------------------------------
  // Draws screen line (0..255) when it needs drawing and the frame has the
  // mode's width.
  // With pendingRedraw, a redraw that writes to the picture memory asked
  // for is applied first.
  void RenderScanLine(int line, bool pendingRedraw = false);
  // Gives the renderer the mode's frame size; in render mode 0 draws the
  // lines that need it. false when the frame cannot be had.
  bool RenderFrame();

  static bool OnRenderEvent(CComponent* owner, int32_t* period, int64_t* value, ICpu* cpu);
  static bool OnVideoRamWrite(void* context, uint32_t address, uint32_t size,
                              const void* source);

  // ---- Fields ------------------------------------------------------------------
  uint32_t GetPaletteEntry(int index) const { return palette_[index & 15]; }
  void SetPaletteEntry(int index, uint32_t argb) {
    palette_[index & 15] = argb;
    ForgetDrawnLines();
  }
  uint8_t GetPaletteIndex() const { return paletteIndex_; }
  // Also read on the GUI thread (the status line's graphics mode).
  int32_t GetMode512() const { return mode512_.load(std::memory_order_relaxed); }
  uint8_t GetScrollLatch() const { return scrollLatch_; }
  uint8_t GetScrollPending() const { return scrollPending_; }
  bool IsVerticalBlank() const { return verticalBlank_; }
  int32_t GetLineCounter() const { return lineCounter_; }
  int32_t GetModel() const { return model_; }
  void SetModel(int32_t model) { model_ = model; }
  bool IsInterruptEnabled() const { return irqSignal_; }
  int64_t GetInterruptLine() const { return irqLine_; }
  // The first byte of plane 0; null while the RAM does not reach FFFFh.
  const uint8_t* GetVideoData() const;

  CDebugSwitch traceScreenRender;
  CDebugSwitch breakScreenRender;
  CDebugSwitch traceWritePalette;
  CDebugSwitch breakWritePalette;
  // Read by the scroll register's write; set only from the debugger menu.
  CDebugSwitch traceWriteScroll;
  CDebugSwitch breakWriteScroll;

 private:
  // A full redraw asked for between two line events (by a CPU write, a
  // palette or a mode change) reaches the renderer at the next one: nothing
  // is drawn in between, and a write to the picture costs no renderer call.
  void ApplyPendingRedraw() {
    if (redrawPending_) {
      redrawPending_ = false;
      RequestFullRedraw();
    }
  }
  void EndOfFrame(ICpu* cpu);
  bool InstallObserver();
  // What the lines drawn from now on show no longer follows from their
  // plane bytes alone (another palette or mode, a new frame).
  void ForgetDrawnLines() { ++drawGeneration_; }

  // The plane bytes each column of a line was last drawn from, with the row
  // and the drawing generation they were drawn into. A column whose bytes
  // are the same again, on a line drawn in this generation into the same
  // row, still shows them: a full redraw after a write to the picture
  // memory then costs only the unchanged columns' loads.
  struct CDrawnLine {
    const uint32_t* row = nullptr;
    uint64_t generation = 0;
    uint32_t columns[32] = {};
  };

  int64_t lastFrameCycles_ = 0;
  // Written by the port writes and a loaded state on the emulation thread.
  std::atomic<int32_t> mode512_{0};
  uint32_t palette_[16];
  uint8_t paletteIndex_ = 0;
  uint8_t scrollLatch_ = 0xFF;
  uint8_t scrollPending_ = 0xFF;
  bool verticalBlank_ = true;
  int32_t lineCounter_ = 0;
  int32_t model_ = 0;
  bool redrawPending_ = false;
  uint64_t drawGeneration_ = 1;
  CDrawnLine drawnLines_[kScreenLines];
  // The colours of two neighbouring pixels at once, built from the palette
  // in the drawing generation pairsGeneration_: for 256 pixels a line, entry
  // i holds the colours of indexes i & 15 (left) and i >> 4 (right); for 512,
  // entry i (0..15) the two pixels of one position of colour index i.
  void BuildColourPairs();
  uint64_t pairsGeneration_ = 0;
  uint64_t colourPairs_[256] = {};
  uint64_t colourPairs512_[16] = {};
};

}  // namespace emu
