// Power calls of the Windows CE stand-in. There is no backlight driver or
// system power manager here: requirements and idle-timer resets are recorded
// for tests to read (StandIn::PowerRequirements, StandIn::IdleTimerResets).
#pragma once

#include "wince/types.h"

namespace wince {

// Device power states, full on to off.
enum CEDEVICE_POWER_STATE { PwrDeviceUnspecified = -1, D0 = 0, D1, D2, D3, D4, PwrDeviceMaximum };

// The device is named by its name, not by a class and name.
inline constexpr ULONG POWER_NAME = 0x00000001;

// Keeps the device at the state or above until released; null with the last
// error set when it cannot (a missing device name, an injected fault).
HANDLE SetPowerRequirement(LPCWSTR device, CEDEVICE_POWER_STATE state, ULONG flags, void* system_state,
                           ULONG reserved) noexcept;
// ERROR_SUCCESS, or ERROR_INVALID_HANDLE for a handle not held.
DWORD ReleasePowerRequirement(HANDLE requirement) noexcept;
void SystemIdleTimerReset() noexcept;

}  // namespace wince
