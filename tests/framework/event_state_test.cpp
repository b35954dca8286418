// The event bus's name bindings and its "_EVT" chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/stream.h"
#include "common/tagged_archive.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/sound_output.h"
#include "framework/archive_bytes.h"
#include "framework/bus_fixture.h"
#include "support/state_roundtrip.h"

using bustest::CBusTree;
using bustest::CCountingOutput;
using bustest::COutputLog;
using bustest::CTicker;
using emu::CBusEvent;
using emu::CEventBus;
using frameworktest::Bytes;
using frameworktest::CBytes;

namespace {

// A second callback of the periodic kind. NameBindingRules offers it under a name already bound to
// CTicker::OnUpdate, so what counts is that its address differs; its body is not reached there.
bool Other(emu::CComponent*, CBusEvent*) { return true; }
// Has the signature of a CPU event callback. The tests bind it and compare its address, they do
// not call it.
bool CpuEvent(emu::CComponent*, int32_t*, int64_t*, emu::ICpu*) { return true; }

// Writes the lowest byte first by shifting, so the bytes are the same on a host of any byte order:
// 11025 (0x2B11) becomes 11 2B 00 00.
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 40-byte event record, laid out field by field.
struct Record {
  // 1 is a periodic event and 2 a stream; 0x100 is added while the event is not armed yet, as in
  // 0x101.
  uint32_t kind = 1;
  // 88200 / 8, the rate the divider really gives.
  int32_t served = 11025;
  // 88200 / 10000 is 8.82. It is rounded down, since 9 would serve 9800 Hz, less than requested.
  int32_t divider = 8;
  // After ticks 0 to 19 the next firing is tick 24, and ticks 20, 21, 22, 23 and 24 make five.
  int32_t countdown = 5;
  int32_t requested = 10000;
  // 0 for a periodic event. A stream keeps its sample width in the top byte and its rate in the
  // low 24 bits.
  uint32_t format = 0;
  uint64_t fires = 2;
  // Eight different bytes, so a swapped or cut half shows up in a comparison.
  uint64_t value = 0x1122334455667788u;

