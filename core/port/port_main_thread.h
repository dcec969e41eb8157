// PortMainThread: the core thread's hidden message window, through which any
// thread hands a core message to the main router on the core thread.
#pragma once

#include <cstddef>

#include "core/base/messages/message_ids.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class PortMainThread {
 public:
  static Status Create(Own<PortMainThread>* out);

  // Destroys the window and unregisters its class.
  virtual ~PortMainThread() = default;
  virtual void* Alloc(size_t size) = 0;
  virtual void Free(void* block) = 0;
  // Any thread: STATUS_OK, or STATUS_ERROR when posting failed.
  virtual Status PostCoreMessage(MessageId code, MessageParam first, MessageParam second) = 0;
  // On the core thread once its start-up loop ends: STATUS_OK, or
  // STATUS_NO_MEMORY when the window could not be made.
  virtual Status CreateWindow() = 0;

  // Only codes allowed here reach the router. A code whose parameters are
  // pointers is delivered only when it came through PostCoreMessage.
  virtual Status AllowCode(MessageId code, bool carries_pointers) = 0;
};
