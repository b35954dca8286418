// Sound streams on the event bus.
#include <gtest/gtest.h>

#include <vector>

#include "emu/framework/event_bus.h"
#include "emu/framework/sound_output.h"
#include "framework/bus_fixture.h"

using bustest::CBusTree;
using bustest::CCountingOutput;
using bustest::COutputLog;
using bustest::CTicker;
using emu::CBusEvent;

namespace {

std::vector<int32_t> Multiples(int32_t step, int32_t from, int32_t to) {
  std::vector<int32_t> ticks;
  for (int32_t t = from; t <= to; t += step) ticks.push_back(t);
  return ticks;
}

// A tree with two stream sources: the speaker and a second channel.
struct CTwoStreams {
  explicit CTwoStreams(COutputLog* log) : prototype(log) {
    channel = new CTicker("AY_CH0", "AY0");
    tree.AddChild(channel, nullptr, nullptr);
    channel->Bind(nullptr, tree.bus, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr);
    tree.bus->soundOutputPrototype = &prototype;
    for (CTicker* device : {tree.speaker, channel}) {
      device->eventRate = 0;
      device->streamRate = 44100;
    }
    channel->streamBits = 16;
  }
  CCountingOutput prototype;
  CBusTree tree;
  CTicker* channel;
};

}  // namespace

TEST(SoundStreams, EveryStreamIsServedAtFiftyHertz) {
  COutputLog log;
  CTwoStreams streams(&log);
  ASSERT_TRUE(streams.tree.StartRecording());
  EXPECT_EQ(log.clones, 2);  // one output of its own per stream
  EXPECT_EQ(streams.tree.bus->SetFrequency(0, nullptr, true), 1764);
  for (const CBusEvent* event = streams.tree.bus->GetFirstEvent(); event; event = event->next) {
    EXPECT_EQ(event->kind, CBusEvent::kStream);
    EXPECT_EQ(event->divider, 1764);
    EXPECT_EQ(event->servedRate, 50);
    EXPECT_EQ(event->requestedRate, 50);
    ASSERT_NE(event->output, nullptr);
    EXPECT_EQ(event->output->GetSampleRate(), 44100);
    EXPECT_EQ(event->output->GetBlockCount(), 50);
  }
  streams.tree.Ticks(3 * 1764 + 1);
  // Added before the first tick: the first block on it.
  EXPECT_EQ(streams.tree.speaker->soundTicks, Multiples(1764, 0, 3 * 1764));
  EXPECT_EQ(streams.channel->soundTicks, Multiples(1764, 0, 3 * 1764));
  EXPECT_EQ(streams.tree.speaker->samples, 882);
  EXPECT_EQ(streams.tree.speaker->maximum, 255);
  EXPECT_EQ(streams.channel->minimum, -32768);
  EXPECT_EQ(streams.channel->servedRate, 50);
  EXPECT_EQ(streams.channel->value, 9);
  EXPECT_GT(log.writes, 0);

  // At 4000 Hz every 80 ticks, still at 50 Hz; one added while the bus runs
  // fills its first block on the next tick.
  streams.tree.bus->SetFrequency(4000, nullptr, false);
  streams.tree.Ticks(5);
  streams.tree.speaker->soundTicks.clear();
  ASSERT_TRUE(streams.tree.bus->AddSoundStream(22050, 8, CTicker::OnSound, streams.tree.speaker,
                                               "SoundEvent", 1));
  const CBusEvent* added = streams.tree.bus->GetFirstEvent()->next->next;
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->divider, 80);
  EXPECT_EQ(added->servedRate, 50);
  streams.tree.Ticks(161);
  EXPECT_EQ(streams.tree.speaker->soundTicks,
            (std::vector<int32_t>{5, 80, 85, 160, 165}));  // its own stream at 80 and 160
}

TEST(SoundStreams, MuteResetsEveryOutputOnceAndSubmitsNothing) {
  COutputLog log;
  CTwoStreams streams(&log);
  ASSERT_TRUE(streams.tree.StartRecording());
  streams.tree.bus->SetFrequency(0, nullptr, true);
  streams.tree.Ticks(1);
  const int writes = log.writes;
  ASSERT_GT(writes, 0);
  streams.tree.bus->SetMute(true);
  streams.tree.bus->SetMute(true);
  EXPECT_TRUE(streams.tree.bus->IsMuted());
  EXPECT_EQ(log.resets, 2);  // each output once
  streams.tree.Ticks(2 * 1764);
  EXPECT_EQ(log.writes, writes);  // the devices fill, nothing is submitted
  EXPECT_EQ(streams.tree.speaker->soundTicks.size(), 3u);
  streams.tree.bus->SetMute(false);
  EXPECT_EQ(log.resets, 2);  // unmuting resets nothing
  streams.tree.Ticks(1764);
  EXPECT_GT(log.writes, writes);
  // Starting the bus unmutes it.
  streams.tree.bus->SetMute(true);
  int32_t rate = 0;
  streams.tree.bus->Start(&rate);
  EXPECT_FALSE(streams.tree.bus->IsMuted());
}

