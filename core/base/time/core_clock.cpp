#include "core/base/time/core_clock.h"

#include <chrono>

CoreClock::~CoreClock() = default;

double SystemClock::TickMs() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since).count();
}

double SystemClock::WallMs() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double, std::milli>(since).count();
}

namespace {
SystemClock g_system_clock;
CoreClock* g_installed_clock = nullptr;
}  // namespace

void SetCoreClock(CoreClock* clock) noexcept { g_installed_clock = clock; }

CoreClock* CurrentCoreClock() noexcept {
  return g_installed_clock ? g_installed_clock : &g_system_clock;
}
