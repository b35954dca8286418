/*
 * Holds the video's registers and moves the beam. Writes to the palette, the mode or picture
 * memory only set a flag, which the next line event turns into a redraw request; scroll writes
 * wait in a pending register. The line event counts lines, draws the visible ones in mode 1 and at
 * the frame's end hands the picture over, raises the interrupt and latches the scroll. Start needs
 * the memory map and a CPU, since it hangs an observer on the picture pages and the event on the
 * CPU's clock; Stop takes the observer off again.
 */
#include "emu/devices/vector_video.h"

#include <cmath>

#include "emu/framework/cpu_interface.h"
#include "emu/framework/interrupt_service.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/memory_map.h"
#include "emu/framework/renderer.h"

namespace emu {
namespace {

// The DAC levels of the three-bit red and green and the two-bit blue fields.
constexpr uint8_t kLevels3[8] = {0, 36, 74, 112, 144, 178, 220, 255};
constexpr uint8_t kLevels2[4] = {0, 84, 162, 255};

// The start palette repeats these values over the entries.
constexpr uint8_t kStartPalette[4] = {0x80, 0x80, 0x2D, 0x2D};

// Pages are 1 KB: 8000h >> 10 is 32, and 32 pages from there reach FFFFh, the end of the fourth
// plane.
constexpr uint32_t kFirstPicturePage = CVideoDevice::kPictureStart >> 10;  // 32
constexpr uint32_t kPicturePages = 32;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Nearest(double x) {
  return static_cast<int32_t>(x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

}  // namespace

CVideoDevice::CVideoDevice() {
  for (uint32_t& entry : palette_) entry = 0xFF000000u;
  SetName("Video Device");
  SetShortId("VID");
  defaultAspect_ = 4.0f / 3.0f;
  renderMode_ = 1;
  frameRenderingAllowed_ = false;
  scanlineItemShown_ = false;
}

CVideoDevice::~CVideoDevice() = default;

// 2Dh has red 5, green 5 and blue 0, which gives FFB2B200h; 80h has only blue 2 and gives
// FF0000A2h.
uint32_t CVideoDevice::ColourOf(uint8_t value) {
  const uint32_t red = kLevels3[value & 7];
  const uint32_t green = kLevels3[(value >> 3) & 7];
  const uint32_t blue = kLevels2[value >> 6];
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

const uint8_t* CVideoDevice::GetVideoData() const {
  // The last plane ends at FFFFh, so a smaller RAM would let the drawing read past its end.
  if (!memoryMap_ || !memoryMap_->GetRam() || memoryMap_->GetRamSize() < 0x10000) return nullptr;
  return memoryMap_->GetRam() + kPictureStart;
}

void CVideoDevice::SetInterruptOutput(int32_t line, uint8_t count, bool enabled) {
  DeclareIrq(line, enabled, count);
}

// ---- Registers -------------------------------------------------------------------

void CVideoDevice::WritePalette(uint8_t value) {
  const int red = kLevels3[value & 7];
  const int green = kLevels3[(value >> 3) & 7];
  const int blue = kLevels2[value >> 6];
  if (Trace(traceWritePalette, breakWritePalette, "=>PALETTE[%d]=%Xh = RGB(%d,%d,%d)",
            paletteIndex_, value, red, green, blue)) {
    return;
  }
  palette_[paletteIndex_ & 15] = ColourOf(value);
  // The plane bytes are the same as before, so without a new generation the lines would pass as
  // already drawn and keep the old colours.
  ForgetDrawnLines();
  redrawPending_ = true;
}

void CVideoDevice::WriteBorderRegister(uint8_t value) {
  // 13h selects entry 3 and the 512 mode. A new index alone changes nothing on screen, it only
  // directs the next palette write, so a redraw is asked for just when the mode differs.
  paletteIndex_ = value & 0x0F;
  const int32_t mode = (value >> 4) & 1;
  if (mode != GetMode512()) {
    mode512_.store(mode, std::memory_order_relaxed);
    ForgetDrawnLines();
    redrawPending_ = true;
  }
}

void CVideoDevice::WriteScroll(uint8_t value) {
  if (Trace(traceWriteScroll, breakWriteScroll, "=>SCROLL=%Xh", value)) return;
  scrollPending_ = value;
}

// ---- Start ---------------------------------------------------------------------------

bool CVideoDevice::InstallObserver() {
  return memoryMap_ &&
         memoryMap_->SetWriteHandler(kFirstPicturePage, kPicturePages, this, OnVideoRamWrite,
                                     false);
}

bool CVideoDevice::Start(int32_t* busRate) {
  if (!CDisplayDevice::Start(busRate)) return false;
  if (busRate && *busRate < 100) *busRate = 100;
  lastFrameCycles_ = 0;
  paletteIndex_ = 0;
  for (int i = 0; i < 16; ++i) palette_[i] = ColourOf(kStartPalette[i & 3]);
  ForgetDrawnLines();
  RequestFullRedraw();
  scrollPending_ = 0xFF;
  scrollLatch_ = 0xFF;
  // The full redraw was requested directly above, so a flag left from an earlier run has nothing
  // to add.
  redrawPending_ = false;
  if (!InstallObserver()) return false;
  ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  if (!cpu) return false;
  // At 3 MHz this is 192.3, so 192 cycles. A clock under 7800 Hz would round to 0, hence the lower
  // limit of 1.
  int32_t period = Nearest(cpu->GetFrequency() / 15600.0);
  if (period < 1) period = 1;
  if (!cpu->AddEvent(period, OnRenderEvent, this, "RenderEvent", 0)) return false;
  lineCounter_ = 0;
  verticalBlank_ = true;
  return true;
}

void CVideoDevice::Stop() {
  // The pages write straight to RAM again, so that no entry points at a
  // video that may go away before the memory map is cleared.
  if (memoryMap_ && memoryMap_->GetRam() && memoryMap_->GetRamSize() >= 0x10000) {
    memoryMap_->SetWriteHandler(kFirstPicturePage, kPicturePages, this, nullptr, false);
  }
  CDisplayDevice::Stop();
}

bool CVideoDevice::Reset(uint32_t flags) {
  ForgetDrawnLines();
  return CDisplayDevice::Reset(flags);
}

// ---- The line event ------------------------------------------------------------------

bool CVideoDevice::OnRenderEvent(CComponent* owner, int32_t*, int64_t*, ICpu* cpu) {
  CVideoDevice* video = static_cast<CVideoDevice*>(owner);
  const int32_t mode = *video->renderModeRef_;
  const int32_t line = video->lineCounter_ - kFirstVisibleEvent;
  // A visible line applies the pending redraw together with its drawing.
  const bool drawing = mode == 1 && line >= 0 && line < kScreenLines;
  if (!drawing) video->ApplyPendingRedraw();
  switch (mode) {
    case 1: {
      const int32_t old = video->lineCounter_;
      video->lineCounter_ = old + 1;
      if (drawing) {
        video->verticalBlank_ = false;
        video->RenderScanLine(line, true);
      }
      if (video->lineCounter_ == kFrameEndLine) {
        video->verticalBlank_ = true;
        video->EndOfFrame(cpu);
      } else if (video->lineCounter_ >= kLinesPerFrame) {
        video->lineCounter_ = 0;
      }
      return true;
    }
    case 0:
      // Mode 0 draws no single lines: RenderFrame draws the picture in one go when the count
      // reaches 312.
      if (++video->lineCounter_ < kLinesPerFrame) return true;
      video->lineCounter_ = 0;
      video->EndOfFrame(cpu);
      return true;
    default:
      // A mode the video does not know ends the event.
      return false;
  }
}

// The picture is handed over before the scroll is latched, so a scroll value written during a
// frame first shows in the next one. The interrupt and the latch do not depend on RenderFrame: the
// machine keeps its frame timing even when no frame can be had.
void CVideoDevice::EndOfFrame(ICpu* cpu) {
  if (RenderFrame()) {
    renderer_->EndFrame(true, aspect_);
    const int64_t cycles = cpu ? cpu->GetCycles() : 0;
    // The difference is cut to 32 bits so that it fits a long of that size. It counts from the
    // last frame handed over, not from the last frame end.
    Trace(traceScreenRender, breakScreenRender, "Screen rendered after %ld cycles%s",
          static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(cycles - lastFrameCycles_))),
          irqSignal_ ? " (with IRQ)" : "");
    lastFrameCycles_ = cycles;
  }
  if (irqSignal_ && interruptService_) interruptService_->Raise(static_cast<int32_t>(irqLine_), true);
  // A new scroll gives every line another row. The drawn lines need not be forgotten, as their
  // columns are compared by plane bytes and differing ones are drawn again.
  if (scrollLatch_ != scrollPending_) {
    scrollLatch_ = scrollPending_;
    RequestFullRedraw();
  }
}

bool CVideoDevice::OnVideoRamWrite(void* context, uint32_t, uint32_t size, const void*) {
  // Wider writes come back byte by byte once this answers false.
  if (size == 1) static_cast<CVideoDevice*>(context)->redrawPending_ = true;
  return false;
}

bool CVideoDevice::Refresh(common::CAnsiString* context) {
  if (!CDisplayDevice::Refresh(context)) return false;
  redrawPending_ = false;
  ForgetDrawnLines();
  RequestFullRedraw();
  // Mode 0 is set for this one call because only then does RenderFrame draw the lines itself; the
  // real mode must be back before the next line event reads it.
  const int32_t mode = *renderModeRef_;
  *renderModeRef_ = 0;
  const bool drawn = RenderFrame();
  *renderModeRef_ = mode;
  if (drawn) renderer_->EndFrame(true, aspect_);
  // Drawing has used up the first request; this one makes the coming lines draw once more.
  RequestFullRedraw();
  return true;
}

}  // namespace emu
