// MessageRouter: a receiver of posted messages with a table of registrations
// (message id, first-parameter filter) -> listener. A message is handed to the
// listeners of (id, first parameter) and then to those of (id, 0), each in the
// order they subscribed. Listeners may unsubscribe or delete themselves and
// others while a message is handed out. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class MessageQueue;

class MessageRouter {
 public:
  // Posts go to the given queue, or to g_core's when it is null.
  explicit MessageRouter(MessageQueue* queue = nullptr) noexcept : queue_(queue) {}
  MessageRouter(const MessageRouter&) = delete;
  MessageRouter& operator=(const MessageRouter&) = delete;
  // Drops the router's queued messages and its registrations.
  ~MessageRouter();

  // A filter of 0 accepts any first parameter. Subscribing twice is one
  // registration. STATUS_NO_MEMORY when out of memory, STATUS_MISSING
  // without a listener.
  Status Subscribe(MessageListener* listener, MessageId id, MessageParam filter);
  Status SubscribeForId(MessageListener* listener, MessageId id, MessageParam filter) {
    return Subscribe(listener, id, filter);
  }
  // Every id of the list with the one filter; on failure none of them is
  // added.
  Status SubscribeMany(MessageListener* listener, MessageParam filter, const MessageId* ids, int count);
  Status SubscribeManyForId(MessageListener* listener, MessageParam filter, const MessageId* ids, int count) {
    return SubscribeMany(listener, filter, ids, count);
  }
  bool IsSubscribed(const MessageListener* listener, MessageId id, MessageParam filter) const;

  // One registration.
  void Unsubscribe(const MessageListener* listener, MessageId id, MessageParam filter);
  // The listener's registrations for the id, whatever the filter.
  void UnsubscribeAll(const MessageListener* listener, MessageId id);
  // The listener's registrations with the filter, whatever the id.
  void UnsubscribeByFilter(const MessageListener* listener, MessageParam filter);
  // The listener's registrations made with a non-zero filter, whatever the
  // id.
  void UnsubscribeFiltered(const MessageListener* listener);
  // Every registration of the listener.
  void UnsubscribeListener(const MessageListener* listener);
  // Every registration of every listener (shutdown).
  void Clear();

  // Drops queued messages of this router that match all three exactly.
  void CancelPending(MessageId id, MessageParam first, MessageParam second);

  // 1 when queued; 0 when no registration matches (id, first) or (id, 0) now,
  // or no record can be had. Delivery checks the registrations again.
  int Post(MessageId id, MessageParam first, MessageParam second, uint32_t delay_ms = 0);
  int PostWithDelay(MessageId id, MessageParam first, MessageParam second, uint32_t delay_ms) {
    return Post(id, first, second, delay_ms);
  }

  // Hands a message to its listeners now. A listener may delete the router.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second);

  int RegistrationCount() const { return count_; }

  // Places outside the table that keep the router to post to it later (the
  // URLs it loads count themselves here), so whoever must take the router
  // out of them can stop once none is left.
  void AddKeeper() noexcept { ++keepers_; }
  void ReleaseKeeper() noexcept { keepers_ = keepers_ > 0 ? keepers_ - 1 : 0; }
  int32_t Keepers() const noexcept { return keepers_; }

 private:
  struct Registration {
    MessageId id;
    MessageParam filter;
    uint64_t serial;  // subscription order; sorts equal keys
    MessageListener* listener;
  };

  MessageQueue* Queue() const;
  // First index whose (id, filter, serial) is not below the given one.
  int LowerBound(MessageId id, MessageParam filter, uint64_t serial) const;
  int Find(const MessageListener* listener, MessageId id, MessageParam filter) const;
  bool HasListeners(MessageId id, MessageParam filter) const;
  Status Insert(MessageListener* listener, MessageId id, MessageParam filter);
  void RemoveAt(int index);
  template <class Match>
  void RemoveWhere(Match match);
  // Answers false when the router was deleted meanwhile.
  bool Deliver(MessageId id, MessageParam filter, MessageParam first, MessageParam second, const bool& destroyed);

  MessageQueue* queue_;
  Registration* registrations_ = nullptr;  // sorted by (id, filter, serial)
  int count_ = 0;
  int capacity_ = 0;
  uint64_t next_serial_ = 1;
  int32_t keepers_ = 0;
  bool* destroyed_flag_ = nullptr;  // set while handing out a message
};

// The "(router, ...)" forms: a null router subscribes nothing (STATUS_ERROR),
// posts nothing (0) and unsubscribes nothing.
Status RouterSubscribe(MessageRouter* router, MessageListener* listener, MessageId id, MessageParam filter);
Status RouterSubscribeMany(MessageRouter* router, MessageListener* listener, MessageParam filter,
                           const MessageId* ids, int count);
bool RouterIsSubscribed(const MessageRouter* router, const MessageListener* listener, MessageId id,
                        MessageParam filter);
void RouterUnsubscribe(MessageRouter* router, const MessageListener* listener, MessageId id, MessageParam filter);
void RouterUnsubscribeAll(MessageRouter* router, const MessageListener* listener, MessageId id);
void RouterUnsubscribeByFilter(MessageRouter* router, const MessageListener* listener, MessageParam filter);
void RouterUnsubscribeListener(MessageRouter* router, const MessageListener* listener);
void RouterCancelPending(MessageRouter* router, MessageId id, MessageParam first, MessageParam second);
int RouterPostWithDelay(MessageRouter* router, MessageId id, MessageParam first, MessageParam second,
                        uint32_t delay_ms);
