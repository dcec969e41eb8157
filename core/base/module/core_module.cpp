/*
 * Supplies the do-nothing defaults that let a plain CoreModule serve as a slot's placeholder, and
 * the scheduler hook's shared translation of host answers.
 */
#include "core/base/module/core_module.h"

#include "core/base/messages/core_scheduler_hook.h"

CoreModule::~CoreModule() = default;
void CoreModule::Init(const CoreStartupInfo& /*info*/) {}
void CoreModule::Destroy() {}
int CoreModule::ReleaseCaches(bool /*aggressive*/) { return 0; }

CoreSchedulerHook::~CoreSchedulerHook() = default;

Status CoreSchedulerHook::StatusFromHostAnswer(intptr_t host_answer) {
  // So -1 gives STATUS_NO_MEMORY, 0 gives STATUS_OK and 5 gives STATUS_ERROR.
  if (host_answer == -1) return STATUS_NO_MEMORY;
  return host_answer != 0 ? STATUS_ERROR : STATUS_OK;
}
