/*
 * Runs a one-shot timer by linking its own record into the core's queue. When the record falls due
 * the queue unlinks it and calls Fire, which passes the expiry to the listener.
 */
#include "core/base/messages/core_timer.h"

#include <cmath>

#include "core/base/module/core.h"
#include "core/base/messages/message_queue.h"

void CoreTimerListener::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  if (id == MSG_CORE_TIMER) OnTimeout(reinterpret_cast<CoreTimer*>(first));
}

CoreTimer::~CoreTimer() {
  if (IsRunning()) queue_->Remove(&record_);
}

void CoreTimer::Start(uint32_t ms) {
  // The single record can wait in one place only, so a restart takes it out before its fields and
  // due time change.
  if (IsRunning()) queue_->Remove(&record_);
  if (!Core::Exists()) return;
  MessageQueue* queue = g_core.Queue();
  queue_ = queue;
  record_.id = MSG_CORE_TIMER;
  record_.first = reinterpret_cast<MessageParam>(this);
  record_.second = 0;
  record_.target = nullptr;
  record_.timer = this;
  queue->Insert(&record_, queue->NowMs() + ms);
}

uint32_t CoreTimer::Stop() {
  if (!IsRunning()) return 0;
  MessageQueue* queue = queue_;
  double left = record_.due_ms - queue->NowMs();
  queue->Remove(&record_);
  if (left <= 0) return 0;
  double ms = std::ceil(left);
  return ms >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

void CoreTimer::Fire() {
  // Nothing of the timer is read after this call, so the listener may delete it.
  if (listener_) listener_->HandleMessage(MSG_CORE_TIMER, reinterpret_cast<MessageParam>(this), 0);
}
