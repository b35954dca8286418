// The devices' trace and break lines on the machine's console.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "common/system.h"
#include "common/text_console.h"
#include "emu/framework/device.h"
#include "framework/test_doubles.h"

namespace {

struct Line {
  std::string text;
  uint32_t colour;
  bool operator==(const Line& other) const {
    return text == other.text && colour == other.colour;
  }
};

// Declared in the same namespace as Line, because gtest finds the operator through the argument's
// type; otherwise a failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << '"' << line.text << "\" " << std::hex << line.colour << std::dec;
}

// Expected colours by kind of line. kTrace also covers information lines, and kBreak replaces the
// read and write colours once a break is granted.
constexpr uint32_t kTrace = 0xFF9696FFu;
constexpr uint32_t kBreak = 0xFFFF4B4Bu;
constexpr uint32_t kRead = 0xFFAFAF73u;
constexpr uint32_t kWrite = 0xFF00C896u;
constexpr uint32_t kError = 0xFFFF3C3Cu;

// A machine whose emulation core may or may not have a break handler.
class CBreakMachine : public frameworktest::CFakeMachine {
 public:
  // The count and the incoming stop flag are noted first, so a test sees what was asked even when
  // the answer is no. With a handler, held and grant act independently: held with grant returns
  // true but clears *stop, which means print the line and carry on.
  bool RequestBreak(bool* stop, bool* traceAnyway) override {
    ++requests;
    lastStop = *stop;
    if (!handler) return IMachine::RequestBreak(stop, traceAnyway);
    if (held) *stop = false;
    return grant;
  }
  bool handler = false;
  bool held = false;
  bool grant = true;
  bool lastStop = false;
  int requests = 0;
};

class TraceLines : public testing::Test {
 protected:
  TraceLines() {
    // Some tests print the same line twice in a row, which must arrive as two lines.
    console_.SetIgnoreDuplicates(false);
    machine_.console = &console_;
    // The machine reads its step count through this pointer, so a test changes stepping by
    // assigning steps_, even from another thread.
    machine_.stepCount = &steps_;
    ppi_.SetName("PPI_1 I8255");
    ppi_.SetShortId("PPI_1");
    ppi_.Bind(&machine_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // The lines printed since the last call.
  std::vector<Line> Lines() {
    // Printed lines wait in a pending list until flushed, and the line count does not include them
    // before that.
    console_.FlushPending();
    std::vector<Line> lines;
    for (int i = seen_; i < console_.GetLineCount(); ++i) {
      common::CAnsiString text;
      uint32_t colour = 0;
      console_.GetLine(i, text, &colour);
      lines.push_back(Line{text.GetAnsi(), colour});
    }
    // The console is not cleared between calls; this index alone separates new lines from those
    // already returned.
    seen_ = console_.GetLineCount();
    return lines;
  }

  common::CTextConsole console_;
  CBreakMachine machine_;
  std::atomic<int32_t> steps_{0};
  // Declared after the console, the machine and the step count that it works through, so it is
  // destroyed before them.
  emu::CDevice ppi_;
  int seen_ = 0;
};

}  // namespace

TEST_F(TraceLines, TraceLineOrBreakLineByTheSwitches) {
  emu::CDebugSwitch trace = false;
  emu::CDebugSwitch brk = false;
  EXPECT_FALSE(ppi_.Trace(trace, brk, "=>A=%.2Xh", 0x3C));
  EXPECT_EQ(machine_.requests, 0);  // both clear: the machine is not asked
  EXPECT_EQ(Lines(), std::vector<Line>{});

  trace = true;
  // The trace switch alone prints the line but asks for no break, so the request count stays at 0.
  // The format turns 0x3C into 3Ch.
  EXPECT_FALSE(ppi_.Trace(trace, brk, "=>A=%.2Xh", 0x3C));
  EXPECT_EQ(machine_.requests, 0);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1] =>A=3Ch", kTrace}}));

  // No break handler in the core: the line is printed all the same, without
  // the suffix, in the break colour.
  brk = true;
  EXPECT_FALSE(ppi_.Trace(trace, brk, "<=B"));
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1] <=B", kBreak}}));

  machine_.handler = true;
  // With a handler that grants, the line gains the BREAK suffix and the call returns true, telling
  // the caller to stop. lastStop shows that this form asks with the stop flag set.
  EXPECT_TRUE(ppi_.Trace(false, true, "<=C"));
  EXPECT_TRUE(machine_.lastStop);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1 BREAK] <=C", kBreak}}));

  // Granted while breaks are held: the line, but no stop.
  machine_.held = true;
  EXPECT_FALSE(ppi_.Trace(false, true, "<=C"));
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1 BREAK] <=C", kBreak}}));

  // Refused by the handler: nothing at all.
  machine_.held = false;
  machine_.grant = false;
  // The trace switch is set here too, yet a refusal also drops the line that tracing alone would
  // have printed.
  EXPECT_FALSE(ppi_.Trace(true, true, "<=C"));
  EXPECT_EQ(Lines(), std::vector<Line>{});
}

