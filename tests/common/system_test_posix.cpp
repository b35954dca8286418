// System-layer behaviour that only POSIX systems show: FIFOs and devices,
// names that are not UTF-8, and the environment-based folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/system.h"
#include "support/temp_folder.h"

using namespace common;

namespace {

// Keeps the low byte of each UTF-16 unit, so a character beyond ASCII would silently turn into
// another path. Pass it plain names only.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(static_cast<char>(c));  // ASCII only
  return out;
}

TEST(SystemPosix, FifosAndDevicesAreOther) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  const std::u16string fifo = temp.Join(u"pipe");
  ASSERT_EQ(mkfifo(Narrow(fifo).c_str(), 0600), 0);
  sys::PathInfo info;
  ASSERT_TRUE(sys::PathStat(fifo.c_str(), &info));
  EXPECT_EQ(info.kind, sys::PathKind::Other);
  // Opening it neither blocks (no writer exists) nor succeeds.
  EXPECT_EQ(sys::FileOpen(fifo.c_str(), "rb"), nullptr);
  // Linux opens a FIFO for reading and writing at once without waiting for a peer, so a plain
  // fopen would succeed in these two modes. Null here means refused for its kind.
  EXPECT_EQ(sys::FileOpen(fifo.c_str(), "r+b"), nullptr);
  EXPECT_EQ(sys::FileOpen(fifo.c_str(), "w+b"), nullptr);

  ASSERT_TRUE(sys::PathStat(u"/dev/null", &info));
  EXPECT_EQ(info.kind, sys::PathKind::Other);
  EXPECT_EQ(sys::FileOpen(u"/dev/null", "rb"), nullptr);
}

TEST(SystemPosix, NamesThatAreNotUtf8RoundTrip) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  // The byte 0xFF travels as U+DCFF; U+00E9 as the two bytes C3 A9.
  const std::u16string path = temp.Join(u"a\xDCFF\u00E9.bin");
  FILE* file = sys::FileOpen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  fclose(file);
  // The expected name is spelled as raw bytes and looked up with stat, so the check bypasses the
  // conversion under test.
  const std::string bytes = Narrow(temp.Path()) + "/a\xFF\xC3\xA9.bin";
  struct stat data;
  EXPECT_EQ(stat(bytes.c_str(), &data), 0);
  // A character outside the basic plane as four bytes.
  const std::u16string emoji = temp.Join(u"\U0001F600");
  // In UTF-16 this character is the pair D83D DE00. The halves must be joined before encoding, or
  // they would give two broken sequences instead of F0 9F 98 80.
  file = sys::FileOpen(emoji.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  fclose(file);
  EXPECT_EQ(stat((Narrow(temp.Path()) + "/\xF0\x9F\x98\x80").c_str(), &data), 0);
}

// Sets an environment variable for the length of a scope.
class CScopedEnv {
 public:
  CScopedEnv(const char* name, const char* value) : name_(name) {
    // The old text is copied before the change, because setenv or unsetenv may invalidate the
    // pointer from getenv. hadOld_ keeps an unset variable apart from an empty one.
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
  }
  ~CScopedEnv() {
    if (hadOld_) setenv(name_.c_str(), old_.c_str(), 1); else unsetenv(name_.c_str());
  }
 private:
  std::string name_, old_;
  bool hadOld_ = false;
};

