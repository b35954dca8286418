// What the GUI thread shows of the core: the display refresh, the status
// line text, the instruction line and the machine's drives.
#include "common/list.h"
#include "common/text.h"
#include "emu/core/emu_core.h"
#include "emu/core/emulator_registry.h"
#include "emu/framework/computer.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/drive_manager.h"
#include "emu/framework/renderer.h"

namespace emu {

namespace {

constexpr int32_t kTextSpeed = 93;

}  // namespace

// Serves one view per call, the console or the machine's screen. A pending switch to the console
// is carried out first, so the same call already draws the new view. The result is true on every
// path.
bool CEmuCore::RefreshDisplay(bool reprintInformation, bool force, int32_t) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return true;
  // The view switch that a break or a finished step asked for.
  if (consoleRequest_.exchange(false) && !consoleView_.load()) ShowConsole(true, false);
  if (consoleView_.load() && consoleRenderer_) {
    if (pendingWindow_) consoleRenderer_->AttachWindow(pendingWindow_);
    // While an agreement is pending the console keeps its text and the machine information is not
    // printed.
    if (reprintInformation && !IsAgreementPending() && machine_) {
      console_.Clear();
      common::CStringList lines;
      machine_->GetInfoText(lines);
      console_.PrintList(lines);
    }
    // Must come before the IsChanged test: a new size marks the console as changed, so its frame
    // is drawn again at that size before it is presented.
    if (consoleRenderer_->ResizeToClient()) console_.MarkChanged();
    if (console_.IsChanged()) consoleRenderer_->EndFrame(false, 0.0f);
    consoleRenderer_->PresentIfNeeded(force);
  } else if (screenRenderer_ && !idleRequest_.load()) {
    if (pendingWindow_) screenRenderer_->AttachWindow(pendingWindow_);
    // Counts only the calls in which the renderer reports a presented frame.
    if (screenRenderer_->PresentIfNeeded(force)) presentedFrames_.fetch_add(1);
  }
  return true;
}

// Builds the name followed by details in brackets, for example "X (C, Speed=100)" for a machine X
// with clock text C at speed 100. The text stays empty when the core is not alive or has no
// machine.
void CEmuCore::GetStatusText(common::CWideString& out) {
  common::CLockGuard guard(&coreLock_);
  out.Clear();
  if (!alive_.load() || !machine_) return;
  common::CAnsiString name;
  name.Format("%s%s", "", machine_->GetName() ? machine_->GetName() : "");
  if (name.IsEmpty()) name.AssignAnsi("Unknown");
  out.Assign(name);
  // -1 stands for no run: it drops the speed part and is also passed to GetClockText as false.
  const int32_t speed = active_.load() ? speed_.load() : -1;
  common::CAnsiString clock;
  machine_->GetClockText(clock, speed >= 0);
  common::CWideString details(clock.GetWide());
  if (speed >= 0) {
    details.AppendAnsi(", ");
    details.Append(common::GetText(kTextSpeed, "Speed"));
    common::CAnsiString value;
    value.Format("=%ld", static_cast<long>(speed));
    details.Append(value);
  }
  // The warning needs the emulation view, a machine that asks for it and a renderer with VSync on.
  if (screenRenderer_ && !consoleView_.load() && machine_->WarnsOfVSync() &&
      screenRenderer_->GetVSync(false)) {
    details.AppendAnsi(", VSYNC ON is Slower!");
  }
  if (!details.IsEmpty()) {
    out.AppendAnsi(" (");
    out.Append(details);
    out.AppendAnsi(")");
  }
}

