// Kernel objects of the Windows CE stand-in: threads, events, mutexes,
// critical sections, waits, interlocked words, Sleep and the tick count.
#pragma once

#include "wince/types.h"

namespace wince {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x4;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x10000;
inline constexpr DWORD STILL_ACTIVE = 259;

// Priorities as the device numbers them: lower is more urgent.
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
inline constexpr int THREAD_PRIORITY_HIGHEST = 1;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
inline constexpr int THREAD_PRIORITY_NORMAL = 3;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
inline constexpr int THREAD_PRIORITY_LOWEST = 5;
inline constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
inline constexpr int THREAD_PRIORITY_IDLE = 7;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

HANDLE CreateThread(void* security, DWORD stack_size, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* thread_id) noexcept;
// Previous suspend count, or 0xFFFFFFFF. A thread can be held only before it
// first runs: suspending one that already runs fails with ERROR_NOT_SUPPORTED.
DWORD ResumeThread(HANDLE thread) noexcept;
DWORD SuspendThread(HANDLE thread) noexcept;
BOOL SetThreadPriority(HANDLE thread, int priority) noexcept;
int GetThreadPriority(HANDLE thread) noexcept;
BOOL GetExitCodeThread(HANDLE thread, DWORD* exit_code) noexcept;
HANDLE GetCurrentThread() noexcept;   // a pseudo-handle, never closed
HANDLE GetCurrentProcess() noexcept;  // a pseudo-handle, never closed
DWORD GetCurrentThreadId() noexcept;

inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
// Within the one process only. The pseudo-handle of the calling thread
// becomes a real handle that names that thread from any other thread, and
// that a wait sees signalled once the thread has ended.
BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options) noexcept;
BOOL CloseHandle(HANDLE object) noexcept;

// Named objects are shared: opening an existing name answers the same object
// with ERROR_ALREADY_EXISTS as the last error.
HANDLE CreateEventW(void* security, BOOL manual_reset, BOOL initial_state, LPCWSTR name) noexcept;
BOOL SetEvent(HANDLE event) noexcept;
BOOL ResetEvent(HANDLE event) noexcept;
BOOL PulseEvent(HANDLE event) noexcept;
HANDLE CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name) noexcept;
BOOL ReleaseMutex(HANDLE mutex) noexcept;

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) noexcept;
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all,
                             DWORD milliseconds) noexcept;

// Recursive, with try-enter. The lock is built inside the record, so a
// section needs no memory and must not move once initialised.
struct CRITICAL_SECTION {
  alignas(16) unsigned char lock_storage[64];
  bool initialized = false;
  DWORD owner_thread = 0;
  DWORD recursion = 0;
};
void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept;
void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept;
void EnterCriticalSection(CRITICAL_SECTION* section) noexcept;
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) noexcept;
void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept;

LONG InterlockedIncrement(LONG volatile* value) noexcept;
LONG InterlockedDecrement(LONG volatile* value) noexcept;
LONG InterlockedExchange(LONG volatile* target, LONG value) noexcept;
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) noexcept;
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) noexcept;

// Sleep on the stand-in's clock: with the manual clock it returns once a test
// has advanced the clock far enough (Sleep(0) only yields).
void Sleep(DWORD milliseconds) noexcept;
// Milliseconds since start; wraps after 49.7 days.
DWORD GetTickCount() noexcept;

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
// Only the system's texts of the last-error values, each ending in CR LF,
// into the caller's buffer: the characters written without the terminator;
// 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit, with
// ERROR_MR_MID_NOT_FOUND for an id without a text, and with
// ERROR_INVALID_PARAMETER for any other source.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD message_id, DWORD language,
                     LPWSTR buffer, DWORD size, void* arguments) noexcept;

}  // namespace wince
