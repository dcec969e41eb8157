// ThreadRegistry: the threads the core may have to stop and restart together
// (around a nested message loop or a low-memory purge). The port hands one to
// the threads it starts for the core; its own threads are not registered.
// Any thread may call it: every operation runs under a small spin lock.
#pragma once

#include <atomic>
#include <cstddef>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"

// What the registry needs of a thread; the port implements it over its
// thread handles.
class SuspendableThread {
 public:
  virtual ~SuspendableThread();
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

class ThreadRegistry {
 public:
  ThreadRegistry() = default;
  ~ThreadRegistry();
  ThreadRegistry(const ThreadRegistry&) = delete;
  ThreadRegistry& operator=(const ThreadRegistry&) = delete;

  // Adding a registered thread again changes nothing. STATUS_NO_MEMORY when
  // the list cannot grow, with the list unchanged; STATUS_ERROR for null.
  [[nodiscard]] Status Add(SuspendableThread* thread);
  // Answers whether the thread was registered.
  bool Remove(SuspendableThread* thread);
  void SuspendAll();
  void ResumeAll();
  [[nodiscard]] size_t Count() const;

 private:
  class SpinLock;

  mutable std::atomic<bool> locked_{false};
  PtrVector<SuspendableThread> threads_{4};
};