// Returns false before touching the output when there is no run, machine or CPU. It takes no lock
// or hold itself; the console commands call it with the emulation thread already held.
bool CEmuCore::FormatInstructionLine(common::CString& out) {
  if (!active_.load() || !machine_) return false;
  ICpu* cpu = machine_->GetCpu(0);
  if (!cpu) return false;
  out.Clear();
  common::CAnsiString texts[7];
  // Element 0 takes the instruction kind and elements 1 to 7 the column widths, so the width of
  // texts[i] is numbers[i + 1].
  int32_t numbers[8] = {};
  cpu->Disassemble(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                   &numbers[0], &numbers[1], &numbers[2], &numbers[3], &numbers[4], &numbers[5],
                   &numbers[6], &numbers[7]);
  if (texts[0].IsEmpty()) {
    // The address in the width the address mask asks for.
    const uint64_t mask = cpu->GetAddressMask();
    // Eight digits unless the mask says otherwise: 0xFFFF gives four, 0xFFFFFF stays at eight.
    int32_t width = 8;
    const char* format = "%.8X";
    if (mask >> 32) {
      width = 16;
      format = "%.16X";
    } else if (mask <= 0xFFFF) {
      width = 4;
      format = "%.4X";
    }
    // Replaces only a missing width. Left at zero, it would make the loop below cut the address
    // down to "..".
    if (numbers[1] <= 0) numbers[1] = width;
    texts[0].Format(format, static_cast<unsigned>(cpu->GetPc()));
  }
  // Separators in front of the columns; the bracket opened by the first is closed after the
  // address column.
  static const char* const kPrefixes[7] = {"[", " ", "  ", " ", "  ", " ", " "};
  for (int i = 0; i < 7; ++i) {
    const common::CAnsiString& text = texts[i];
    int32_t width = numbers[i + 1];
    common::CAnsiString column;
    // A text that fits is padded on the right so that the columns line up: "LD" in width 5 gets
    // three blanks.
    if (width >= text.GetLength()) {
      column.Format("%s%-*.*s", kPrefixes[i], width, width, text.GetAnsi());
    } else {
      // Cut to the width: the first width - 2 characters and "..".
      if (width <= 1) width = 2;
      // The width is at least 2 here, so the length taken from the text can't be negative.
      // "ABCDEFGH" in width 5 becomes "ABC..".
      column.Format("%s%-*.*s..", kPrefixes[i], width - 2, width - 2, text.GetAnsi());
    }
    if (i == 0) column.AppendAnsi("]");
    out.Append(column);
  }
  return true;
}

// Any output pointer may be null; its kind still counts towards the returned sum. Without a drive
// manager the outputs are zero, but when the core is not alive they are left as they were.
int32_t CEmuCore::GetDriveCounts(int32_t* fdd, int32_t* hdd, int32_t* cart, int32_t* cdd,
                                 int32_t* rom) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return 0;
  // The order must match the manager's kind numbers, because the loop uses the kind as index into
  // this array.
  int32_t* outputs[kDriveKindCount] = {fdd, hdd, cart, cdd, rom};
  for (int32_t* output : outputs) {
    if (output) *output = 0;
  }
  CDriveManager* drives = machine_ ? machine_->GetPartDriveManager() : nullptr;
  if (!drives) return 0;
  int32_t sum = 0;
  for (int kind = 0; kind < kDriveKindCount; ++kind) {
    const int32_t count = drives->GetDriveCount(kind);
    if (outputs[kind]) *outputs[kind] = count;
    sum += count;
  }
  return sum;
}

// The index runs over the drives of all kinds together. Null is returned for an index out of
// range, and also when there is no machine or drive manager.
CDrive* CEmuCore::GetDrive(int32_t index) {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load()) return nullptr;
  CDriveManager* drives = machine_ ? machine_->GetPartDriveManager() : nullptr;
  if (!drives || index < 0 || index >= static_cast<int32_t>(drives->allDrives.size())) {
    return nullptr;
  }
  return drives->allDrives[static_cast<size_t>(index)];
}

// The lock covers only the lookup, not what the caller does with the pointer afterwards.
CDriveManager* CEmuCore::GetDriveManager() {
  common::CLockGuard guard(&coreLock_);
  if (!alive_.load() || !machine_) return nullptr;
  return machine_->GetPartDriveManager();
}

}  // namespace emu
