// The system layer on Windows: kernel objects, the C runtime's wide file
// functions and the shell's folder queries.
#include "common/system.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <cstring>
#include <cwchar>
#include <new>

// WideChar and wchar_t are the same 16-bit units here; casts between them
// happen only at the Win32 calls.
static_assert(sizeof(wchar_t) == 2, "16-bit wchar_t");
// CopyOut and the reinterpret casts below rely on both types having the same size: lengths counted
// in one are used for buffers of the other.
static_assert(sizeof(common::WideChar) == sizeof(wchar_t), "WideChar is wchar_t-sized");

namespace common {
namespace sys {

namespace {

// Only views the same units under the other type; nothing is copied, so the result lives as long
// as text does.
const wchar_t* W(const WideChar* text) { return reinterpret_cast<const wchar_t*>(text); }

bool CopyOut(const wchar_t* text, WideChar* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return false;
  size_t length = std::wcslen(text);
  // Equal is already too long, since the terminator takes one unit: capacity 260 admits 259 units.
  // A refused text leaves the buffer unwritten.
  if (length >= static_cast<size_t>(capacity)) return false;
  std::memcpy(buffer, text, length * sizeof(wchar_t));
  buffer[length] = 0;
  return true;
}

// INFINITE is 0xFFFFFFFF, while the largest int32_t is 0x7FFFFFFF, so no finite timeout can turn
// into an endless wait.
DWORD Timeout(int32_t timeoutMs) { return timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs); }

// Serves events and threads alike, since both are waitable handles. For an auto-reset event the
// kernel clears the signal as part of the successful wait, so no extra step is needed here.
WaitResult Wait(HANDLE handle, int32_t timeoutMs) {
  switch (WaitForSingleObject(handle, Timeout(timeoutMs))) {
    case WAIT_OBJECT_0:
      return WaitResult::Signalled;
    case WAIT_TIMEOUT:
      return WaitResult::TimedOut;
    default:
      return WaitResult::Failed;
  }
}

// Event and Thread are never defined in this implementation. They only give the two kinds of
// handle distinct pointer types, so such a pointer must be converted back with H and never
// dereferenced.
HANDLE H(Event* event) { return reinterpret_cast<HANDLE>(event); }
HANDLE H(Thread* thread) { return reinterpret_cast<HANDLE>(thread); }

}  // namespace

// ---- Recursive lock -------------------------------------------------------

struct Lock {
  // A critical section counts the entries of its owning thread, which gives the recursion that the
  // interface promises.
  CRITICAL_SECTION section;
};

Lock* LockCreate() {
  Lock* lock = new (std::nothrow) Lock;
  if (lock != nullptr) InitializeCriticalSection(&lock->section);
  return lock;
}

// No thread may be inside the section or waiting for it when it is deleted.
void LockDestroy(Lock* lock) {
  if (lock == nullptr) return;
  DeleteCriticalSection(&lock->section);
  delete lock;
}

// The lock must not be null in these three. Each successful enter or try needs its own leave from
// the same thread.
void LockEnter(Lock* lock) { EnterCriticalSection(&lock->section); }
bool LockTryEnter(Lock* lock) { return TryEnterCriticalSection(&lock->section) != FALSE; }
void LockLeave(Lock* lock) { LeaveCriticalSection(&lock->section); }

// ---- Event ----------------------------------------------------------------
// An Event* is the event handle itself.

Event* EventCreate(bool manualReset, bool initiallySignalled) {
  // CreateEventW answers null on failure, so the cast result is null exactly when no event was
  // made. The event has no name and is therefore not shared by name with other processes.
  HANDLE handle = CreateEventW(nullptr, manualReset ? TRUE : FALSE, initiallySignalled ? TRUE : FALSE, nullptr);
  return reinterpret_cast<Event*>(handle);
}

void EventDestroy(Event* event) {
  if (event != nullptr) CloseHandle(H(event));
}

// Null is answered with false before the kernel is asked. Setting an event that is already
// signalled changes nothing, so signals do not add up.
bool EventSet(Event* event) { return event != nullptr && SetEvent(H(event)) != FALSE; }
bool EventReset(Event* event) { return event != nullptr && ResetEvent(H(event)) != FALSE; }

WaitResult EventWait(Event* event, int32_t timeoutMs) {
  if (event == nullptr) return WaitResult::Failed;
  return Wait(H(event), timeoutMs);
}

// ---- Thread ---------------------------------------------------------------
// A Thread* is the thread handle itself.

namespace {

// Carries the start parameters to the new thread. It lives on the stack of ThreadStart, so the
// thread may use it only until it sets started.
struct StartBlock {
  ThreadFunction function;
  void* argument;
  HANDLE started;
};

unsigned __stdcall ThreadEntry(void* argument) {
  auto* block = static_cast<StartBlock*>(argument);
  // Both values are copied before SetEvent, because ThreadStart may return right after it and the
  // block is then gone.
  ThreadFunction function = block->function;
  void* parameter = block->argument;
  SetEvent(block->started);  // the block belongs to the starter again
  // _beginthreadex makes the returned value the thread's exit code, which ThreadGetExitCode reads
  // later.
  return function(parameter);
}

}  // namespace

// Returns only once the new thread runs its function: a thread killed while
// the system still sets it up (loader lock, runtime start-up) would take
// those down with it.
Thread* ThreadStart(ThreadFunction function, void* argument) {
  if (function == nullptr) return nullptr;
  // The event is manual-reset and starts unsignalled. Its creation comes first, so a failure here
  // leaves no thread to clean up.
  StartBlock block{function, argument, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  if (block.started == nullptr) return nullptr;
  unsigned id = 0;
  // Used instead of CreateThread so that the C runtime sets up its own data for the thread. It
  // answers 0 on failure.
  uintptr_t handle = _beginthreadex(nullptr, 0, ThreadEntry, &block, 0, &id);
  if (handle != 0) {
    // Waiting on the thread handle as well keeps the starter from hanging if the thread ends
    // without having set the event.
    HANDLE both[2] = {block.started, reinterpret_cast<HANDLE>(handle)};
    WaitForMultipleObjects(2, both, FALSE, INFINITE);
  }
  // Closed on success and failure alike. The thread handle stays open and belongs to the caller
  // until ThreadClose.
  CloseHandle(block.started);
  return handle == 0 ? nullptr : reinterpret_cast<Thread*>(handle);
}

WaitResult ThreadWait(Thread* thread, int32_t timeoutMs) {
  if (thread == nullptr) return WaitResult::Failed;
  return Wait(H(thread), timeoutMs);
}

bool ThreadGetExitCode(Thread* thread, uint32_t* code) {
  // Asked only of an ended thread, so that an exit code of 259 is not
  // mistaken for STILL_ACTIVE.
  if (thread == nullptr || WaitForSingleObject(H(thread), 0) != WAIT_OBJECT_0) return false;
  DWORD value = 0;
  // The thread has ended by now, so the value is final and even 259 is returned as a real exit
  // code.
  if (!GetExitCodeThread(H(thread), &value)) return false;
  if (code != nullptr) *code = value;
  return true;
}

bool ThreadSetPriority(Thread* thread, int priority) {
  return thread != nullptr && SetThreadPriority(H(thread), priority) != FALSE;
}

int ThreadGetPriority(Thread* thread) {
  if (thread == nullptr) return 0;
  int priority = GetThreadPriority(H(thread));
  // The error value is turned into 0, so a failed query looks the same to the caller as normal
  // priority.
  return priority == THREAD_PRIORITY_ERROR_RETURN ? 0 : priority;
}

bool ThreadSetCurrentPriority(int priority) { return SetThreadPriority(GetCurrentThread(), priority) != FALSE; }

bool ThreadTerminate(Thread* thread, uint32_t code) {
  // TerminateThread only starts the termination and may return before the thread is gone; a
  // ThreadWait afterwards tells when it has really ended. The thread gets no chance to release
  // locks that it holds.
  return thread != nullptr && TerminateThread(H(thread), code) != FALSE;
}

bool ThreadTerminateStops() { return true; }

bool ThreadBeginExit() { return true; }

void ThreadClose(Thread* thread) {
  // Closing the handle neither stops the thread nor waits for it. The pointer is invalid from here
  // on.
  if (thread != nullptr) CloseHandle(H(thread));
}

// ---- Time -----------------------------------------------------------------

void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

int64_t PerformanceCounter() {
  LARGE_INTEGER value;
  // The ticks have no fixed unit; a difference of two counters divided by PerformanceFrequency
  // gives seconds. With 10000000 ticks per second, a difference of 25000 is 2.5 ms.
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

int64_t PerformanceFrequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return value.QuadPart;
}

// ---- Memory and machine facts --------------------------------------------

void* PageAllocate(int64_t size, bool executable) {
  // A size that does not fit SIZE_T, possible in a 32-bit build, would be cut by the cast below
  // and yield a block that is too small.
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX) return nullptr;
  // VirtualAlloc itself answers null on failure, so its result can be passed on unchanged.
  return VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN,
                      executable ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE);
}

