// CoreMessage: one queued message. Records are linked straight into the
// MessageQueue, so a CoreTimer can carry its own record and never allocate.
#pragma once

#include <cstdint>

#include "core/base/message_ids.h"

class CoreTimer;
class MessageQueue;
class MessageRouter;

struct CoreMessage {
  MessageId id = 0;
  MessageParam first = 0;
  MessageParam second = 0;
  MessageRouter* target = nullptr;
  // Set instead of a target for a timer's own record.
  CoreTimer* timer = nullptr;
  double due_ms = 0;

  // Queue links; queue is null while the record is not queued.
  CoreMessage* previous = nullptr;
  CoreMessage* next = nullptr;
  MessageQueue* queue = nullptr;
};
