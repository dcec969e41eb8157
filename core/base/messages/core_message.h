// CoreMessage: one queued message. Records are list items of the
// MessageQueue, so a CoreTimer can carry its own record and never allocate.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/messages/message_ids.h"

class CoreTimer;
class MessageRouter;

struct CoreMessage : public ListItem {
  MessageId id = 0;
  MessageParam first = 0;
  MessageParam second = 0;
  MessageRouter* target = nullptr;
  // Set instead of a target for a timer's own record.
  CoreTimer* timer = nullptr;
  double due_ms = 0;

  CoreMessage* NextMessage() const noexcept { return static_cast<CoreMessage*>(Next()); }
  CoreMessage* PreviousMessage() const noexcept { return static_cast<CoreMessage*>(Previous()); }
};
