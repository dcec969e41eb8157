#include "core/script/host/script_engine_service.h"

#include <algorithm>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_router.h"
#include "core/script/host/script_engine.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/script_engine_globals.h"

ScriptEngineService::~ScriptEngineService() { StopListening(); }

void ScriptEngineService::StopListening() noexcept {
  if (router_ != nullptr) router_->UnsubscribeAll(this, MSG_SCRIPT_COLLECT);
  router_ = nullptr;
}

Status ScriptEngineService::Listen(MessageRouter* router) {
  RETURN_IF_ERROR(router->Subscribe(this, MSG_SCRIPT_COLLECT, 0));
  router_ = router;
  return STATUS_OK;
}

Status ScriptEngineService::SetHook(ScriptEngineHook* hook) {
  RETURN_IF_ERROR(ScriptEngine::Start());
  engine_ = ScriptEngine::Globals();
  engine_->hook = hook;
  return STATUS_OK;
}

void ScriptEngineService::RuntimeCreated(DomRuntime* runtime) {
  if (engine_ != nullptr && engine_->hook != nullptr) engine_->hook->RuntimeCreated(runtime);
}

void ScriptEngineService::RuntimeDestroyed(DomRuntime* runtime) {
  if (engine_ != nullptr && engine_->hook != nullptr) engine_->hook->RuntimeDestroyed(runtime);
}

void ScriptEngineService::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  if (id == MSG_SCRIPT_COLLECT && first == 0) MemoryEvent(true);
}

void ScriptEngineService::MemoryEvent(bool requested) {
  if (engine_ == nullptr) return;
  if (requested) {
    engine_->heap.RequestCollection(COLLECT_EXPLICIT);
  } else {
    engine_->heap.CollectIfDue();
  }
}

size_t ScriptEngineService::AllocatedBytes() const noexcept {
  return engine_ ? engine_->heap.Stats().allocated_bytes : 0;
}

size_t ScriptEngineService::MemoryLimit(const ScriptMemorySettings& settings, const DocMemoryBudget* budget) noexcept {
  if (settings.automatic_ram_cache) return budget ? budget->Limit() : 0;
  return settings.ecmascript_kilobytes > 0 ? size_t(settings.ecmascript_kilobytes) * 1024 : 0;
}

bool ScriptEngineService::CheckMemory(const ScriptMemorySettings& settings, DocMemoryBudget* budget) {
  if (engine_ == nullptr || checking_) return false;
  size_t limit = MemoryLimit(settings, budget);
  if (limit == 0 || AllocatedBytes() <= std::max(limit, MINIMUM_CHECKED_BYTES)) return false;
  checking_ = true;
  engine_->heap.RequestCollection(COLLECT_EXPLICIT);
  if (budget != nullptr && budget->Used() > 0) budget->FreeCachedDocuments(static_cast<uint32_t>(budget->Used() / 6));
  checking_ = false;
  return true;
}
