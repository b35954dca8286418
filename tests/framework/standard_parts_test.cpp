/*
 * Exercises small framework parts through their public calls: component names and saved state, the
 * event bus's frequency table, keyboard and mouse listeners, and an image stream over a real
 * temporary file. Listeners are registered as an owner pointer plus a static function, and the two
 * log structs append whatever reaches them, so that a test can compare the whole sequence of
 * calls. Each test builds its own objects, but the steps inside a test build on each other: later
 * expectations count what earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/path.h"
#include "common/stream.h"
#include "emu/framework/event_bus.h"
#include "emu/framework/host_keyboard.h"
#include "emu/framework/host_mouse.h"
#include "emu/framework/image_stream.h"
#include "emu/framework/interrupt_service.h"
#include "support/state_roundtrip.h"
#include "support/temp_folder.h"

namespace {

// The owner pointer arrives untyped and is cast straight back, so Listen must be registered
// together with the address of a CKeyLog.
struct CKeyLog {
  std::vector<std::pair<int32_t, bool>> keys;
  static void Listen(void* owner, int32_t key, bool down) {
    static_cast<CKeyLog*>(owner)->keys.emplace_back(key, down);
  }
};

// Keeps the addresses of the events, not copies, so comparing the log shows that a listener gets
// the very object that was posted.
struct CMouseLog {
  std::vector<const emu::CHostMouseEvent*> events;
  static void Listen(void* owner, const emu::CHostMouseEvent* event) {
    static_cast<CMouseLog*>(owner)->events.push_back(event);
  }
};

}  // namespace

TEST(StandardParts, NamesAndStateRoundTrips) {
  EXPECT_STREQ(emu::CEventBus().GetName(), "_BUS");
  EXPECT_STREQ(emu::CInterruptService().GetName(), "_INTR");
  EXPECT_STREQ(emu::CHostKeyboard().GetName(), "_KEYB");
  EXPECT_STREQ(emu::CHostMouse().GetName(), "_MOUSE");
  EXPECT_FALSE(emu::CEventBus().IsDevice());
  // A bus saves only once it runs: a state without a bus frequency is refused.
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new emu::CEventBus(); },
                                          [](emu::CComponent* bus) {
                                            static_cast<emu::CEventBus*>(bus)->SetFrequency(
                                                0, nullptr, true);
                                          }));
  EXPECT_FALSE(testsupport::StateRoundTrip([] { return new emu::CEventBus(); }));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new emu::CInterruptService(); }));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new emu::CHostKeyboard(); }));
  EXPECT_TRUE(testsupport::StateRoundTrip([] { return new emu::CHostMouse(); }));
}

TEST(StandardParts, EventBusFrequencies) {
  emu::CEventBus bus;
  // In these rows a rate is raised to the next step: 4001 gives 8000 and 20000 gives 22050. 0
  // gives 4000, 96000 stays at 44100, and with fast set even 100 gives 88200. The ticks are the
  // frequency divided by 50, as in 22050 / 50 = 441.
  struct Case {
    int32_t rate;
    bool fast;
    int32_t frequency;
    int32_t ticks;
  } cases[] = {{0, false, 4000, 80},       {4000, false, 4000, 80},   {4001, false, 8000, 160},
               {16000, false, 16000, 320}, {20000, false, 22050, 441}, {44100, false, 44100, 882},
               {96000, false, 44100, 882}, {100, true, 88200, 1764}};
  for (const Case& c : cases) {
    // Gives the counter something to lose: without this tick, the zero expected below would not
    // show that SetFrequency resets the count.
    bus.Tick();
    EXPECT_EQ(bus.SetFrequency(c.rate, nullptr, c.fast), c.ticks) << c.rate;
    EXPECT_EQ(bus.GetFrequency(), c.frequency) << c.rate;
    EXPECT_EQ(bus.GetTickCount(), 0) << c.rate;
  }
  bus.Tick();
  EXPECT_EQ(bus.GetTickCount(), 1);
  bus.SetMute(true);
  EXPECT_TRUE(bus.IsMuted());
}

TEST(StandardParts, HostKeyboardTellsItsListenersEveryChange) {
  emu::CHostKeyboard keyboard;
  CKeyLog log;
  EXPECT_TRUE(keyboard.AddListener(&log, CKeyLog::Listen));
  EXPECT_TRUE(keyboard.AddListener(&log, CKeyLog::Listen));  // once only
  keyboard.SetKey(65, true);
  keyboard.SetKey(65, true);  // no change: nobody is told
  keyboard.SetKey(255, true);  // never stored
  keyboard.SetKey(16, true);
  EXPECT_TRUE(keyboard.IsKeyDown(65));
  EXPECT_TRUE(keyboard.IsEitherKeyDown(1, 16));
  EXPECT_FALSE(keyboard.IsAnyOfThreeDown(1, 2, 3));
  EXPECT_FALSE(keyboard.IsKeyDown(255));
  EXPECT_TRUE(keyboard.IsAnyKeyDown());
  keyboard.ReleaseAllKeys();
  EXPECT_FALSE(keyboard.IsAnyKeyDown());
  // Four entries remain: the repeated press and key 255 leave no trace, and the double
  // registration does not double the calls. The releases come in ascending key order, 16 before
  // 65, although 65 was pressed first.
  EXPECT_EQ(log.keys, (std::vector<std::pair<int32_t, bool>>{
                          {65, true}, {16, true}, {16, false}, {65, false}}));
  keyboard.RemoveListener(&log, CKeyLog::Listen);
  keyboard.SetKey(1, true);
  EXPECT_EQ(log.keys.size(), 4u);

  emu::CHostMouse mouse;
  CMouseLog mice;
  emu::CHostMouseEvent event;
  EXPECT_TRUE(mouse.AddListener(&mice, CMouseLog::Listen));
  mouse.PostEvent(&event);
  EXPECT_EQ(mice.events, (std::vector<const emu::CHostMouseEvent*>{&event}));
}

TEST(ImageStream, OpensFilesAndForwardsToThem) {
  testsupport::CTempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const common::CPath path(folder.Join(u"disk.fdd").c_str());
  {
    // The enclosing block destroys the writing stream before the image stream opens the same path.
    common::CFileStream file;
    ASSERT_TRUE(file.Create(path, true));
    const char bytes[] = "0123456789";
    // Ten bytes are written out of an array of eleven: the terminating zero stays out, so the size
    // below is 10.
    ASSERT_EQ(file.Write(bytes, 10), 10);
  }
  emu::CImageStream image;
  EXPECT_FALSE(image.IsOpen());
  EXPECT_FALSE(image.Open(common::CPath(folder.Join(u"missing.fdd").c_str())));
  EXPECT_FALSE(image.Open(common::CPath(folder.Path().c_str())));  // a folder
  ASSERT_TRUE(image.Open(path));
  EXPECT_TRUE(image.IsPlainImage());
  EXPECT_EQ(image.GetInnerStream(), &image.GetFileImage());
  EXPECT_EQ(image.GetSize(), 10);
  char buffer[4] = {};
  // Offset 6 plus 4 bytes ends exactly at the file's size of 10, the last full read possible.
  EXPECT_EQ(image.ReadAt(buffer, 6, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(image.ReadAt(buffer, 11, 1), 0);  // past the end
  EXPECT_EQ(image.WriteAt("AB", 2, 2), 2);
  EXPECT_EQ(image.ReadAt(buffer, 1, 3), 3);
  // The write replaced the digits at offsets 2 and 3, so three bytes from offset 1 are the old 1
  // and the new AB.
  EXPECT_EQ(std::string(buffer, 3), "1AB");
  uint64_t c = 0, h = 0, s = 0, size = 0;
  // A plain image carries no geometry, so addressing it by cylinder, head and sector is refused as
  // well.
  EXPECT_FALSE(image.GetGeometry(&c, &h, &s, &size));
  EXPECT_EQ(image.ReadSector(buffer, 0, 0, 0, 512), 0u);

  EXPECT_FALSE(image.Open(path));  // open already, even for the same path
  image.Close();
  EXPECT_FALSE(image.IsOpen());
  EXPECT_TRUE(image.Open(path));
  image.Close();
}
