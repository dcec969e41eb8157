// CoreMessage: one queued message. Records are list items of the
// MessageQueue and carry the links of its timed heap, so a CoreTimer can carry
// its own record and never allocate.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/messages/message_ids.h"

class CoreTimer;
class MessageRouter;
struct MessageBlock;

struct CoreMessage : public ListItem {
  MessageId id = 0;
  MessageParam first = 0;
  MessageParam second = 0;
  MessageRouter* target = nullptr;
  // Set instead of a target for a timer's own record.
  CoreTimer* timer = nullptr;
  double due_ms = 0;
  // Breaks ties between equal due times: the earlier posted goes first.
  uint64_t sequence = 0;
  // The queue's heap of timed records: the first child, the next sibling, and
  // the previous sibling or, for a first child, the parent.
  CoreMessage* heap_child = nullptr;
  CoreMessage* heap_sibling = nullptr;
  CoreMessage* heap_back = nullptr;
  // The queue's block this record lives in; null for a timer's own record.
  MessageBlock* block = nullptr;

  CoreMessage* NextMessage() const noexcept { return static_cast<CoreMessage*>(Next()); }
  CoreMessage* PreviousMessage() const noexcept { return static_cast<CoreMessage*>(Previous()); }
};