TEST(SystemPosix, DataFoldersFollowXdgAndHome) {
  testsupport::CTempFolder temp;
  ASSERT_TRUE(temp.IsValid());
  const std::string root = Narrow(temp.Path());
  WideChar buffer[1024];
  {
    // The result must lose the trailing slash. The folder does not exist beforehand, so the
    // PathStat below shows that AppDataFolder made it.
    CScopedEnv data("XDG_DATA_HOME", (root + "/data/").c_str());
    ASSERT_TRUE(sys::AppDataFolder(sys::DataFolder::Local, buffer, 1024));
    EXPECT_EQ(std::u16string(buffer), temp.Path() + u"/data");
    sys::PathInfo info;
    ASSERT_TRUE(sys::PathStat(buffer, &info));  // created
    EXPECT_EQ(info.kind, sys::PathKind::Directory);
  }
  {
    CScopedEnv data("XDG_CONFIG_HOME", nullptr);
    CScopedEnv home("HOME", root.c_str());
    ASSERT_TRUE(sys::AppDataFolder(sys::DataFolder::Roaming, buffer, 1024));
    EXPECT_EQ(std::u16string(buffer), temp.Path() + u"/.config");
    // A relative XDG path counts as unset, so the result falls back to HOME, which is still the
    // temporary folder in this scope.
    CScopedEnv relative("XDG_DATA_HOME", "relative/ignored");
    ASSERT_TRUE(sys::AppDataFolder(sys::DataFolder::Local, buffer, 1024));
    EXPECT_EQ(std::u16string(buffer), temp.Path() + u"/.local/share");
  }
}

TEST(SystemPosix, LanguageFromTheLocale) {
  CScopedEnv all("LC_ALL", nullptr);
  CScopedEnv messages("LC_MESSAGES", nullptr);
  {
    CScopedEnv lang("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(sys::UserDefaultLanguage(), 0x0419);
  }
  {
    CScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(sys::UserDefaultLanguage(), 0x0409);
  }
  // Overlays the unset LC_ALL from above; destructors run in reverse order, so the machine's own
  // value comes back last. ru_UA gives the same id as ru_RU.
  CScopedEnv first("LC_ALL", "ru_UA");
  CScopedEnv lang("LANG", "en_US");
  EXPECT_EQ(sys::UserDefaultLanguage(), 0x0419);
}

TEST(SystemPosix, AThreadPastItsExitCannotBeKilled) {
  // Two events hold the thread between ThreadBeginExit and its return, so that ThreadTerminate
  // lands in that stretch. The thread must end before gate leaves this stack.
  struct Gate {
    sys::Event* passedExit;
    sys::Event* release;
  } gate{sys::EventCreate(true, false), sys::EventCreate(true, false)};
  auto function = [](void* argument) -> uint32_t {
    auto* g = static_cast<Gate*>(argument);
    if (!sys::ThreadBeginExit()) return 99;
    sys::EventSet(g->passedExit);
    sys::EventWait(g->release, -1);
    return 7;
  };
  sys::Thread* thread = sys::ThreadStart(function, &gate);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(sys::EventWait(gate.passedExit, -1), sys::WaitResult::Signalled);
  EXPECT_FALSE(sys::ThreadTerminate(thread, 0xFFFFFFFFu));
  sys::EventSet(gate.release);
  ASSERT_EQ(sys::ThreadWait(thread, -1), sys::WaitResult::Signalled);
  uint32_t code = 0;
  EXPECT_TRUE(sys::ThreadGetExitCode(thread, &code));
  EXPECT_EQ(code, 7u);
  // Code 1 must not replace the 7 that the thread returned.
  EXPECT_TRUE(sys::ThreadTerminate(thread, 1));  // an ended thread: nothing to do
  EXPECT_TRUE(sys::ThreadGetExitCode(thread, &code));
  EXPECT_EQ(code, 7u);
  sys::ThreadClose(thread);
  sys::EventDestroy(gate.passedExit);
  sys::EventDestroy(gate.release);
}

}  // namespace

TEST(SystemPosix, TextThatIsNotUtf8KeepsItsBytes) {
  // The byte FF cannot occur in UTF-8, so it is carried as DC00 + FF = DCFF and narrowed back to
  // one byte.
  EXPECT_EQ(sys::WidenUtf8("a\xFF"), u"a\xDCFF");
  EXPECT_EQ(sys::NarrowUtf8(u"a\xDCFF"), "a\xFF");
  char program[] = "vector-run";
  char first[] = "--rom";
  char second[] = "\xD0\xB8.rom";
  char* argv[] = {program, first, second, nullptr};
  std::vector<std::string> arguments;
  ASSERT_TRUE(sys::ProgramArguments(3, argv, &arguments));
  EXPECT_EQ(arguments, (std::vector<std::string>{"--rom", "\xD0\xB8.rom"}));
}
