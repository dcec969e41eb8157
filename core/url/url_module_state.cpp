/*
 * Hands out node ids and deferred-deletion entries and schedules network housekeeping. Entries
 * come from the heap first and from a small preallocated pool when that fails, so a deletion can
 * still be queued when memory is short.
 */
#include "core/url/url_module_state.h"

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/url/url_module.h"

UrlModuleState::UrlModuleState() noexcept {
  reserve_ = MakeOwnArray<NetDeferredEntry>(RESERVE_ENTRIES);
  if (!reserve_) return;
  for (int i = 0; i < RESERVE_ENTRIES; ++i) {
    reserve_[i].reserve = true;
    reserve_free_[i] = &reserve_[i];
  }
  reserve_left_ = RESERVE_ENTRIES;
}

UrlModuleState::~UrlModuleState() {
  // FreeEntry unlinks the entry, which moves the loop on. It must run while the pool still exists,
  // as listed entries may belong to it.
  while (ListItem* item = deferred_deletions_.First())
    FreeEntry(static_cast<NetDeferredEntry*>(item));
  if (subscribed_ && Core::Exists()) g_core.MainRouter()->UnsubscribeListener(this);
}

uint32_t UrlModuleState::NextNodeId() noexcept {
  // Skips 0 when the counter wraps.
  if (next_node_id_ == 0) next_node_id_ = 1;
  return next_node_id_++;
}

NetDeferredEntry* UrlModuleState::TakeEntry() noexcept {
  if (Own<NetDeferredEntry> entry = MakeOwn<NetDeferredEntry>()) return entry.release();
  if (reserve_left_ == 0) return nullptr;
  NetDeferredEntry* entry = reserve_free_[--reserve_left_];
  // Of 8 entries, the first four taken leave 4; the fifth leaves 3 and records the condition.
  if (reserve_left_ < RESERVE_ENTRIES / 2) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  entry->node = nullptr;
  entry->state = 0;
  return entry;
}

void UrlModuleState::FreeEntry(NetDeferredEntry* entry) noexcept {
  if (!entry) return;
  entry->Unlink();
  if (!entry->reserve) {
    Own<NetDeferredEntry> freed(entry);
    return;
  }
  entry->node = nullptr;
  entry->state = 0;
  reserve_free_[reserve_left_++] = entry;
}

void UrlModuleState::RequestDelayedNetMessage() {
  if (housekeeping_pending_) return;
  MessageRouter* router = g_core.MainRouter();
  if (!subscribed_) {
    RaiseIfError(router->Subscribe(this, MSG_NET_HOUSEKEEPING, 0));
    subscribed_ = true;
  }
  // The pending flag is set after a successful post, so a failed one does not block later
  // requests.
  if (router->Post(MSG_NET_HOUSEKEEPING, 0, 0, HOUSEKEEPING_DELAY_MS) == 0) RaiseNoMemory();
  housekeeping_pending_ = true;
}

void UrlModuleState::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam /*second*/) {
  if (id != MSG_NET_HOUSEKEEPING) return;
  // Cleared before the pass, so that housekeeping can ask for another one.
  housekeeping_pending_ = false;
  RunHousekeeping();
}

UrlModuleState* UrlModuleState::Current() noexcept {
  UrlModule* module = UrlModule::Current();
  return module ? module->NetState() : nullptr;
}
