/*
 * Checks the operating-system layer on the real machine: locks, events, threads, clocks, memory
 * pages, folders, files and text conversion. Locks, events and threads come from a create or start
 * call and go back through the matching destroy or close, and the tests wait for a thread to end
 * before they close it. Thread functions receive their data through one untyped pointer, so what
 * it points at must outlive the thread. File tests draw their names from a temporary folder held
 * by the fixture. Results that differ between Windows and other systems are chosen by _WIN32.
 */
#include "common/system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/path.h"
#include "support/temp_folder.h"

using namespace common;

namespace {

// ---- Lock -----------------------------------------------------------------

struct TryLockProbe {
  sys::Lock* lock;
  // Written by the helper thread and read only after the wait for its end, so it needs no atomic.
  bool acquired;
};

uint32_t TryLockFromOtherThread(void* argument) {
  auto* probe = static_cast<TryLockProbe*>(argument);
  probe->acquired = sys::LockTryEnter(probe->lock);
  // A lock must be left by the thread that entered it, and leaving at once hands it back as it was
  // found.
  if (probe->acquired) sys::LockLeave(probe->lock);
  return 0;
}

// Tries from a new thread because the lock is recursive: the thread that holds it would succeed
// and prove nothing. The probe lives on this stack, so the function must not return before the
// endless wait has ended.
bool OtherThreadCanEnter(sys::Lock* lock) {
  TryLockProbe probe{lock, false};
  sys::Thread* thread = sys::ThreadStart(TryLockFromOtherThread, &probe);
  EXPECT_NE(thread, nullptr);
  EXPECT_EQ(sys::ThreadWait(thread, -1), sys::WaitResult::Signalled);
  sys::ThreadClose(thread);
  return probe.acquired;
}

TEST(SystemLock, IsRecursiveAndExcludesOtherThreads) {
  sys::Lock* lock = sys::LockCreate();
  ASSERT_NE(lock, nullptr);
  sys::LockEnter(lock);
  sys::LockEnter(lock);                  // the same thread enters again
  EXPECT_TRUE(sys::LockTryEnter(lock));  // and again
  EXPECT_FALSE(OtherThreadCanEnter(lock));
  // Three entries need three leaves. After two of them one entry remains, and other threads are
  // still shut out.
  sys::LockLeave(lock);
  sys::LockLeave(lock);
  EXPECT_FALSE(OtherThreadCanEnter(lock));  // still held once
  sys::LockLeave(lock);
  EXPECT_TRUE(OtherThreadCanEnter(lock));
  sys::LockDestroy(lock);
}

// ---- Event ----------------------------------------------------------------

TEST(SystemEvent, ManualResetStaysSignalledUntilReset) {
  // The first argument selects manual reset, the second the starting state.
  sys::Event* event = sys::EventCreate(true, false);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(sys::EventWait(event, 0), sys::WaitResult::TimedOut);
  int64_t before = sys::PerformanceCounter();
  EXPECT_EQ(sys::EventWait(event, 30), sys::WaitResult::TimedOut);
  // Ticks times 1000 divided by ticks per second gives milliseconds: at 10,000,000 ticks a second,
  // 300,000 ticks are 30 ms. The 1000.0 keeps the division from dropping the fraction.
  double waitedMs = (sys::PerformanceCounter() - before) * 1000.0 / sys::PerformanceFrequency();
  EXPECT_GE(waitedMs, 20.0);  // loose: the time-out is honoured, not skipped
  EXPECT_TRUE(sys::EventSet(event));
  EXPECT_EQ(sys::EventWait(event, 0), sys::WaitResult::Signalled);
  // The wait just before did not use up the signal, so even an endless wait (-1) returns at once.
  EXPECT_EQ(sys::EventWait(event, -1), sys::WaitResult::Signalled);
  EXPECT_TRUE(sys::EventReset(event));
  EXPECT_EQ(sys::EventWait(event, 0), sys::WaitResult::TimedOut);
  sys::EventDestroy(event);

  sys::Event* initially = sys::EventCreate(true, true);
  ASSERT_NE(initially, nullptr);
  EXPECT_EQ(sys::EventWait(initially, 0), sys::WaitResult::Signalled);
  sys::EventDestroy(initially);
}

TEST(SystemEvent, AutoResetReleasesOneWait) {
  // This event starts signalled but resets itself: the first wait takes the signal and the second
  // finds none.
  sys::Event* event = sys::EventCreate(false, true);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(sys::EventWait(event, 0), sys::WaitResult::Signalled);
  EXPECT_EQ(sys::EventWait(event, 0), sys::WaitResult::TimedOut);
  sys::EventDestroy(event);
}

uint32_t WaitForEventThenReturn(void* argument) {
  auto* event = static_cast<sys::Event*>(argument);
  // The unusual code is returned only after a real signal, so the exit code also proves that the
  // wait inside the thread worked.
  return sys::EventWait(event, -1) == sys::WaitResult::Signalled ? 0x12345678u : 1u;
}

// ---- Thread ---------------------------------------------------------------

TEST(SystemThread, RunsWaitsAndReportsItsExitCode) {
  sys::Event* event = sys::EventCreate(true, false);
  sys::Thread* thread = sys::ThreadStart(WaitForEventThenReturn, event);
  ASSERT_NE(thread, nullptr);
  uint32_t code = 0;
  EXPECT_FALSE(sys::ThreadGetExitCode(thread, &code));  // still waiting
  EXPECT_EQ(sys::ThreadWait(thread, 10), sys::WaitResult::TimedOut);
  sys::EventSet(event);  // another thread releases it
  EXPECT_EQ(sys::ThreadWait(thread, -1), sys::WaitResult::Signalled);
  EXPECT_TRUE(sys::ThreadGetExitCode(thread, &code));
  EXPECT_EQ(code, 0x12345678u);
  sys::ThreadClose(thread);
  // The event goes last, since the thread waits on it until it ends.
  sys::EventDestroy(event);
  // Without a function to run there is no thread, just a null result.
  EXPECT_EQ(sys::ThreadStart(nullptr, nullptr), nullptr);
}

uint32_t ReturnArgument(void* argument) {
  // The code travels in the pointer value itself, so no memory has to stay alive for the thread.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
}

TEST(SystemThread, ExitCodesPassUnchanged) {
  // 259 is STILL_ACTIVE on Windows: an ended thread with that code is still ended.
  for (uint32_t expected : {0u, 1u, 259u, 0xFFFFFFFFu}) {
    sys::Thread* thread = sys::ThreadStart(ReturnArgument, reinterpret_cast<void*>(uintptr_t{expected}));
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(sys::ThreadWait(thread, -1), sys::WaitResult::Signalled);
    // A value that is none of the expected codes, so a call that left it untouched would be
    // noticed.
    uint32_t code = 12345;
    EXPECT_TRUE(sys::ThreadGetExitCode(thread, &code));
    EXPECT_EQ(code, expected);
    sys::ThreadClose(thread);
  }
}

TEST(SystemThread, TakesTheFivePriorities) {
  // Holds the thread in its wait, so it is still alive while its priority is changed and read
  // back.
  sys::Event* event = sys::EventCreate(true, false);
  sys::Thread* thread = sys::ThreadStart(WaitForEventThenReturn, event);
  ASSERT_NE(thread, nullptr);
  for (int priority : {-15, -1, 0, 1, 15}) {
    EXPECT_TRUE(sys::ThreadSetPriority(thread, priority)) << priority;
    EXPECT_EQ(sys::ThreadGetPriority(thread), priority);
  }
  // This one acts on the calling thread, here the one running the test.
  EXPECT_TRUE(sys::ThreadSetCurrentPriority(0));
  sys::EventSet(event);
  sys::ThreadWait(thread, -1);
  sys::ThreadClose(thread);
  sys::EventDestroy(event);
}

// A thread that ignores every request; the flag lives as long as the process
// because a killed thread may run on where kills are only marks (POSIX).
std::atomic<bool> releaseSpinner{false};
std::atomic<int> spinnerExit{0};  // 0 running, 1 ended by itself, 2 saw its kill

uint32_t Spin(void*) {
  while (!releaseSpinner.load()) sys::SleepMs(1);
  // ThreadBeginExit returns false once the thread has been marked as killed. The thread has to ask
  // before it reports, as its own function may still be running at that point.
  spinnerExit = sys::ThreadBeginExit() ? 1 : 2;
  return 0;
}

TEST(SystemThread, TerminateEndsAThreadWithTheGivenCode) {
  releaseSpinner = false;  // the test may run more than once
  spinnerExit = 0;
  sys::Thread* thread = sys::ThreadStart(Spin, nullptr);
  ASSERT_NE(thread, nullptr);
  // The spinner cannot end yet, because its release flag is still false.
  EXPECT_EQ(sys::ThreadWait(thread, 20), sys::WaitResult::TimedOut);
  EXPECT_TRUE(sys::ThreadTerminate(thread, 0xFFFFFFFFu));
  // The thread counts as ended from here on, even where the kill is only a mark and its function
  // still loops.
  EXPECT_EQ(sys::ThreadWait(thread, 2000), sys::WaitResult::Signalled);
  uint32_t code = 0;
  EXPECT_TRUE(sys::ThreadGetExitCode(thread, &code));
  // The code comes from ThreadTerminate; the 0 that Spin returns must not replace it.
  EXPECT_EQ(code, 0xFFFFFFFFu);
  sys::ThreadClose(thread);
  // Released only after the checks above. Earlier, the spinner could end by itself and hide
  // whether the kill had worked.
  releaseSpinner = true;
#ifndef _WIN32
  // The marked thread runs on and learns of its kill before it touches
  // anything shared.
  for (int i = 0; i < 2000 && spinnerExit.load() == 0; ++i) sys::SleepMs(1);
  // The loop above gives up after 2000 short sleeps, so a thread that never reports leaves 0 here
  // and fails the check instead of hanging the test.
  EXPECT_EQ(spinnerExit.load(), 2);
#else
  // Gives a thread that had survived the kill time to see the flag and write its result.
  sys::SleepMs(20);
  EXPECT_EQ(spinnerExit.load(), 0);  // a terminated thread runs no further code
#endif
}

// ---- Time, memory and machine facts --------------------------------------

TEST(SystemTime, CounterIsMonotonicAndSleepAdvancesIt) {
  int64_t frequency = sys::PerformanceFrequency();
  ASSERT_GT(frequency, 0);
  int64_t previous = sys::PerformanceCounter();
  for (int i = 0; i < 1000; ++i) {
    int64_t now = sys::PerformanceCounter();
    // Equal readings are allowed, because two calls can fall within the same tick.
    ASSERT_GE(now, previous);
    previous = now;
  }
  sys::SleepMs(0);
  int64_t before = sys::PerformanceCounter();
  sys::SleepMs(20);
  double sleptMs = (sys::PerformanceCounter() - before) * 1000.0 / frequency;
  // Checks a lower bound only, with some slack for coarse timers. A busy machine may sleep much
  // longer, so an upper bound would fail at random.
  EXPECT_GE(sleptMs, 15.0);
}

TEST(SystemMemory, PagesAreCommittedReadWrite) {
  // A size of zero or less gives null, whichever kind of page is asked for.
  EXPECT_EQ(sys::PageAllocate(0, false), nullptr);
  EXPECT_EQ(sys::PageAllocate(-1, true), nullptr);
  sys::PageFree(nullptr, 4096);  // ignored

  // This is 196,708 bytes: 48 pages of 4096 bytes and 100 bytes more. The size has to be rounded
  // up for the last bytes to be usable.
  const int64_t size = 3 * 65536 + 100;  // not a whole number of pages
  auto* p = static_cast<uint8_t*>(sys::PageAllocate(size, false));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
  for (int64_t i = 0; i < size; ++i) EXPECT_EQ(p[i], 0) << i;  // fresh pages are zero
  for (int64_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 7);
  // One flag gives a single failure for the whole block rather than one for each wrong byte.
  bool same = true;
  for (int64_t i = 0; i < size; ++i) same = same && p[i] == static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(same);
  // With a size of zero the block must stay allocated, or the real call after it would free it
  // twice.
  sys::PageFree(p, 0);  // ignored
  sys::PageFree(p, size);

  void* code = sys::PageAllocate(4096, true);
  EXPECT_NE(code, nullptr);
  sys::PageFree(code, 4096);
}

TEST(SystemFacts, MachineAnswers) {
  EXPECT_GE(sys::ProcessorCount(), 1);
  // The values start at -1, so a call that reports success without writing them fails below. A
  // size of zero passes.
  int32_t width = -1, height = -1;
  EXPECT_TRUE(sys::ScreenSize(&width, &height));
  EXPECT_GE(width, 0);
  EXPECT_GE(height, 0);
  int64_t total = 0, available = 0;
  ASSERT_TRUE(sys::MemoryStatus(&total, &available));
  EXPECT_GT(total, 0);
  EXPECT_GE(available, 0);
  // Both numbers come from one call, so what is available cannot exceed the total.
  EXPECT_LE(available, total);
  // This stands outside the platform branches: the answer is 2 on every system.
  EXPECT_EQ(sys::PlatformId(), 2);
  uint16_t language = sys::UserDefaultLanguage();
  EXPECT_NE(language, 0);
  int32_t major = 0, minor = 0;
#ifdef _WIN32
  EXPECT_TRUE(sys::WindowsVersion(&major, &minor));
  EXPECT_GE(major, 5);
#else
  EXPECT_FALSE(sys::WindowsVersion(&major, &minor));
  // The call fails here but still writes -1 over the 0 set above, so callers find a definite
  // value.
  EXPECT_EQ(major, -1);
#endif
}

// ---- Folders --------------------------------------------------------------

int Length(const WideChar* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

TEST(SystemFolders, ModuleFileNameIsTheTestProgramAndNeverCut) {
  WideChar buffer[4096];
  ASSERT_TRUE(sys::ModuleFileName(buffer, 4096));
  std::u16string path(buffer);
#ifdef _WIN32
  // Tied to the name of the built test program; renaming that program means changing it here as
  // well.
  const std::u16string name = u"test_common.exe";
#else
  const std::u16string name = u"test_common";
#endif
  // Ensures that a character stands before the name. With equal sizes the unsigned index for the
  // separator, size - size - 1, would wrap round to a huge number.
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
  WideChar separator = path[path.size() - name.size() - 1];
  EXPECT_TRUE(separator == u'/' || separator == u'\\');
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(path)));

