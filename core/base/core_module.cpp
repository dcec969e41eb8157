/*
 * Supplies do-nothing defaults for a module's start, shutdown and cache release, and two
 * destructors.
 */
#include "core/base/core_module.h"

#include "core/base/core_scheduler_hook.h"

CoreModule::~CoreModule() = default;
void CoreModule::Init(const CoreStartupInfo& /*info*/) {}
void CoreModule::Destroy() {}
int CoreModule::ReleaseCaches(bool /*aggressive*/) { return 0; }

CoreSchedulerHook::~CoreSchedulerHook() = default;