TEST(SoundStreams, AStreamEndsAloneAndFailuresRegisterNothing) {
  COutputLog log;
  CTwoStreams streams(&log);
  ASSERT_TRUE(streams.tree.StartRecording());
  streams.tree.bus->SetFrequency(0, nullptr, true);
  streams.channel->keepSound = false;
  streams.tree.Ticks(1765);
  EXPECT_EQ(log.deleted, 1);  // only the channel's output
  EXPECT_EQ(streams.tree.bus->GetEventCount(), 1);
  EXPECT_EQ(streams.channel->soundTicks.size(), 1u);
  EXPECT_EQ(streams.tree.speaker->soundTicks.size(), 2u);
  streams.tree.Stop();
  EXPECT_EQ(log.deleted, 2);  // Stop deletes the rest

  // No prototype, or a width that no output opens: false, nothing added.
  emu::CEventBus bus;
  EXPECT_FALSE(bus.AddSoundStream(44100, 8, CTicker::OnSound, streams.channel, "S", 0));
  CCountingOutput prototype(&log);
  bus.soundOutputPrototype = &prototype;
  const int deleted = log.deleted;
  EXPECT_FALSE(bus.AddSoundStream(44100, 12, CTicker::OnSound, streams.channel, "S", 0));
  EXPECT_FALSE(bus.AddSoundStream(0, 8, CTicker::OnSound, streams.channel, "S", 0));
  EXPECT_EQ(log.deleted, deleted + 2);
  EXPECT_EQ(bus.GetEventCount(), 0);
  // A failed name binding in recording mode: false, but the stream runs.
  bus.recording = true;
  EXPECT_FALSE(bus.AddSoundStream(44100, 8, CTicker::OnSound, nullptr, "S", 0));
  EXPECT_EQ(bus.GetEventCount(), 1);
  EXPECT_TRUE(bus.AddSoundStream(44100, 8, CTicker::OnSound, streams.channel, "S", 0));
  EXPECT_EQ(bus.GetBindingCount(), 1);
}

// A host output whose clones cannot play (no device): each clone refuses to
// open, or no clone can be made at all.
class CDeafOutput : public bustest::CCountingOutput {
 public:
  CDeafOutput(COutputLog* log, bool cloneFails) : CCountingOutput(log), cloneFails_(cloneFails) {}
  bool Open(int32_t, int32_t, int32_t) override { return false; }
  emu::CSoundOutput* Clone() override {
    if (cloneFails_) return nullptr;
    ++log()->clones;
    return new CDeafOutput(log(), false);
  }

 private:
  bool cloneFails_;
};

TEST(SoundStreams, AStreamTheHostCannotPlayRunsSilentOnNoSound) {
  for (bool cloneFails : {false, true}) {
    SCOPED_TRACE(cloneFails);
    COutputLog log;
    CDeafOutput prototype(&log, cloneFails);
    CBusTree tree;
    tree.bus->soundOutputPrototype = &prototype;
    tree.speaker->eventRate = 0;
    tree.speaker->streamRate = 22050;
    tree.speaker->streamBits = 16;
    ASSERT_TRUE(tree.StartRecording());  // the device starts
    EXPECT_EQ(log.clones, cloneFails ? 0 : 1);
    EXPECT_EQ(log.deleted, cloneFails ? 0 : 1);  // the refused clone is gone
    const CBusEvent* stream = tree.bus->GetFirstEvent();
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(stream->output, nullptr);
    EXPECT_TRUE(stream->output->IsNull());
    EXPECT_STREQ(stream->output->GetName(), "No Sound");
    EXPECT_EQ(stream->output->GetSampleRate(), 22050);
    EXPECT_EQ(stream->output->GetSampleBits(), 16);
    emu::CEventBus::CEventBinding binding;
    const char* stored = nullptr;
    common::CAnsiString path;
    tree.speaker->GetPathName(path);
    EXPECT_TRUE(tree.bus->FindEventName(path, common::CAnsiString("SoundEvent"), &binding, &stored));
    EXPECT_EQ(binding.kind, emu::CEventBus::kBindStream);  // saved and loaded by its name

    // The device fills its blocks as ever; nothing reaches a host device.
    tree.bus->SetFrequency(0, nullptr, true);
    tree.Ticks(2 * 1764 + 1);
    EXPECT_EQ(tree.speaker->soundTicks.size(), 3u);
    EXPECT_EQ(tree.speaker->samples, 441);
    EXPECT_EQ(tree.speaker->minimum, -32768);
    EXPECT_EQ(log.writes, 0);
    tree.Stop();
    EXPECT_EQ(tree.bus->GetEventCount(), 0);
  }
}
