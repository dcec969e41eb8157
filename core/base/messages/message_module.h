// MessageModule: module 2 of g_core. It holds the message queue, the main
// router, the condition flags with the low-memory handling, the memory
// monitor and the process-wide counters. It comes before every module that
// posts or starts timers in its Init and goes after every module that
// unsubscribes in its Destroy.
#pragma once

#include <cstdint>

#include "core/base/module/core_module.h"
#include "core/base/memory/low_memory_manager.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"

class Core;

class MessageModule : public CoreModule {
 public:
  explicit MessageModule(Core* core) noexcept : main_router_(&queue_), low_memory_(core) {}
  ~MessageModule() override;
  void Init(const CoreStartupInfo& info) override;
  // Drops every queued message and the main router's registrations; the main
  // router reads as null from then on.
  void Destroy() override;

  MessageQueue* Queue() { return &queue_; }
  MessageRouter* MainRouter() { return destroyed_ ? nullptr : &main_router_; }
  LowMemoryManager* LowMemory() { return &low_memory_; }
  MemoryMonitor* Monitor() { return &monitor_; }

  // Each call answers a new id, never 0 (0 is the wildcard filter).
  int32_t NextMessageId();
  uint32_t Generation() const { return generation_; }
  uint32_t AdvanceGeneration() { return ++generation_; }

 private:
  MessageQueue queue_;
  MessageRouter main_router_;
  LowMemoryManager low_memory_;
  MemoryMonitor monitor_;
  uint32_t message_id_counter_ = 0;
  uint32_t generation_ = 0;
  bool destroyed_ = false;
};
