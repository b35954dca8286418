// The sound device base: its channels, clock, settings, menu and chunk.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/menu.h"
#include "common/value_map.h"
#include "devices/sound_rig.h"
#include "devices/sound_test_channels.h"
#include "devices/state_bytes.h"
#include "emu/devices/sound_device.h"
#include "framework/archive_bytes.h"
#include "support/state_roundtrip.h"

using frameworktest::CBytes;
using soundtest::CRecordingChannel;
using soundtest::LoadData;
using soundtest::SaveData;

namespace {

// A sound device with any number of recording channels, whose two hooks let a test steer it: the
// AddChild override can refuse an adoption, and GetRateRange can narrow the rates on offer. The
// tests drive it either alone, for names, clock, settings and chunk, or inside a rig when channels
// have to start.
class CTestDevice : public emu::CSoundDevice {
 public:
  // The name and short id come before the loop because unnamed channels are named after them.
  // Member initialisers have run by then, so refuse is already false when the adoptions reach the
  // AddChild override.
  explicit CTestDevice(int channels, bool limited = false) : limited_(limited) {
    SetName("Chip");
    SetShortId("CHP");
    for (int i = 0; i < channels; ++i) AddChannel(new CRecordingChannel(), nullptr, nullptr);
  }
  bool AddChild(emu::CComponent* child, const char* name, const char* shortId) override {
    if (refuse) return false;
    return CSoundDevice::AddChild(child, name, shortId);
  }
  // Returning false leaves both outputs untouched and means no limit: the menu then offers all
  // four rates. With the limit only 44100 and 22050 Hz remain.
  bool GetRateRange(int32_t* minRate, int32_t* maxRate) override {
    if (!limited_) return false;
    *minRate = 22050;
    *maxRate = 44100;
    return true;
  }
  // The cast is unchecked; it holds because the tests add nothing but CRecordingChannel objects.
  CRecordingChannel* Channel(int i) { return static_cast<CRecordingChannel*>(GetChannel(i)); }
  bool refuse = false;

 private:
  bool limited_;
};

// Cuts each wide character down to one char, so it suits only plain ASCII text such as "Chip".
std::string Narrow(const common::CWideString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text.GetWide()[i]));
  return out;
}

}  // namespace

TEST(SoundDevice, AdoptedChannelsAreNamedAfterTheDevice) {
  CTestDevice device(2);
  device.AddChannel(new CRecordingChannel(), "Own Name", "OWN");
  ASSERT_EQ(device.GetChannelCount(), 3);
  const char* names[3][2] = {{"Chip CH0", "CHP_CH0"}, {"Chip CH1", "CHP_CH1"}, {"Own Name", "OWN"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(device.GetChannel(i)->GetName(), names[i][0]);
    EXPECT_STREQ(device.GetChannel(i)->GetShortId().GetAnsi(), names[i][1]);
    EXPECT_EQ(device.GetChild(i), device.GetChannel(i));
  }
  // A third unnamed one is number 3: the count of channels added so far.
  device.AddChannel(new CRecordingChannel(), nullptr, nullptr);
  EXPECT_STREQ(device.GetChannel(3)->GetName(), "Chip CH3");
  // A null channel is ignored: the count stays at 4.
  device.AddChannel(nullptr, nullptr, nullptr);
  EXPECT_EQ(device.GetChannelCount(), 4);
}

// The device's switch and rate choice reach every channel at once.
TEST(SoundDevice, ChannelsShareTheDevicesSwitchAndRate) {
  CTestDevice* device = new CTestDevice(2);
  soundtest::CSoundRig rig(device);
  // Choice 2 stands for 22050 Hz. It is set before Start because the channels take their rate
  // there.
  device->SetSoundFreq(2);
  ASSERT_TRUE(rig.Start());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(device->GetChannel(i)->GetSampleRate(), 22050);
  EXPECT_EQ(rig.Streams().size(), 2u);
  device->EnableSound() = false;
  EXPECT_FALSE(device->Channel(0)->Audible());
  EXPECT_FALSE(device->Channel(1)->Audible());
  device->EnableSound() = true;
  EXPECT_TRUE(device->Channel(1)->Audible());
  // No channel is adopted while the device runs.
  CRecordingChannel late;
  // The channel is on the stack, so the running device must neither adopt nor delete it.
  device->AddChannel(&late, nullptr, nullptr);
  EXPECT_EQ(device->GetChannelCount(), 2);
  rig.Stop();
}

TEST(SoundDevice, ClockReachesEveryChannel) {
  CTestDevice device(3);
  EXPECT_EQ(device.GetBaseFrequency(), 1);
  // Zero and negative clocks are refused and change nothing; the channels still report the initial
  // 1.
  EXPECT_FALSE(device.SetClock(0));
  EXPECT_FALSE(device.SetClock(-5));
  EXPECT_EQ(device.GetChannel(2)->GetBaseFrequency(), 1);
  EXPECT_TRUE(device.SetClock(110838));
  EXPECT_EQ(device.GetBaseFrequency(), 110838);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.GetChannel(i)->GetBaseFrequency(), 110838);
  // A channel adopted later takes the device's frequency.
  device.AddChannel(new CRecordingChannel(), nullptr, nullptr);
  EXPECT_EQ(device.GetChannel(3)->GetBaseFrequency(), 110838);
}

