// MessageQueue: the core's one queue of posted messages, ordered by due time,
// with equal times kept in posting order. Messages already due when posted
// wait in a plain first-in first-out list; later ones in a pairing heap
// threaded through the records, so queueing never allocates and costs
// logarithmic time at worst when amortised. The queue's own records come in
// blocks of 64 side by side, so a burst of posts costs one allocation a block
// and is dispatched from adjacent memory; spent records wait in a pool for
// reuse, and a block whose records are all spent is freed unless it is the
// one empty block kept for the next burst. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/core_message.h"
#include "core/base/status/status.h"

class CoreClock;
class CoreSchedulerHook;

class MessageQueue {
 public:
  static constexpr int BLOCK_RECORDS = 64;
  // What the pool keeps once every message has run: one empty block.
  static constexpr int POOL_CAPACITY = BLOCK_RECORDS;

  MessageQueue() = default;
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;
  ~MessageQueue();

  // Queues a message for the router, due delay_ms from now; STATUS_NO_MEMORY
  // when no record can be had.
  Status Post(MessageRouter* target, MessageId id, MessageParam first, MessageParam second,
              uint32_t delay_ms);
  // Queues a record the caller owns (a timer's); it must not be queued already.
  void Insert(CoreMessage* record, double due_ms);
  // Takes a queued record out; does nothing for one that is not queued here.
  void Remove(CoreMessage* record);
  bool Holds(const CoreMessage* record) const {
    return record->List() == &due_ || record->List() == &timed_;
  }

  // Drops the router's queued messages that match exactly.
  void CancelPending(MessageRouter* target, MessageId id, MessageParam first, MessageParam second);
  // Drops every queued message of the router.
  void CancelAllFor(const MessageRouter* target);
  // Drops every queued message and the pool; timer records are only unlinked.
  void Clear();

  // Dispatches the first message when it is due; answers whether one was.
  bool DispatchNext(double now_ms);
  // -1 when empty, 0 when the first message is due, else the whole
  // milliseconds until it is (never 0).
  int32_t MillisecondsUntilNext(double now_ms) const;

  bool IsEmpty() const { return count_ == 0; }
  int Count() const { return count_; }
  // Records ready for reuse: spent ones and those of a block not used yet.
  int PooledRecords() const { return pool_count_; }
  int Blocks() const { return block_count_; }
  // How deep dispatches are nested right now.
  int DispatchDepth() const { return dispatch_depth_; }

  // The host is asked for a run when a message lands at the head while the
  // core is not dispatching (not owned; null for none).
  void SetSchedulerHook(CoreSchedulerHook* hook) { hook_ = hook; }
  // The clock the queue reads (not owned; null reads the core's clock).
  void SetClock(CoreClock* clock) { clock_ = clock; }
  double NowMs() const;

 private:
  // The earliest of the two lists' firsts.
  CoreMessage* First() const;
  // Null when a new block is needed and memory runs out.
  CoreMessage* TakeRecord();
  // Keeps the spent record for reuse; frees its block when that empties
  // while another empty block is kept.
  void GiveRecord(CoreMessage* record);
  void FreeBlock(MessageBlock* block);
  void Unlink(CoreMessage* record);
  void HeapInsert(CoreMessage* record);
  void HeapRemove(CoreMessage* record);
  // Drops the queued messages (timers' excepted) the predicate picks.
  template <class Matches>
  void DropMessages(Matches matches);

  // In due order, each due by the time it was queued.
  ListHead due_;
  // Every record of the heap, in no order.
  ListHead timed_;
  CoreMessage* heap_root_ = nullptr;
  uint64_t next_sequence_ = 0;
  int count_ = 0;
  ListHead pool_;  // the last given first
  int pool_count_ = 0;
  ListHead blocks_;
  int block_count_ = 0;
  // Blocks none of whose records is taken.
  int empty_blocks_ = 0;
  int dispatch_depth_ = 0;
  CoreSchedulerHook* hook_ = nullptr;
  CoreClock* clock_ = nullptr;
};
