// The six counting modes of a timer channel. Each handler works out, for the
// master time t, the count, the whole periods completed since the previous
// evaluation and OUT, and keeps the wave shape that the sound records.
//
// Counts are worked out as whole clocks left, n - floor(elapsed * n / CETM),
// rather than ceil((1 - elapsed / CETM) * n): the two agree, and the first
// stays exact where the time falls on a clock edge.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "emu/devices/pit_channel.h"
#include "emu/devices/pit_periods.h"

namespace emu {
namespace {

// A double as a whole number, kept well inside the int64 range.
int64_t ToWhole(double value) {
  constexpr double kLimit = 4.0e18;
  if (!(value > -kLimit)) return value != value ? 0 : static_cast<int64_t>(-kLimit);
  if (value >= kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(value);
}

}  // namespace

CPitChannel::CountHandler CPitChannel::HandlerOf(uint8_t control) {
  switch ((control >> 1) & 7) {
    case 0: return &CPitChannel::CountMode0;
    case 1: return &CPitChannel::CountMode1;
    case 2:
    case 6: return &CPitChannel::CountMode2;
    case 3:
    case 7: return &CPitChannel::CountMode3;
    case 4: return &CPitChannel::CountMode4;
    default: return &CPitChannel::CountMode5;
  }
}

double CPitChannel::Length(uint32_t clocks) const {
  if (ChannelClock == 0) return 0.0;
  return static_cast<double>(BFRQ) * clocks / ChannelClock;
}

int64_t CPitChannel::ClocksLeft(double now) const {
  const double elapsed = std::max(0.0, now - STTM);
  return static_cast<int64_t>(CRU) - ToWhole(std::floor(elapsed * CRU / CETM));
}

void CPitChannel::SetShapeHigh() {
  CER = true;
  CES = true;
  CEH = -1.0;
  CEHX = -1.0;
}

bool CPitChannel::CountIdle(int64_t, uint16_t* count, uint32_t* periods) {
  *count = 0;
  *periods = 0;
  return false;
}

bool CPitChannel::FinishOneShot(double now, uint16_t* count) {
  const int64_t left = ClocksLeft(now);
  if (left > 0) {
    *count = static_cast<uint16_t>(left);
    return false;
  }
  *count = 0;
  CETM = 0.0;
  return true;
}

// Mode 0: OUT low from the load until the count runs out, then high; the
// count stops at 0. A two-byte load freezes the count between its bytes.
bool CPitChannel::CountMode0(int64_t time, uint16_t* count, uint32_t* periods) {
  *periods = 0;
  if (MNOD) {
    *count = 0;
    CER = true;
    CES = false;
    CEL = -1.0;
    CELX = -1.0;
    return false;
  }
  if (!INPT || DWRS == 4) {
    // The time base keeps running.
    *count = CE;
    CER = true;
    CES = SGNL;
    CEH = CEL = CEHX = CELX = -1.0;
    return SGNL;
  }
  const double now = static_cast<double>(time);
  if (RSTA & kNullCount) {
    const uint16_t n = CR;
    if (n == 0) {
      CETM = 0.0;
      SetShapeHigh();
    } else {
      CETM = Length(n);
      CER = true;
      CES = false;
      CEL = 1.0;
      CEH = -1.0;
      CEHX = -1.0;
    }
    STTM = now;
    CRU = n;
    RSTA &= static_cast<uint8_t>(~kNullCount);
  }
  if (CETM == 0.0) {
    *count = 0;
    return true;
  }
  return FinishOneShot(now, count);
}

// Mode 1: a rising gate starts the count with OUT low; OUT rises when it runs
// out. A new rising gate starts it again.
bool CPitChannel::CountMode1(int64_t time, uint16_t* count, uint32_t* periods) {
  *periods = 0;
  if (MNOD) {
    *count = 0;
    SetShapeHigh();
    return true;
  }
  const double now = static_cast<double>(time);
  if (!LGAT && INPT && CR != 0) {
    const uint16_t n = CR;
    CER = true;
    CES = false;
    CEL = CELX = 1.0;
    CEH = CEHX = -1.0;
    CETM = Length(n);
    STTM = now;
    CRU = n;
    RSTA &= static_cast<uint8_t>(~kNullCount);
    LGAT = true;
  }
  if (CETM == 0.0) {
    *count = 0;
    SetShapeHigh();
    return true;
  }
  return FinishOneShot(now, count);
}

bool CPitChannel::CountMode2(int64_t time, uint16_t* count, uint32_t* periods) {
  return CountPeriodic(time, count, periods, false);
}

bool CPitChannel::CountMode3(int64_t time, uint16_t* count, uint32_t* periods) {
  return CountPeriodic(time, count, periods, true);
}

// Mode 2 (rate generator): OUT low for the last clock of every period of n
// clocks. Mode 3 (square wave): OUT high for the first half of the period
// ((n + 1) / 2 clocks for an odd n), low for the rest. A new count is taken
// when the running period ends.
bool CPitChannel::CountPeriodic(int64_t time, uint16_t* count, uint32_t* periods, bool square) {
  *periods = 0;
  if (MNOD) {
    *count = 0;
    SetShapeHigh();
    return true;
  }
  if (!INPT) {
    *count = CE;
    SetShapeHigh();
    if (square) CECO = false;
    return true;
  }
  const double now = static_cast<double>(time);
  if (RSTA & kNullCount) {
    // A running count hands over at the end of the period in which the new
    // count arrived (CEFF periods had passed at its arrival); with none
    // running the new count starts now.
    const bool running = CRU != 0 && CETM > 0.0;
    const double end = running ? STTM + static_cast<double>(CEFF + 1) * CETM : now;
    if (end <= now) {
      const uint16_t n = CR;
      if (n == 0) {
        CETM = 0.0;
      } else {
        if (n != CRU || !KeepShapeOnSameCount) {
          CER = true;
          CES = true;
          if (!square) {
            CEL = CELX = 1.0 / n;
            CEH = CEHX = 1.0 - 1.0 / n;
          } else if (n % 2 == 0) {
            CECO = true;
            CEH = CEL = CEHX = CELX = 0.5;
          } else {
            CECO = true;
            CEH = CEHX = (n + 1) * 0.5 / n;
            CEL = CELX = (n - 1) * 0.5 / n;
          }
        }
        if (running) *periods = 1;
        STTM = end;
        CRU = n;
        CEFF = 0;
        RSTA &= static_cast<uint8_t>(~kNullCount);
        CETM = Length(n);
      }
    }
  }
  if (CETM == 0.0) {
    *count = 0;
    SetShapeHigh();
    if (square) CECO = false;
    return true;
  }
  const double elapsed = std::max(0.0, now - STTM);
  CPeriodPosition position;
  double into;
  int64_t whole;
  int64_t left;
  if (WholePeriodPosition(elapsed, CETM, CRU, &position)) {
    into = static_cast<double>(position.into);
    whole = position.whole;
    left = position.left;
  } else {
    into = std::fmod(elapsed, CETM);
    whole = ToWhole(std::nearbyint((elapsed - into) / CETM));
    left = static_cast<int64_t>(CRU) - ToWhole(std::floor(into * CRU / CETM));
  }
  if (whole > CEFF) {
    const int64_t passed = whole - CEFF;
    const uint64_t total = static_cast<uint64_t>(*periods) + static_cast<uint64_t>(passed);
    *periods = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
    CEFF = whole;
  }
  if (left < 1) left = 1;
  *count = static_cast<uint16_t>(left);
  if (!square) return left != 1;
  // The high part is the half-open start of the period, as the count is.
  return into / CETM < CEH;
}

// Modes 4 and 5: OUT high; n + 1 clocks after the count was taken OUT goes
// low for about one clock, then high again; the count stops at 0.
void CPitChannel::TakeStrobeCount(double now) {
  const uint16_t n = CR;
  CER = true;
  CES = true;
  CEL = 1.0 / (n + 1.0);
  CEH = 1.0 - 1.0 / (n + 1.0);
  CELX = 0.0;
  CEHX = -1.0;
  CETM = Length(static_cast<uint32_t>(n) + 1);
  STTM = now;
  CRU = n;
  RSTA &= static_cast<uint8_t>(~kNullCount);
}

bool CPitChannel::FinishStrobe(double now, uint16_t* count) {
  if (CETM == 0.0) {
    *count = 0;
    SetShapeHigh();
    return true;
  }
  const int64_t left = ClocksLeft(now);
  if (left < 0) {
    *count = 0;
    CETM = 0.0;
    return true;
  }
  *count = static_cast<uint16_t>(left);
  return left != 0;
}

bool CPitChannel::CountMode4(int64_t time, uint16_t* count, uint32_t* periods) {
  *periods = 0;
  if (MNOD) {
    *count = 0;
    SetShapeHigh();
    return true;
  }
  if (!INPT) {
    *count = CE;
    CER = true;
    CES = SGNL;
    CEH = CEL = CEHX = CELX = -1.0;
    return SGNL;
  }
  const double now = static_cast<double>(time);
  if (RSTA & kNullCount) TakeStrobeCount(now);
  return FinishStrobe(now, count);
}

// Mode 5: a rising gate triggers the strobe count.
bool CPitChannel::CountMode5(int64_t time, uint16_t* count, uint32_t* periods) {
  *periods = 0;
  if (MNOD) {
    *count = 0;
    SetShapeHigh();
    return true;
  }
  const double now = static_cast<double>(time);
  if (!LGAT && INPT) {
    TakeStrobeCount(now);
    LGAT = true;
  }
  return FinishStrobe(now, count);
}

}  // namespace emu
