// The power calls of the stand-in: held requirements and idle-timer resets,
// recorded for the tests.
#include "wince/power.h"

#include <map>

#include "platforms/wince/src/internal.h"

namespace wince {

using namespace internal;

namespace {

struct PowerState {
  std::mutex lock;
  std::map<uintptr_t, PowerRequirement> held;
  // ResetPower leaves this running, so a handle from before a reset does not match a requirement
  // made after it.
  uintptr_t next = 1;
  int idle_resets = 0;
};

PowerState& Power() {
  static PowerState state;
  return state;
}

}  // namespace

namespace internal {
void ResetPower() {
  std::lock_guard<std::mutex> guard(Power().lock);
  Power().held.clear();
  Power().idle_resets = 0;
}
}  // namespace internal

HANDLE SetPowerRequirement(LPCWSTR device, CEDEVICE_POWER_STATE state, ULONG flags, void*, ULONG) noexcept {
  // Bad arguments are turned away before FaultFires is asked.
  if (!device || !*device || state < D0 || state >= PwrDeviceMaximum) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (FaultFires(Fault::POWER_REQUIREMENT)) return nullptr;
  return Guarded<HANDLE>(nullptr, [&]() -> HANDLE {
    std::lock_guard<std::mutex> guard(Power().lock);
    // Handles run 0x70000004, 0x70000008 and so on, which leaves null free to mean failure.
    const uintptr_t handle = Power().next++ * 4 + 0x70000000u;
    Power().held[handle] = PowerRequirement{device, static_cast<int>(state), flags};
    return reinterpret_cast<HANDLE>(handle);
  });
}

DWORD ReleasePowerRequirement(HANDLE requirement) noexcept {
  std::lock_guard<std::mutex> guard(Power().lock);
  // The error is the return value and the last error stays untouched. Releasing the same handle
  // twice gives ERROR_INVALID_HANDLE the second time.
  return Power().held.erase(reinterpret_cast<uintptr_t>(requirement)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void SystemIdleTimerReset() noexcept {
  std::lock_guard<std::mutex> guard(Power().lock);
  ++Power().idle_resets;
}

std::vector<PowerRequirement> StandIn::PowerRequirements() {
  std::lock_guard<std::mutex> guard(Power().lock);
  std::vector<PowerRequirement> held;
  // The map is ordered by handle and handles grow, so the records come out oldest first. They are
  // copies, usable after the lock is gone.
  for (const auto& [handle, record] : Power().held) held.push_back(record);
  return held;
}

int StandIn::IdleTimerResets() {
  std::lock_guard<std::mutex> guard(Power().lock);
  return Power().idle_resets;
}

}  // namespace wince
