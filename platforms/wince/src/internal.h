// Shared state of the stand-in's areas: the one kernel lock and its wake-up,
// the clock, the fault points, handle tables and text conversion.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "wince/stand_in.h"
#include "wince/types.h"

namespace wince::internal {

// Storage the system keeps for itself (a thread's posted messages): it comes
// from the C heap, not the program's allocator, so a failure the program
// arms for its own allocations never drops a message the system queued.
template <typename T>
struct SystemAllocator {
  using value_type = T;
  SystemAllocator() noexcept = default;
  template <typename U>
  SystemAllocator(const SystemAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* block = std::malloc(count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { std::free(block); }
  template <typename U>
  bool operator==(const SystemAllocator<U>&) const noexcept {
    return true;
  }
};

// Every kernel object, queue and window is guarded by this lock. Each waiter
// sleeps on a condition of its own: a signalled object wakes the threads
// waiting on it, a post the thread it is posted to, and any other change
// (clock step, thread end, sent message) every waiter. All under the lock.
struct KernelObject;
std::mutex& KernelLock();
void WakeAll();
void WakeWaitersOf(const KernelObject* object);
void WakeThread(DWORD thread_id);
// Woken by any change.
void WaitForChange(std::unique_lock<std::mutex>& lock, uint64_t deadline_tick);
// Woken by a signal of one of the objects, a post to this thread when
// input counts, and any change that wakes all.
void WaitForChangeOf(std::unique_lock<std::mutex>& lock, uint64_t deadline_tick, const KernelObject* const* objects,
                     DWORD count, bool input);

inline constexpr uint64_t NO_DEADLINE = UINT64_MAX;

uint64_t NowTick();        // 64-bit milliseconds, manual or real
int64_t NowWallMs();       // UTC milliseconds since 1970
uint64_t DeadlineAfter(DWORD milliseconds);  // NO_DEADLINE for INFINITE

// True (and the last error set) when an injected fault fires at the point.
bool FaultFires(Fault point);

struct KernelObject {
  virtual ~KernelObject() = default;
};
HANDLE AddHandle(std::shared_ptr<KernelObject> object);  // under KernelLock
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);  // under KernelLock
bool RemoveHandle(HANDLE handle);                         // under KernelLock

template <class T>
std::shared_ptr<T> FindHandleOf(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

// Runs body, turning a failed allocation into ERROR_NOT_ENOUGH_MEMORY and
// the given failure answer.
template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

std::string ToUtf8(const char16_t* text);
std::string ToUtf8(const std::u16string& text);
std::u16string ToUtf16(const std::string& text);
char16_t FoldCase(char16_t unit);
bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b);
std::u16string Lowered(const std::u16string& text);

// Device-path mapping shared by files, the registry file and version files.
// Answers false (with the last error set) for a name that cannot exist.
bool MapDevicePath(const char16_t* device_path, std::string* host_path, bool allow_wildcards = false);
void EnsureDeviceRoot();

}  // namespace wince::internal

namespace wince::internal {
// What a message wait adds to an object wait: whether input is there, and
// when the next timer falls due (both asked under the lock).
struct InputWatch {
  bool (*ready)(void* context);
  uint64_t (*next_due)(void* context);
  void* context;
};
// The wait behind WaitFor*Objects and MsgWaitForMultipleObjects: answers
// WAIT_OBJECT_0 + i, WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT or
// WAIT_FAILED. Called unlocked.
DWORD WaitForObjects(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds,
                     const InputWatch* input) noexcept;
// The calling thread's id, assigned on first use.
DWORD CurrentThreadId() noexcept;
}  // namespace wince::internal

namespace wince::internal {
// Posts once the stand-in clock has moved on by the delay; posts with the
// same tag can be dropped together before they are due.
bool PostMessageAfter(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD delay_ms, uintptr_t tag);
void CancelDelayedPosts(uintptr_t tag);
}  // namespace wince::internal

namespace wince::internal {
void ResetShell();
void ResetPower();
void ResetCom();
void ResetConnectionPlanner();
void ResetTimeZone();
void ResetWinsock();
void ResetGdi();
}  // namespace wince::internal

namespace wince::internal {
// The drawing side of a window: where it sits, and its surface once shown.
// Called without the kernel lock.
void PlaceWindow(HWND window, int x, int y, int width, int height);
void ForgetWindowSurface(HWND window);
}  // namespace wince::internal
