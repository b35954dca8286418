// The system layer on POSIX systems (Linux): pthreads, clock_gettime, mmap,
// sysconf and /proc/self/exe. Paths are converted from UTF-16 to UTF-8 here
// and nowhere else.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include "common/system.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Carries out the portable system calls on top of pthreads and POSIX file functions. Each path
// passes through ToUtf8 on its way to the kernel, and names read back pass through FromUtf8 and
// CopyOut, which refuses to cut them. Events and threads share one pattern: a flag or state
// guarded by a mutex, a condition that wakes the waiters, and deadlines on the monotonic clock. A
// Thread object has two owners, the handle and the running thread, so a caller must balance
// ThreadStart with one ThreadClose. Opening a file goes through OpenRegular, which checks the
// opened descriptor before anything is truncated.
static_assert(sizeof(off_t) == 8, "64-bit file offsets");

namespace common {
namespace sys {

namespace {

// ---- UTF-16 <-> UTF-8 at the file-system boundary -----------------------
// A byte that does not belong to a valid UTF-8 sequence becomes the unit
// U+DC00 + byte (only bytes 0x80..0xFF can be invalid) and such a unit goes
// out again as that byte, so a name read from the system round-trips exactly.

bool ToUtf8(const WideChar* text, std::string* out) {
  // A null text leaves out as it was; any other text replaces its content, and an empty one gives
  // an empty string, which the path functions refuse separately.
  if (text == nullptr) return false;
  out->clear();
  for (const WideChar* p = text; *p != 0; ++p) {
    uint32_t u = *p;
    if (u < 0x80) {
      out->push_back(static_cast<char>(u));
      continue;
    }
    // Two bytes hold 11 bits: U+0416 gives 0xC0 | 0x10 = 0xD0 and 0x80 | 0x16 = 0x96.
    if (u < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (u >> 6)));
      out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
      continue;
    }
    // Reading p[1] stays inside the text because *p is not zero, so at worst p[1] is the
    // terminator. The pair test must come before the raw-byte test: a low half in U+DC80..U+DCFF
    // belongs to its pair. FromUtf8 never emits a high half alone, so its escaped bytes are not
    // mistaken for low halves.
    if (u >= 0xD800 && u <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which goes out as F0 9F 98
      // 80.
      uint32_t c = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
      continue;
    }
    if (u >= 0xDC80 && u <= 0xDCFF) {  // an escaped raw byte
      out->push_back(static_cast<char>(u - 0xDC00));
      continue;
    }
    // Everything else, a lone surrogate included, as three bytes.
    out->push_back(static_cast<char>(0xE0 | (u >> 12)));
    out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
  return true;
}

// Works on a counted length, so zero bytes are converted like other ASCII. Each step consumes
// either one whole valid sequence or exactly one invalid byte, so the loop always advances and no
// input makes it fail.
std::u16string FromUtf8(const char* text, size_t length) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned b = s[i];
    if (b < 0x80) {
      out.push_back(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte.
    size_t n = 0;
    // The second byte's range is narrowed below for the lead bytes where the full range would
    // admit overlong forms, surrogates or values above U+10FFFF. Such forms must count as invalid,
    // since ToUtf8 would write them back as different bytes.
    unsigned lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they keep n = 0 and are escaped.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // The length test comes before the reads of s[i + 1] and stops them at the end of the text.
    // For n = 0 nothing further is read.
    bool valid = n != 0 && i + n <= length && s[i + 1] >= lo && s[i + 1] <= hi;
    for (size_t k = 2; valid && k < n; ++k) valid = (s[i + k] & 0xC0) == 0x80;
    if (!valid) {
      // Only the lead byte is escaped and decoding resumes at the next one. A cut sequence E2 82
      // at the end therefore becomes DCE2 DC82, and ToUtf8 turns that back into E2 82.
      out.push_back(static_cast<char16_t>(0xDC00 + b));
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte, then each following byte adds six. E2 82
    // AC gives 0x2, then 0x82, then 0x20AC.
    uint32_t c = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    if (c >= 0x10000) {
      // The 20 bits left are split in halves of ten: 0x1F600 becomes 0xF600, giving D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += n;
  }
  return out;
}

bool CopyOut(const std::u16string& text, WideChar* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return false;
  // The terminator needs a unit of its own, so a buffer of 256 takes at most 255 units. On failure
  // the buffer is not written.
  if (text.size() >= static_cast<size_t>(capacity)) return false;
  std::memcpy(buffer, text.data(), text.size() * sizeof(WideChar));
  buffer[text.size()] = 0;
  return true;
}

// Turns a relative timeout into the absolute time that pthread_cond_timedwait expects. The callers
// pass only timeouts of 0 or more; a negative one means no deadline and is handled by them.
timespec DeadlineAfter(int32_t timeoutMs) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += timeoutMs / 1000;
  t.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  // Both parts are below one second, so one carry is enough. 2500 ms after 10 s 700000000 ns gives
  // 12 s 1200000000 ns, then 13 s 200000000 ns.
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

// The condition must run on the same clock as DeadlineAfter; the default is the realtime clock,
// against which a monotonic deadline has no meaning. On false there is no condition to destroy.
bool InitMonotonicCondition(pthread_cond_t* condition) {
  pthread_condattr_t attributes;
  if (pthread_condattr_init(&attributes) != 0) return false;
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  bool ok = pthread_cond_init(condition, &attributes) == 0;
  pthread_condattr_destroy(&attributes);
  return ok;
}

// Accepts the seven relative levels of Windows, with -2 and 2 for lowest and highest. A value in
// between, such as 5, is refused.
bool IsWindowsPriority(int priority) {
  switch (priority) {
    case -15: case -2: case -1: case 0: case 1: case 2: case 15:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Recursive lock -------------------------------------------------------

struct Lock {
  pthread_mutex_t mutex;
};

Lock* LockCreate() {
  Lock* lock = new (std::nothrow) Lock;
  if (lock == nullptr) return nullptr;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // A default mutex gives no promise that its holder can lock it again, which the interface
  // allows.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int rc = pthread_mutex_init(&lock->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (rc != 0) {
    delete lock;
    return nullptr;
  }
  return lock;
}

// Null is accepted. No thread may hold the lock or wait for it at this point, as destroying a
// locked mutex is undefined.
void LockDestroy(Lock* lock) {
  if (lock == nullptr) return;
  pthread_mutex_destroy(&lock->mutex);
  delete lock;
}

// These three need a lock that is not null. Each successful enter, LockTryEnter included, must be
// matched by one leave on the same thread before another thread can get in.
void LockEnter(Lock* lock) { pthread_mutex_lock(&lock->mutex); }
bool LockTryEnter(Lock* lock) { return pthread_mutex_trylock(&lock->mutex) == 0; }
void LockLeave(Lock* lock) { pthread_mutex_unlock(&lock->mutex); }

// ---- Event ----------------------------------------------------------------

struct Event {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  bool manualReset;
  bool signalled;
};

Event* EventCreate(bool manualReset, bool initiallySignalled) {
  Event* event = new (std::nothrow) Event;
  if (event == nullptr) return nullptr;
  if (pthread_mutex_init(&event->mutex, nullptr) != 0) {
    delete event;
    return nullptr;
  }
  // Each failure undoes just the steps that succeeded before it, so a null result leaves nothing
  // behind.
  if (!InitMonotonicCondition(&event->condition)) {
    pthread_mutex_destroy(&event->mutex);
    delete event;
    return nullptr;
  }
  event->manualReset = manualReset;
  event->signalled = initiallySignalled;
  return event;
}

// Nobody may still wait on the event or set it, since the mutex and condition go away with the
// object.
void EventDestroy(Event* event) {
  if (event == nullptr) return;
  pthread_cond_destroy(&event->condition);
  pthread_mutex_destroy(&event->mutex);
  delete event;
}

bool EventSet(Event* event) {
  if (event == nullptr) return false;
  pthread_mutex_lock(&event->mutex);
  // The signal is a flag and not a count: two sets with no wait between them release one wait of
  // an auto-reset event.
  event->signalled = true;
  if (event->manualReset) {
    pthread_cond_broadcast(&event->condition);
  } else {
    // One waiter is enough here, because the first to wake clears the flag and others would only
    // go back to sleep.
    pthread_cond_signal(&event->condition);
  }
  pthread_mutex_unlock(&event->mutex);
  return true;
}

bool EventReset(Event* event) {
  if (event == nullptr) return false;
  pthread_mutex_lock(&event->mutex);
  event->signalled = false;
  pthread_mutex_unlock(&event->mutex);
  return true;
}

WaitResult EventWait(Event* event, int32_t timeoutMs) {
  if (event == nullptr) return WaitResult::Failed;
  timespec deadline{};
  // Computed once before the loop, so that wakes without a signal do not lengthen the total wait.
  // A timeout of 0 makes the deadline now, which turns the call into a poll.
  if (timeoutMs >= 0) deadline = DeadlineAfter(timeoutMs);
  WaitResult result = WaitResult::Signalled;
  pthread_mutex_lock(&event->mutex);
  // The flag is tested again after each wake, as a condition may wake without cause or another
  // waiter may have taken the signal first.
  while (!event->signalled) {
    int rc = timeoutMs < 0
                 ? pthread_cond_wait(&event->condition, &event->mutex)
                 : pthread_cond_timedwait(&event->condition, &event->mutex, &deadline);
    // A signal that arrives together with the timeout wins: the loop then ends through its
    // condition and the result stays Signalled.
    if (rc == ETIMEDOUT && !event->signalled) {
      result = WaitResult::TimedOut;
      break;
    }
    if (rc != 0 && rc != ETIMEDOUT) {
      result = WaitResult::Failed;
      break;
    }
  }
  // Cleared under the same mutex hold that saw the flag set, so one signal releases exactly one
  // waiter.
  if (result == WaitResult::Signalled && !event->manualReset) event->signalled = false;
  pthread_mutex_unlock(&event->mutex);
  return result;
}

// ---- Thread ---------------------------------------------------------------
// Threads are detached from the start; their end is reported through the
// state below. The object is shared by the handle and the running thread and
// freed by whichever lets go last, so a killed thread that runs on never
// touches freed memory of its own.

struct Thread {
  // A thread goes from Running to Ended, either directly or through Finishing, or from Running to
  // Killed. Ended and Killed are final. The mutex guards state, exitCode and priority.
  enum class State { Running, Finishing, Ended, Killed };
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  State state = State::Running;
  uint32_t exitCode = 0;
  int priority = 0;
  // Starts at two, one for the handle given to the caller and one for the running thread.
  std::atomic<int> references{2};
  ThreadFunction function = nullptr;
  void* argument = nullptr;
};

namespace {

// Stays null in threads that ThreadStart did not create, such as the main thread; the functions
// that read it must allow for that.
thread_local Thread* currentThread = nullptr;

void Release(Thread* thread) {
  // fetch_sub returns the value before the subtraction: the first owner to let go sees 2, the last
  // sees 1 and frees the object.
  if (thread->references.fetch_sub(1) == 1) {
    pthread_cond_destroy(&thread->condition);
    pthread_mutex_destroy(&thread->mutex);
    delete thread;
  }
}

void* ThreadEntry(void* argument) {
  Thread* thread = static_cast<Thread*>(argument);
  currentThread = thread;
  uint32_t code = thread->function(thread->argument);
  pthread_mutex_lock(&thread->mutex);
  // A killed thread that runs on to its end keeps the code given to ThreadTerminate, because
  // waiters may already have read it.
  if (thread->state != Thread::State::Killed) {
    thread->state = Thread::State::Ended;
    thread->exitCode = code;
  }
  pthread_cond_broadcast(&thread->condition);
  pthread_mutex_unlock(&thread->mutex);
  // Cleared before Release, which may free the object that it points to.
  currentThread = nullptr;
  Release(thread);
  return nullptr;
}

// The caller must hold the thread's mutex. Finishing does not count as ended, since the thread
// function is still running then.
bool HasEnded(const Thread* thread) {
  return thread->state == Thread::State::Ended || thread->state == Thread::State::Killed;
}

}  // namespace

Thread* ThreadStart(ThreadFunction function, void* argument) {
  if (function == nullptr) return nullptr;
  Thread* thread = new (std::nothrow) Thread;
  if (thread == nullptr) return nullptr;
  if (pthread_mutex_init(&thread->mutex, nullptr) != 0) {
    delete thread;
    return nullptr;
  }
  if (!InitMonotonicCondition(&thread->condition)) {
    pthread_mutex_destroy(&thread->mutex);
    delete thread;
    return nullptr;
  }
  // Must be filled in before pthread_create, as the new thread may read them before that call
  // returns here.
  thread->function = function;
  thread->argument = argument;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Nobody joins these threads, so the system has to reclaim them by itself when they end.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  int rc = pthread_create(&id, &attributes, ThreadEntry, thread);
  pthread_attr_destroy(&attributes);
  if (rc != 0) {
    // No thread ran, so its reference will never be released. The object is freed directly, as a
    // single Release would leave the count at 1.
    pthread_cond_destroy(&thread->condition);
    pthread_mutex_destroy(&thread->mutex);
    delete thread;
    return nullptr;
  }
  return thread;
}

// Follows the loop of EventWait with the thread's state in place of the flag. Nothing is consumed,
// so any number of waits on an ended thread succeed. The function reports the end of a killed
// thread while its code may still be running.
WaitResult ThreadWait(Thread* thread, int32_t timeoutMs) {
  if (thread == nullptr) return WaitResult::Failed;
  timespec deadline{};
  if (timeoutMs >= 0) deadline = DeadlineAfter(timeoutMs);
  WaitResult result = WaitResult::Signalled;
  pthread_mutex_lock(&thread->mutex);
  while (!HasEnded(thread)) {
    int rc = timeoutMs < 0
                 ? pthread_cond_wait(&thread->condition, &thread->mutex)
                 : pthread_cond_timedwait(&thread->condition, &thread->mutex, &deadline);
    if (rc == ETIMEDOUT && !HasEnded(thread)) {
      result = WaitResult::TimedOut;
      break;
    }
    if (rc != 0 && rc != ETIMEDOUT) {
      result = WaitResult::Failed;
      break;
    }
  }
  pthread_mutex_unlock(&thread->mutex);
  return result;
}

bool ThreadGetExitCode(Thread* thread, uint32_t* code) {
  if (thread == nullptr) return false;
  pthread_mutex_lock(&thread->mutex);
  bool ended = HasEnded(thread);
  // The code is written only for an ended thread; while it runs, the caller's variable stays as it
  // was.
  if (ended && code != nullptr) *code = thread->exitCode;
  pthread_mutex_unlock(&thread->mutex);
  return ended;
}

bool ThreadSetPriority(Thread* thread, int priority) {
  if (thread == nullptr || !IsWindowsPriority(priority)) return false;
  pthread_mutex_lock(&thread->mutex);
  thread->priority = priority;
  pthread_mutex_unlock(&thread->mutex);
  return true;
}

int ThreadGetPriority(Thread* thread) {
  if (thread == nullptr) return 0;
  pthread_mutex_lock(&thread->mutex);
  int priority = thread->priority;
  pthread_mutex_unlock(&thread->mutex);
  return priority;
}

bool ThreadSetCurrentPriority(int priority) {
  if (!IsWindowsPriority(priority)) return false;
  // On a thread that ThreadStart did not create there is no object to keep the value, so a valid
  // priority is accepted and dropped.
  if (currentThread != nullptr) return ThreadSetPriority(currentThread, priority);
  return true;
}

bool ThreadTerminate(Thread* thread, uint32_t code) {
  if (thread == nullptr) return false;
  bool ok = true;
  pthread_mutex_lock(&thread->mutex);
  // Only a Running thread can be marked. An Ended or already Killed one keeps its first exit code
  // and the call still answers true; a Finishing one answers false.
  if (thread->state == Thread::State::Running) {
    thread->state = Thread::State::Killed;
    thread->exitCode = code;
    pthread_cond_broadcast(&thread->condition);
  } else if (thread->state == Thread::State::Finishing) {
    ok = false;
  }
  pthread_mutex_unlock(&thread->mutex);
  return ok;
}

bool ThreadTerminateStops() { return false; }

bool ThreadBeginExit() {
  Thread* thread = currentThread;
  if (thread == nullptr) return true;
  pthread_mutex_lock(&thread->mutex);
  // The check and the change to Finishing happen under one mutex hold, so this call and
  // ThreadTerminate cannot both win: whichever gets the mutex first decides.
  bool alive = thread->state != Thread::State::Killed;
  if (alive) thread->state = Thread::State::Finishing;
  pthread_mutex_unlock(&thread->mutex);
  return alive;
}

// Gives up the handle's reference. The pointer must not be used afterwards, even if the thread
// still runs, because the object may vanish as soon as the thread ends.
void ThreadClose(Thread* thread) {
  if (thread != nullptr) Release(thread);
}

// ---- Time -----------------------------------------------------------------

void SleepMs(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec wait;
  // 2500 ms becomes 2 s and 500000000 ns. When a signal handler interrupts the sleep, nanosleep
  // stores what is left in rest and the loop sleeps just that.
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  timespec rest;
  while (nanosleep(&wait, &rest) != 0 && errno == EINTR) wait = rest;
}

int64_t PerformanceCounter() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int64_t PerformanceFrequency() { return 1000000000LL; }

// ---- Memory and machine facts --------------------------------------------

void* PageAllocate(int64_t size, bool executable) {
  // The upper limit matters where size_t has 32 bits: the cast below would otherwise cut the size
  // and map too little.
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
  int protection = PROT_READ | PROT_WRITE | (executable ? PROT_EXEC : 0);
  void* p = mmap(nullptr, static_cast<size_t>(size), protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure by MAP_FAILED, which is not null, so it is translated for the callers.
  return p == MAP_FAILED ? nullptr : p;
}

void PageFree(void* pointer, int64_t size) {
  if (pointer == nullptr || size <= 0) return;
  // munmap keeps no record of the block's length; a smaller size than allocated would leave the
  // remaining pages mapped.
  munmap(pointer, static_cast<size_t>(size));
}

int ProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : static_cast<int>(n);
}

bool ScreenSize(int32_t* width, int32_t* height) {
  if (width != nullptr) *width = 1920;
  if (height != nullptr) *height = 1080;
  return true;
}

bool MemoryStatus(int64_t* totalBytes, int64_t* availableBytes) {
  long page = sysconf(_SC_PAGESIZE);
  long total = sysconf(_SC_PHYS_PAGES);
  long available = sysconf(_SC_AVPHYS_PAGES);
  if (page <= 0 || total <= 0 || available < 0) return false;
  // Widened before the multiplication, so that a 32-bit long does not overflow with a few
  // gigabytes.
  if (totalBytes != nullptr) *totalBytes = static_cast<int64_t>(total) * page;
  if (availableBytes != nullptr) *availableBytes = static_cast<int64_t>(available) * page;
  return true;
}

uint16_t UserDefaultLanguage() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides alone. With LC_ALL=de_DE and LANG=ru_RU
    // the answer is 0x0409, and LANG is never looked at.
    if (value == nullptr || *value == 0) continue;
    if ((value[0] == 'r' || value[0] == 'R') && (value[1] == 'u' || value[1] == 'U')) return 0x0419;
    return 0x0409;
  }
  return 0x0409;
}

int32_t PlatformId() { return 2; }

bool WindowsVersion(int32_t* major, int32_t* minor) {
  if (major != nullptr) *major = -1;
  if (minor != nullptr) *minor = -1;
  return false;
}

// ---- Folders --------------------------------------------------------------

bool ModuleFileName(WideChar* buffer, int capacity) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", &target[0], target.size());
    if (n <= 0) return false;
    // readlink neither terminates the text nor reports a cut, so a completely filled buffer is
    // taken as possibly cut and the call is repeated with twice the size, from 256 up to 1 MiB.
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    if (target.size() >= (1u << 20)) return false;
    target.resize(target.size() * 2);
  }
  return CopyOut(FromUtf8(target.data(), target.size()), buffer, capacity);
}

bool AppDataFolder(DataFolder which, WideChar* buffer, int capacity) {
  if (which == DataFolder::Common) return false;
  const char* xdg = std::getenv(which == DataFolder::Local ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
  std::string folder;
  // Only an absolute path is accepted from the variable; a relative or empty value falls back to
  // HOME, which must be absolute too.
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return false;
    folder = home;
    folder += which == DataFolder::Local ? "/.local/share" : "/.config";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Created when missing, with the folders above it.
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    // For /home/u/.local/share the parts are /home, /home/u, /home/u/.local and, at npos, the
    // whole path. The search starts at 1 to pass over the root's slash.
    std::string part = folder.substr(0, slash);
    // The result is ignored because mkdir also fails for a folder that already exists; the stat
    // after the loop decides whether the folder is there. New folders are open to their owner
    // only.
    mkdir(part.c_str(), 0700);
    if (slash == std::string::npos) break;
  }
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return CopyOut(FromUtf8(folder.data(), folder.size()), buffer, capacity);
}

// ---- Files ----------------------------------------------------------------

namespace {

// Opens without blocking (a FIFO would wait for its other end), refuses
// anything but a regular file, truncates only then, and wraps it in a stream.
FILE* OpenRegular(const WideChar* path, int flags, bool truncate, const char* streamMode) {
  std::string name;
  if (!ToUtf8(path, &name) || name.empty()) return nullptr;
  int fd = open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Asks about the open descriptor and not the name, so the answer holds for the very object that
  // was opened even if the name changes meanwhile.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    // Set after close, which may change errno itself. If fstat failed, info is still all zero and
    // the result is ENXIO.
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    return nullptr;
  }
  int status = fcntl(fd, F_GETFL);
  // Non-blocking mode was wanted for the open only; the stream's later reads and writes run in the
  // normal mode.
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  if (truncate && ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  // fdopen does not truncate for a "w" mode, which is why truncation is done by hand above. From
  // here on the stream owns the descriptor and fclose closes it.
  FILE* file = fdopen(fd, streamMode);
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

FILE* FileOpen(const WideChar* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  bool plus = std::strchr(mode, '+') != nullptr;
  int flags;
  bool truncate = false;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
      // The truncation is left to OpenRegular instead of O_TRUNC, so that nothing is cut before
      // the file is known to be regular.
      truncate = true;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      return nullptr;
  }
  if (std::strchr(mode, 'x') != nullptr) return nullptr;  // FileOpenExclusive does that
  return OpenRegular(path, flags, truncate, mode);
}

FILE* FileOpenExclusive(const WideChar* path) {
  if (path == nullptr) return nullptr;
  // O_EXCL with O_CREAT makes the existence check and the creation one step, and a symbolic link
  // of that name fails as well. The new file is empty, so no truncation is needed.
  return OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, false, "w+b");
}

bool FileSeek(FILE* file, int64_t position, int origin) {
  if (file == nullptr) return false;
  return fseeko(file, static_cast<off_t>(position), origin) == 0;
}

int64_t FileTell(FILE* file) {
  if (file == nullptr) return -1;
  off_t position = ftello(file);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t FileSize(FILE* file) {
  // Seeking flushes pending writes; the position is restored afterwards.
  int64_t position = FileTell(file);
  // FileTell answers -1 for a null file, so this test covers null too.
  if (position < 0 || !FileSeek(file, 0, SEEK_END)) return -1;
  int64_t size = FileTell(file);
  if (!FileSeek(file, position, SEEK_SET)) return -1;
  return size;
}

bool FileTruncate(FILE* file, int64_t size) {
  if (file == nullptr || size < 0) return false;
  // A seek to the current position writes pending data and drops read-ahead.
  int64_t position = FileTell(file);
  // Must come before ftruncate, otherwise data still in the stream's buffer could be written after
  // the cut and lengthen the file again. The stream position is kept, even when it then lies
  // beyond the new end.
  if (position < 0 || !FileSeek(file, position, SEEK_SET)) return false;
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

bool FileSync(FILE* file) {
  if (file == nullptr) return false;
  return fsync(fileno(file)) == 0;
}

bool PathStat(const WideChar* path, PathInfo* info) {
  PathInfo result;
  std::string name;
  struct stat data;
  // stat follows symbolic links, so a link is reported as what it points to and a dangling one as
  // Missing.
  bool found = ToUtf8(path, &name) && !name.empty() && stat(name.c_str(), &data) == 0;
  if (found) {
    if (S_ISREG(data.st_mode)) {
      result.kind = PathKind::File;
      result.size = static_cast<int64_t>(data.st_size);
    } else if (S_ISDIR(data.st_mode)) {
      result.kind = PathKind::Directory;
    } else {
      result.kind = PathKind::Other;
    }
    result.readOnly = access(name.c_str(), W_OK) != 0;
  }
  // Written on failure as well, so the caller then finds the defaults: Missing, size 0, not
  // read-only.
  if (info != nullptr) *info = result;
  return found;
}

bool MakeDirectory(const WideChar* path) {
  std::string name;
  if (!ToUtf8(path, &name) || name.empty()) return false;
  return mkdir(name.c_str(), 0777) == 0;
}

bool RemoveFile(const WideChar* path) {
  std::string name;
  if (!ToUtf8(path, &name) || name.empty()) return false;
  struct stat data;
  // lstat looks at the name itself, so a link to a folder is removed as a link. ENOTDIR means that
  // a part of the path above is not a folder, so nothing of that name can exist.
  if (lstat(name.c_str(), &data) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (S_ISDIR(data.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // ENOENT here means that the file vanished between the two calls, which is the wanted outcome.
  return unlink(name.c_str()) == 0 || errno == ENOENT;
}

bool FileReplace(const WideChar* from, const WideChar* to) {
  std::string source;
  std::string target;
  if (!ToUtf8(from, &source) || source.empty() || !ToUtf8(to, &target) || target.empty()) {
    return false;
  }
  struct stat data;
  // The source must itself be a regular file, so a symbolic link is refused by lstat. The target
  // is checked with stat, so a link to a folder is refused like the folder; a missing target
  // passes.
  if (lstat(source.c_str(), &data) != 0 || !S_ISREG(data.st_mode)) return false;
  if (stat(target.c_str(), &data) == 0 && S_ISDIR(data.st_mode)) return false;
  return rename(source.c_str(), target.c_str()) == 0;
}

// ---- Command line and UTF-8 -------------------------------------------------

bool ProgramArguments(int argc, char** argv, std::vector<std::string>* out) {
  if (out == nullptr || argc < 0 || (argc > 0 && argv == nullptr)) return false;
  out->clear();
  // Starts at 1 to leave out the program's name. A null entry becomes an empty argument, which
  // keeps the positions of the others.
  for (int i = 1; i < argc; ++i) out->emplace_back(argv[i] ? argv[i] : "");
  return true;
}

std::u16string WidenUtf8(const std::string& text) { return FromUtf8(text.data(), text.size()); }

std::string NarrowUtf8(const std::u16string& text) {
  std::string out;
  // ToUtf8 reads up to the terminator, so a zero unit inside the text ends the result there.
  ToUtf8(text.c_str(), &out);
  return out;
}

}  // namespace sys
}  // namespace common
