// MessageConsole: the core's one console of logged messages (from scripts,
// CSS, XML, the network ...). It keeps the latest messages in a ring and tells
// its listeners of new ones through one posted message 199 per burst, so that
// a caller adding a message never runs listener code.
//
// Sequence numbers start at 1 and only grow, also across Clear. Message s
// lives in slot s mod capacity while oldest <= s <= newest; the ring is empty
// when oldest == newest + 1. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_listener.h"
#include "core/base/containers/list_item.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class MessageConsole : public MessageListener {
 public:
  static constexpr uint32_t DEFAULT_CAPACITY = 512;

  MessageConsole() noexcept = default;
  MessageConsole(const MessageConsole&) = delete;
  MessageConsole& operator=(const MessageConsole&) = delete;
  // Leaves the main router and frees the entries; the listeners must have
  // left the list before.
  ~MessageConsole() override;

  // Makes the ring (a capacity below 1 reads as 1; a raise of STATUS_NO_MEMORY
  // when it cannot be had, the console then unchanged) and subscribes to
  // message 199 on the main router, whose status it answers.
  Status Construct(uint32_t capacity);

  // Stores a copy of the entry (a time of 0 stamped with the current time) and
  // answers its sequence number. Raises STATUS_NO_MEMORY when a text cannot be
  // copied (STATUS_ERROR before Construct): the message is then not added,
  // though on a full ring the oldest one is gone already.
  uint32_t AddMessage(const ConsoleEntry& entry);
  // Empties the ring; numbering goes on after the last message.
  void Clear() noexcept;
  // The entry of message s, or null when it is not held. Valid until its
  // slot is reused or the console is cleared.
  const ConsoleEntry* GetEntry(uint32_t sequence) const noexcept;

  // Message 199 hands every listener the messages from the larger of the
  // second parameter and oldest up to newest.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void OnMessage(MessageId id, MessageParam first, MessageParam second) { HandleMessage(id, first, second); }

  ListHead* Listeners() noexcept { return &listeners_; }
  uint32_t Oldest() const noexcept { return oldest_; }
  uint32_t Newest() const noexcept { return newest_; }
  uint32_t Capacity() const noexcept { return capacity_; }
  bool NotificationPending() const noexcept { return notification_pending_; }

 private:
  bool IsFull() const noexcept { return newest_ + 1 == oldest_ + capacity_; }
  ConsoleEntry& Slot(uint32_t sequence) const noexcept { return entries_[sequence % capacity_]; }
  void FreeEntries() noexcept;
  // Hands one listener its share, up to its first negative answer.
  void NotifyListener(ConsoleListener* listener, const ListItem& cursor, uint32_t from);
  template <class Visit>
  void ForEachListener(Visit visit);

  ListHead listeners_;
  ConsoleEntry* entries_ = nullptr;
  uint32_t oldest_ = 1;
  uint32_t newest_ = 0;
  uint32_t capacity_ = 0;
  bool notification_pending_ = false;
};
