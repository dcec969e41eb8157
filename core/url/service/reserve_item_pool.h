// ReserveItemPool: preallocated list items of one kind for the network
// queues. A take allocates a fresh item and falls back to the reserve only
// when memory runs out, so a record can still be queued while memory is
// short; a core message tops the reserve up again later. Items are list
// items with a few pointer-sized payload words (ReserveItem, or a queue's
// own record of that size), handed out as freshly constructed.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <new>

#include "core/base/containers/list_item.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_listener.h"
#include "core/base/module/core.h"
#include "core/base/status/status.h"

template <int PAYLOAD_WORDS>
struct ReserveItem : ListItem {
  uintptr_t words[PAYLOAD_WORDS] = {};
};

template <class ItemType>
class ReserveItemPool final : public MessageListener {
 public:
  using Item = ItemType;
  static constexpr uint32_t REFILL_DELAY_MS = 100;

  ReserveItemPool() = default;
  ReserveItemPool(const ReserveItemPool&) = delete;
  ReserveItemPool& operator=(const ReserveItemPool&) = delete;
  ~ReserveItemPool() override {
    if (subscribed_ && Core::Exists() && g_core.MainRouter()) {
      g_core.MainRouter()->Unsubscribe(this, MSG_RESERVE_REFILL, MessageParam(id_));
    }
    reserve_.DeleteAll();
  }

  // Fills the reserve to size and subscribes to the refill message under an
  // id of the pool's own; -2 when memory runs out.
  [[nodiscard]] Status Init(int32_t size) {
    target_ = size;
    while (count_ < target_) {
      Item* item = new (std::nothrow) Item();
      if (!item) return STATUS_NO_MEMORY;
      item->AppendTo(&reserve_);
      ++count_;
    }
    id_ = g_core.NextMessageId();
    RETURN_IF_ERROR(g_core.MainRouter()->Subscribe(this, MSG_RESERVE_REFILL, MessageParam(id_)));
    subscribed_ = true;
    return STATUS_OK;
  }

  // A fresh zeroed item, else one of the reserve, else null. The caller owns it.
  Item* Take() {
    if (refill_wanted_) ScheduleRefill();
    if (Item* item = new (std::nothrow) Item()) return item;
    if (count_ < (target_ >> 1) && !low_reported_) {
      low_reported_ = true;
      (void)RecordErrorCondition(STATUS_NO_MEMORY);
    }
    ListItem* first = reserve_.First();
    if (!first) return nullptr;
    first->Unlink();
    --count_;
    if (count_ == target_ - 1) ScheduleRefill();
    // A reserve item comes back as a fresh one: its payload zeroed.
    Item* item = static_cast<Item*>(first);
    item->~Item();
    return ::new (item) Item();
  }

  void HandleMessage(MessageId id, MessageParam, MessageParam) override {
    if (id != MSG_RESERVE_REFILL) return;
    while (count_ < target_) {
      Item* item = new (std::nothrow) Item();
      if (!item) {
        ScheduleRefill();
        return;
      }
      item->AppendTo(&reserve_);
      ++count_;
    }
    low_reported_ = false;
  }

  int32_t Count() const { return count_; }
  int32_t Id() const { return id_; }

 private:
  void ScheduleRefill() {
    if (scheduling_) return;
    scheduling_ = true;
    refill_wanted_ = false;
    if (g_core.MainRouter()->Post(MSG_RESERVE_REFILL, MessageParam(id_), 0, REFILL_DELAY_MS) != 1) {
      refill_wanted_ = true;
    }
    scheduling_ = false;
  }

  ListHead reserve_;
  int32_t count_ = 0;
  int32_t target_ = 0;
  int32_t id_ = 0;
  bool refill_wanted_ = false;
  bool low_reported_ = false;
  bool scheduling_ = false;
  bool subscribed_ = false;
};
