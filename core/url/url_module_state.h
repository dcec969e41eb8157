// UrlModuleState: the URL module's state that the network layer shares
// between all its nodes: the node id counter, the deferred-deletion list
// with its reserve of entries, the deletions-in-progress counter and the
// network housekeeping message.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"

class NetNode;

// One node waiting to be deleted once it is idle.
struct NetDeferredEntry : ListItem {
  static constexpr uint8_t STATE_PENDING = 1;
  static constexpr uint8_t STATE_FINISHED = 2;

  NetNode* node = nullptr;
  uint8_t state = 0;
  bool reserve = false;  // comes from the reserve pool, goes back to it
};

class UrlModuleState : public MessageListener {
 public:
  static constexpr int RESERVE_ENTRIES = 8;
  static constexpr uint32_t HOUSEKEEPING_DELAY_MS = 100;

  // The reserve is allocated here; a state without it still works from
  // the heap alone.
  UrlModuleState() noexcept;
  ~UrlModuleState() override;
  UrlModuleState(const UrlModuleState&) = delete;
  UrlModuleState& operator=(const UrlModuleState&) = delete;

  // 1, 2, 3, ... for the life of the state.
  uint32_t NextNodeId() noexcept;

  ListHead* DeferredDeletions() noexcept { return &deferred_deletions_; }
  // A cleared entry from the heap, else from the reserve (recording an
  // out-of-memory condition once the reserve is under half); null when
  // neither has one. The entry is in no list.
  NetDeferredEntry* TakeEntry() noexcept;
  // Unlinks the entry and frees it or puts it back in the reserve.
  void FreeEntry(NetDeferredEntry* entry) noexcept;
  int ReserveLeft() const noexcept { return reserve_left_; }

  int DeletionsInProgress() const noexcept { return deletions_in_progress_; }
  void BeginDeletion() noexcept { ++deletions_in_progress_; }
  void EndDeletion() noexcept { --deletions_in_progress_; }

  // What message 7 runs. The network layer installs it before asking.
  using Housekeeping = void (*)();
  void SetHousekeeping(Housekeeping run) noexcept { housekeeping_ = run; }
  // Posts message 7 to the core's main router after 100 ms unless one is
  // pending; raises when it cannot be posted.
  void RequestDelayedNetMessage();
  bool HousekeepingPending() const noexcept { return housekeeping_pending_; }
  // One pass now (at shutdown, for what is idle but still listed).
  void RunHousekeeping() {
    if (housekeeping_) housekeeping_();
  }

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // The state of the URL module in g_core, or null.
  static UrlModuleState* Current() noexcept;

 private:
  uint32_t next_node_id_ = 0;
  ListHead deferred_deletions_;
  Own<NetDeferredEntry[]> reserve_;  // RESERVE_ENTRIES entries
  NetDeferredEntry* reserve_free_[RESERVE_ENTRIES] = {};
  int reserve_left_ = 0;
  int deletions_in_progress_ = 0;
  Housekeeping housekeeping_ = nullptr;
  bool housekeeping_pending_ = false;
  bool subscribed_ = false;
};