  // A buffer that only holds the text without its terminator is too small.
  const int length = Length(buffer);
  WideChar exact[4096];
  // The size counts units and includes the terminator: a path of 20 units fails with 20 and
  // succeeds with 21.
  EXPECT_FALSE(sys::ModuleFileName(exact, length));
  // Eight units cannot hold even the program's name, which has at least eleven.
  EXPECT_FALSE(sys::ModuleFileName(exact, 8));
  EXPECT_TRUE(sys::ModuleFileName(exact, length + 1));
  EXPECT_EQ(std::u16string(exact), path);
}

TEST(SystemFolders, ApplicationDataFolders) {
  WideChar buffer[1024];
#ifdef _WIN32
  for (sys::DataFolder which : {sys::DataFolder::Common, sys::DataFolder::Local, sys::DataFolder::Roaming}) {
    ASSERT_TRUE(sys::AppDataFolder(which, buffer, 1024));
    sys::PathInfo info;
    EXPECT_TRUE(sys::PathStat(buffer, &info));
    EXPECT_EQ(info.kind, sys::PathKind::Directory);
    int n = Length(buffer);
    // The folder comes without a separator at its end, so a path built from it has to add one.
    EXPECT_NE(buffer[n - 1], u'\\');
  }
#else
  EXPECT_FALSE(sys::AppDataFolder(sys::DataFolder::Common, buffer, 1024));
#endif
  EXPECT_FALSE(sys::AppDataFolder(sys::DataFolder::Local, buffer, 2));  // does not fit
}

