// DruvPlatform: what the embedding layer needs of the device: kernel
// objects, threads and their priorities, the tick count, the calling
// thread's window messages, and the steps that must run on the core thread
// (its network window and power manager first, its core message window once
// the start-up loop ends). app/ fills it from the platform port; tests use a
// double.
//
// Threads: every method may be called from any thread unless it says which.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class DruvPlatform {
 public:
  using ThreadEntry = uint32_t (*)(void* parameter);

  virtual ~DruvPlatform() = default;

  // Auto-reset and non-signalled; a name makes it the device's named event.
  // Null when it cannot be made.
  virtual void* CreateEvent(const char16_t* name) = 0;
  virtual void SetEvent(void* event) = 0;
  // Without time-out; false when the wait failed.
  virtual bool WaitForEvent(void* event) = 0;
  virtual void CloseHandle(void* handle) = 0;

  // Starts a thread at once with the default stack; null when it cannot.
  virtual void* StartThread(ThreadEntry entry, void* parameter, uint32_t* thread_id) = 0;
  // A handle of the calling thread that names it from any other thread.
  virtual void* DuplicateCurrentThread() = 0;
  // Waits without time-out until the thread has ended.
  virtual void WaitForThread(void* thread) = 0;
  virtual uint32_t CurrentThreadId() = 0;
  virtual void SetThreadPriority(void* thread, int priority) = 0;
  // Milliseconds, wrapping at 32 bits.
  virtual uint32_t TickCount() = 0;

  // The calling thread's window messages: removes one, translates and
  // dispatches it; false when none was there.
  virtual bool DispatchWindowMessage() = 0;
  // Until the event is set, input, a posted message, a timer or paint is
  // there for the calling thread (also input already seen), or the time-out
  // (-1: none) has passed.
  virtual void WaitForEventOrInput(void* event, int32_t timeout_ms) = 0;

  // On the core thread as it starts: the network window and the power
  // manager, which belong to the thread that makes them.
  virtual Status StartCoreThreadServices() = 0;
  // On the core thread once it leaves the start-up loop: the core message
  // window "NBMAINTHREAD".
  virtual Status CreateCoreMessageWindow() = 0;
  // On the core thread as it ends, after the instance and the globals:
  // whatever of its services they did not take down.
  virtual void EndCoreThreadServices() = 0;
};
