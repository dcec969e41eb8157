/*
 * Keeps registrations in one sorted array, where the listeners of a key sit side by side and
 * binary search finds them. Post queues a message only if some listener matches at that moment; on
 * dispatch the queue calls HandleMessage, which runs Deliver for the exact filter and then for
 * filter 0. Serials hold this together: they keep subscription order, let Deliver find its place
 * again after the table has changed, and let SubscribeMany undo just its own additions.
 */
#include "core/base/messages/message_router.h"

#include <cstring>

#include "core/base/module/core.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_queue.h"

namespace {
bool KeyLess(MessageId id_a, MessageParam filter_a, uint64_t serial_a, MessageId id_b, MessageParam filter_b,
             uint64_t serial_b) {
  if (id_a != id_b) return id_a < id_b;
  if (filter_a != filter_b) return filter_a < filter_b;
  return serial_a < serial_b;
}
}  // namespace

MessageRouter::~MessageRouter() {
  // Tells the innermost HandleMessage running on this router, if any, to touch no member once its
  // listener returns.
  if (destroyed_flag_) *destroyed_flag_ = true;
  // Queued records hold a bare pointer to this router, so they must go before it does.
  if (MessageQueue* queue = Queue()) queue->CancelAllFor(this);
  CoreFree(registrations_);
}

MessageQueue* MessageRouter::Queue() const {
  if (queue_) return queue_;
  // The core may already be gone when a router outlives it; callers take null to mean there is
  // nothing to post to or cancel from.
  return Core::Exists() ? g_core.Queue() : nullptr;
}

