#pragma once
// Small system helpers with fixed contracts: the performance counter,
// sleeping, byte blocks, pages, file positions and facts about the machine.
#include <cstdint>
#include <cstdio>

namespace common {

class CString;

// ---- Time -----------------------------------------------------------------
// Ticks per second of the performance counter; always true.
bool GetPerformanceFrequency(int64_t* frequency);
// The counter's current value; always true.
bool GetPerformanceCounter(int64_t* counter);
// Suspends the calling thread; 0 gives up the rest of the time slice.
void SleepMs(uint32_t milliseconds);

// ---- Memory blocks --------------------------------------------------------
void ZeroBytes(void* destination, uint32_t size);
void FillBytes(void* destination, uint32_t size, uint8_t value);
// Non-overlapping blocks; nothing happens when both are the same address.
void CopyBytes(void* destination, const void* source, uint32_t size);
// Reserved and committed pages at the top of the address space, read-write
// (and executable); null for a size of 0 or less and on failure.
void* AllocatePages(int64_t size, bool executable);
// Nothing for a null pointer or a size of 0 or less.
void FreePages(void* pointer, int64_t size);
// The smallest power of two not below n; 0 for 0 and above 2^31.
uint32_t NextPowerOfTwo(uint32_t n);

// ---- Files ----------------------------------------------------------------
// The 64-bit position of an open stream, -1 when it cannot be read.
int64_t GetFilePosition(FILE* file);
// Reads up to size bytes of a file; the count read, 0 when the path or the
// buffer is null, the size is 0 or less or the file cannot be opened.
int64_t ReadFileBytes(const char* path, void* buffer, int64_t size);
// The size of a file; 0 when it cannot be opened or the seek fails, -1 when
// the position cannot be read.
int64_t GetFileSize(const char* path);

// ---- System facts ---------------------------------------------------------
int GetProcessorCount();
// 2 for the NT family of Windows (and on POSIX systems, which behave alike),
// 1 for the older family, 0 when the version query fails. 1 and 2 are
// remembered for the life of the process.
int GetPlatformId();
// Pixel size of the primary screen; always true.
bool GetScreenSize(int32_t* width, int32_t* height);
// Start-up hook of the library; nothing to do, true.
bool InitLibrary();
// The Windows version; false (and -1) where there is no Windows.
bool GetWindowsVersion(int32_t* major, int32_t* minor);
int32_t GetWindowsMajorVersion();
// Physical memory in MB; both -1 when the query fails.
void GetMemoryStatus(int64_t* totalMb, int64_t* availableMb);
// "Unicode, x86" or "Unicode, x64", then the compiler's short name and its
// version ("Unicode, x64, GCC 12.2.0"); replaces the string's content.
void GetBuildDescription(CString& text);
// SHA-1 (FIPS 180) of a byte block as five 32-bit words.
void Sha1Digest(const void* data, uint64_t length, uint32_t* h0, uint32_t* h1,
                uint32_t* h2, uint32_t* h3, uint32_t* h4);

}  // namespace common