// A failed adoption is remembered by the device. The one channel it did adopt starts normally, yet
// Start reports failure, and stopping does not clear the mark, so the second attempt fails as
// well.
TEST(SoundDevice, RefusedChannelFailsEveryStart) {
  CTestDevice* device = new CTestDevice(1);
  device->refuse = true;
  device->AddChannel(new CRecordingChannel(), nullptr, nullptr);  // deleted
  device->refuse = false;
  EXPECT_EQ(device->GetChannelCount(), 1);
  soundtest::CSoundRig rig(device);
  EXPECT_FALSE(rig.Start());
  EXPECT_FALSE(device->GetChannel(0)->IsStopped());  // the channels did start
  // The failed start left the channel running, so the rig is stopped before the next try.
  rig.Stop();
  EXPECT_FALSE(rig.Start());
  rig.Stop();
}

TEST(SoundDevice, SettingsBindAndRateChoiceIsValidated) {
  CTestDevice device(2);
  common::CValueMap user;
  EXPECT_TRUE(device.BindSettings(&user, true));
  // With true as the second argument the sound switch is left out of the map; with false it is
  // bound along with the rate and channel switches.
  EXPECT_EQ(user.FindValue(common::CAnsiString("EnableSound")), nullptr);
  common::CValueMap all;
  EXPECT_TRUE(device.BindSettings(&all, false));
  EXPECT_NE(all.FindValue(common::CAnsiString("EnableSound")), nullptr);
  EXPECT_NE(all.FindValue(common::CAnsiString("SoundFreq")), nullptr);
  EXPECT_NE(all.FindValue(common::CAnsiString("EnableChannel")), nullptr);

  const struct {
    int32_t stored;
    int32_t validated;
  } cases[] = {{0, 0}, {3, 3}, {4, 0}, {-1, 0}, {7, 0}};
  for (const auto& c : cases) {
    device.SetSoundFreq(c.stored);
    EXPECT_TRUE(device.ValidateSettings(false));  // the correction keeps the answer
    EXPECT_EQ(device.GetSoundFreq(), c.validated) << c.stored;
  }
}