void PageFree(void* pointer, int64_t size) {
  if (pointer == nullptr || size <= 0) return;
  VirtualFree(pointer, static_cast<SIZE_T>(size), MEM_DECOMMIT);
  // MEM_RELEASE requires a size of 0 and the address that VirtualAlloc returned; it then frees the
  // whole reservation. The size therefore matters only for the decommit above.
  VirtualFree(pointer, 0, MEM_RELEASE);
}

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors < 1 ? 1 : static_cast<int>(info.dwNumberOfProcessors);
}

bool ScreenSize(int32_t* width, int32_t* height) {
  if (width != nullptr) *width = GetSystemMetrics(SM_CXSCREEN);
  if (height != nullptr) *height = GetSystemMetrics(SM_CYSCREEN);
  return true;
}

bool MemoryStatus(int64_t* totalBytes, int64_t* availableBytes) {
  MEMORYSTATUSEX status;
  // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand.
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return false;
  if (totalBytes != nullptr) *totalBytes = static_cast<int64_t>(status.ullTotalPhys);
  if (availableBytes != nullptr) *availableBytes = static_cast<int64_t>(status.ullAvailPhys);
  return true;
}

uint16_t UserDefaultLanguage() { return GetUserDefaultLangID(); }

namespace {

bool QueryVersion(OSVERSIONINFOW* info) {
  std::memset(info, 0, sizeof(*info));
  // Tells GetVersionExW which form of the structure it is given, so it has to be set after the
  // memset and before the call. PlatformId and WindowsVersion share this helper.
  info->dwOSVersionInfoSize = sizeof(*info);
  return GetVersionExW(info) != FALSE;
}

}  // namespace