// Binary search over [low, high). With serials 3, 5 and 9 under one key, asking for 4 gives the
// index of 5, and asking for 10 gives the index after 9, which may be count_; callers check for
// that before reading.
int MessageRouter::LowerBound(MessageId id, MessageParam filter, uint64_t serial) const {
  int low = 0;
  int high = count_;
  while (low < high) {
    int middle = low + (high - low) / 2;
    const Registration& r = registrations_[middle];
    if (KeyLess(r.id, r.filter, r.serial, id, filter, serial)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int MessageRouter::Find(const MessageListener* listener, MessageId id, MessageParam filter) const {
  // Serials start at 1, so 0 lands on the first registration of the key. From there the scan is
  // linear, as the run is ordered by serial and not by listener.
  for (int i = LowerBound(id, filter, 0); i < count_; ++i) {
    const Registration& r = registrations_[i];
    if (r.id != id || r.filter != filter) break;
    if (r.listener == listener) return i;
  }
  return -1;
}

bool MessageRouter::HasListeners(MessageId id, MessageParam filter) const {
  int i = LowerBound(id, filter, 0);
  return i < count_ && registrations_[i].id == id && registrations_[i].filter == filter;
}

Status MessageRouter::Insert(MessageListener* listener, MessageId id, MessageParam filter) {
  if (count_ == capacity_) {
    int capacity = capacity_ ? capacity_ * 2 : 8;
    void* grown = CoreRealloc(registrations_, sizeof(Registration) * capacity);
    // The table pointer and capacity change only after this check, so a failed growth leaves both
    // as they were.
    if (!grown) return STATUS_NO_MEMORY;
    registrations_ = static_cast<Registration*>(grown);
    capacity_ = capacity;
  }
  uint64_t serial = next_serial_++;
  // The newest serial sorts last among equal keys: subscription order.
  int at = LowerBound(id, filter, serial);
  // At the end of the table, at equals count_ and this moves zero bytes.
  std::memmove(registrations_ + at + 1, registrations_ + at, sizeof(Registration) * (count_ - at));
  registrations_[at] = Registration{id, filter, serial, listener};
  ++count_;
  return STATUS_OK;
}

void MessageRouter::RemoveAt(int index) {
  std::memmove(registrations_ + index, registrations_ + index + 1, sizeof(Registration) * (count_ - index - 1));
  --count_;
}

// Compacts in place in one pass. Survivors keep their relative order, so the table stays sorted;
// the capacity is not reduced.
template <class Match>
void MessageRouter::RemoveWhere(Match match) {
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    if (!match(registrations_[i])) registrations_[kept++] = registrations_[i];
  }
  count_ = kept;
}

Status MessageRouter::Subscribe(MessageListener* listener, MessageId id, MessageParam filter) {
  if (!listener) return STATUS_MISSING;
  if (Find(listener, id, filter) >= 0) return STATUS_OK;
  return Insert(listener, id, filter);
}

Status MessageRouter::SubscribeMany(MessageListener* listener, MessageParam filter, const MessageId* ids,
                                    int count) {
  if (!listener || (count > 0 && !ids)) return STATUS_MISSING;
  uint64_t first_new = next_serial_;
  for (int i = 0; i < count; ++i) {
    Status status = Subscribe(listener, ids[i], filter);
    if (status.IsError()) {
      // Undoes this call's additions only. An id the listener already had keeps its older serial,
      // below first_new, and stays subscribed.
      RemoveWhere([&](const Registration& r) { return r.serial >= first_new; });
      return status;
    }
  }
  return STATUS_OK;
}

bool MessageRouter::IsSubscribed(const MessageListener* listener, MessageId id, MessageParam filter) const {
  return Find(listener, id, filter) >= 0;
}

void MessageRouter::Unsubscribe(const MessageListener* listener, MessageId id, MessageParam filter) {
  int index = Find(listener, id, filter);
  if (index >= 0) RemoveAt(index);
}

void MessageRouter::UnsubscribeAll(const MessageListener* listener, MessageId id) {
  RemoveWhere([&](const Registration& r) { return r.listener == listener && r.id == id; });
}

// A filter of 0 is matched literally here: it removes the wildcard registrations, not those of
// every filter.
void MessageRouter::UnsubscribeByFilter(const MessageListener* listener, MessageParam filter) {
  RemoveWhere([&](const Registration& r) { return r.listener == listener && r.filter == filter; });
}

void MessageRouter::UnsubscribeFiltered(const MessageListener* listener) {
  RemoveWhere([&](const Registration& r) { return r.listener == listener && r.filter != 0; });
}

void MessageRouter::UnsubscribeListener(const MessageListener* listener) {
  RemoveWhere([&](const Registration& r) { return r.listener == listener; });
}

// next_serial_ keeps counting, so a delivery in progress still recognises anything subscribed
// after the clear as new and leaves it out.
void MessageRouter::Clear() {
  CoreFree(registrations_);
  registrations_ = nullptr;
  count_ = capacity_ = 0;
}

void MessageRouter::CancelPending(MessageId id, MessageParam first, MessageParam second) {
  if (MessageQueue* queue = Queue()) queue->CancelPending(this, id, first, second);
}

int MessageRouter::Post(MessageId id, MessageParam first, MessageParam second, uint32_t delay_ms) {
  // When first is 0 both tests ask the same question.
  if (!HasListeners(id, first) && !HasListeners(id, 0)) return 0;
  MessageQueue* queue = Queue();
  if (!queue) return 0;
  return queue->Post(this, id, first, second, delay_ms).IsOk() ? 1 : 0;
}

bool MessageRouter::Deliver(MessageId id, MessageParam filter, MessageParam first, MessageParam second,
                            const bool& destroyed) {
  // Registrations may come and go (and listeners be deleted) inside a call,
  // so the next one is looked up afresh each time by its serial. Those made
  // during the delivery are left out.
  uint64_t last_serial = next_serial_ - 1;
  uint64_t after = 0;
  for (;;) {
    // With serials 2, 5 and 7, if listener 2 removes 5 during its call, the search for 3 goes
    // straight to 7.
    int i = LowerBound(id, filter, after + 1);
    if (i >= count_) return true;
    const Registration& r = registrations_[i];
    if (r.id != id || r.filter != filter || r.serial > last_serial) return true;
    // Copied before the call, because r points into an array the listener may shift, reallocate or
    // free.
    after = r.serial;
    r.listener->HandleMessage(id, first, second);
    // The flag lives in HandleMessage's frame, not in the router, so it can be read even after the
    // router is deleted.
    if (destroyed) return false;
  }
}

void MessageRouter::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  // A listener may delete the router itself; the destructor raises the flag.
  // The outer flag comes back however the delivery ends, a raise included,
  // so the router never points at a frame that is gone.
  struct FlagScope {
    MessageRouter* router;
    bool* outer;
    bool destroyed = false;
    ~FlagScope() {
      // The destructor raises only the innermost flag. When deliveries are nested, each scope
      // passes it to the one around it, so every level learns of the deletion; otherwise the outer
      // flag is put back.
      if (!destroyed) {
        router->destroyed_flag_ = outer;
      } else if (outer) {
        *outer = true;
      }
    }
  } scope{this, destroyed_flag_};
  destroyed_flag_ = &scope.destroyed;
  bool alive = Deliver(id, first, first, second, scope.destroyed);
  // With first equal to 0 the first pass already served the wildcard listeners, and a second would
  // call them twice.
  if (alive && first != 0) Deliver(id, 0, first, second, scope.destroyed);
}

Status RouterSubscribe(MessageRouter* router, MessageListener* listener, MessageId id, MessageParam filter) {
  // STATUS_ERROR sets a null router apart from a null listener, which gives STATUS_MISSING.
  return router ? router->Subscribe(listener, id, filter) : STATUS_ERROR;
}

Status RouterSubscribeMany(MessageRouter* router, MessageListener* listener, MessageParam filter,
                           const MessageId* ids, int count) {
  return router ? router->SubscribeMany(listener, filter, ids, count) : STATUS_ERROR;
}

bool RouterIsSubscribed(const MessageRouter* router, const MessageListener* listener, MessageId id,
                        MessageParam filter) {
  return router && router->IsSubscribed(listener, id, filter);
}

void RouterUnsubscribe(MessageRouter* router, const MessageListener* listener, MessageId id, MessageParam filter) {
  if (router) router->Unsubscribe(listener, id, filter);
}

void RouterUnsubscribeAll(MessageRouter* router, const MessageListener* listener, MessageId id) {
  if (router) router->UnsubscribeAll(listener, id);
}

void RouterUnsubscribeByFilter(MessageRouter* router, const MessageListener* listener, MessageParam filter) {
  if (router) router->UnsubscribeByFilter(listener, filter);
}

void RouterUnsubscribeListener(MessageRouter* router, const MessageListener* listener) {
  if (router) router->UnsubscribeListener(listener);
}

void RouterCancelPending(MessageRouter* router, MessageId id, MessageParam first, MessageParam second) {
  if (router) router->CancelPending(id, first, second);
}

int RouterPostWithDelay(MessageRouter* router, MessageId id, MessageParam first, MessageParam second,
                        uint32_t delay_ms) {
  // The 0 for a null router looks the same to the caller as a message nobody listens for.
  return router ? router->Post(id, first, second, delay_ms) : 0;
}
