#pragma once
// The system layer: the few kernel services that the portable code needs.
// Two implementations exist: system_win32.cpp (Win32 calls) and
// system_posix.cpp (pthreads, clock_gettime, mmap, /proc/self/exe). Nothing
// else in the portable code includes a platform header.
//
// Paths are UTF-16 (WideChar) everywhere; the POSIX implementation converts
// them to UTF-8 at the file-system boundary only.
#include <cstdint>
#include <cstdio>

#include "common/types.h"

namespace common {
namespace sys {

// ---- Recursive lock -------------------------------------------------------
// The same thread may enter a lock again while it holds it.
struct Lock;
Lock* LockCreate();
void LockDestroy(Lock* lock);
void LockEnter(Lock* lock);
bool LockTryEnter(Lock* lock);
void LockLeave(Lock* lock);

// ---- Event ----------------------------------------------------------------
struct Event;
Event* EventCreate(bool manualReset, bool initiallySignalled);
void EventDestroy(Event* event);
bool EventSet(Event* event);
bool EventReset(Event* event);
enum class WaitResult { Signalled, TimedOut, Failed };
// timeoutMs < 0 waits without limit.
WaitResult EventWait(Event* event, int32_t timeoutMs);

// ---- Thread ---------------------------------------------------------------
struct Thread;
using ThreadFunction = uint32_t (*)(void* argument);
// Starts a thread running function(argument); null on failure.
Thread* ThreadStart(ThreadFunction function, void* argument);
// Waits for the thread to end; timeoutMs < 0 waits without limit.
WaitResult ThreadWait(Thread* thread, int32_t timeoutMs);
// The exit code of an ended thread; false while it runs.
bool ThreadGetExitCode(Thread* thread, uint32_t* code);
// Priorities: -15 idle, -1 below normal, 0 normal, 1 above normal, 15 time critical.
bool ThreadSetPriority(Thread* thread, int priority);
// Raises or lowers the calling thread's priority (same scale).
bool ThreadSetCurrentPriority(int priority);
// Ends the thread by force with the exit code. On POSIX there is no safe form:
// the thread is marked ended and detached; the objects it used are not freed.
bool ThreadTerminate(Thread* thread, uint32_t code);
// Releases the handle; the thread itself is not affected.
void ThreadClose(Thread* thread);
// Ends the calling thread with the exit code.
[[noreturn]] void ThreadExit(uint32_t code);

// ---- Time -----------------------------------------------------------------
// Suspends the calling thread; 0 gives up the rest of the time slice.
void SleepMs(uint32_t milliseconds);
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// ---- Memory and machine facts --------------------------------------------
// Reserves and commits read-write (and executable) pages; null on failure.
void* PageAllocate(int64_t size, bool executable);
void PageFree(void* pointer, int64_t size);
int ProcessorCount();
bool ScreenSize(int32_t* width, int32_t* height);
// The user's default language as a Windows language id (0x0409 English,
// 0x0419 Russian).
uint16_t UserDefaultLanguage();

// ---- Folders --------------------------------------------------------------
// Copies a zero-terminated UTF-16 text of at most capacity - 1 units into
// buffer; false when it fails or does not fit (a cut path is a failure).
bool ModuleFileName(WideChar* buffer, int capacity);
enum class DataFolder { Common, Local, Roaming };
bool AppDataFolder(DataFolder which, WideChar* buffer, int capacity);

// ---- Files ----------------------------------------------------------------
// fopen on a UTF-16 path with the modes "rb", "r+b", "w+b". null on failure.
// FileOpenExclusive creates a new file for reading and writing and fails when
// one of that name exists (one exclusive create, no probe).
FILE* FileOpen(const WideChar* path, const char* mode);
FILE* FileOpenExclusive(const WideChar* path);
bool FileSeek(FILE* file, int64_t position, int origin);  // SEEK_SET, SEEK_CUR, SEEK_END
int64_t FileTell(FILE* file);                              // -1 on failure
int64_t FileSize(FILE* file);                              // -1 on failure
bool FileTruncate(FILE* file, int64_t size);

enum class PathKind { Missing, File, Directory, Other };
struct PathInfo {
  PathKind kind = PathKind::Missing;
  int64_t size = 0;
  bool readOnly = false;
};
// Folders are Directory; FIFOs, devices and sockets are Other.
bool PathStat(const WideChar* path, PathInfo* info);
bool MakeDirectory(const WideChar* path);  // one level
bool RemoveFile(const WideChar* path);     // files only: a folder is refused

}  // namespace sys
}  // namespace common