// ---- Files ----------------------------------------------------------------

class SystemFiles : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use Name without
  // checking the folder again.
  void SetUp() override { ASSERT_TRUE(temp_.IsValid()); }
  std::u16string Name(const std::u16string& name) const { return temp_.Join(name); }
  // Asks the standard library and not the layer under test. A name garbled in the same way on
  // writing and on reading would otherwise go unnoticed.
  static bool OnDisk(const std::u16string& path) {
    return std::filesystem::exists(std::filesystem::path(path));
  }
  // googletest makes a new fixture object for each test, so each one gets a folder object of its
  // own.
  testsupport::CTempFolder temp_;
};

TEST_F(SystemFiles, CyrillicFileThroughItsWholeLife) {
  const std::u16string path = Name(u"\u0442\u0435\u0441\u0442.bin");
  sys::PathInfo info;
  EXPECT_FALSE(sys::PathStat(path.c_str(), &info));
  // A missing path returns false but still fills in the kind.
  EXPECT_EQ(info.kind, sys::PathKind::Missing);

  FILE* file = sys::FileOpen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(OnDisk(path));  // the name reached the file system as the same text
  uint8_t data[1000];
  // Each byte holds its own offset modulo 256, so a byte read back tells where it came from:
  // offset 100 holds 100.
  for (int i = 0; i < 1000; ++i) data[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(fwrite(data, 1, 1000, file), 1000u);
  EXPECT_EQ(sys::FileTell(file), 1000);
  EXPECT_EQ(sys::FileSize(file), 1000);  // counts data still in the buffer
  EXPECT_EQ(sys::FileTell(file), 1000);  // and leaves the position alone
  // Besides moving, the seek is required here: a C stream open for update needs a seek or a flush
  // between writing and reading.
  ASSERT_TRUE(sys::FileSeek(file, 100, SEEK_SET));
  EXPECT_EQ(sys::FileTell(file), 100);
  EXPECT_EQ(fgetc(file), 100);
  // Offsets count from the given origin: 1000 - 10 is 990, and 5 further on is 995. From there
  // -2000 would land before the start of the file, which is refused.
  ASSERT_TRUE(sys::FileSeek(file, -10, SEEK_END));
  EXPECT_EQ(sys::FileTell(file), 990);
  ASSERT_TRUE(sys::FileSeek(file, 5, SEEK_CUR));
  EXPECT_EQ(sys::FileTell(file), 995);
  EXPECT_FALSE(sys::FileSeek(file, -2000, SEEK_CUR));

  ASSERT_TRUE(sys::FileTruncate(file, 300));
  EXPECT_EQ(sys::FileSize(file), 300);
  ASSERT_TRUE(sys::FileSeek(file, 0, SEEK_END));
  EXPECT_EQ(sys::FileTell(file), 300);
  ASSERT_TRUE(sys::FileTruncate(file, 5000));  // grows with zeros
  // 4999 is the last byte of the enlarged file, far beyond the 300 bytes that were kept.
  ASSERT_TRUE(sys::FileSeek(file, 4999, SEEK_SET));
  EXPECT_EQ(fgetc(file), 0);
  ASSERT_TRUE(sys::FileTruncate(file, 300));
  fclose(file);

  // Asked after fclose, when the stream's buffer has been written out.
  ASSERT_TRUE(sys::PathStat(path.c_str(), &info));
  EXPECT_EQ(info.kind, sys::PathKind::File);
  EXPECT_EQ(info.size, 300);
  EXPECT_FALSE(info.readOnly);

  file = sys::FileOpen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  uint8_t back[400];
  // Asks for more than the file holds; the short count of 300 marks its end.
  EXPECT_EQ(fread(back, 1, 400, file), 300u);
  EXPECT_EQ(std::memcmp(back, data, 300), 0);
  EXPECT_EQ(sys::FileTell(file), 300);
  fclose(file);

  // "r+b" keeps the existing content: byte 0 is overwritten and byte 1 still holds its old value
  // 1.
  file = sys::FileOpen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  fputc(0xAA, file);
  fclose(file);
  file = sys::FileOpen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fgetc(file), 0xAA);
  EXPECT_EQ(fgetc(file), 1);
  fclose(file);

  EXPECT_TRUE(sys::RemoveFile(path.c_str()));
  EXPECT_FALSE(OnDisk(path));
  EXPECT_FALSE(sys::PathStat(path.c_str(), &info));
  EXPECT_TRUE(sys::RemoveFile(path.c_str()));  // nothing left to remove counts as removed
  // Neither of these modes creates a missing file.
  EXPECT_EQ(sys::FileOpen(path.c_str(), "rb"), nullptr);
  EXPECT_EQ(sys::FileOpen(path.c_str(), "r+b"), nullptr);
}

