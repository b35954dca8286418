/*
 * Checks how the interrupt service routes calls: by index into two handler tables, and by walking
 * a list of registered sources. The doubles write each call they receive into one shared list, so
 * a test can compare who was asked, in what order and where a walk stopped. A fake machine counts
 * wakes, which shows when a line change or a raise reaches the CPUs. Starting the service clears
 * handlers and sources, so the tests register them again where they need them afterwards.
 */
#include "emu/framework/interrupt_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/archive_bytes.h"
#include "framework/test_doubles.h"
#include "support/state_roundtrip.h"

using emu::CInterruptService;
using frameworktest::CBytes;

namespace {

// Counts the wakes instead of acting on them, so a test can tell one wake from two within a single
// Raise.
class CWakingMachine : public frameworktest::CFakeMachine {
 public:
  void WakeCpus() override { ++wakes; }
  int wakes = 0;
};

// A source that records the calls it receives and answers as told.
struct CSourceLog {
  explicit CSourceLog(const char* id) : name(id) {}
  std::string name;
  bool acknowledge = false;
  bool takeLine = false;
  bool deliver = false;
  // Not owned, and the callbacks use it unchecked, so it must be set before the service can call
  // this source. Several sources point to the same list, which keeps the order between them.
  std::vector<std::string>* calls = nullptr;

  // The call is logged before the answer is chosen, so a refusal shows up too. A refusal leaves
  // the three outputs untouched; a nonzero flag is logged as "ack!".
  static bool Acknowledge(void* owner, uint8_t flag, int32_t* v1, int32_t* v2, int32_t* v3) {
    CSourceLog* self = static_cast<CSourceLog*>(owner);
    self->calls->push_back(self->name + (flag ? " ack!" : " ack"));
    if (!self->acknowledge) return false;
    *v1 = 7;
    *v2 = 7;
    *v3 = 0x38;
    return true;
  }
  static bool Line(void* owner, int32_t line, bool level) {
    CSourceLog* self = static_cast<CSourceLog*>(owner);
    self->calls->push_back(self->name + " line " + std::to_string(line) + (level ? "+" : "-"));
    return self->takeLine;
  }
  static bool Deliver(void* owner, int32_t line) {
    CSourceLog* self = static_cast<CSourceLog*>(owner);
    self->calls->push_back(self->name + " deliver " + std::to_string(line));
    return self->deliver;
  }
};

// Adds to the result instead of assigning it, so the value that the service preset stays visible
// in the sum. The context must point to an ICpu pointer, which receives the CPU passed in.
bool Handler(void* context, int32_t index, int64_t argument, emu::ICpu* cpu, uint64_t* result) {
  *static_cast<emu::ICpu**>(context) = cpu;
  *result += static_cast<uint64_t>(index + argument);
  return true;
}

}  // namespace

TEST(InterruptService, TablesPresetTheResultAndPassTheFirstCpu) {
  CInterruptService service;
  EXPECT_STREQ(service.GetName(), "_INTR");
  CWakingMachine machine;
  frameworktest::CFakeCpu cpu;
  service.SetMachine(&machine);
  uint64_t result = 55;
  // The result starts at 55 to show that it is preset even when the index is out of range: table A
  // gives 100, table B gives 0.
  EXPECT_FALSE(service.CallTableAHandler(256, 0, &result));
  EXPECT_EQ(result, 100u);
  EXPECT_FALSE(service.CallTableAHandler(-1, 0, &result));
  EXPECT_FALSE(service.CallTableBHandler(5, 0, &result));
  EXPECT_EQ(result, 0u);
  EXPECT_FALSE(service.SetTableBHandler(256, nullptr, Handler));

  // Starts out non-null, so the null found after the call must have come through the handler.
  emu::ICpu* seen = &cpu;
  ASSERT_TRUE(service.SetTableBHandler(5, &seen, Handler));
  EXPECT_TRUE(service.CallTableBHandler(5, 10, &result));
  EXPECT_EQ(result, 15u);
  EXPECT_EQ(seen, nullptr);  // a machine without CPUs
  // The CPU is set after SetMachine and the next call still passes it on, so the service asks the
  // machine at call time and keeps no earlier answer.
  machine.cpu = &cpu;
  ASSERT_TRUE(service.SetTableAHandler(255, &seen, Handler));
  EXPECT_TRUE(service.CallTableAHandler(255, 1, &result));
  EXPECT_EQ(result, 356u);  // 100 + 255 + 1
  EXPECT_EQ(seen, &cpu);

  // A start drops the handlers and keeps the contexts.
  int32_t rate = 50;
  EXPECT_TRUE(service.Start(&rate));
  EXPECT_EQ(rate, 50);
  EXPECT_FALSE(service.CallTableBHandler(5, 0, &result));
  void* context = nullptr;
  // Preloaded with a real handler so that the null checked below must have been written by
  // GetTableBHandler. The getter returns true for a valid index even when no handler is set.
  emu::InterruptTableHandler handler = Handler;
  ASSERT_TRUE(service.GetTableBHandler(5, &context, &handler));
  EXPECT_EQ(context, &seen);
  EXPECT_EQ(handler, nullptr);
}

