/*
 * Makes the document memory budget on the first Init, keeps it on a repeated one, and drops it in
 * Destroy.
 */
#include "core/base/memory/memory_module.h"

MemoryModule::~MemoryModule() { Destroy(); }

void MemoryModule::Init(const CoreStartupInfo& /*info*/) {
  if (!budget_) budget_ = DocMemoryBudget::CreateOrRaise();
}

void MemoryModule::Destroy() {
  budget_.reset();
}
