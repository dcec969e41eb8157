// MemoryModule: module 0 of g_core, which makes and destroys the
// DocMemoryBudget.
#pragma once

#include "core/base/module/core_module.h"
#include "core/base/memory/doc_memory_budget.h"

class MemoryModule : public CoreModule {
 public:
  ~MemoryModule() override;
  // A scratch buffer that cannot be had raises STATUS_NO_MEMORY.
  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;

  DocMemoryBudget* Budget() const { return budget_.get(); }

 private:
  Own<DocMemoryBudget> budget_;
};
