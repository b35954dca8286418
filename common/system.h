#pragma once
// The system layer: the few kernel services that the portable code needs.
// Two implementations exist: system_win32.cpp (Win32 calls) and
// system_posix.cpp (pthreads, clock_gettime, mmap, /proc/self/exe). Nothing
// else in the portable code includes a platform header.
//
// Paths are UTF-16 (WideChar) everywhere; the POSIX implementation converts
// them to UTF-8 at the file-system boundary only. Bytes of a POSIX name that
// are not UTF-8 come back as the units U+DC80..U+DCFF and go out again as the
// same bytes, so every name read from the system can be opened again.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
// timeoutMs < 0 waits without limit. An auto-reset event is reset by the
// wait that it releases.
WaitResult EventWait(Event* event, int32_t timeoutMs);

// ---- Thread ---------------------------------------------------------------
struct Thread;
// The function's result becomes the thread's exit code.
using ThreadFunction = uint32_t (*)(void* argument);
// Starts a thread running function(argument); null on failure.
Thread* ThreadStart(ThreadFunction function, void* argument);
// Waits for the thread to end; timeoutMs < 0 waits without limit.
WaitResult ThreadWait(Thread* thread, int32_t timeoutMs);
// The exit code of an ended thread; false while it runs.
bool ThreadGetExitCode(Thread* thread, uint32_t* code);
// Priorities: -15 idle, -1 below normal, 0 normal, 1 above normal, 15 time
// critical. POSIX keeps the value without changing the scheduling (a thread
// there cannot get back a priority it gave away).
bool ThreadSetPriority(Thread* thread, int priority);
int ThreadGetPriority(Thread* thread);
// Raises or lowers the calling thread's priority (same scale).
bool ThreadSetCurrentPriority(int priority);
// Ends the thread by force with the exit code; waits on it then report it
// ended with that code.
// POSIX has no safe form: the thread is only marked ended and left to run
// (it is detached); whatever it uses stays allocated, and its owner must not
// free objects that the thread may still touch. A thread that has already
// passed ThreadBeginExit is not killed: false (it ends by itself soon).
bool ThreadTerminate(Thread* thread, uint32_t code);
// True where ThreadTerminate really stops the thread (Windows), false where it
// only marks it (POSIX): there a killed thread may still wait on its events,
// so they must be left allocated and unsignalled.
bool ThreadTerminateStops();
// Called by a thread function before its last touches of objects it shares
// with its owner: false when the thread was terminated meanwhile (POSIX), in
// which case it must return at once without touching them. Afterwards the
// thread can no longer be terminated. Always true on Windows, where a
// terminated thread runs no further code.
bool ThreadBeginExit();
// Releases the handle; the thread itself is not affected.
void ThreadClose(Thread* thread);

// ---- Time -----------------------------------------------------------------
// Suspends the calling thread; 0 gives up the rest of the time slice.
void SleepMs(uint32_t milliseconds);
// A monotonic counter and its ticks per second (POSIX: nanoseconds).
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// ---- Memory and machine facts --------------------------------------------
// Reserves and commits read-write (and executable) pages at the top of the
// address space; null on failure or for a size of 0 or less.
void* PageAllocate(int64_t size, bool executable);
// Decommits and releases a block from PageAllocate (size as allocated).
void PageFree(void* pointer, int64_t size);
int ProcessorCount();  // logical processors, at least 1
// Pixel size of the primary screen. POSIX has no screen of its own here and
// answers 1920 x 1080.
bool ScreenSize(int32_t* width, int32_t* height);
// Physical memory in bytes; false when it cannot be queried.
bool MemoryStatus(int64_t* totalBytes, int64_t* availableBytes);
// The user's default language as a Windows language id (0x0409 English,
// 0x0419 Russian). POSIX reads LC_ALL, LC_MESSAGES and LANG.
uint16_t UserDefaultLanguage();
// Windows: the platform id of the version query (2 for the NT family, 0 on
// failure). POSIX: 2, the NT-family behaviour.
int32_t PlatformId();
// The Windows version; false on POSIX.
bool WindowsVersion(int32_t* major, int32_t* minor);

// ---- Folders --------------------------------------------------------------
// Copies the program file's full path, zero-terminated, of at most
// capacity - 1 units into buffer; false when it fails or does not fit (a cut
// path is a failure).
bool ModuleFileName(WideChar* buffer, int capacity);
// Application-data folders, without a closing separator; false when there is
// none or it does not fit.
// Windows: Common = CSIDL_COMMON_APPDATA (SHGetFolderPathW), Local =
// CSIDL_LOCAL_APPDATA and Roaming = CSIDL_APPDATA (SHGetSpecialFolderPathW,
// created when missing).
// POSIX: Common has no user-writable equivalent and fails; Local =
// $XDG_DATA_HOME or $HOME/.local/share, Roaming = $XDG_CONFIG_HOME or
// $HOME/.config, created when missing.
enum class DataFolder { Common, Local, Roaming };
bool AppDataFolder(DataFolder which, WideChar* buffer, int capacity);

// ---- Files ----------------------------------------------------------------
// fopen on a UTF-16 path with the modes "rb", "r+b", "w+b" (also "wb", "ab",
// "a+b"). Only regular files are opened: a folder, a device or a FIFO gives
// null (and a FIFO is never waited on). null on failure.
FILE* FileOpen(const WideChar* path, const char* mode);
// Creates a new file for reading and writing ("w+b") and fails when anything
// of that name exists: one exclusive create, no probe.
FILE* FileOpenExclusive(const WideChar* path);
bool FileSeek(FILE* file, int64_t position, int origin);  // SEEK_SET, SEEK_CUR, SEEK_END
int64_t FileTell(FILE* file);                              // -1 on failure
int64_t FileSize(FILE* file);                              // -1 on failure; flushes first
bool FileTruncate(FILE* file, int64_t size);               // flushes first
// Has the system put the file's data on the disk (fsync; _commit); what the
// C runtime buffers must have been flushed first.
bool FileSync(FILE* file);

enum class PathKind { Missing, File, Directory, Other };
struct PathInfo {
  PathKind kind = PathKind::Missing;
  int64_t size = 0;
  bool readOnly = false;
};
// Folders are Directory; FIFOs, devices and sockets are Other. False (kind
// Missing) when nothing of that name can be found.
bool PathStat(const WideChar* path, PathInfo* info);
// One level; false when it was not created (also when it exists already).
bool MakeDirectory(const WideChar* path);
// Files only: true when the file was removed or nothing of that name exists;
// false for a folder and when the removal failed.
bool RemoveFile(const WideChar* path);
// Moves the file from onto the name to, replacing a file of that name in one
// step: a reader finds either the old file or the new one, never a part.
// Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH (the move is on the disk when it answers); POSIX:
// rename. False, with both names as they were, when from is not a regular
// file, when to is a folder or when the move fails (on Windows also for a
// read-only to).
bool FileReplace(const WideChar* from, const WideChar* to);

// ---- Command line and UTF-8 -------------------------------------------------
// The program's arguments after its name, as UTF-8: Windows reads its wide
// command line (argv holds the ANSI code page's rendering, which loses every
// character outside it); POSIX takes argv as it is.
bool ProgramArguments(int argc, char** argv, std::vector<std::string>* out);
// UTF-8 and UTF-16 by the rule of the names above: Windows by its own
// conversion; POSIX keeps bytes that are not UTF-8 as U+DC80..U+DCFF.
std::u16string WidenUtf8(const std::string& text);
std::string NarrowUtf8(const std::u16string& text);

}  // namespace sys
}  // namespace common
