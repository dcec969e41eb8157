// CoreTimer: a one-shot timer on the core's message queue. It carries its own
// queue record, so starting it never allocates. On expiry the listener gets
// HandleMessage(MSG_CORE_TIMER, timer, 0), which by default calls OnTimeout.
#pragma once

#include <cstdint>

#include "core/base/messages/core_message.h"
#include "core/base/messages/message_listener.h"

class CoreTimer;
class MessageQueue;

class CoreTimerListener : public MessageListener {
 public:
  virtual void OnTimeout(CoreTimer* timer) = 0;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
};

class CoreTimer {
 public:
  explicit CoreTimer(CoreTimerListener* listener = nullptr) noexcept : listener_(listener) {}
  CoreTimer(const CoreTimer&) = delete;
  CoreTimer& operator=(const CoreTimer&) = delete;
  // Removes a pending expiry.
  ~CoreTimer();

  void SetListener(CoreTimerListener* listener) { listener_ = listener; }
  // Starts or restarts; without a core nothing is started.
  void Start(uint32_t ms);
  // Cancels; answers the milliseconds that were left (0 when not running).
  uint32_t Stop();
  bool IsRunning() const { return record_.IsLinked(); }

  // Called by the queue when the timer falls due.
  void Fire();

 private:
  CoreTimerListener* listener_;
  CoreMessage record_;
  // Where record_ waits while the timer runs.
  MessageQueue* queue_ = nullptr;
};
