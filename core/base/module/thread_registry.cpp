/*
 * Keeps a list of threads and suspends or resumes them as a group, with one atomic flag guarding
 * every access to the list.
 */
#include "core/base/module/thread_registry.h"

#include <thread>

// Held only for a few pointer moves (and the port's suspend calls), so
// yielding beats parking the thread.
class ThreadRegistry::SpinLock {
 public:
  // Not recursive: a thread that holds the flag and asks again spins forever, so Suspend and
  // Resume must not call back into the registry.
  explicit SpinLock(std::atomic<bool>& flag) : flag_(flag) {
    bool expected = false;
    while (!flag_.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
      // A failed exchange stores the value it saw; left at true, the next try would match a held
      // lock and let two threads in.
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

ThreadRegistry::~ThreadRegistry() = default;

Status ThreadRegistry::Add(SuspendableThread* thread) {
  if (!thread) return STATUS_ERROR;
  SpinLock lock(locked_);
  if (threads_.Find(thread) >= 0) return STATUS_OK;
  return threads_.Add(thread);
}

// Waits for a running SuspendAll or ResumeAll, so neither still uses the thread once this returns.
bool ThreadRegistry::Remove(SuspendableThread* thread) {
  SpinLock lock(locked_);
  return threads_.RemoveByItem(thread).IsOk();
}

void ThreadRegistry::SuspendAll() {
  SpinLock lock(locked_);
  for (int32_t i = 0; i < threads_.GetCount(); ++i) threads_.Get(i)->Suspend();
}

void ThreadRegistry::ResumeAll() {
  SpinLock lock(locked_);
  for (int32_t i = 0; i < threads_.GetCount(); ++i) threads_.Get(i)->Resume();
}

size_t ThreadRegistry::Count() const {
  SpinLock lock(locked_);
  return static_cast<size_t>(threads_.GetCount());
}
