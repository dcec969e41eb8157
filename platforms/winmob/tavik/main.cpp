// The program's entry point: builds the core, initialises its modules, runs
// its messages and takes it down again.
#include <cstdio>

#include "core/base/core.h"
#include "core/base/raise.h"

namespace {

// Runs slices until nothing is due any more; the memory monitor's timer stays
// queued for as long as the core lives, so an empty queue never comes.
void RunUntilIdle() {
  for (;;) {
    int32_t wait = g_core.RunSlice(nullptr);
    if (wait != 0) return;
  }
}

}  // namespace

int main() {
  if (Core::Create().IsError()) {
    std::fprintf(stderr, "Could not initialize Nimbo\n");
    return 1;
  }
  CoreStartupInfo startup;
  Status status = RecoveryFrame::Run([&startup] { g_core.InitModules(startup); });
  if (status.IsOk()) RunUntilIdle();
  g_core.DestroyModules();
  Core::Delete();
  if (status.IsError()) {
    std::fprintf(stderr, "Could not initialize Nimbo (%d)\n", static_cast<int>(status.Value()));
    return 1;
  }
  return 0;
}
