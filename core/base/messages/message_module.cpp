/*
 * Starts and shuts down the messaging state and hands out message ids.
 */
#include "core/base/messages/message_module.h"

MessageModule::~MessageModule() = default;

void MessageModule::Init(const CoreStartupInfo& /*info*/) { destroyed_ = false; }

void MessageModule::Destroy() {
  monitor_.Stop();
  destroyed_ = true;
  queue_.Clear();
  main_router_.Clear();
  low_memory_.Reset();
}

int32_t MessageModule::NextMessageId() {
  // Skips 0 when the counter wraps: 0xFFFFFFFF is followed by 1.
  if (++message_id_counter_ == 0) ++message_id_counter_;
  return static_cast<int32_t>(message_id_counter_);
}