TEST_F(TraceLines, QuietFormsPrintWhileSteppingUnlessQuiet) {
  ppi_.TraceQuietNoStop(false, false, false, "idle");
  EXPECT_FALSE(ppi_.TraceQuiet(false, false, false, "idle"));
  EXPECT_EQ(Lines(), std::vector<Line>{});
  // A non-zero step count makes these forms print although both switches are clear.
  steps_ = 1;
  EXPECT_FALSE(ppi_.TraceQuiet(false, false, false, "step %d", 1));
  // The last flag before the format means quiet, and it wins over both the trace switch and the
  // stepping.
  EXPECT_FALSE(ppi_.TraceQuiet(true, false, true, "a debugger look"));
  EXPECT_FALSE(ppi_.TraceRead(false, false, false, "<=C=%.2Xh", 0x80));
  EXPECT_FALSE(ppi_.TraceWrite(false, false, false, "=>MODE=%.2Xh", 0x9B));
  // Quiet also wins over the break switch: the machine is not even asked, as the zero request
  // count below confirms.
  EXPECT_FALSE(ppi_.TraceRead(true, true, true, "quiet read"));
  ppi_.TraceEvent(false, false, "event");
  ppi_.TraceEvent(true, true, "quiet event");
  EXPECT_EQ(machine_.requests, 0);
  // Outside a break, reads and writes have colours of their own, while plain steps and events
  // share the trace colour.
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1] step 1", kTrace},
                                        {"[PPI_1] <=C=80h", kRead},
                                        {"[PPI_1] =>MODE=9Bh", kWrite},
                                        {"[PPI_1] event", kTrace}}));
  steps_ = 0;
  ppi_.TraceEvent(false, false, "event");
  // TraceNow looks at its own condition alone: with the step count back at 0, false prints nothing
  // and true still prints.
  ppi_.TraceNow(false, "now");
  ppi_.TraceNow(true, "now %s", "too");
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1] now too", kTrace}}));
}

TEST_F(TraceLines, StopFlagsOfTheBreakingForms) {
  machine_.handler = true;
  EXPECT_TRUE(ppi_.TraceWrite(false, true, false, "=>A"));
  EXPECT_TRUE(ppi_.TraceRead(false, true, false, "<=A"));
  // The caller's own stop flag: a granted break that must not stop.
  EXPECT_FALSE(ppi_.TraceStop(false, true, false, false, "go on"));
  EXPECT_FALSE(machine_.lastStop);
  EXPECT_TRUE(ppi_.TraceStop(false, true, true, false, "stop"));
  // The no-stop forms ask with the stop flag clear.
  ppi_.TraceNoStop(false, true, "timer");
  EXPECT_FALSE(machine_.lastStop);
  ppi_.TraceQuietNoStop(false, true, false, "video");
  // One request for each of the six calls, including the no-stop forms, which return nothing but
  // still need the grant to print.
  EXPECT_EQ(machine_.requests, 6);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1 BREAK] =>A", kBreak},
                                        {"[PPI_1 BREAK] <=A", kBreak},
                                        {"[PPI_1 BREAK] go on", kBreak},
                                        {"[PPI_1 BREAK] stop", kBreak},
                                        {"[PPI_1 BREAK] timer", kBreak},
                                        {"[PPI_1 BREAK] video", kBreak}}));
}

TEST_F(TraceLines, BreakNowPrintsBeforeItAsks) {
  EXPECT_FALSE(ppi_.BreakNow(false, "never"));
  EXPECT_EQ(machine_.requests, 0);
  // The BREAK suffix appears even without a handler, unlike with Trace, because the line is
  // written before the answer is known.
  EXPECT_FALSE(ppi_.BreakNow(true, "no handler"));  // printed, not granted
  machine_.handler = true;
  EXPECT_TRUE(ppi_.BreakNow(true, "granted"));
  machine_.held = true;
  EXPECT_FALSE(ppi_.BreakNow(true, "held"));
  machine_.held = false;
  machine_.grant = false;
  // For the same reason a refused break leaves its line on the console, where Trace would print
  // nothing.
  EXPECT_FALSE(ppi_.BreakNow(true, "refused"));
  // Four requests from five calls: a false condition neither prints nor asks.
  EXPECT_EQ(machine_.requests, 4);
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[PPI_1 BREAK] no handler", kBreak},
                                        {"[PPI_1 BREAK] granted", kBreak},
                                        {"[PPI_1 BREAK] held", kBreak},
                                        {"[PPI_1 BREAK] refused", kBreak}}));
}