TEST(InterruptService, SourcesAnswerInRegistrationOrder) {
  CInterruptService service;
  CWakingMachine machine;
  service.SetMachine(&machine);
  std::vector<std::string> calls;
  CSourceLog first("first");
  CSourceLog second("second");
  first.calls = second.calls = &calls;
  // The first source has no delivery callback, so deliveries skip it and go to the second.
  EXPECT_TRUE(service.AddSource(&first, CSourceLog::Acknowledge, CSourceLog::Line, nullptr));
  EXPECT_TRUE(service.AddSource(&second, CSourceLog::Acknowledge, CSourceLog::Line,
                                CSourceLog::Deliver));
  // The same owner: true with the same callbacks, false (the old kept) with others.
  EXPECT_TRUE(service.AddSource(&first, CSourceLog::Acknowledge, CSourceLog::Line, nullptr));
  // An owner has one entry. The refused call would have removed the acknowledge callback, but
  // "first ack" still appears in the log below.
  EXPECT_FALSE(service.AddSource(&first, nullptr, CSourceLog::Line, nullptr));
  EXPECT_EQ(service.GetSourceCount(), 2);

  int32_t v1 = 0, v2 = 0, v3 = 0;
  EXPECT_FALSE(service.Acknowledge(0, &v1, &v2, &v3));
  second.acknowledge = true;
  EXPECT_TRUE(service.Acknowledge(1, &v1, &v2, &v3));
  EXPECT_EQ(v1, 7);
  EXPECT_EQ(v3, 0x38);
  first.acknowledge = true;
  EXPECT_TRUE(service.Acknowledge(0, &v1, &v2, &v3));  // the first one ends the walk
  // The first two walks ask both sources, because the first one refuses. In the third the first
  // source accepts, so no second entry follows.
  EXPECT_EQ(calls, (std::vector<std::string>{"first ack", "second ack", "first ack!",
                                             "second ack!", "first ack"}));
  calls.clear();

  // A lowered line wakes nobody; a raised one wakes the CPUs, taken or not.
  EXPECT_FALSE(service.SetLine(3, false));
  EXPECT_EQ(machine.wakes, 0);
  EXPECT_FALSE(service.SetLine(3, true));
  EXPECT_EQ(machine.wakes, 1);
  first.takeLine = true;
  EXPECT_TRUE(service.SetLine(4, true));
  EXPECT_EQ(machine.wakes, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first line 3-", "second line 3-", "first line 3+",
                                             "second line 3+", "first line 4+"}));
  calls.clear();

  // Raise without wake is SetLine(line, true); with wake it wakes first and
  // tries the first delivery callback, then falls back to the line.
  EXPECT_TRUE(service.Raise(1, false));
  EXPECT_EQ(machine.wakes, 3);
  EXPECT_TRUE(service.Raise(2, true));  // not delivered, the line is taken
  EXPECT_EQ(machine.wakes, 5);  // the wake and the raised line
  second.deliver = true;
  EXPECT_TRUE(service.Raise(6, true));
  EXPECT_EQ(machine.wakes, 6);
  EXPECT_TRUE(service.Deliver(9));
  EXPECT_EQ(calls, (std::vector<std::string>{"first line 1+", "second deliver 2", "first line 2+",
                                             "second deliver 6", "second deliver 9"}));

  // Sources come back from the machine's start; a start or a stop drops them.
  service.RemoveSource(&second);
  // The only source left has no delivery callback, so nothing can deliver and no entry is logged.
  EXPECT_FALSE(service.Deliver(9));
  service.Stop();
  EXPECT_EQ(service.GetSourceCount(), 0);
  EXPECT_TRUE(service.AddSource(&first, CSourceLog::Acknowledge, nullptr, nullptr));
  int32_t rate = 0;
  service.Start(&rate);
  // The first source would still answer true here, so false proves that Start removed it.
  EXPECT_FALSE(service.Acknowledge(0, &v1, &v2, &v3));
  // Without a machine nothing is woken.
  CInterruptService loose;
  EXPECT_FALSE(loose.Raise(1, true));
}

TEST(InterruptService, StateChunk) {
  CInterruptService service;
  // Only a version is saved. Handlers and sources are callbacks with raw owner pointers, so they
  // have to be registered again and can't come from a state.
  const frameworktest::Bytes golden = CBytes()
                                          .ComponentHead("_INTR", true)
                                          .Begin("_INTRS")
                                          .U8("VER", 0)
                                          .End("_INTRS")
                                          .End("_INTR")
                                          .data;
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(service, &saved));
  EXPECT_EQ(saved, golden);
  EXPECT_TRUE(testsupport::LoadComponentState(service, golden));
  const frameworktest::Bytes wrong = CBytes()
                                         .ComponentHead("_INTR", true)
                                         .Begin("_INTRS")
                                         .U8("VER", 1)
                                         .End("_INTRS")
                                         .End("_INTR")
                                         .data;
  // These bytes differ from the golden ones in the version alone, so that is what the load
  // refuses.
  EXPECT_FALSE(testsupport::LoadComponentState(service, wrong));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new CInterruptService(); }));
}
