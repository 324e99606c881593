// Kernel objects: threads, events, semaphores, mutexes, critical sections, waits, handles, and
// process, time and memory information.
//
// Every wait goes through the platform clock (bg::clock::BlockUntil), so waits work under
// virtual time. Reproduced: the Win32 results and last errors of the calls below. Omitted:
// security attributes, abandoned mutexes (a mutex whose owner ended stays owned), PulseEvent,
// named events and semaphores (names are ignored), forced thread termination.
#pragma once

#include "platform/win_types.h"

// ---- Constants ---------------------------------------------------------------------------------
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_IDLE (-15)
#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123L
#endif
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// ---- Threads -----------------------------------------------------------------------------------

// Starts `start(parameter)` on a new thread (counted by the virtual clock). `stackSize` is a
// minimum: the stack is never smaller than 1 MB, as our code and the sanitizers need more
// than the device did. CREATE_SUSPENDED: the thread runs only after ResumeThread. Returns the
// thread handle (signalled when the thread has ended), or NULL with the last error set.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId);
// Both return the previous suspend count, or 0xFFFFFFFF with the last error set. The pause is
// cooperative: a suspended thread stops at its next platform wait (Sleep, WaitFor..., message
// loop, socket or audio wait) and goes on when the count is back at 0; a thread created
// suspended has not started its routine yet.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, else the routine's result.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Priorities are accepted and remembered, but do not change the scheduling.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
// A pseudo handle that stands for the calling thread in the calls above.
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// ---- Events, semaphores, mutexes ---------------------------------------------------------------

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// FALSE with ERROR_INVALID_PARAMETER when the counts are out of range.
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum (nothing is released).
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// A recursive mutex. With a name, the mutex is also seen by every other process of this user
// that opens the same name (a lock file in the data folder): when one already holds it, the
// call returns a handle and sets ERROR_ALREADY_EXISTS (the single-instance rule); otherwise the
// last error is ERROR_SUCCESS. Ownership itself is per process.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER when the caller does not own it.
BOOL ReleaseMutex(HANDLE mutex);

// ---- Waits -------------------------------------------------------------------------------------

// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with ERROR_INVALID_HANDLE. Waitable: threads,
// events, semaphores, mutexes. Timeout in platform ms, INFINITE for none, 0 to poll.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
// Wait-any: WAIT_OBJECT_0 + i for the first signalled object in array order (only that one is
// taken). Wait-all: WAIT_OBJECT_0 once all are signalled at the same moment (all taken
// together). WAIT_FAILED with ERROR_INVALID_PARAMETER for a count outside 1..64 or a handle
// given twice in a wait-all.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// Closes any handle of the platform (kernel objects, files, searches). FALSE with
// ERROR_INVALID_HANDLE when it is not open.
BOOL CloseHandle(HANDLE handle);

// ---- Critical sections -------------------------------------------------------------------------

// Recursive; waiting for one counts as blocked for the virtual clock.
struct CRITICAL_SECTION {
  void* impl;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// ---- Interlocked -------------------------------------------------------------------------------

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

// ---- Time and memory ---------------------------------------------------------------------------

// Wall-clock time. In virtual time it starts at the real time of the first call and then moves
// with the platform clock, so tests see consistent dates.
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
// This machine's figures (physical memory, swap, address space), each capped at 0xFFFFFFFF
// bytes as on a 32-bit device.
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// Local heap: LMEM_FIXED memory, zeroed with LMEM_ZEROINIT. LocalFree returns NULL on success.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Takes any pointer LocalAlloc gave (HLOCAL or a typed pointer such as a blob's pbData).
HLOCAL LocalFree(void* memory);
