/*
 * Turns timed events into drawn lines and finished frames. Start registers the four callbacks by
 * name, and SetTiming adds one of them with a generation number that the callback compares on each
 * firing. Depending on the event and the render mode, a callback steps currentLine_ through
 * StepLine or draws a whole frame through RenderLines; both reach the virtual RenderLine, and
 * HandOverFrame then passes the result on with aspect_. Changing the displayed page or the frame
 * data requests a full redraw, so that the next drawing does not skip lines whose content is out
 * of date.
 */
#include "emu/devices/display_device.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/sysutil.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/machine_interface.h"
#include "emu/framework/renderer.h"

namespace emu {
namespace {

constexpr float kBaseAspect = 1.4166666f;
constexpr float kMinimumAspect = 1.3333334f;
constexpr float kMaximumAspect = 1.6666666f;
// The ratios of aspect indexes 1 to 5.
constexpr float kFixedAspects[5] = {1.3333334f, 1.4333333f, 1.5f, 1.5666667f, 1.6333333f};

// Start registers the callbacks under these names and SetTiming adds events under them, so both
// must use the same constants.
constexpr const char* kHiEventName = "_HiRenderEvent0";
constexpr const char* kLoEventName = "_LoRenderEvent0";
constexpr const char* kFrEventName = "_FrRenderEvent0";
constexpr const char* kPsEventName = "_PsRenderEvent0";

}  // namespace

// Both references start at the object's own fields, so they can be dereferenced before
// SetSharedSettings is called. The default ratio is measured once here from the screen size.
CDisplayDevice::CDisplayDevice()
    : renderModeRef_(&renderMode_), aspectIndexRef_(&aspectIndex_) {
  int32_t width = 0;
  int32_t height = 0;
  common::GetScreenSize(&width, &height);
  defaultAspect_ = DefaultAspectForScreen(width, height);
  frameData_.Open(0, -1);
}

CDisplayDevice::~CDisplayDevice() { frameData_.Close(); }

float CDisplayDevice::DefaultAspectForScreen(int32_t width, int32_t height) {
  // Small or unknown sizes take the base ratio, which also keeps a zero height out of the division
  // below.
  if (width <= 320 || height <= 200) return kBaseAspect;
  // A 16:10 screen gives the base ratio itself, and the square root softens any departure from it.
  // For 1920x1080, 1.7778 / 1.6 is 1.1111, its root is 1.0541 and the result about 1.493. For
  // 1280x1024 the result is about 1.252, which is raised to 1.3333.
  const double shaped =
      std::sqrt(static_cast<double>(width) / static_cast<double>(height) / 1.6) * 1.4166666;
  float aspect = static_cast<float>(shaped);
  if (aspect < kMinimumAspect) aspect = kMinimumAspect;
  if (aspect > kMaximumAspect) aspect = kMaximumAspect;
  return aspect;
}

float CDisplayDevice::AspectForIndex(int32_t index) const {
  if (index >= 1 && index <= 5) return kFixedAspects[index - 1];
  return defaultAspect_;
}

// ---- Device operations ---------------------------------------------------------

bool CDisplayDevice::Start(int32_t* busRate) {
  if (!CVideoRamDevice::Start(busRate)) return false;
  // No timing is active after a start, so the first SetTiming cannot take its early exit and has
  // to add an event.
  timingMode_ = -1;
  linesPerFrame_ = 0;
  framesPerSecond_ = 0;
  stepAccumulator_ = 0;
  stepSize_ = 0;
  screenWidth_ = 0;
  screenHeight_ = 0;
  currentLine_ = 0;
  timingGeneration_ = 0;
  displayedPage_ = -1;
  // Page 0 is this device itself unless pages_ was changed; writes to it must request redraws from
  // now on because it is the page shown.
  if (pages_[0]) {
    displayedPage_ = 0;
    displayedData_ = pages_[0]->GetBlock();
    pages_[0]->SetRedrawOnWrite(true);
    RequestFullRedraw();
  }
  lineGroup_ = -1;
  displayEnabled_ = true;
  graphicsMode_ = false;
  // The ratio is copied here, and HandOverFrame uses the copy, so a changed index alone does not
  // alter aspect_.
  aspect_ = AspectForIndex(*aspectIndexRef_);
  for (int32_t& parameter : parameters_) parameter = -1;
  // Bound by name, so that a saved state holding one of these events brings
  // it back with its callback.
  if (!eventBus_) return false;
  return eventBus_->RegisterCpuEventName(kHiEventName, OnHiRenderEvent, this) &&
         eventBus_->RegisterEventName(kLoEventName, OnLoRenderEvent, this) &&
         eventBus_->RegisterEventName(kFrEventName, OnFrRenderEvent, this) &&
         eventBus_->RegisterEventName(kPsEventName, OnPsRenderEvent, this);
}

void CDisplayDevice::Stop() {
  // This points into a page's block, so it is dropped before the base class stops.
  displayedData_ = nullptr;
  CVideoRamDevice::Stop();
}

bool CDisplayDevice::Reset(uint32_t flags) {
  if (!CVideoRamDevice::Reset(flags)) return false;
  if ((flags & 0x80) && renderer_) RequestFullRedraw();
  return true;
}

// ---- Display operations --------------------------------------------------------

bool CDisplayDevice::RenderLine(int, int, int, uint32_t*, int, int) { return false; }

bool CDisplayDevice::PrepareFrame() {
  // False covers a missing renderer as well as a size that already fits, which is why RenderLines
  // checks the size again afterwards.
  if (!renderer_ || renderer_->HasFrameSize(screenWidth_, screenHeight_)) return false;
  return renderer_->SetFrameSize(screenWidth_, screenHeight_, false);
}

void CDisplayDevice::OnFrameEvent(int, int) {}

void CDisplayDevice::WriteByte(uint32_t address, uint8_t value) {
  const uint32_t offset = OffsetOf(address);
  if (block_ && offset < static_cast<uint32_t>(size_)) WriteMemory(block_, offset, value);
}

uint8_t CDisplayDevice::ReadByte(uint32_t address) {
  const uint32_t offset = OffsetOf(address);
  uint8_t value = 0xFF;
  if (block_ && offset < static_cast<uint32_t>(size_)) ReadMemory(block_, offset, &value, 0);
  return value;
}

bool CDisplayDevice::GetDisplayInfo(int* mode, int* width, int* height, int* columnCount,
                                    int* rowCount, int* colours, int* a, int* b, int* c) {
  if (mode) *mode = parameters_[kVideoMode];
  if (width) *width = screenWidth_;
  if (height) *height = screenHeight_;
  if (columnCount) *columnCount = parameters_[kColumnCount];
  if (rowCount) *rowCount = parameters_[kRowCount];
  // An unset pixel width reports no colours.
  const int32_t bits = parameters_[kPixelBits];
  // 8 bits give 256 colours; the limit of 30 keeps the shift within a positive int.
  if (colours) *colours = bits >= 0 && bits <= 30 ? 1 << bits : 0;
  if (a) *a = -1;
  if (b) *b = -1;
  if (c) *c = 0;
  return running_;
}

bool CDisplayDevice::IsTextMode() { return !graphicsMode_; }

bool CDisplayDevice::SelectPage(int32_t index) {
  if (index == displayedPage_) return true;
  // The new page is looked up before the old one is touched, so a failed call leaves the display
  // as it was.
  CVideoRamDevice* page = GetPage(index);
  if (!page) return false;
  // Only the page on view should cause redraws when written. With displayedPage_ at -1, GetPage
  // answers null and there is nothing to switch off.
  if (CVideoRamDevice* previous = GetPage(displayedPage_)) previous->SetRedrawOnWrite(false);
  displayedPage_ = index;
  displayedData_ = page->GetBlock();
  page->SetRedrawOnWrite(true);
  RequestFullRedraw();
  return true;
}

// ---- Drawing the frame ---------------------------------------------------------

void CDisplayDevice::StepLine(int line, int group, bool skipOnly, bool* changed) {
  CRenderer* renderer = renderer_;
  // The width must match because RenderLine writes screenWidth_ pixels into the renderer's row;
  // until the renderer has the new size, lines are skipped instead of drawn.
  if (!skipOnly && renderer && line >= 0 && line < renderer->GetHeight() &&
      screenWidth_ == renderer->GetWidth() && renderer->LineNeedsDrawing(line)) {
    // RenderLine comes first in the condition, so the line is drawn even when changed is null.
    if (RenderLine(line, 0, screenWidth_, renderer->GetRow(line), 0, group) && changed) {
      *changed = true;
    }
    renderer->MarkLineDrawn(line);
    return;
  }
  // A skipped line still reaches RenderLine, so a derived device sees every step of the line
  // counter.
  RenderLine(line, 0, 0, nullptr, 0, group);
}

bool CDisplayDevice::RenderLines() {
  CRenderer* renderer = renderer_;
  if (!renderer) return false;
  // A frame made anew counts as changed even if no line reports new pixels.
  bool changed = PrepareFrame();
  if (!renderer->HasFrameSize(screenWidth_, screenHeight_)) return false;
  for (int line = 0; line < screenHeight_; ++line) {
    if (line < renderer->GetHeight() && renderer->LineNeedsDrawing(line)) {
      if (RenderLine(line, 0, screenWidth_, renderer->GetRow(line), 0, -1)) changed = true;
      renderer->MarkLineDrawn(line);
    } else {
      SkipLine(line);
    }
  }
  return changed;
}

void CDisplayDevice::HandOverFrame() {
  if (renderer_) renderer_->EndFrame(true, aspect_);
}

void CDisplayDevice::FullFrameEnd() {
  const bool changed = RenderLines();
  for (int line = screenHeight_; line < linesPerFrame_; ++line) SkipLine(line);
  if (changed) HandOverFrame();
}

// ---- The generic line timing ---------------------------------------------------

bool CDisplayDevice::SetTiming(int32_t width, int32_t height, int32_t linesPerFrame,
                               int32_t framesPerSecond, int32_t kind) {
  // Negative counts are replaced before the range test, so only a negative size or kind can still
  // fail it.
  if (linesPerFrame < 0) linesPerFrame = linesPerFrame_;
  if (framesPerSecond < 0) framesPerSecond = framesPerSecond_;
  if (width < 0 || height < 0 || linesPerFrame < 0 || framesPerSecond < 0 || kind < 0) {
    return false;
  }
  screenWidth_ = width;
  screenHeight_ = height;
  // A call that changes only the screen size ends here, with the running event and its generation
  // kept.
  if (timingMode_ == 0 && linesPerFrame == linesPerFrame_ && framesPerSecond == framesPerSecond_) {
    return true;
  }
  // The new event carries the next number. An event added earlier still holds the old one, so its
  // callback returns false without drawing once the new number is stored.
  const int64_t generation = timingGeneration_ + 1;
  // The product is formed in 64 bits so that the range checks below see the true rate; 262 lines
  // at 60 frames give 15720 lines per second.
  const int64_t lineRate = static_cast<int64_t>(linesPerFrame) * framesPerSecond;
  switch (kind) {
    case 0:
      // Four firings per frame must still fit the bus's 32-bit rate.
      if (!eventBus_ || static_cast<int64_t>(framesPerSecond) * 4 > INT32_MAX) return false;
      if (eventBus_->AddEvent(framesPerSecond * 4, OnFrRenderEvent, this, kFrEventName,
                              generation, false) == 0) {
        return false;
      }
      break;
    case 1: {
      if (!eventBus_ || lineRate > INT32_MAX) return false;
      stepAccumulator_ = 0;
      const int32_t served = eventBus_->AddEvent(static_cast<int32_t>(lineRate), OnLoRenderEvent,
                                                 this, kLoEventName, generation, false);
      if (served <= 0) return false;
      // The step size is the number of lines per firing in thousandths, based on the rate the bus
      // really serves. 200 lines at 50 frames are 10000 lines per second; if 4000 firings are
      // served, each stands for 2.5 lines and the step size is 2500.
      stepSize_ = static_cast<int32_t>(static_cast<double>(lineRate) / served * 1000.0);
      lineGroup_ = 0;
      break;
    }
    case 2: {
      ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
      if (!cpu) return false;
      // A rate of zero adds no event, which also avoids dividing by zero; the new generation still
      // retires the previous event.
      if (lineRate != 0) {
        // Adding 0.5 before the floor rounds to the nearest period: a frequency of 8000000 at
        // 15720 lines per second gives 508.9, so 509.
        const double period =
            std::floor(static_cast<double>(cpu->GetEffectiveFrequency()) / lineRate + 0.5);
        if (period > INT32_MAX ||
            !cpu->AddEvent(static_cast<int32_t>(period), OnHiRenderEvent, this, kHiEventName,
                           generation)) {
          return false;
        }
      }
      break;
    }
    case 3:
      if (!eventBus_ || static_cast<int64_t>(framesPerSecond) * 2 > INT32_MAX) return false;
      if (eventBus_->AddEvent(framesPerSecond * 2, OnPsRenderEvent, this, kPsEventName,
                              generation, false) == 0) {
        return false;
      }
      break;
    default:
      return false;
  }
  // The generation is stored only after the event was added, so on a failure above the older event
  // still matches and keeps running.
  timingGeneration_ = generation;
  linesPerFrame_ = linesPerFrame;
  framesPerSecond_ = framesPerSecond;
  timingMode_ = 0;
  return true;
}

bool CDisplayDevice::OnHiRenderEvent(CComponent* owner, int32_t*, int64_t* value, ICpu*) {
  CDisplayDevice* display = static_cast<CDisplayDevice*>(owner);
  if (*value != display->timingGeneration_) return false;
  // The mode is read on each firing, so a changed setting takes effect without a new SetTiming.
  const int32_t mode = *display->renderModeRef_;
  // Mode 1 draws each line at its own time, so register or memory changes in mid-frame can show;
  // mode 0 leaves all drawing to the end of the frame.
  if (mode == 1) display->StepLine(display->currentLine_, -1, false, nullptr);
  if (++display->currentLine_ < display->linesPerFrame_) return true;
  display->currentLine_ = 0;
  if (mode == 0) {
    display->FullFrameEnd();
  } else {
    // The size is adopted between frames and the frame is handed over even if no pixel changed,
    // unlike in FullFrameEnd.
    display->PrepareFrame();
    display->HandOverFrame();
  }
  return true;
}

bool CDisplayDevice::OnLoRenderEvent(CComponent* owner, CBusEvent* event) {
  CDisplayDevice* display = static_cast<CDisplayDevice*>(owner);
  if (event->value != display->timingGeneration_) return false;
  ICpu* cpu = display->machine_ ? display->machine_->GetCpu() : nullptr;
  const bool maxSpeed = cpu && cpu->IsMaxSpeed();
  auto step = [display, maxSpeed]() {
    // At maximum speed the lines are only counted and skipped here, and the whole frame is drawn
    // once when the last line is reached.
    display->StepLine(display->currentLine_, display->lineGroup_, maxSpeed, nullptr);
    if (++display->currentLine_ < display->linesPerFrame_) return;
    display->currentLine_ = 0;
    // Lines stepped in one firing share a group number. If the frame ends in the middle of a
    // firing, the remaining steps belong to the new frame as group 0.
    display->lineGroup_ = 0;
    if (maxSpeed) {
      display->FullFrameEnd();
    } else {
      display->PrepareFrame();
      display->HandOverFrame();
    }
  };
  step();
  // The accumulator carries the thousandths of a line that the bus rate
  // leaves over; a whole one runs one more step. More than a frame's worth
  // in one firing is not run, and a slow step size cannot drive the
  // accumulator past the int range.
  int64_t accumulator =
      static_cast<int64_t>(display->stepAccumulator_) + display->stepSize_ - 1000;
  int32_t extra = 0;
  while (accumulator > 999) {
    accumulator -= 1000;
    if (extra++ < display->linesPerFrame_) step();
  }
  if (accumulator < INT32_MIN / 2) accumulator = INT32_MIN / 2;
  display->stepAccumulator_ = static_cast<int32_t>(accumulator);
  ++display->lineGroup_;
  return true;
}

bool CDisplayDevice::OnFrRenderEvent(CComponent* owner, CBusEvent* event) {
  CDisplayDevice* display = static_cast<CDisplayDevice*>(owner);
  if (event->value != display->timingGeneration_) return false;
  // The low two bits of the firing count give phases 0 to 3; the frame is drawn in phase 0, after
  // OnFrameEvent has seen that phase.
  const int phase = static_cast<int>(event->fireCount & 3);
  display->OnFrameEvent(phase, 4);
  if (phase == 0) display->FullFrameEnd();
  return true;
}

bool CDisplayDevice::OnPsRenderEvent(CComponent* owner, CBusEvent* event) {
  CDisplayDevice* display = static_cast<CDisplayDevice*>(owner);
  if (event->value != display->timingGeneration_) return false;
  if ((event->fireCount & 1) == 0) {
    for (int line = display->screenHeight_ + 1; line < display->linesPerFrame_; ++line) {
      display->SkipLine(line);
    }
    display->SkipLine(0);
  } else {
    if (display->RenderLines()) display->HandOverFrame();
    if (display->screenHeight_ < display->linesPerFrame_) display->SkipLine(display->screenHeight_);
  }
  return true;
}

// ---- Pages and frame data ------------------------------------------------------

int32_t CDisplayDevice::AddPage(CVideoRamDevice* device, const char* name, const char* id) {
  // There is room for one extra page, and it can be added only while the device is stopped.
  if (running_ || pages_[1]) return -1;
  char defaultName[160];
  char defaultId[80];
  if (!name) {
    std::snprintf(defaultName, sizeof defaultName, "%s Page %ld", GetNameString().GetAnsi(), 1L);
    name = defaultName;
  }
  if (!id) {
    std::snprintf(defaultId, sizeof defaultId, "%s_PAGE%ld", GetShortId().GetAnsi(), 1L);
    id = defaultId;
  }
  const bool created = device == nullptr;
  if (created) device = new CVideoRamDevice();
  if (!AddChild(device, name, id)) {
    // A device made here is deleted when it cannot become a child; one passed in by the caller is
    // left alone.
    if (created) delete device;
    return -1;
  }
  pages_[1] = device;
  return 1;
}

bool CDisplayDevice::MapPage(int32_t index, int32_t firstPage, int32_t pageCount, bool enabled,
                             uint8_t kind) {
  if (running_ || index < 0 || index > 1) return false;
  // Asking for page 1 before it exists creates it with default names, and it stays even if the
  // mapping is then refused.
  if (!pages_[index] && AddPage(nullptr, nullptr, nullptr) < 0) return false;
  return pages_[index]->SetMemoryMapping(firstPage, pageCount, enabled, kind);
}

bool CDisplayDevice::SetPageSize(int32_t index, int32_t sizeKb, uint32_t mask) {
  if (running_ || index < 0 || index > 1) return false;
  // As in MapPage, a missing page is created first.
  if (!pages_[index] && AddPage(nullptr, nullptr, nullptr) < 0) return false;
  return pages_[index]->SetSize(sizeKb, mask);
}

bool CDisplayDevice::SetFrameData(const void* data, int32_t size) {
  // Data that is too long is cut, data that is too short is refused, and a negative limit means
  // none. With a maximum of 1024, 1500 bytes are stored as 1024.
  if (frameDataMaximum_ >= 0 && size > frameDataMaximum_) size = frameDataMaximum_;
  if (size < 0 || (frameDataMinimum_ >= 0 && size < frameDataMinimum_)) return false;
  // Null data is accepted for size 0, which empties the block.
  if (size > 0 && !data) return false;
  if (frameData_.GetSize() != size && !frameData_.SetSize(size)) return false;
  if (size > 0) std::memcpy(frameData_.GetBuffer(), data, static_cast<size_t>(size));
  RequestFullRedraw();
  return true;
}

bool CDisplayDevice::LoadFrameData(common::CStream* stream) {
  if (!stream) return false;
  int64_t size = stream->GetSize();
  // The stream's size stays in 64 bits until the maximum has been applied, so a huge stream can
  // still be loaded in part when a maximum is set.
  if (frameDataMaximum_ >= 0 && size > frameDataMaximum_) size = frameDataMaximum_;
  if (size < 0 || size > INT32_MAX || (frameDataMinimum_ >= 0 && size < frameDataMinimum_)) {
    return false;
  }
  if (frameData_.GetSize() != size && !frameData_.SetSize(size)) return false;
  if (size > 0 && stream->ReadAt(frameData_.GetBuffer(), 0, size) != size) return false;
  RequestFullRedraw();
  return true;
}

// ---- Pixel unpacking -------------------------------------------------------------

namespace {

// count pixels of bits each (1, 2 or 4) from packed bytes.
template <int kBits>
void Unpack(const uint8_t* source, uint32_t* destination, const uint32_t* palette, int count,
            bool mostSignificantFirst) {
  constexpr int kPerByte = 8 / kBits;
  constexpr uint32_t kMask = (1u << kBits) - 1;
  for (int i = 0; i < count; ++i) {
    const int slot = i % kPerByte;
    // With 2 bits per pixel, byte 1Bh holds 00 01 10 11: the shifts 6, 4, 2, 0 give indices 0, 1,
    // 2, 3, and the other order gives 3, 2, 1, 0.
    const int shift = mostSignificantFirst ? (kPerByte - 1 - slot) * kBits : slot * kBits;
    destination[i] = palette[(source[i / kPerByte] >> shift) & kMask];
  }
}

}  // namespace

// The palette needs 2 entries; 9 pixels read two source bytes, as a started byte counts.
void CDisplayDevice::UnpackPixels1(const uint8_t* source, uint32_t* destination,
                                   const uint32_t* palette, int count, bool mostSignificantFirst) {
  Unpack<1>(source, destination, palette, count, mostSignificantFirst);
}

// The palette needs 4 entries, and 5 pixels read two source bytes.
void CDisplayDevice::UnpackPixels2(const uint8_t* source, uint32_t* destination,
                                   const uint32_t* palette, int count, bool mostSignificantFirst) {
  Unpack<2>(source, destination, palette, count, mostSignificantFirst);
}

// The palette needs 16 entries, and 3 pixels read two source bytes.
void CDisplayDevice::UnpackPixels4(const uint8_t* source, uint32_t* destination,
                                   const uint32_t* palette, int count, bool mostSignificantFirst) {
  Unpack<4>(source, destination, palette, count, mostSignificantFirst);
}

}  // namespace emu