// Kind 4: the device's sub-menu with "Enable Sound", the rates within the
// device's range (only while stopped), and a switch per channel while the
// sound is on; a one-channel device has no channel items.
TEST(SoundDeviceMenu, SoundOptionsFollowTheSwitches) {
  struct Case {
    int channels;
    bool limited;
    std::vector<int32_t> ids;  // text ids of the sub-menu's items, -1 a separator
  };
  // Id 74 is the sound switch, 89 to 92 are the rates in choice order, and 69 onwards are the
  // channel switches. Seven channels still yield only the five items 69 to 73, and a single
  // channel drops the second separator too.
  const Case cases[] = {
      {3, false, {74, -1, 89, 90, 91, 92, -1, 69, 70, 71}},
      {1, false, {74, -1, 89, 90, 91, 92}},
      {2, true, {74, -1, 90, 91, -1, 69, 70}},
      {7, false, {74, -1, 89, 90, 91, 92, -1, 69, 70, 71, 72, 73}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    CTestDevice device(c.channels, c.limited);
    common::CMenuItem root;
    device.BuildMenu(&root, 4);
    ASSERT_EQ(root.GetChildCount(), 1);
    common::CMenu* sub = root.GetChild(0);
    EXPECT_EQ(Narrow(sub->GetText()), "Chip");
    EXPECT_EQ(soundtest::MenuIds(sub), c.ids);
  }

  CTestDevice* device = new CTestDevice(2);
  soundtest::CSoundRig rig(device);
  common::CMenuItem root;
  device->BuildMenu(&root, 4);
  common::CMenu* sub = root.GetChild(0);
  common::CMenu* enable = sub->GetChild(0);
  // Separators count as children. Two channels without a limit give 74, -1, 89, 90, 91, 92, -1,
  // 69, 70, so child 4 is id 91 (22050 Hz) and child 8 is id 70 (channel 1).
  common::CMenu* rate22050 = sub->GetChild(4);
  common::CMenu* channel1 = sub->GetChild(8);
  EXPECT_TRUE(enable->IsChecked());
  EXPECT_TRUE(sub->IsChecked());  // the sub-menu follows "Enable Sound"
  EXPECT_TRUE(sub->GetChild(2)->IsChecked());  // 48000 Hz, choice 0
  EXPECT_TRUE(rate22050->Activate());
  EXPECT_EQ(device->GetSoundFreq(), 2);
  EXPECT_TRUE(channel1->IsChecked());
  EXPECT_TRUE(channel1->Activate());
  EXPECT_FALSE(device->GetChannel(1)->EnableChannel());
  EXPECT_TRUE(enable->Activate());
  EXPECT_FALSE(device->EnableSound());
  EXPECT_FALSE(sub->IsChecked());
  // The menu is not rebuilt: the same items follow the device's current state. Channel 1 was
  // switched off itself above, but what disables its item here is the device's switch, as turning
  // that on again shows.
  EXPECT_FALSE(channel1->IsEnabled());
  EXPECT_TRUE(enable->Activate());
  EXPECT_TRUE(channel1->IsEnabled());
  ASSERT_TRUE(rig.Start());
  EXPECT_FALSE(rate22050->IsEnabled());  // the rate is taken at the start
  rig.Stop();
  EXPECT_TRUE(rate22050->IsEnabled());

  // Other kinds add nothing of the device's own.
  common::CMenuItem other;
  device->BuildMenu(&other, 5);
  EXPECT_EQ(other.GetChildCount(), 0);
}

TEST(SoundDeviceState, ChunkHoldsTheBaseFrequency) {
  // Without channels the saved data is just the device base's items and the one "_SNDD" group.
  CTestDevice device(0);
  ASSERT_TRUE(device.SetClock(110838));
  CBytes expected;
  expected.DeviceChunks().Begin("_SNDD").U8("VER", 0).I32("BFRQ", 110838).End("_SNDD");
  EXPECT_EQ(SaveData(device), expected.data);
  EXPECT_TRUE(LoadData(device, expected.data));

  // Each case differs from the accepted chunk in a single field, so the refusal can be pinned on
  // that field.
  const struct {
    const char* what;
    uint8_t version;
    int32_t frequency;
  } refused[] = {{"version 1", 1, 110838}, {"another base frequency", 0, 223722}};
  for (const auto& c : refused) {
    CBytes bytes;
    bytes.DeviceChunks().Begin("_SNDD").U8("VER", c.version).I32("BFRQ", c.frequency);
    bytes.End("_SNDD");
    EXPECT_FALSE(LoadData(device, bytes.data)) << c.what;
  }
  // Version and frequency are both valid here, so loading has to check the group's end as well as
  // the values.
  CBytes open;
  open.DeviceChunks().Begin("_SNDD").U8("VER", 0).I32("BFRQ", 110838);
  EXPECT_FALSE(LoadData(device, open.data)) << "no group end";

  EXPECT_TRUE(testsupport::StateRoundTrip([] {
    CTestDevice* fresh = new CTestDevice(2);
    // The factory sets the clock on each device it makes, because a chunk loads only into a device
    // with the same base frequency; one left at the default 1 would refuse a chunk holding 1000.
    fresh->SetClock(1000);
    return fresh;
  }));
}
