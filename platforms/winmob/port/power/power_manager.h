// PowerManager: keeps the backlight on and the device awake while pages load,
// for a while after the last load ends, and stops a load that has made no
// progress for too long.
//
// Threads: the core thread; the lock guards the requirement, the count and
// the timers.
#pragma once

#include <cstdint>

#include <wince/kernel.h>

#include "core/base/memory/own.h"
#include "core/base/messages/core_timer.h"

class PowerManager final : public CoreTimerListener {
 public:
  // Seconds, from HKLM "Software\Nimbo\Timeouts" when set there.
  static constexpr uint32_t DEFAULT_BACKLIGHT_S = 60;
  static constexpr uint32_t DEFAULT_INCOMPLETE_LOAD_S = 55;
  // How often a running load's progress is checked.
  static constexpr uint32_t CHECK_MS = 3500;
  static constexpr int32_t LOADING_DEVICE_STATE = 1;

  // The process's one manager, made on the first call.
  static PowerManager* Get();

  // A load starts (the device state to keep the backlight at).
  void Acquire(int32_t device_state);
  // A load made progress.
  void NoteActivity();
  // A load ended; with force, every load at once and the requirement now.
  void Release(bool force);
  // The embedding layer's backlight call.
  void SetBacklight(bool on);

  void OnTimeout(CoreTimer* timer) override;

  int32_t LoadCount();
  bool HoldsRequirement();
  bool IsLingering();
  bool IsCheckingLoads();

 private:
  PowerManager();
  ~PowerManager() override;

  static uint32_t ReadTimeout(const char16_t* name, uint32_t default_s);
  // Under the lock.
  void DropTimers();
  void DropRequirement();

  wince::CRITICAL_SECTION lock_;
  Own<CoreTimer> backlight_timer_;
  Own<CoreTimer> load_timer_;
  void* requirement_ = nullptr;
  uint32_t last_activity_ = 0;
  int32_t load_count_ = 0;
  uint32_t incomplete_load_s_ = DEFAULT_INCOMPLETE_LOAD_S;
};