TEST_F(TraceLines, IdsInfoAndErrors) {
  emu::CDevice speaker;
  speaker.SetName("Speaker");
  speaker.Bind(&machine_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  speaker.TraceNow(true, "=>SCROLL=%Xh", 0xFF);  // no short id: the name
  // An empty text adds no line at all, for information and for errors alike. Neither kind gets the
  // device's id in front.
  ppi_.PrintInfo("%s", "");
  ppi_.PrintInfo("[DONE] State saved to \"%s\"", "a.sav");
  ppi_.PrintMachineError("%s", "");
  ppi_.PrintMachineError("[ERROR] Cannot dump CPU state");
  EXPECT_EQ(Lines(), (std::vector<Line>{{"[Speaker] =>SCROLL=FFh", kTrace},
                                        {"[DONE] State saved to \"a.sav\"", kTrace},
                                        {"[ERROR] Cannot dump CPU state", kError}}));

  // Without a machine a device traces nothing and never breaks.
  emu::CDevice loose;
  loose.SetShortId("X");
  // With the handler on, a request from the unbound device would be granted and counted, so the
  // zero below shows that none was made.
  machine_.handler = true;
  EXPECT_FALSE(loose.Trace(true, true, "x"));
  EXPECT_FALSE(loose.BreakNow(true, "x"));
  EXPECT_EQ(machine_.requests, 0);
  // Without a console the break is still asked for.
  machine_.console = nullptr;
  EXPECT_TRUE(ppi_.Trace(false, true, "x"));
  // Lines reads the fixture's console directly, so it still works after the machine has lost its
  // pointer.
  EXPECT_EQ(Lines(), std::vector<Line>{});
}

// The console's step command sets the count on the GUI thread while the
// emulation thread's devices read it: the quiet lines start and stop with it.
// Run under ThreadSanitizer (make test-tsan).
namespace {

// Shared by the test and the stepping thread: the thread changes the step count and the test sets
// seen. It lives on the test's stack, so the test has to wait for the thread before returning.
struct CStepper {
  std::atomic<int32_t>* steps;
  std::atomic<bool> seen{false};
};

// Starts stepping, holds it until the test reports a printed line, then ends it. The deadline is
// 30 times the counter's frequency, so 30 seconds, and a failing test still finishes.
uint32_t StepCommand(void* argument) {
  auto* stepper = static_cast<CStepper*>(argument);
  stepper->steps->store(1);
  const int64_t limit =
      common::sys::PerformanceCounter() + 30 * common::sys::PerformanceFrequency();
  while (!stepper->seen.load() && common::sys::PerformanceCounter() < limit) {
    common::sys::SleepMs(0);
  }
  stepper->steps->store(0);
  return 0;
}

}  // namespace

TEST_F(TraceLines, StepCountSetOnAnotherThreadReachesTheQuietLines) {
  CStepper stepper;
  stepper.steps = &steps_;
  common::sys::Thread* thread = common::sys::ThreadStart(StepCommand, &stepper);
  ASSERT_NE(thread, nullptr);
  const int64_t limit =
      common::sys::PerformanceCounter() + 30 * common::sys::PerformanceFrequency();
  bool printed = false;
  while (!printed && common::sys::PerformanceCounter() < limit) {
    ppi_.TraceEvent(false, false, "event");
    // Lines also marks what it returns as seen, and the loop ends at the first line, so the last
    // check of the test covers just what is printed after the step.
    printed = !Lines().empty();
    if (!printed) common::sys::SleepMs(0);
  }
  stepper.seen.store(true);
  // The count is certain to be back at 0 only once the thread has ended, so this wait must come
  // before the checks below.
  EXPECT_EQ(common::sys::ThreadWait(thread, -1), common::sys::WaitResult::Signalled);
  common::sys::ThreadClose(thread);
  EXPECT_TRUE(printed);
  EXPECT_EQ(machine_.GetStepCount(), 0);
  ppi_.TraceEvent(false, false, "event");  // the step is over: quiet again
  EXPECT_EQ(Lines(), std::vector<Line>{});
}
