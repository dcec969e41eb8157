/*
 * Keeps a growable array of pointers to threads that can be suspended and resumed together. Each
 * operation takes the same spin lock for its whole duration, so the set cannot change halfway
 * through a suspend or resume pass. The registry owns the array but not the threads, so a thread
 * must be removed before it is destroyed.
 */
#include "core/base/thread_registry.h"

#include <thread>

#include "core/base/core_alloc.h"

// Held only for a few pointer moves (and the port's suspend calls), so
// yielding beats parking the thread.
class ThreadRegistry::SpinLock {
 public:
  explicit SpinLock(std::atomic<bool>& flag) : flag_(flag) {
    bool expected = false;
    while (!flag_.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
      // A failed exchange stores the flag's current value in expected. Without the reset the next
      // attempt could swap true for true and enter a lock somebody else holds.
      expected = false;
      std::this_thread::yield();
    }
  }
  ~SpinLock() { flag_.store(false, std::memory_order_release); }
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

 private:
  std::atomic<bool>& flag_;
};

SuspendableThread::~SuspendableThread() = default;

ThreadRegistry::~ThreadRegistry() { CoreFree(threads_); }

// The caller must hold the lock. A result equal to count_ means not found.
size_t ThreadRegistry::FindLocked(SuspendableThread* thread) const {
  for (size_t i = 0; i < count_; ++i) {
    if (threads_[i] == thread) return i;
  }
  return count_;
}

Status ThreadRegistry::Add(SuspendableThread* thread) {
  if (!thread) return STATUS_ERROR;
  SpinLock lock(locked_);
  // Adding a thread twice succeeds without a second entry, so one Remove is enough.
  if (FindLocked(thread) < count_) return STATUS_OK;
  if (count_ == capacity_) {
    size_t grown = capacity_ ? capacity_ * 2 : 4;
    void* block = CoreRealloc(threads_, grown * sizeof(SuspendableThread*));
    // The old array is still valid and in place here, because threads_ is assigned only after the
    // reallocation succeeded.
    if (!block) return STATUS_NO_MEMORY;
    threads_ = static_cast<SuspendableThread**>(block);
    capacity_ = grown;
  }
  threads_[count_++] = thread;
  return STATUS_OK;
}

bool ThreadRegistry::Remove(SuspendableThread* thread) {
  SpinLock lock(locked_);
  size_t at = FindLocked(thread);
  if (at == count_) return false;
  // The last entry fills the gap, so removal does not preserve order.
  threads_[at] = threads_[--count_];
  return true;
}

void ThreadRegistry::SuspendAll() {
  SpinLock lock(locked_);
  for (size_t i = 0; i < count_; ++i) threads_[i]->Suspend();
}

void ThreadRegistry::ResumeAll() {
  SpinLock lock(locked_);
  for (size_t i = 0; i < count_; ++i) threads_[i]->Resume();
}

size_t ThreadRegistry::Count() const {
  SpinLock lock(locked_);
  return count_;
}