  // Places each field at a fixed offset instead of copying the struct, so padding and host byte
  // order play no part: six 32-bit fields fill bytes 0 to 23, the two 64-bit ones start at 24 and
  // 32. The casts keep the bit pattern of negative numbers, so a divider of -8 is stored as F8 FF
  // FF FF.
  std::vector<uint8_t> Bytes40() const {
    std::vector<uint8_t> bytes(40);
    Put32(&bytes[0], kind);
    Put32(&bytes[4], static_cast<uint32_t>(served));
    Put32(&bytes[8], static_cast<uint32_t>(divider));
    Put32(&bytes[12], static_cast<uint32_t>(countdown));
    Put32(&bytes[16], static_cast<uint32_t>(requested));
    Put32(&bytes[20], format);
    Put64(&bytes[24], fires);
    Put64(&bytes[32], value);
    return bytes;
  }
};

// One event of an "_EVT" chunk: owner path, name and record.
struct Entry {
  // The path below the root, such as "Speaker". Together with the name it selects the binding that
  // supplies the callback on loading.
  const char* owner;
  const char* name;
  Record record;
};

// An "_EVT" chunk with the events in order.
Bytes EvtChunkOf(int32_t frequency, int32_t ticks, const std::vector<Entry>& entries) {
  CBytes bytes;
  // The order of the tags is part of the expected layout. CNFRQ carries the bus's tick count, and
  // CNEVT must equal the number of event groups that follow.
  bytes.Begin("_EVT")
      .U8("VER", 0)
      .I32("CRFRQ", frequency)
      .I32("CNFRQ", ticks)
      .U32("CNEVT", static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::vector<uint8_t> blob = entries[i].record.Bytes40();
    const std::string n = std::to_string(i);
    // The index is part of each tag: the second event is written as DVEVT1, NMEVT1 and DTEVT1.
    bytes.Str(("DVEVT" + n).c_str(), entries[i].owner)
        .Str(("NMEVT" + n).c_str(), entries[i].name)
        .Blob(("DTEVT" + n).c_str(), blob.data(), 40);
  }
  return bytes.End("_EVT").data;
}

// An "_EVT" chunk with one event.
Bytes EvtChunk(int32_t frequency, int32_t ticks, const char* owner, const char* name,
               const Record& record) {
  return EvtChunkOf(frequency, ticks, {{owner, name, record}});
}

// A stream's record at 88200 Hz: 50 blocks a second, rate and width as given.
Record StreamRecord(uint32_t rate, uint32_t bits) {
  Record record;
  record.kind = 2;
  record.served = 50;
  // 88200 ticks a second / 50 blocks a second.
  record.divider = 1764;
  record.countdown = 10;
  record.requested = 50;
  // The shift binds tighter than the OR, so 16 bits at 22050 Hz give 0x10005622. The rate has to
  // fit in 24 bits or it would run into the width; 0xFFFFFF is the largest used here.
  record.format = bits << 24 | rate;
  record.value = 9;
  return record;
}

// Hands the bytes straight to the bus's LoadStateData, so they must begin at "_EVT", without the
// component head and end that LoadComponentState needs around them.
bool LoadChunk(CEventBus& bus, const Bytes& bytes) {
  common::CMemoryStream stream;
  if (!stream.Open(static_cast<int64_t>(bytes.size()), 0)) return false;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Back to the first byte, where the archive has to start reading.
  stream.Seek(0);
  common::CTaggedArchive archive(&stream, false);
  return bus.LoadStateData(archive, nullptr);
}

// The counterpart of LoadChunk: returns the "_EVT" chunk alone, which can be compared with
// EvtChunk or loaded into another bus.
Bytes SaveChunk(CEventBus& bus) {
  common::CMemoryStream stream;
  stream.Open(0, -1);
  {
    // The archive has a block of its own, so it is gone before the stream's buffer is read.
    common::CTaggedArchive archive(&stream, false);
    EXPECT_TRUE(bus.SaveStateData(archive));
  }
  // Copies the bytes out, because the stream ends with this function.
  return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// The speaker's "UpdateEvent" at 10000 Hz on the 88200 Hz bus after 20
// ticks: divider 8, fired at ticks 8 and 16, countdown 5.
void RunTwentyTicks(CBusTree& tree) {
  // Needs a tree that has been started, since the next line uses the first event without checking
  // it. Rate 0 with the fast flag selects 88200 Hz.
  tree.bus->SetFrequency(0, nullptr, true);
  // Replaces the 7 given at the start with the value a default Record holds, so the saved event
  // can be compared with Record().
  tree.bus->GetFirstEvent()->value = 0x1122334455667788;
  tree.Ticks(20);
}

// The two events a CBusTree's speaker adds in its start with a stream:
// "UpdateEvent" (value 7), then "SoundEvent" (value 9).
void ExpectStartEvents(const CEventBus& bus, const char* what) {
  // The list keeps the order of adding, which is why the kinds can be checked by position. A
  // failed ASSERT leaves this helper but not the calling test, so the caller's later checks still
  // run.
  const CBusEvent* event = bus.GetFirstEvent();
  ASSERT_NE(event, nullptr) << what;
  EXPECT_EQ(event->kind, CBusEvent::kPeriodic) << what;
  EXPECT_STREQ(event->name, "UpdateEvent") << what;
  EXPECT_EQ(event->value, 7) << what;
  event = event->next;
  ASSERT_NE(event, nullptr) << what;
  EXPECT_EQ(event->kind, CBusEvent::kStream) << what;
  EXPECT_STREQ(event->name, "SoundEvent") << what;
  EXPECT_EQ(event->value, 9) << what;
  // Nothing may be left behind after the two, such as an event from a load that was refused
  // halfway.
  EXPECT_EQ(event->next, nullptr) << what;
}

// A tree whose speaker adds a 44100 Hz stream in its start, on an output
// that counts its clones.
struct CStreamTree {
  // The prototype has to be set before StartRecording, because the start clones it for the
  // speaker's stream. The speaker's event rate is left alone, so "UpdateEvent" is added as well.
  CStreamTree() {
    tree.bus->soundOutputPrototype = &prototype;
    tree.speaker->streamRate = 44100;
  }
  // The order of these members matters: they are destroyed in reverse, so the tree goes before the
  // prototype its bus points to, and the prototype before the log it counts in.
  COutputLog log;
  CCountingOutput prototype{&log};
  CBusTree tree;
};

}  // namespace

// Compares the bus's whole state byte by byte: component head, event chunk, component end. A
// renamed tag, another order or a changed field width fails here, and would also stop older states
// from loading.
TEST(EventState, SavedChunkMatchesTheLayout) {
  CBusTree tree;
  ASSERT_TRUE(tree.StartRecording());
  RunTwentyTicks(tree);
  const Bytes golden = CBytes()
                           .ComponentHead("_BUS", true)
                           .data;
  Bytes expected = golden;
  const Bytes chunk = EvtChunk(88200, 20, "Speaker", "UpdateEvent", Record());
  expected.insert(expected.end(), chunk.begin(), chunk.end());
  const Bytes end = CBytes().End("_BUS").data;
  expected.insert(expected.end(), end.begin(), end.end());
  testsupport::Bytes saved;
  ASSERT_TRUE(testsupport::SaveComponentState(*tree.bus, &saved));
  EXPECT_EQ(saved, expected);
}

TEST(EventState, LoadingReattachesTheCallbackByName) {
  // A fresh machine, started: its bindings know the speaker's event.
  CBusTree tree;
  tree.speaker->eventRate = 300;  // another rate than the saved one
  ASSERT_TRUE(tree.StartRecording());
  // 8000 Hz and tick count 0 differ from the saved 88200 Hz and 20, so the checks below pass only
  // if the load replaces both.
  tree.bus->SetFrequency(8000, nullptr, false);
  testsupport::Bytes bytes = CBytes().ComponentHead("_BUS", true).data;
  const Bytes chunk = EvtChunk(88200, 20, "Speaker", "UpdateEvent", Record());
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  const Bytes end = CBytes().End("_BUS").data;
  bytes.insert(bytes.end(), end.begin(), end.end());
  ASSERT_TRUE(testsupport::LoadComponentState(*tree.bus, bytes));
  // As saved, without SetFrequency.
  EXPECT_EQ(tree.bus->GetFrequency(), 88200);
  // The count continues from the saved tick; the next Tick is number 20.
  EXPECT_EQ(tree.bus->GetTickCount(), 20);
  ASSERT_EQ(tree.bus->GetEventCount(), 1);
  const CBusEvent* event = tree.bus->GetFirstEvent();
  EXPECT_EQ(event->divider, 8);
  EXPECT_EQ(event->countdown, 5);
  EXPECT_EQ(event->servedRate, 11025);
  EXPECT_EQ(event->requestedRate, 10000);
  EXPECT_EQ(event->fireCount, 2u);
  EXPECT_EQ(event->value, 0x1122334455667788);
  // The chunk holds a path and a name but no pointers. The owner and callback come from the
  // binding StartRecording made in this tree.
  EXPECT_EQ(event->owner, tree.speaker);
  EXPECT_STREQ(event->name, "UpdateEvent");
  // Runs ticks 20 to 24. The countdown of 5 runs out on the fifth, so the event fires once, at
  // tick 24, and the saved fire count of 2 becomes 3.
  tree.Ticks(5);
  EXPECT_EQ(tree.speaker->updateTicks, (std::vector<int32_t>{24}));
  EXPECT_EQ(event->fireCount, 3u);
}

TEST(EventState, StartNowBeforeTheFirstTickStaysUnarmed) {
  CBusTree tree;
  tree.speaker->startNow = true;
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  const Bytes saved = SaveChunk(*tree.bus);
  Record unarmed;
  // 1 for periodic plus 0x100 for not armed yet.
  unarmed.kind = 0x101;
  // No wait is stored, since the event is due on the first tick and not a divider of 8 later.
  unarmed.countdown = 0;
  unarmed.fires = 0;
  unarmed.value = 7;
  EXPECT_EQ(saved, EvtChunk(88200, 0, "Speaker", "UpdateEvent", unarmed));

  // This speaker does not ask for startNow, so a firing at tick 0 can come only from the loaded
  // state.
  CBusTree fresh;
  ASSERT_TRUE(fresh.StartRecording());
  ASSERT_TRUE(LoadChunk(*fresh.bus, saved));
  EXPECT_EQ(fresh.bus->GetFirstEvent()->armed, nullptr);
  // Nine ticks, 0 to 8: the event fires at once and again one divider later.
  fresh.Ticks(9);
  EXPECT_EQ(fresh.speaker->updateTicks, (std::vector<int32_t>{0, 8}));
}

TEST(EventState, AStreamLoadsWithAFreshOutput) {
  COutputLog log;
  CCountingOutput prototype(&log);
  CBusTree tree;
  tree.bus->soundOutputPrototype = &prototype;
  // Without a periodic event the stream is the first and only event of the bus, so GetFirstEvent
  // returns it.
  tree.speaker->eventRate = 0;
  tree.speaker->streamRate = 22050;
  tree.speaker->streamBits = 16;
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  tree.Ticks(1800);
  const Bytes saved = SaveChunk(*tree.bus);
  Record stream;
  stream.kind = 2;
  stream.served = 50;
  stream.divider = 1764;
  // The stream fires at ticks 0 and 1764, which makes the two fires below. Ticks 1765 to 1799 then
  // take 35 off the new countdown, leaving 1729.
  stream.countdown = 1764 - 35;
  stream.requested = 50;
  stream.format = (16u << 24) | 22050u;
  stream.fires = 2;
  stream.value = 9;
  EXPECT_EQ(saved, EvtChunk(88200, 1800, "Speaker", "SoundEvent", stream));

  CBusTree fresh;
  COutputLog freshLog;
  CCountingOutput freshPrototype(&freshLog);
  fresh.bus->soundOutputPrototype = &freshPrototype;
  fresh.speaker->eventRate = 0;
  fresh.speaker->streamRate = 44100;  // opened at 44100 Hz, 8 bits by the start
  ASSERT_TRUE(fresh.StartRecording());
  ASSERT_TRUE(LoadChunk(*fresh.bus, saved));
  // One clone is made by the start and one by the load, which opens a new output at the saved rate
  // and width instead of keeping the one at 44100 Hz.
  EXPECT_EQ(freshLog.clones, 2);
  EXPECT_EQ(freshLog.deleted, 1);  // the start's stream was dropped
  const CBusEvent* event = fresh.bus->GetFirstEvent();
  ASSERT_NE(event->output, nullptr);
  EXPECT_EQ(event->output->GetSampleRate(), 22050);
  EXPECT_EQ(event->output->GetSampleBits(), 16);
  // No tick has run since the load, so saving again must give the same bytes, countdown included.
  EXPECT_EQ(SaveChunk(*fresh.bus), saved);
}

TEST(EventState, DamagedChunksAreRefused) {
  struct Case {
    const char* what;
    int32_t frequency;
    int32_t ticks;
    const char* owner;
    const char* name;
    Record record;
  };
  Record stream;  // a stream's record for the periodic binding
  // The format is one an output plays, so it gives no reason of its own for the refusal.
  stream.kind = 2;
  stream.format = (8u << 24) | 44100u;
  Record unknown;
  unknown.kind = 3;
  Record unarmed;
  // Loads at tick count 0, as in StartNowBeforeTheFirstTickStaysUnarmed, but contradicts a tick
  // count of 20, by which the event would have been armed.
  unarmed.kind = 0x101;
  Record noDivider;
  noDivider.divider = 0;
  Record negativeDivider;
  negativeDivider.divider = -8;
  Record noRequest;
  // AddEvent stores 2147483647 for a request of 0 or less, so a saved event does not hold 0 here.
  noRequest.requested = 0;
  const Case cases[] = {
      {"stream record, periodic binding", 88200, 20, "Speaker", "UpdateEvent", stream},
      {"periodic record, stream binding", 88200, 20, "Speaker", "SoundEvent", Record()},
      {"periodic record, CPU binding", 88200, 20, "_BUS", "_BusFreqEvent", Record()},
      {"kind 3", 88200, 20, "Speaker", "UpdateEvent", unknown},
      {"frequency 0", 0, 20, "Speaker", "UpdateEvent", Record()},
      {"negative frequency", -88200, 20, "Speaker", "UpdateEvent", Record()},
      {"divider 0", 88200, 20, "Speaker", "UpdateEvent", noDivider},
      {"negative divider", 88200, 20, "Speaker", "UpdateEvent", negativeDivider},
      {"requested 0", 88200, 20, "Speaker", "UpdateEvent", noRequest},
      {"unarmed after the first tick", 88200, 20, "Speaker", "UpdateEvent", unarmed},
      {"no binding", 88200, 20, "Speaker", "Nothing", Record()},
      {"no owner path", 88200, 20, "", "UpdateEvent", Record()},
  };
  COutputLog log;
  CCountingOutput prototype(&log);
  for (const Case& c : cases) {
    CBusTree tree;
    tree.bus->soundOutputPrototype = &prototype;
    tree.speaker->streamRate = 44100;  // binds "SoundEvent" as a stream
    ASSERT_TRUE(tree.StartRecording());
    ASSERT_EQ(tree.bus->GetEventCount(), 2);
    // The log is shared by all cases, so the count is taken after this case's start and compared
    // with that, not with a fixed number.
    const int clones = log.clones;
    EXPECT_FALSE(LoadChunk(*tree.bus, EvtChunk(c.frequency, c.ticks, c.owner, c.name, c.record)))
        << c.what;
    // Refused before the bus changed: the start's two events stay as they
    // were, the frequency and tick count too, and no output was opened.
    ExpectStartEvents(*tree.bus, c.what);
    EXPECT_EQ(tree.bus->GetFrequency(), 0) << c.what;
    EXPECT_EQ(tree.bus->GetTickCount(), 0) << c.what;
    EXPECT_EQ(log.clones, clones) << c.what;
    // The bus must still be usable after the refusal. Ticks 0 to 1763 cover one stream block: the
    // stream fires at tick 0 and the periodic event first at tick 8.
    tree.bus->SetFrequency(0, nullptr, true);
    tree.Ticks(1764);
    EXPECT_FALSE(tree.speaker->updateTicks.empty()) << c.what;
    EXPECT_FALSE(tree.speaker->soundTicks.empty()) << c.what;
  }
  // A blob of another length and a wrong version.
  CBusTree tree;
  ASSERT_TRUE(tree.StartRecording());
  // One byte less than a record. The first byte is 1, so the kind would be valid and the length is
  // what is wrong.
  const uint8_t short39[39] = {1};
  EXPECT_FALSE(LoadChunk(*tree.bus, CBytes()
                                        .Begin("_EVT")
                                        .U8("VER", 0)
                                        .I32("CRFRQ", 88200)
                                        .I32("CNFRQ", 1)
                                        .U32("CNEVT", 1)
                                        .Str("DVEVT0", "Speaker")
                                        .Str("NMEVT0", "UpdateEvent")
                                        .Blob("DTEVT0", short39, 39)
                                        .End("_EVT")
                                        .data));
  EXPECT_FALSE(LoadChunk(*tree.bus, CBytes().Begin("_EVT").U8("VER", 1).data));
  // A count beyond the events that follow fails at the first missing one.
  Bytes counted = EvtChunk(88200, 20, "Speaker", "UpdateEvent", Record());
  Bytes many = CBytes()
                   .Begin("_EVT")
                   .U8("VER", 0)
                   .I32("CRFRQ", 88200)
                   .I32("CNFRQ", 20)
                   .U32("CNEVT", 0xFFFFFFFFu)
                   .data;
  EXPECT_FALSE(LoadChunk(*tree.bus, many));
  // The same bus takes a well-formed chunk after the three refusals, so they left nothing that
  // blocks a later load.
  EXPECT_TRUE(LoadChunk(*tree.bus, counted));
}

// A binding is found by its owner's path and the event name together. Binding the same thing twice
// is accepted and counts once; another callback, kind or owner under a taken name is refused.
TEST(EventState, NameBindingRules) {
  CEventBus bus;
  CTicker speaker("Speaker", "SPK");
  CTicker twin("Speaker", "SPK2");  // another owner of the same component name
  CTicker other("PIT", "PIT");
  EXPECT_TRUE(bus.RegisterEventName("UpdateEvent", CTicker::OnUpdate, &speaker));
  EXPECT_TRUE(bus.RegisterEventName("UpdateEvent", CTicker::OnUpdate, &speaker));  // bound alike
  EXPECT_EQ(bus.GetBindingCount(), 1);
  EXPECT_FALSE(bus.RegisterEventName("UpdateEvent", Other, &speaker));  // another callback
  EXPECT_FALSE(bus.RegisterStreamName("UpdateEvent", CTicker::OnSound, &speaker));  // kind
  // The event name is new, but "Speaker" already stands for another component, and a saved path
  // could not tell the two apart.
  EXPECT_FALSE(bus.RegisterEventName("Other", CTicker::OnUpdate, &twin));
  // The same event name under another owner is a binding of its own.
  EXPECT_TRUE(bus.RegisterEventName("UpdateEvent", CTicker::OnUpdate, &other));
  EXPECT_TRUE(bus.RegisterCpuEventName("RenderEvent", CpuEvent, &other));
  EXPECT_TRUE(bus.RegisterEventName("updateevent", CTicker::OnUpdate, &speaker));  // exact names
  EXPECT_FALSE(bus.RegisterEventName(nullptr, CTicker::OnUpdate, &speaker));
  EXPECT_FALSE(bus.RegisterEventName("", CTicker::OnUpdate, &speaker));
  EXPECT_FALSE(bus.RegisterEventName("X", nullptr, &speaker));
  EXPECT_FALSE(bus.RegisterCpuEventName("X", CpuEvent, nullptr));
  // "UpdateEvent" and "updateevent" of the speaker, "UpdateEvent" and "RenderEvent" of the PIT;
  // none of the refused calls added one.
  EXPECT_EQ(bus.GetBindingCount(), 4);

  CEventBus::CEventBinding binding;
  const char* stored = nullptr;
  ASSERT_TRUE(bus.FindEventName(common::CAnsiString("PIT"), common::CAnsiString("RenderEvent"),
                                &binding, &stored));
  EXPECT_EQ(binding.owner, &other);
  EXPECT_EQ(binding.kind, CEventBus::kBindCpuEvent);
  EXPECT_EQ(binding.cpuEvent, CpuEvent);
  EXPECT_STREQ(stored, "RenderEvent");
  // Both results are optional: null asks only whether the name is bound as a CPU event.
  EXPECT_TRUE(bus.IsCpuEventName(common::CAnsiString("PIT"), common::CAnsiString("RenderEvent"),
                                 nullptr, nullptr));
  // The name is bound for this owner, but as a periodic event, so the answer is no.
  EXPECT_FALSE(bus.IsCpuEventName(common::CAnsiString("PIT"), common::CAnsiString("UpdateEvent"),
                                  nullptr, nullptr));
  EXPECT_FALSE(bus.FindEventName(common::CAnsiString("Speaker2"),
                                 common::CAnsiString("UpdateEvent"), nullptr, nullptr));

  // The owner's dotted path below the root identifies it.
  CBusTree tree;
  ASSERT_TRUE(tree.StartRecording());
  // The bus binds its own clock event during the start, with itself as owner.
  EXPECT_TRUE(tree.bus->IsCpuEventName(common::CAnsiString("_BUS"),
                                       common::CAnsiString("_BusFreqEvent"), &binding, nullptr));
  EXPECT_EQ(binding.cpuEvent, CEventBus::OnBusFreqEvent);
  EXPECT_EQ(binding.owner, tree.bus);
  ASSERT_TRUE(tree.StartRecording());  // a second start adds nothing
  EXPECT_EQ(tree.bus->GetBindingCount(), 2);
}

// The generic round trip over a started tree with a periodic event and a
// sound stream.
// A stream armed by earlier ticks stays armed when SetFrequency sets the tick
// count back to 0; a state saved then loads with the stream still armed, so
// it fires when the saved one would.
TEST(EventState, ArmedStreamAtTickCountZeroLoadsArmed) {
  COutputLog log;
  CCountingOutput prototype(&log);
  CBusTree tree;
  tree.bus->soundOutputPrototype = &prototype;
  tree.speaker->eventRate = 0;
  tree.speaker->streamRate = 22050;
  ASSERT_TRUE(tree.StartRecording());
  tree.bus->SetFrequency(0, nullptr, true);
  // The stream fires at tick 0 and is armed from then on; its second block would not be due before
  // tick 1764.
  tree.Ticks(100);
  tree.bus->SetFrequency(44100, nullptr, false);  // tick count 0
  const Bytes saved = SaveChunk(*tree.bus);
  Record stream;
  stream.kind = 2;  // armed: no 100h
  stream.served = 50;
  // SetFrequency works the divider out again: 44100 / 50 is 882, and the countdown starts over
  // with it.
  stream.divider = 882;
  stream.countdown = 882;
  stream.requested = 50;
  stream.format = (8u << 24) | 22050u;
  stream.fires = 1;
  stream.value = 9;
  EXPECT_EQ(saved, EvtChunk(44100, 0, "Speaker", "SoundEvent", stream));

  CBusTree fresh;
  COutputLog freshLog;
  CCountingOutput freshPrototype(&freshLog);
  fresh.bus->soundOutputPrototype = &freshPrototype;
  fresh.speaker->eventRate = 0;
  fresh.speaker->streamRate = 22050;
  ASSERT_TRUE(fresh.StartRecording());
  ASSERT_TRUE(LoadChunk(*fresh.bus, saved));
  // Armed even though the tick count is 0, so the loader has to go by the 0x100 flag and not by
  // the count.
  EXPECT_EQ(fresh.bus->GetFirstEvent()->armed, fresh.bus);
  EXPECT_EQ(SaveChunk(*fresh.bus), saved);
  // Passed over on the first tick, then counted down: due on tick 882.
  fresh.Ticks(882);
  // Ticks 0 to 881 have run, and the count is still the saved 1. Tick 882 is the 883rd call,
  // because tick 0 is not counted down.
  EXPECT_EQ(fresh.bus->GetFirstEvent()->fireCount, 1u);
  fresh.Ticks(1);
  EXPECT_EQ(fresh.bus->GetFirstEvent()->fireCount, 2u);
}

TEST(EventState, SaveLoadSaveRoundTrip) {
  // Static, so the factory can use them without capturing anything and they outlive the trees it
  // makes.
  static COutputLog log;
  static CCountingOutput prototype(&log);
  const testsupport::ComponentFactory factory = [] {
    CBusTree* tree = new CBusTree();
    tree->bus->soundOutputPrototype = &prototype;
    tree->speaker->streamRate = 16000;
    // The tree is started inside the factory, so one that is to load a state already has the
    // bindings its events are looked up in.
    tree->StartRecording();
    return static_cast<emu::CComponent*>(tree);
  };
  testsupport::Bytes saved;
  EXPECT_TRUE(testsupport::StateRoundTrip(
      factory,
      [](emu::CComponent* root) {
        CBusTree* tree = static_cast<CBusTree*>(root);
        tree->bus->SetFrequency(0, nullptr, true);
        // Stops between firings, so the countdowns matter: the stream fired at 0, 1764 and 3528
        // and has 1293 left, the periodic event has divider 8 and 1 left.
        tree->Ticks(4000);
      },
      &saved));
  // Guards against a round trip that succeeds because next to nothing was saved.
  EXPECT_GT(saved.size(), 200u);
}

// A crafted state asks for sound streams at 16,777,215 Hz, each of which
// would open an output of 2 x 50 blocks at that rate (over 2 GB for 56 of
// them). Refused before any output is opened, the bus as it was.
TEST(EventState, CraftedStreamsCannotExhaustMemory) {
  CStreamTree streams;
  CBusTree& tree = streams.tree;
  const COutputLog& log = streams.log;
  ASSERT_TRUE(tree.StartRecording());
  ASSERT_EQ(log.clones, 1);

  const std::vector<Entry> huge(56, Entry{"Speaker", "SoundEvent", StreamRecord(0xFFFFFF, 16)});
  EXPECT_FALSE(LoadChunk(*tree.bus, EvtChunkOf(88200, 20, huge)));
  EXPECT_EQ(log.clones, 1);
  ExpectStartEvents(*tree.bus, "huge rate");

  // Rates an output plays, but more streams than the machine registered.
  const std::vector<Entry> many(56, Entry{"Speaker", "SoundEvent", StreamRecord(44100, 8)});
  EXPECT_FALSE(LoadChunk(*tree.bus, EvtChunkOf(88200, 20, many)));
  EXPECT_EQ(log.clones, 1);
  ExpectStartEvents(*tree.bus, "too many");

  // One of them loads.
  EXPECT_TRUE(LoadChunk(*tree.bus, EvtChunkOf(88200, 20, {many[0]})));
  EXPECT_EQ(log.clones, 2);
}

TEST(EventState, StreamRecordsOutsideWhatAnOutputPlaysAreRefused) {
  struct Case {
    uint32_t rate;
    uint32_t bits;
    bool loads;
  };
  // Both ends of the range load, 50 and 192000 Hz, and the rates one step outside do not. Of the
  // widths tried, 8 and 16 bits load.
  const Case cases[] = {
      {50, 8, true},       {192000, 16, true}, {22050, 16, true},  {49, 8, false},
      {192001, 8, false},  {0, 8, false},      {44100, 0, false},  {44100, 12, false},
      {44100, 24, false},  {44100, 32, false}, {44100, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bits << " bits");
    CStreamTree streams;
    CBusTree& tree = streams.tree;
    const COutputLog& log = streams.log;
    ASSERT_TRUE(tree.StartRecording());
    const Bytes chunk = EvtChunk(88200, 20, "Speaker", "SoundEvent", StreamRecord(c.rate, c.bits));
    EXPECT_EQ(LoadChunk(*tree.bus, chunk), c.loads);
    if (c.loads) {
      EXPECT_EQ(log.clones, 2);
      // The output is opened with the record's values, not with the 44100 Hz of the start.
      EXPECT_EQ(log.rate, static_cast<int32_t>(c.rate));
      EXPECT_EQ(log.bits, static_cast<int32_t>(c.bits));
      // The record's countdown of 10 is kept as given and not worked out anew, so the bytes come
      // back unchanged.
      EXPECT_EQ(SaveChunk(*tree.bus), chunk);
    } else {
      EXPECT_EQ(log.clones, 1);
      ExpectStartEvents(*tree.bus, "refused");
    }
  }
}

// As many stream records as the devices registered streams load; one more is
// refused, whichever binding it names.
TEST(EventState, NoMoreStreamsThanTheDevicesRegistered) {
  CStreamTree streams;
  CBusTree& tree = streams.tree;
  const COutputLog& log = streams.log;
  CTicker* ay = new CTicker("AY", "AY");
  // No periodic event, so this device adds a single stream and the tree has two to register.
  ay->eventRate = 0;
  ay->streamRate = 44100;
  ASSERT_TRUE(tree.AddChild(ay, nullptr, nullptr));
  // Gives the device its bus. This comes before StartRecording, in which the device adds its
  // stream.
  ay->Bind(nullptr, tree.bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tree.StartRecording());
  ASSERT_EQ(log.clones, 2);

  const Entry speaker{"Speaker", "SoundEvent", StreamRecord(22050, 8)};
  const Entry other{"AY", "SoundEvent", StreamRecord(44100, 16)};
  const Entry update{"Speaker", "UpdateEvent", Record()};
  // The records need not follow the order of the start, and the periodic one between them does not
  // count as a stream. Two more outputs are opened, so the clones go from 2 to 4.
  EXPECT_TRUE(LoadChunk(*tree.bus, EvtChunkOf(88200, 20, {speaker, update, other})));
  EXPECT_EQ(tree.bus->GetEventCount(), 3);
  EXPECT_EQ(log.clones, 4);
  EXPECT_FALSE(LoadChunk(*tree.bus, EvtChunkOf(88200, 20, {speaker, update, other, other})));
  // Again three streams against two registered, this time with the speaker's binding named twice.
  // The limit is on the total.
  EXPECT_FALSE(LoadChunk(*tree.bus, EvtChunkOf(88200, 20, {speaker, speaker, other})));
  EXPECT_EQ(log.clones, 4);
  EXPECT_EQ(tree.bus->GetEventCount(), 3);  // the last loaded state's
}