int32_t PlatformId() {
  OSVERSIONINFOW info;
  return QueryVersion(&info) ? static_cast<int32_t>(info.dwPlatformId) : 0;
}

bool WindowsVersion(int32_t* major, int32_t* minor) {
  OSVERSIONINFOW info;
  bool ok = QueryVersion(&info);
  // On failure both numbers become -1 and not 0, so they cannot pass for a version.
  if (major != nullptr) *major = ok ? static_cast<int32_t>(info.dwMajorVersion) : -1;
  if (minor != nullptr) *minor = ok ? static_cast<int32_t>(info.dwMinorVersion) : -1;
  return ok;
}

// ---- Folders --------------------------------------------------------------

bool ModuleFileName(WideChar* buffer, int capacity) {
  // With a capacity of 1 only the terminator would fit, so no path can succeed.
  if (buffer == nullptr || capacity <= 1) return false;
  DWORD n = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), static_cast<DWORD>(capacity));
  // A filled buffer means the path was cut (and older systems leave it
  // without a terminator).
  if (n == 0 || n >= static_cast<DWORD>(capacity)) return false;
  buffer[n] = 0;
  return true;
}

bool AppDataFolder(DataFolder which, WideChar* buffer, int capacity) {
  // The shell functions take no length and expect room for MAX_PATH units. The extra unit holds
  // the terminator forced in below, so that CopyOut's wcslen stays within the array.
  wchar_t path[MAX_PATH + 1] = {};
  bool ok;
  if (which == DataFolder::Common) {
    // Compared with S_OK and not just tested for success, because S_FALSE is a success code too
    // and tells that the folder does not exist.
    ok = SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, reinterpret_cast<HANDLE>(-1), 0, path) == S_OK;
  } else {
    int folder = which == DataFolder::Local ? CSIDL_LOCAL_APPDATA : CSIDL_APPDATA;
    // TRUE asks the shell to create the folder when it is missing.
    ok = SHGetSpecialFolderPathW(nullptr, path, folder, TRUE) != FALSE;
  }
  if (!ok || path[0] == 0) return false;
  path[MAX_PATH] = 0;
  return CopyOut(path, buffer, capacity);
}

