// The sound devices on the event bus: the AY channels and the speaker as
// four streams of a captured output, and a host output that cannot open.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/sound_rig.h"
#include "emu/devices/psg_ay3891x.h"
#include "emu/devices/speaker.h"
#include "emu/framework/capture_sound_output.h"
#include "emu/framework/sound_output_device.h"

namespace {

// The AY chip and a speaker in one machine at 3 MHz.
struct CSoundMachine {
  CSoundMachine() : chip(new emu::CPsgAy3891x()), speaker(new emu::CSpeaker()), rig(chip) {
    rig.machine.AddChild(speaker, "Speaker", nullptr);
    soundtest::BindTree(speaker, &rig.machine, rig.bus);
    chip->SetClock(1773400);
    chip->SetSoundFreq(1);
    speaker->SetSoundFreq(1);
  }
  // Bus ticks at 44100 Hz, the CPU's cycle counter following them.
  void Run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      rig.cpu.cycles = tick * 3000000 / 44100;
      rig.bus->Tick();
      ++tick;
      if (onTick) onTick(this);
    }
  }
  emu::CPsgAy3891x* chip;
  emu::CSpeaker* speaker;
  soundtest::CSoundRig rig;
  int64_t tick = 0;
  void (*onTick)(CSoundMachine*) = nullptr;
};

class CRefusingOutput : public emu::CSoundOutputDevice {
 public:
  bool Open(int32_t, int32_t, int32_t) override { return false; }
  emu::CSoundOutput* Clone() override { return new CRefusingOutput(); }
};

int Edges(const std::vector<uint8_t>& bytes, size_t from) {
  int edges = 0;
  for (size_t i = from + 1; i < bytes.size(); ++i) {
    if (bytes[i - 1] < 64 && bytes[i] >= 64) ++edges;
  }
  return edges;
}

}  // namespace

TEST(SoundOnTheBus, ChannelsAndSpeakerFillTheirOwnStreams) {
  emu::CCaptureSoundOutput capture;
  CSoundMachine m;
  m.rig.bus->soundOutputPrototype = &capture;
  ASSERT_TRUE(m.rig.Start());
  m.rig.bus->SetFrequency(44100, nullptr, false);
  m.chip->WriteIndex(7);
  m.chip->WriteData(0x3E);  // tone A
  m.chip->WriteIndex(8);
  m.chip->WriteData(0x0F);
  m.chip->WriteIndex(0);
  m.chip->WriteData(252);
  // The speaker toggles every 1000 cycles: 1.5 kHz.
  m.onTick = [](CSoundMachine* self) {
    const int64_t cycles = self->rig.cpu.cycles;
    self->speaker->SetLevel((cycles / 1000) % 2 == 1);
  };
  m.Run(44100 + 2 * 882);

  emu::CSoundCapture& c = capture.GetCapture();
  ASSERT_EQ(c.GetStreamCount(), 4);
  for (int i = 0; i < 4; ++i) {
    emu::CSoundCapture::CStream stream;
    ASSERT_TRUE(c.GetStream(i, &stream));
    EXPECT_EQ(stream.sampleRate, 44100);
    EXPECT_EQ(stream.sampleBits, 8);
    EXPECT_GE(stream.samples, 44100);
  }
  // One second after the first two blocks: A at 441 Hz, B silent, the
  // speaker at 1.5 kHz between 0 and 127.
  emu::CSoundCapture::CStream a, b, speaker;
  ASSERT_TRUE(c.GetStream(0, &a));
  ASSERT_TRUE(c.GetStream(1, &b));
  ASSERT_TRUE(c.GetStream(3, &speaker));
  const std::vector<uint8_t> second(a.bytes.begin() + 2 * 882, a.bytes.begin() + 2 * 882 + 44100);
  EXPECT_NEAR(Edges(second, 0), 441, 1);
  for (size_t i = 2 * 882; i < b.bytes.size(); ++i) ASSERT_EQ(b.bytes[i], 0) << i;
  const std::vector<uint8_t> tone(speaker.bytes.begin() + 2 * 882,
                                  speaker.bytes.begin() + 2 * 882 + 44100);
  EXPECT_NEAR(Edges(tone, 0), 1500, 1);
  for (uint8_t value : tone) ASSERT_TRUE(value == 0 || value == 127) << int(value);
}

// A host output that cannot open leaves its sources silent; the devices
// still start and run.
TEST(SoundOnTheBus, OutputThatCannotOpenKeepsTheDevicesRunning) {
  CRefusingOutput refusing;
  CSoundMachine m;
  m.rig.bus->soundOutputPrototype = &refusing;
  ASSERT_TRUE(m.rig.Start());
  EXPECT_EQ(m.rig.Streams().size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m.chip->GetChannel(i)->IsStopped());
  m.rig.bus->SetFrequency(44100, nullptr, false);
  m.chip->WriteIndex(8);
  m.chip->WriteData(0x0F);
  m.speaker->SetLevel(true);
  m.Run(3 * 882);
  for (emu::CBusEvent* stream : m.rig.Streams()) {
    ASSERT_NE(stream->output, nullptr);
    EXPECT_TRUE(stream->output->IsNull());
  }
}
