// Core: the one global core object g_core. It holds the table of the 60
// module objects in their fixed order, the index of the module being
// initialised, the host's scheduler hook and the run-slice depth. Every other
// piece of writable process-wide state is a member of a module.
//
// Core::Create builds g_core in static storage with a placeholder module (Init
// and Destroy do nothing) in every slot but the core's own memory (0) and
// message (2) modules; the program's composition installs the real modules
// before InitModules.
#pragma once

#include <cstdint>

#include "core/base/time/core_clock.h"
#include "core/base/module/core_module.h"
#include "core/base/messages/core_scheduler_hook.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/low_memory_manager.h"
#include "core/base/memory/memory_module.h"
#include "core/base/messages/message_module.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/status.h"

class Core {
 public:
  static constexpr int MODULE_COUNT = 60;
  static constexpr int MEMORY_MODULE_SLOT = 0;
  static constexpr int MESSAGE_MODULE_SLOT = 2;

  // Builds g_core: all modules constructed, none initialised. STATUS_ERROR
  // when it exists already.
  static Status Create();
  static bool Exists() noexcept;
  // Runs the destructors of g_core's members; the storage stays, and Create
  // may build it again.
  static void Delete() noexcept;

  // Puts a module into a slot before InitModules (not owned); null puts the
  // slot's own module back. STATUS_OUT_OF_RANGE for a slot out of range,
  // STATUS_NOT_ALLOWED once InitModules has begun.
  Status InstallModule(int slot, CoreModule* module);
  CoreModule* Module(int slot) const;

  // Init of modules 0 to 59 in table order; raises the first failure. Then
  // fills the emergency reserve and starts the memory monitor.
  void InitModules(const CoreStartupInfo& info);
  // Destroy of modules 59 to 0, every one of them, whether or not it was
  // initialised; then the core's own members let go of their memory.
  void DestroyModules();
  // The slot whose Init runs (or failed); MODULE_COUNT once all are done.
  int InitIndex() const { return init_index_; }
  bool ModulesInitialised() const { return modules_initialised_; }

  // Runs the low-memory cycle when one is pending, then dispatches the next
  // due message. handled (may be null) says whether one was. Answers the
  // milliseconds until the next timed message, 0 when one is due, -1 when
  // the queue is empty.
  int32_t RunSlice(bool* handled);
  // Asks the host to run a slice from inside a message; STATUS_ERROR without
  // a hook.
  Status RunNestedSlice();
  bool InRunSlice() const { return slice_depth_ > 0; }

  // Not owned; null clears.
  void SetSchedulerHook(CoreSchedulerHook* hook);
  CoreSchedulerHook* SchedulerHook() const { return scheduler_hook_; }

  // Null once the message module is destroyed.
  MessageRouter* MainRouter() { return message_module_.MainRouter(); }
  MessageQueue* Queue() { return message_module_.Queue(); }
  CoreClock* Clock() const { return CurrentCoreClock(); }
  LowMemoryManager* LowMemory() { return message_module_.LowMemory(); }
  MemoryMonitor* Monitor() { return message_module_.Monitor(); }
  // Null outside module 0's Init..Destroy.
  DocMemoryBudget* MemoryBudget() const { return memory_module_.Budget(); }

  int32_t NextMessageId() { return message_module_.NextMessageId(); }
  uint32_t Generation() const { return message_module_.Generation(); }
  uint32_t AdvanceGeneration() { return message_module_.AdvanceGeneration(); }

 private:
  Core() noexcept;
  ~Core();

  MemoryModule memory_module_;
  MessageModule message_module_;
  CoreModule placeholders_[MODULE_COUNT];
  CoreModule* modules_[MODULE_COUNT];
  int init_index_ = 0;
  bool init_started_ = false;
  bool modules_initialised_ = false;
  int slice_depth_ = 0;
  CoreSchedulerHook* scheduler_hook_ = nullptr;
};

// Placement-constructed by Core::Create; touch it only while Core::Exists().
extern Core& g_core;

// Records a status in g_core's condition flags so the low-memory cycle runs
// before the next message: STATUS_NO_MEMORY sets bits 1 and 2,
// STATUS_LOW_MEMORY bit 2, STATUS_DISK_FULL bit 4; other
// statuses do nothing. Answers its argument.
Status RecordErrorCondition(Status status) noexcept;
// The holder some callers pass is not needed.
inline Status RecordErrorCondition(const void* /*holder*/, Status status) noexcept {
  return RecordErrorCondition(status);
}
