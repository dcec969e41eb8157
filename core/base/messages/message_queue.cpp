#include "core/base/messages/message_queue.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/base/messages/core_scheduler_hook.h"
#include "core/base/messages/core_timer.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"

namespace {

bool Earlier(const CoreMessage* a, const CoreMessage* b) {
  return a->due_ms < b->due_ms || (a->due_ms == b->due_ms && a->sequence < b->sequence);
}

// Two heap roots made one: the later becomes the first child of the earlier.
CoreMessage* Meld(CoreMessage* a, CoreMessage* b) {
  if (!a) return b;
  if (!b) return a;
  if (Earlier(b, a)) std::swap(a, b);
  b->heap_back = a;
  b->heap_sibling = a->heap_child;
  if (a->heap_child) a->heap_child->heap_back = b;
  a->heap_child = b;
  return a;
}

// The heap made of a run of siblings: melded in pairs from the left, then the
// pairs from the right. Without recursion, for a run may be long.
CoreMessage* MeldSiblings(CoreMessage* first) {
  CoreMessage* pairs = nullptr;  // stacked through heap_sibling, the last on top
  while (first) {
    CoreMessage* a = first;
    CoreMessage* b = a->heap_sibling;
    first = b ? b->heap_sibling : nullptr;
    a->heap_sibling = a->heap_back = nullptr;
    if (b) b->heap_sibling = b->heap_back = nullptr;
    CoreMessage* pair = Meld(a, b);
    pair->heap_sibling = pairs;
    pairs = pair;
  }
  CoreMessage* root = nullptr;
  while (pairs) {
    CoreMessage* next = pairs->heap_sibling;
    pairs->heap_sibling = nullptr;
    root = Meld(root, pairs);
    pairs = next;
  }
  return root;
}

}  // namespace

MessageQueue::~MessageQueue() { Clear(); }

CoreMessage* MessageQueue::First() const {
  auto* due = static_cast<CoreMessage*>(due_.First());
  if (!due) return heap_root_;
  return heap_root_ && Earlier(heap_root_, due) ? heap_root_ : due;
}

void MessageQueue::HeapInsert(CoreMessage* record) {
  record->heap_child = record->heap_sibling = record->heap_back = nullptr;
  heap_root_ = Meld(heap_root_, record);
}

void MessageQueue::HeapRemove(CoreMessage* record) {
  CoreMessage* below = MeldSiblings(record->heap_child);
  if (record == heap_root_) {
    heap_root_ = below;
  } else {
    CoreMessage* back = record->heap_back;
    if (back->heap_child == record) {
      back->heap_child = record->heap_sibling;
    } else {
      back->heap_sibling = record->heap_sibling;
    }
    if (record->heap_sibling) record->heap_sibling->heap_back = back;
    heap_root_ = Meld(heap_root_, below);
  }
  record->heap_child = record->heap_sibling = record->heap_back = nullptr;
}

double MessageQueue::NowMs() const { return (clock_ ? clock_ : CurrentCoreClock())->TickMs(); }

struct MessageBlock : public ListItem {
  // Records taken and not yet given back.
  int live = 0;
  CoreMessage records[MessageQueue::BLOCK_RECORDS];
};

CoreMessage* MessageQueue::TakeRecord() {
  if (pool_.IsEmpty()) {
    Own<MessageBlock> block = MakeOwn<MessageBlock>();
    if (!block) return nullptr;
    // Prepended last to first, so the block is used in address order.
    for (int i = BLOCK_RECORDS - 1; i >= 0; --i) {
      block->records[i].block = block.get();
      block->records[i].PrependTo(&pool_);
    }
    pool_count_ += BLOCK_RECORDS;
    ++block_count_;
    ++empty_blocks_;
    block.release()->AppendTo(&blocks_);
  }
  auto* record = static_cast<CoreMessage*>(pool_.First());
  record->Unlink();
  --pool_count_;
  if (record->block->live++ == 0) --empty_blocks_;
  record->timer = nullptr;
  return record;
}

void MessageQueue::GiveRecord(CoreMessage* record) {
  record->PrependTo(&pool_);
  ++pool_count_;
  MessageBlock* block = record->block;
  if (--block->live > 0) return;
  if (empty_blocks_ == 0) {
    ++empty_blocks_;
    return;
  }
  FreeBlock(block);
}

void MessageQueue::FreeBlock(MessageBlock* block) {
  pool_count_ -= BLOCK_RECORDS;
  --block_count_;
  // Its records leave the pool as they go.
  Own<MessageBlock> drop(block);
}

Status MessageQueue::Post(MessageRouter* target, MessageId id, MessageParam first,
                          MessageParam second, uint32_t delay_ms) {
  CoreMessage* record = TakeRecord();
  if (!record) return STATUS_NO_MEMORY;
  record->id = id;
  record->first = first;
  record->second = second;
  record->target = target;
  Insert(record, NowMs() + delay_ms);
  return STATUS_OK;
}

void MessageQueue::Insert(CoreMessage* record, double due_ms) {
  record->due_ms = due_ms;
  record->sequence = next_sequence_++;
  // The due list stays in order as long as each record joins it due no
  // earlier than its last; any other goes to the heap.
  auto* last = static_cast<CoreMessage*>(due_.Last());
  const double now_ms = NowMs();
  if (due_ms <= now_ms && (!last || due_ms >= last->due_ms)) {
    record->AppendTo(&due_);
  } else {
    record->AppendTo(&timed_);
    HeapInsert(record);
  }
  ++count_;
  if (First() == record && dispatch_depth_ == 0 && hook_)
    hook_->RequestRun(MillisecondsUntilNext(now_ms));
}

void MessageQueue::Unlink(CoreMessage* record) {
  if (record->List() == &timed_) HeapRemove(record);
  record->Unlink();
  --count_;
}

void MessageQueue::Remove(CoreMessage* record) {
  if (Holds(record)) Unlink(record);
}

template <class Matches>
void MessageQueue::DropMessages(Matches matches) {
  for (ListHead* list : {&due_, &timed_}) {
    for (auto* record = static_cast<CoreMessage*>(list->First()); record;) {
      CoreMessage* next = record->NextMessage();
      if (!record->timer && matches(*record)) {
        Unlink(record);
        GiveRecord(record);
      }
      record = next;
    }
  }
}

void MessageQueue::CancelPending(MessageRouter* target, MessageId id, MessageParam first,
                                 MessageParam second) {
  DropMessages([&](const CoreMessage& record) {
    return record.target == target && record.id == id && record.first == first &&
           record.second == second;
  });
}

void MessageQueue::CancelAllFor(const MessageRouter* target) {
  DropMessages([&](const CoreMessage& record) { return record.target == target; });
}

void MessageQueue::Clear() {
  heap_root_ = nullptr;
  for (ListHead* list : {&due_, &timed_}) {
    while (auto* record = static_cast<CoreMessage*>(list->First())) {
      record->heap_child = record->heap_sibling = record->heap_back = nullptr;
      record->Unlink();
      --count_;
      if (!record->timer) GiveRecord(record);
    }
  }
  // A block with a record out (its dispatch still running) stays until the
  // record comes back.
  for (ListItem* item = blocks_.First(); item;) {
    auto* block = static_cast<MessageBlock*>(item);
    item = item->Next();
    if (block->live == 0) FreeBlock(block);
  }
  empty_blocks_ = 0;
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
  if (!timer) GiveRecord(record);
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