TEST_F(SystemFiles, ExclusiveCreateFailsOnAnExistingFile) {
  const std::u16string path = Name(u"\u0444\u0430\u0439\u043B.sav");
  FILE* file = sys::FileOpenExclusive(path.c_str());
  ASSERT_NE(file, nullptr);
  fputs("keep", file);
  fclose(file);

  EXPECT_EQ(sys::FileOpenExclusive(path.c_str()), nullptr);
  sys::PathInfo info;
  ASSERT_TRUE(sys::PathStat(path.c_str(), &info));
  EXPECT_EQ(info.size, 4);  // the failed create did not truncate it

  // An exclusive create reads back what it wrote.
  const std::u16string other = Name(u"new.bin");
  file = sys::FileOpenExclusive(other.c_str());
  ASSERT_NE(file, nullptr);
  fputs("abc", file);
  // Goes back to the start and also makes the change from writing to reading valid.
  ASSERT_TRUE(sys::FileSeek(file, 0, SEEK_SET));
  // Three characters are read into four, so the zero in the last place ends the text for the
  // comparison.
  char text[4] = {};
  EXPECT_EQ(fread(text, 1, 3, file), 3u);
  EXPECT_STREQ(text, "abc");
  fclose(file);

  const std::u16string folder = Name(u"folder");
  ASSERT_TRUE(sys::MakeDirectory(folder.c_str()));
  // A folder's name counts as taken, just like a file's.
  EXPECT_EQ(sys::FileOpenExclusive(folder.c_str()), nullptr);
}