// ---- Files ----------------------------------------------------------------

namespace {

// Devices (NUL, CON, COM1) and pipes open like files; only disk files count.
FILE* KeepRegular(FILE* file) {
  // Takes over the stream: it is either returned or closed here, so callers can pass an open
  // result straight in and return the answer. Null passes through.
  if (file == nullptr) return nullptr;
  // The handle still belongs to the stream and must not be closed by itself; fclose does that.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace

FILE* FileOpen(const WideChar* path, const char* mode) {
  if (path == nullptr || mode == nullptr || path[0] == 0) return nullptr;
  if (std::strchr(mode, 'x') != nullptr) return nullptr;  // FileOpenExclusive does that
  wchar_t wideMode[8];
  size_t i = 0;
  for (; mode[i] != 0; ++i) {
    // Leaves room for the terminator, so a mode has at most seven characters and a longer one is
    // refused instead of cut.
    if (i + 1 >= sizeof(wideMode) / sizeof(wideMode[0])) return nullptr;
    wideMode[i] = static_cast<unsigned char>(mode[i]);
  }
  wideMode[i] = 0;
  return KeepRegular(_wfopen(W(path), wideMode));
}

FILE* FileOpenExclusive(const WideChar* path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  // "wx+b" as one call on every runtime: _O_EXCL makes the create exclusive.
  int fd = _wopen(W(path), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* file = _fdopen(fd, "w+b");
  // Until _fdopen succeeds the descriptor has no other owner and must be closed here; afterwards
  // fclose closes it with the stream.
  if (file == nullptr) {
    _close(fd);
    return nullptr;
  }
  return KeepRegular(file);
}

bool FileSeek(FILE* file, int64_t position, int origin) {
  return file != nullptr && _fseeki64(file, position, origin) == 0;
}

int64_t FileTell(FILE* file) {
  if (file == nullptr) return -1;
  int64_t position = _ftelli64(file);
  return position < 0 ? -1 : position;
}

int64_t FileSize(FILE* file) {
  // Seeking flushes pending writes; the position is restored afterwards.
  int64_t position = FileTell(file);
  // The first test covers a null file too, for which FileTell answers -1. If the old position
  // cannot be restored the call fails, although the size is known.
  if (position < 0 || !FileSeek(file, 0, SEEK_END)) return -1;
  int64_t size = FileTell(file);
  if (!FileSeek(file, position, SEEK_SET)) return -1;
  return size;
}

bool FileTruncate(FILE* file, int64_t size) {
  if (file == nullptr || size < 0) return false;
  // A seek to the current position writes pending data and drops read-ahead.
  int64_t position = FileTell(file);
  // Has to precede _chsize_s, which works on the descriptor and knows nothing of the stream's
  // buffer; data written out later could lengthen the file again.
  if (position < 0 || !FileSeek(file, position, SEEK_SET)) return false;
  return _chsize_s(_fileno(file), size) == 0;
}

bool FileSync(FILE* file) {
  if (file == nullptr) return false;
  // _commit acts on the descriptor, so it covers only what the stream has already handed over.
  return _commit(_fileno(file)) == 0;
}

bool PathStat(const WideChar* path, PathInfo* info) {
  PathInfo result;
  WIN32_FILE_ATTRIBUTE_DATA data;
  bool found = path != nullptr && path[0] != 0 &&
               GetFileAttributesExW(W(path), GetFileExInfoStandard, &data) != FALSE;
  if (found) {
    // The folder bit is tested first, so a folder is reported as Directory whatever other
    // attributes it has, and its size stays 0.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      result.kind = PathKind::Directory;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
      result.kind = PathKind::Other;
    } else {
      result.kind = PathKind::File;
      // The high half is widened before the shift, which would otherwise exceed its 32 bits. High
      // 1 and low 5 give 4294967301.
      result.size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
    result.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  // Filled in even when nothing was found, with the defaults of PathInfo, so the caller never
  // reads old values.
  if (info != nullptr) *info = result;
  return found;
}

bool MakeDirectory(const WideChar* path) {
  return path != nullptr && path[0] != 0 && CreateDirectoryW(W(path), nullptr) != FALSE;
}

bool RemoveFile(const WideChar* path) {
  if (path == nullptr || path[0] == 0) return false;
  DWORD attributes = GetFileAttributesW(W(path));
  // Invalid attributes are no reason to stop: DeleteFileW then fails as well and its error tells a
  // missing file from other causes.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (DeleteFileW(W(path))) return true;
  // Read directly after the failed call, before another system call can replace the value.
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FileReplace(const WideChar* from, const WideChar* to) {
  if (from == nullptr || from[0] == 0 || to == nullptr || to[0] == 0) return false;
  const DWORD source = GetFileAttributesW(W(from));
  if (source == INVALID_FILE_ATTRIBUTES || (source & FILE_ATTRIBUTE_DIRECTORY)) return false;
  const DWORD target = GetFileAttributesW(W(to));
  // A missing target has invalid attributes and passes, which makes the call a plain rename. The
  // source, in contrast, must exist.
  if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails instead of turning into
  // a copy that readers could see half done.
  return MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// ---- Command line and UTF-8 -------------------------------------------------

bool ProgramArguments(int, char**, std::vector<std::string>* out) {
  if (out == nullptr) return false;
  out->clear();
  int count = 0;
  // Returns one block that holds the pointers and their texts, so the single LocalFree below
  // releases everything; the strings in out are copies by then.
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  for (int i = 1; i < count; ++i) {
    out->push_back(NarrowUtf8(std::u16string(reinterpret_cast<const WideChar*>(arguments[i]))));
  }
  LocalFree(arguments);
  return true;
}

std::u16string WidenUtf8(const std::string& text) {
  // The conversion function treats a length of 0 as an error, so empty text is answered
  // beforehand.
  if (text.empty()) return std::u16string();
  const int length = static_cast<int>(text.size());
  // The first call only counts the units and the second fills a string of exactly that size. As
  // the length is given, no terminator is counted and zero bytes inside the text are converted
  // too.
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (units <= 0) return std::u16string();
  std::u16string out(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, reinterpret_cast<wchar_t*>(&out[0]),
                      units);
  return out;
}

std::string NarrowUtf8(const std::u16string& text) {
  if (text.empty()) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // Counts first and converts second, like WidenUtf8. For CP_UTF8 the last two arguments, default
  // character and its flag, must be null.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, &out[0], bytes, nullptr, nullptr);
  return out;
}

}  // namespace sys
}  // namespace common
