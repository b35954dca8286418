// The trace and break lines of the devices on the machine's console.
#include <cstdarg>

#include "common/text_console.h"
#include "emu/framework/component.h"
#include "emu/framework/device.h"
#include "emu/framework/machine_interface.h"

namespace emu {

const char* CDevice::GetTraceId() const {
  return GetShortId().IsEmpty() ? GetNameString().GetAnsi() : GetShortId().GetAnsi();
}

// A step count above zero lets the methods with a quiet parameter print even while their trace and
// brk switches are both off.
bool CDevice::IsStepping() const {
  return machine_ && machine_->GetStepCount() > 0;
}

// "[id] text" or, with the suffix " BREAK", "[id BREAK] text".
void CDevice::PrintLine(uint32_t colour, const char* suffix, const char* format,
                        va_list arguments) {
  common::CTextConsole* console = machine_ ? machine_->GetConsole() : nullptr;
  // Without a console only the text is lost: TraceLine and BreakNow ask the machine for the break
  // separately, so their results do not depend on it.
  if (!console) return;
  common::CAnsiString text;
  text.Format("[%s%s] ", GetTraceId(), suffix);
  text.FormatV(format, arguments);
  console->PrintColoured(text, colour, true);
}

// With brk set, machine_ is used unchecked, so every caller tests it first. Each path hands
// arguments to PrintLine at most once; a va_list that has been formatted cannot be walked a second
// time without va_copy.
bool CDevice::TraceLine(uint32_t colour, bool brk, bool stop, const char* format,
                        va_list arguments) {
  if (!brk) {
    PrintLine(colour, "", format, arguments);
    return false;
  }
  bool traceAnyway = false;
  // stop goes in as the caller's wish and is read again after the call, so the machine's answer
  // counts, not the value passed in.
  const bool granted = machine_->RequestBreak(&stop, &traceAnyway);
  if (granted) {
    PrintLine(kColorBreak, " BREAK", format, arguments);
  } else if (traceAnyway) {
    // A refused break prints in the break colour but without the BREAK suffix, and only if the
    // machine asks for it. The caller's trace switch is not known here, so with brk set the
    // machine alone decides whether a line appears.
    PrintLine(kColorBreak, "", format, arguments);
  }
  return granted && stop;
}

bool CDevice::Trace(bool trace, bool brk, const char* format, ...) {
  // Leaving before va_start keeps a switched-off trace free of formatting, and gives TraceLine the
  // machine it relies on.
  if (!machine_ || !(trace || brk)) return false;
  va_list arguments;
  va_start(arguments, format);
  const bool stop = TraceLine(kColorTrace, brk, true, format, arguments);
  va_end(arguments);
  return stop;
}

// Passes false as the stop wish and drops the result, so the calling code never learns of a stop.
void CDevice::TraceNoStop(bool trace, bool brk, const char* format, ...) {
  if (!machine_ || !(trace || brk)) return;
  va_list arguments;
  va_start(arguments, format);
  TraceLine(kColorTrace, brk, false, format, arguments);
  va_end(arguments);
}

bool CDevice::TraceQuiet(bool trace, bool brk, bool quiet, const char* format, ...) {
  // quiet outranks everything, brk included: no line is printed and no break is requested. With
  // trace and brk off but a step count of 3, the line is printed plainly and the result is false.
  if (!machine_ || quiet || !(trace || brk || IsStepping())) return false;
  va_list arguments;
  va_start(arguments, format);
  const bool stop = TraceLine(kColorTrace, brk, true, format, arguments);
  va_end(arguments);
  return stop;
}

void CDevice::TraceQuietNoStop(bool trace, bool brk, bool quiet, const char* format, ...) {
  if (!machine_ || quiet || !(trace || brk || IsStepping())) return;
  va_list arguments;
  va_start(arguments, format);
  TraceLine(kColorTrace, brk, false, format, arguments);
  va_end(arguments);
}

// The read colour shows only on plain lines; once brk is set, TraceLine prints in kColorBreak.
bool CDevice::TraceRead(bool trace, bool brk, bool quiet, const char* format, ...) {
  if (!machine_ || quiet || !(trace || brk || IsStepping())) return false;
  va_list arguments;
  va_start(arguments, format);
  const bool stop = TraceLine(kColorReadTrace, brk, true, format, arguments);
  va_end(arguments);
  return stop;
}

bool CDevice::TraceWrite(bool trace, bool brk, bool quiet, const char* format, ...) {
  if (!machine_ || quiet || !(trace || brk || IsStepping())) return false;
  va_list arguments;
  va_start(arguments, format);
  const bool stop = TraceLine(kColorWriteTrace, brk, true, format, arguments);
  va_end(arguments);
  return stop;
}

// The caller chooses the stop wish: with false, a granted break still prints its BREAK line but
// returns false unless the machine turns the wish to true.
bool CDevice::TraceStop(bool trace, bool brk, bool stop, bool quiet, const char* format, ...) {
  if (!machine_ || quiet || !(trace || brk || IsStepping())) return false;
  va_list arguments;
  va_start(arguments, format);
  const bool stops = TraceLine(kColorTrace, brk, stop, format, arguments);
  va_end(arguments);
  return stops;
}

// Goes straight to PrintLine, so an event can show up while stepping but never requests a break.
void CDevice::TraceEvent(bool trace, bool quiet, const char* format, ...) {
  if (!machine_ || quiet || !(trace || IsStepping())) return;
  va_list arguments;
  va_start(arguments, format);
  PrintLine(kColorTrace, "", format, arguments);
  va_end(arguments);
}

void CDevice::TraceNow(bool trace, const char* format, ...) {
  if (!machine_ || !trace) return;
  va_list arguments;
  va_start(arguments, format);
  PrintLine(kColorTrace, "", format, arguments);
  va_end(arguments);
}

bool CDevice::BreakNow(bool brk, const char* format, ...) {
  if (!machine_ || !brk) return false;
  va_list arguments;
  va_start(arguments, format);
  // Unlike in TraceLine, the line is printed before the request, so it appears even when the
  // machine refuses the break; traceAnyway is therefore not looked at.
  PrintLine(kColorBreak, " BREAK", format, arguments);
  va_end(arguments);
  bool stop = true;
  bool traceAnyway = false;
  const bool granted = machine_->RequestBreak(&stop, &traceAnyway);
  return granted && stop;
}

// Depends on no switch and adds no device id; text that formats to nothing prints no empty line.
void CDevice::PrintInfo(const char* format, ...) {
  common::CTextConsole* console = machine_ ? machine_->GetConsole() : nullptr;
  if (!console) return;
  common::CAnsiString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  if (!text.IsEmpty()) console->PrintColoured(text, kColorTrace, true);
}

void CDevice::PrintMachineError(const char* format, ...) {
  common::CTextConsole* console = machine_ ? machine_->GetConsole() : nullptr;
  if (!console) return;
  common::CAnsiString text;
  va_list arguments;
  va_start(arguments, format);
  text.FormatV(format, arguments);
  va_end(arguments);
  if (!text.IsEmpty()) console->PrintColoured(text, kColorError, true);
}

}  // namespace emu