TEST_F(SystemFiles, FoldersAreNotFiles) {
  const std::u16string folder = Name(u"\u043F\u0430\u043F\u043A\u0430");
  ASSERT_TRUE(sys::MakeDirectory(folder.c_str()));
  EXPECT_TRUE(OnDisk(folder));
  EXPECT_FALSE(sys::MakeDirectory(folder.c_str()));  // exists already
  sys::PathInfo info;
  ASSERT_TRUE(sys::PathStat(folder.c_str(), &info));
  EXPECT_EQ(info.kind, sys::PathKind::Directory);

  EXPECT_FALSE(sys::RemoveFile(folder.c_str()));  // a folder is refused
  ASSERT_TRUE(sys::PathStat(folder.c_str(), &info));
  EXPECT_EQ(info.kind, sys::PathKind::Directory);
  // On POSIX a plain fopen for reading can open a directory and fail only at the first read, so
  // the refusal has to come from an explicit check.
  EXPECT_EQ(sys::FileOpen(folder.c_str(), "rb"), nullptr);
  EXPECT_EQ(sys::FileOpen(folder.c_str(), "r+b"), nullptr);
  EXPECT_EQ(sys::FileOpen(folder.c_str(), "w+b"), nullptr);

  // One level only; the parent must exist.
  const std::u16string nested = Name(u"missing") + static_cast<char16_t>(std::filesystem::path::preferred_separator) + u"sub";
  EXPECT_FALSE(sys::MakeDirectory(nested.c_str()));
  // The failed call must leave nothing behind.
  EXPECT_FALSE(sys::PathStat(nested.c_str(), &info));

  // A file inside the new folder.
  const std::u16string inner = folder + static_cast<char16_t>(std::filesystem::path::preferred_separator) + u"x.ini";
  FILE* file = sys::FileOpen(inner.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  fclose(file);
  ASSERT_TRUE(sys::PathStat(inner.c_str(), &info));
  EXPECT_EQ(info.kind, sys::PathKind::File);
  // The file was closed without a write, so it exists with a size of zero.
  EXPECT_EQ(info.size, 0);
  EXPECT_TRUE(sys::RemoveFile(inner.c_str()));
}

// The save's last step: the temporary file takes the place of the old one.
TEST_F(SystemFiles, ReplaceMovesAFileOntoAnotherInOneStep) {
  // "w+b" empties an existing file first, so the text given is its whole content afterwards.
  auto write = [](const std::u16string& path, const char* text) {
    FILE* file = sys::FileOpen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    fputs(text, file);
    fclose(file);
  };
  auto read = [](const std::u16string& path) {
    FILE* file = sys::FileOpen(path.c_str(), "rb");
    // The marker tells a file that cannot be opened from one that is empty.
    if (file == nullptr) return std::string("<missing>");
    char text[64] = {};
    const size_t count = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    return std::string(text, count);
  };
  const std::u16string state = Name(u"\u0441\u043E\u0441\u0442.sav");
  const std::u16string temporary = Name(u"\u0441\u043E\u0441\u0442.tmp");
  const std::u16string folder = Name(u"folder");
  const std::u16string missing = Name(u"missing.tmp");
  ASSERT_TRUE(sys::MakeDirectory(folder.c_str()));

  // Onto an existing file: it is replaced whole, the temporary name is gone.
  write(state, "old state");
  // Shorter than the old content, so bytes left over from it would show as "new state" in the read
  // below.
  write(temporary, "new");
  // This replacement goes through the CPath wrapper and the next one calls the system layer
  // directly, so both ways in are covered.
  EXPECT_TRUE(common::ReplaceFile(common::CPath(temporary.c_str()), common::CPath(state.c_str())));
  EXPECT_EQ(read(state), "new");
  EXPECT_FALSE(OnDisk(temporary));
  // Onto a name that does not exist yet.
  const std::u16string fresh = Name(u"fresh.sav");
  write(temporary, "first");
  EXPECT_TRUE(sys::FileReplace(temporary.c_str(), fresh.c_str()));
  EXPECT_EQ(read(fresh), "first");
  EXPECT_FALSE(OnDisk(temporary));

  // Refusals leave both names as they were.
  write(temporary, "kept");
  struct Case {
    const std::u16string* from;
    const std::u16string* to;
  } refused[] = {
      {&missing, &state},    // nothing to move
      {&folder, &fresh},     // a folder is not a file
      {&temporary, &folder}, // nor can a file replace one
  };
  // All the contents are read again after each refusal, so a partial move is tied to the case that
  // caused it.
  for (const Case& c : refused) {
    EXPECT_FALSE(sys::FileReplace(c.from->c_str(), c.to->c_str()));
    EXPECT_EQ(read(state), "new");
    EXPECT_EQ(read(fresh), "first");
    // The source has to survive a failed replace: after a refused save it holds the only copy of
    // the new state.
    EXPECT_EQ(read(temporary), "kept");
    sys::PathInfo info;
    ASSERT_TRUE(sys::PathStat(folder.c_str(), &info));
    EXPECT_EQ(info.kind, sys::PathKind::Directory);
  }
  EXPECT_FALSE(sys::FileReplace(u"", state.c_str()));
  EXPECT_FALSE(sys::FileReplace(temporary.c_str(), u""));
  EXPECT_FALSE(sys::FileReplace(nullptr, state.c_str()));
  EXPECT_FALSE(common::ReplaceFile(common::CPath(), common::CPath(state.c_str())));
  EXPECT_EQ(read(temporary), "kept");
}

TEST_F(SystemFiles, BadArgumentsFailQuietly) {
  EXPECT_EQ(sys::FileOpen(u"", "rb"), nullptr);
  EXPECT_EQ(sys::FileOpen(nullptr, "rb"), nullptr);
  // The path itself is usable, so the mode string is the only reason to fail.
  EXPECT_EQ(sys::FileOpen(Name(u"x").c_str(), "wx+b"), nullptr);  // exclusive has its own call
  EXPECT_FALSE(sys::RemoveFile(u""));
  EXPECT_FALSE(sys::MakeDirectory(u""));
  // An unusable path is normally reported through the result structure as well; with a null
  // pointer nothing may be written.
  EXPECT_FALSE(sys::PathStat(u"", nullptr));
  EXPECT_FALSE(sys::FileSeek(nullptr, 0, SEEK_SET));
  // -1 marks the error, because 0 is a valid position and a valid size.
  EXPECT_EQ(sys::FileTell(nullptr), -1);
  EXPECT_EQ(sys::FileSize(nullptr), -1);
  EXPECT_FALSE(sys::FileTruncate(nullptr, 0));
#ifdef _WIN32
  EXPECT_EQ(sys::FileOpen(u"NUL", "rb"), nullptr);  // a device, not a file
#endif
}

}  // namespace

