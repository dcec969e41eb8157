#include "core/base/messages/message_queue.h"

#include <cmath>

#include "core/base/module/core.h"
#include "core/base/messages/core_scheduler_hook.h"
#include "core/base/messages/core_timer.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"

MessageQueue::~MessageQueue() { Clear(); }

double MessageQueue::NowMs() const { return (clock_ ? clock_ : CurrentCoreClock())->TickMs(); }

// The queue's own records live on its lists by their links: an Own holds a
// record only while it is on neither.
Own<CoreMessage> MessageQueue::TakeRecord() {
  auto* record = static_cast<CoreMessage*>(pool_.First());
  if (!record) return MakeOwn<CoreMessage>();
  record->Unlink();
  --pool_count_;
  record->timer = nullptr;
  return Own<CoreMessage>(record);
}

void MessageQueue::GiveRecord(Own<CoreMessage> record) {
  if (pool_count_ >= POOL_CAPACITY) return;
  record.release()->PrependTo(&pool_);
  ++pool_count_;
}

Status MessageQueue::Post(MessageRouter* target, MessageId id, MessageParam first, MessageParam second,
                          uint32_t delay_ms) {
  Own<CoreMessage> record = TakeRecord();
  if (!record) return STATUS_NO_MEMORY;
  record->id = id;
  record->first = first;
  record->second = second;
  record->target = target;
  Insert(record.release(), NowMs() + delay_ms);
  return STATUS_OK;
}

void MessageQueue::Insert(CoreMessage* record, double due_ms) {
  record->due_ms = due_ms;
  // From the back: a record goes after every one due at the same time.
  auto* after = static_cast<CoreMessage*>(waiting_.Last());
  while (after && after->due_ms > due_ms) after = after->PreviousMessage();
  if (after) {
    record->InsertAfter(after);
  } else {
    record->PrependTo(&waiting_);
  }
  ++count_;
  if (First() == record && dispatch_depth_ == 0 && hook_) hook_->RequestRun(MillisecondsUntilNext(NowMs()));
}

void MessageQueue::Unlink(CoreMessage* record) {
  record->Unlink();
  --count_;
}

void MessageQueue::Remove(CoreMessage* record) {
  if (Holds(record)) Unlink(record);
}

void MessageQueue::CancelPending(MessageRouter* target, MessageId id, MessageParam first,
                                 MessageParam second) {
  for (CoreMessage* record = First(); record;) {
    CoreMessage* next = record->NextMessage();
    if (!record->timer && record->target == target && record->id == id && record->first == first &&
        record->second == second) {
      Unlink(record);
      GiveRecord(Own<CoreMessage>(record));
    }
    record = next;
  }
}

void MessageQueue::CancelAllFor(const MessageRouter* target) {
  for (CoreMessage* record = First(); record;) {
    CoreMessage* next = record->NextMessage();
    if (!record->timer && record->target == target) {
      Unlink(record);
      GiveRecord(Own<CoreMessage>(record));
    }
    record = next;
  }
}

void MessageQueue::Clear() {
  while (CoreMessage* record = First()) {
    Unlink(record);
    if (!record->timer) GiveRecord(Own<CoreMessage>(record));
  }
  pool_.DeleteAll();
  pool_count_ = 0;
}

bool MessageQueue::DispatchNext(double now_ms) {
  CoreMessage* record = First();
  if (!record || record->due_ms > now_ms) return false;
  Unlink(record);
  // The handler may post, cancel, run nested slices or delete the timer, so
  // the record is not read once it runs; it goes back to the pool after.
  CoreTimer* timer = record->timer;
  MessageRouter* target = record->target;
  MessageId id = record->id;
  MessageParam first = record->first;
  MessageParam second = record->second;
  ++dispatch_depth_;
  // Nobody can take a failure back from a handler: it goes to the condition
  // flags, so running out of memory there starts the low-memory cycle.
  Status raised = RecoveryFrame::Run([&] {
    if (timer) {
      timer->Fire();
    } else if (target) {
      target->HandleMessage(id, first, second);
    }
  });
  --dispatch_depth_;
  if (raised.IsError()) RecordErrorCondition(raised).Ignore();
  if (!timer) GiveRecord(Own<CoreMessage>(record));
  return true;
}

int32_t MessageQueue::MillisecondsUntilNext(double now_ms) const {
  CoreMessage* first = First();
  if (!first) return -1;
  double wait = first->due_ms - now_ms;
  if (wait <= 0) return 0;
  double ms = std::ceil(wait);
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}
