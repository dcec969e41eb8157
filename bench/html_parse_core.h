// One core with the markup module for a whole benchmark program.
#pragma once

#include <cstdlib>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"

namespace bench_markup {

class CoreSession {
 public:
  CoreSession() {
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (::Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &module_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
  }

 private:
  MarkupModule module_;
};

inline void EnsureCore() { static CoreSession session; }

}  // namespace bench_markup
