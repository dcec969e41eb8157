// PortThread: the platform thread. A subclass supplies Run, which executes on
// the new thread; the object may delete itself when its thread ends.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/module/thread_registry.h"

class PortThread {
 public:
  PortThread() = default;
  PortThread(const PortThread&) = delete;
  PortThread& operator=(const PortThread&) = delete;
  // Closes the thread handle; the thread itself is not stopped.
  virtual ~PortThread();
  virtual uint32_t Run() = 0;
  // On the thread, after Run.
  virtual void OnFinished() {}

  // STATUS_OK, or STATUS_ERROR when the thread could not be created. A previous handle is
  // closed first. With use_stack_size the size is a reservation. The thread
  // is in the registry (not owned; the port's own threads pass none) from
  // the moment it runs until its handle is closed.
  Status Start(ThreadRegistry* registry, bool suspended, bool use_stack_size, uint32_t stack_size);
  // The previous suspend count, or -1 without a handle or on failure.
  int32_t Resume();
  int32_t Suspend();
  // The system's result (non-zero when set).
  int32_t SetPriority(int priority);

  // The object deletes itself once Run and OnFinished are done; its creator
  // must not touch it after Start then.
  void SetSelfDelete(bool self_delete) { self_delete_ = self_delete; }
  void* Handle() const { return handle_; }

 protected:
  // For a thread known to have ended: its handle goes now, not at the next
  // start.
  void CloseThreadHandle();

 private:
  // The registry's suspend and resume, whose answers it does not need.
  class RegistryEntry : public SuspendableThread {
   public:
    explicit RegistryEntry(PortThread* thread) noexcept : thread_(thread) {}
    void Suspend() override { thread_->Suspend(); }
    void Resume() override { thread_->Resume(); }

   private:
    PortThread* thread_;
  };

  static uint32_t ThreadProcedure(void* self) noexcept;

  ThreadRegistry* registry_ = nullptr;
  RegistryEntry registration_{this};
  bool self_delete_ = false;
  void* handle_ = nullptr;
};
