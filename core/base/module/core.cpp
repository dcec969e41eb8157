/*
 * Keeps the one process-wide Core in static storage and drives its life: Create, InstallModule,
 * InitModules, repeated RunSlice calls, DestroyModules, then Delete. Each slice serves pending
 * low-memory work before it dispatches a message. RecordErrorCondition feeds that work, so a
 * status noted while one message is handled is acted on before a later one.
 */
#include "core/base/module/core.h"

#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

namespace {
alignas(Core) unsigned char g_core_storage[sizeof(Core)];
bool g_core_exists = false;
}  // namespace

Core& g_core = *reinterpret_cast<Core*>(g_core_storage);

// Every slot points at a module from the start, so the Init and Destroy loops call through the
// table without null checks.
Core::Core() noexcept : message_module_(this) {
  for (int slot = 0; slot < MODULE_COUNT; ++slot) modules_[slot] = &placeholders_[slot];
  modules_[MEMORY_MODULE_SLOT] = &memory_module_;
  modules_[MESSAGE_MODULE_SLOT] = &message_module_;
}

Core::~Core() = default;

Status Core::Create() {
  if (g_core_exists) return STATUS_ERROR;
  new (g_core_storage) Core();
  g_core_exists = true;
  return STATUS_OK;
}

bool Core::Exists() noexcept { return g_core_exists; }

void Core::Delete() noexcept {
  if (!g_core_exists) return;
  // Cleared before the destructor runs, so a status recorded during teardown is passed back
  // without touching a half-destroyed object.
  g_core_exists = false;
  g_core.~Core();
}

Status Core::InstallModule(int slot, CoreModule* module) {
  if (slot < 0 || slot >= MODULE_COUNT) return STATUS_OUT_OF_RANGE;
  if (init_started_) return STATUS_NOT_ALLOWED;
  if (!module) {
    module = &placeholders_[slot];
    if (slot == MEMORY_MODULE_SLOT) module = &memory_module_;
    if (slot == MESSAGE_MODULE_SLOT) module = &message_module_;
  }
  modules_[slot] = module;
  return STATUS_OK;
}

CoreModule* Core::Module(int slot) const {
  if (slot < 0 || slot >= MODULE_COUNT) return nullptr;
  return modules_[slot];
}

void Core::InitModules(const CoreStartupInfo& info) {
  if (init_started_) RaiseFailure(STATUS_NOT_ALLOWED);
  // Set before the loop and never reset: no Init can swap a slot any more, and after a failed
  // start only Delete and Create give a Core that can be initialised.
  init_started_ = true;
  // The member is the loop counter, so if slot 7 raises, InitIndex answers 7.
  for (init_index_ = 0; init_index_ < MODULE_COUNT; ++init_index_) modules_[init_index_]->Init(info);
  modules_initialised_ = true;
  (void)CoreAllocator::FillReserve();
  message_module_.Monitor()->Start();
}

void Core::DestroyModules() {
  message_module_.Monitor()->Stop();
  modules_initialised_ = false;
  // A Destroy that raises must not keep the ones below it from running.
  for (int slot = MODULE_COUNT - 1; slot >= 0; --slot) {
    CoreModule* module = modules_[slot];
    RecoveryFrame::Run([module] { module->Destroy(); }).Ignore();
  }
  CoreAllocator::ReleaseReserve();
}

int32_t Core::RunSlice(bool* handled) {
  if (handled) *handled = false;
  MessageQueue* queue = Queue();
  // A count, not a flag: when a nested slice ends, the depth falls from 2 to 1 and InRunSlice
  // stays true for the outer one.
  ++slice_depth_;
  LowMemory()->BeforeDispatch();
  bool dispatched = queue->DispatchNext(queue->NowMs());
  --slice_depth_;
  if (handled) *handled = dispatched;
  // The clock is read again because handling the message took time.
  return queue->MillisecondsUntilNext(queue->NowMs());
}

Status Core::RunNestedSlice() {
  if (!scheduler_hook_) return STATUS_ERROR;
  return scheduler_hook_->RunNow();
}

void Core::SetSchedulerHook(CoreSchedulerHook* hook) {
  scheduler_hook_ = hook;
  Queue()->SetSchedulerHook(hook);
}

Status RecordErrorCondition(Status status) noexcept {
  if (!Core::Exists()) return status;
  LowMemoryManager* manager = g_core.LowMemory();
  if (status == STATUS_NO_MEMORY) {
    manager->RequestCleanup(true);
  } else if (status == STATUS_LOW_MEMORY) {
    manager->RequestCleanup(false);
  } else if (status == STATUS_DISK_FULL) {
    manager->RequestReport();
  }
  return status;
}
