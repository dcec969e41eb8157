/*
 * Holds messages in a doubly linked list sorted by due time and runs them one per DispatchNext
 * call. Posted messages use records that cycle between the list and a small pool; timers link in a
 * record of their own, which the queue must never pool or delete. When a new record becomes the
 * first, the host is asked for a run slice, unless a handler is running. A raise in a handler ends
 * there and is recorded as an error condition.
 */
#include "core/base/message_queue.h"

#include <cmath>
#include <new>

#include "core/base/core.h"
#include "core/base/core_scheduler_hook.h"
#include "core/base/core_timer.h"
#include "core/base/message_router.h"
#include "core/base/raise.h"

MessageQueue::~MessageQueue() { Clear(); }

double MessageQueue::NowMs() const { return (clock_ ? clock_ : CurrentCoreClock())->TickMs(); }

CoreMessage* MessageQueue::TakeRecord() {
  if (pool_) {
    CoreMessage* record = pool_;
    pool_ = record->next;
    --pool_count_;
    *record = CoreMessage();
    return record;
  }
  return new (std::nothrow) CoreMessage();
}

void MessageQueue::GiveRecord(CoreMessage* record) {
  // A full pool deletes the record, so a burst of messages does not hold its memory for good.
  if (pool_count_ >= POOL_CAPACITY) {
    delete record;
    return;
  }
  record->next = pool_;
  pool_ = record;
  ++pool_count_;
}

Status MessageQueue::Post(MessageRouter* target, MessageId id, MessageParam first, MessageParam second,
                          uint32_t delay_ms) {
  CoreMessage* record = TakeRecord();
  if (!record) return STATUS_NO_MEMORY;
  record->id = id;
  record->first = first;
  record->second = second;
  record->target = target;
  Insert(record, NowMs() + delay_ms);
  return STATUS_OK;
}

// Keeps the list sorted: with records due at 10, 20 and 20, a new one due at 20 goes last and one
// due at 15 goes right after the 10.
void MessageQueue::Insert(CoreMessage* record, double due_ms) {
  record->due_ms = due_ms;
  record->queue = this;
  // From the back: a record goes after every one due at the same time.
  CoreMessage* after = last_;
  while (after && after->due_ms > due_ms) after = after->previous;
  record->previous = after;
  record->next = after ? after->next : first_;
  if (record->next) {
    record->next->previous = record;
  } else {
    last_ = record;
  }
  if (after) {
    after->next = record;
  } else {
    first_ = record;
  }
  ++count_;
  if (first_ == record && dispatch_depth_ == 0 && hook_) {
    double wait = due_ms - NowMs();
    // Rounded up so that the slice does not come before the message is due: a wait of 0.4 ms asks
    // for 1.
    hook_->RequestRun(wait > 0 ? static_cast<int32_t>(std::ceil(wait)) : 0);
  }
}

void MessageQueue::Unlink(CoreMessage* record) {
  if (record->previous) {
    record->previous->next = record->next;
  } else {
    first_ = record->next;
  }
  if (record->next) {
    record->next->previous = record->previous;
  } else {
    last_ = record->previous;
  }
  record->previous = record->next = nullptr;
  // The null queue marks the record as waiting nowhere, which makes a later Remove of it do
  // nothing.
  record->queue = nullptr;
  --count_;
}

void MessageQueue::Remove(CoreMessage* record) {
  if (record->queue == this) Unlink(record);
}

void MessageQueue::CancelPending(MessageRouter* target, MessageId id, MessageParam first,
                                 MessageParam second) {
  for (CoreMessage* record = first_; record;) {
    // Read first, because GiveRecord reuses the next link for the pool or deletes the record.
    CoreMessage* next = record->next;
    if (!record->timer && record->target == target && record->id == id && record->first == first &&
        record->second == second) {
      Unlink(record);
      GiveRecord(record);
    }
    record = next;
  }
}

void MessageQueue::CancelAllFor(const MessageRouter* target) {
  for (CoreMessage* record = first_; record;) {
    CoreMessage* next = record->next;
    if (!record->timer && record->target == target) {
      Unlink(record);
      GiveRecord(record);
    }
    record = next;
  }
}

void MessageQueue::Clear() {
  while (first_) {
    CoreMessage* record = first_;
    Unlink(record);
    // A timer's record is part of its CoreTimer, so it is only unlinked here.
    if (!record->timer) delete record;
  }
  while (pool_) {
    CoreMessage* record = pool_;
    pool_ = record->next;
    delete record;
  }
  pool_count_ = 0;
}

bool MessageQueue::DispatchNext(double now_ms) {
  CoreMessage* record = first_;
  if (!record || record->due_ms > now_ms) return false;
  // Unlinked before the handler runs, so a nested slice cannot run the same message again and a
  // timer can be restarted from its own handler.
  Unlink(record);
  // The handler may post, cancel, run nested slices or delete the timer, so
  // only a copy is read once it runs; the record goes back to the pool after.
  CoreMessage message = *record;
  ++dispatch_depth_;
  // Nobody can take a failure back from a handler: it goes to the condition
  // flags, so running out of memory there starts the low-memory cycle.
  Status raised = RecoveryFrame::Run([&message] {
    if (message.timer) {
      message.timer->Fire();
    } else if (message.target) {
      message.target->HandleMessage(message.id, message.first, message.second);
    }
  });
  --dispatch_depth_;
  if (raised.IsError()) RecordErrorCondition(raised).Ignore();
  // Asks the copy, since the handler may have deleted the timer and the record with it.
  if (!message.timer) GiveRecord(record);
  return true;
}

// Answers -1 for an empty queue and 0 for a message already due; otherwise rounds up, so 12.3 ms
// gives 13.
int32_t MessageQueue::MillisecondsUntilNext(double now_ms) const {
  if (!first_) return -1;
  double wait = first_->due_ms - now_ms;
  if (wait <= 0) return 0;
  double ms = std::ceil(wait);
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}