TEST(SystemText, Utf8AndUtf16) {
  // Cyrillic (two bytes a letter), the euro sign (three) and a character
  // outside the basic plane (four bytes, a surrogate pair).
  const std::string utf8 = "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0 \xE2\x82\xAC \xF0\x9F\x98\x80";
  // Nine units: four letters, a blank, the euro sign, a blank and a surrogate pair. The UTF-8 form
  // takes 8 + 1 + 3 + 1 + 4 = 17 bytes.
  const std::u16string utf16 = u"\u0438\u0433\u0440\u0430 \u20AC \U0001F600";
  // Each direction is compared with a fixed text. A round trip alone would miss two mistakes that
  // cancel out.
  EXPECT_EQ(sys::WidenUtf8(utf8), utf16);
  EXPECT_EQ(sys::NarrowUtf8(utf16), utf8);
  EXPECT_EQ(sys::WidenUtf8(""), u"");
  EXPECT_EQ(sys::NarrowUtf8(u""), "");
  // The list is deliberately not empty when it is passed in. No arguments with a null array is
  // accepted, while a null list is refused.
  std::vector<std::string> arguments{"left over"};
  EXPECT_TRUE(sys::ProgramArguments(0, nullptr, &arguments));
  EXPECT_FALSE(sys::ProgramArguments(0, nullptr, nullptr));
}
