#include "platforms/winmob/port/power/power_manager.h"

#include <wince/power.h>
#include <wince/registry.h>

#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_router.h"
#include "platforms/winmob/port/lock_guard.h"

namespace {

constexpr const char16_t* BACKLIGHT_DEVICE = u"BKL1:";
constexpr const char16_t* TIMEOUTS_KEY = u"Software\\Nimbo\\Timeouts";

}  // namespace

PowerManager* PowerManager::Get() {
  static PowerManager manager;
  return &manager;
}

PowerManager::PowerManager() { wince::InitializeCriticalSection(&lock_); }

PowerManager::~PowerManager() { wince::DeleteCriticalSection(&lock_); }

uint32_t PowerManager::ReadTimeout(const char16_t* name, uint32_t default_s) {
  wince::HKEY key = nullptr;
  if (wince::RegOpenKeyExW(wince::HKEY_LOCAL_MACHINE, TIMEOUTS_KEY, 0, wince::KEY_READ, &key) !=
      wince::ERROR_SUCCESS) {
    return default_s;
  }
  wince::DWORD type = 0;
  wince::DWORD value = 0;
  wince::DWORD size = sizeof(value);
  const bool read = wince::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<wince::BYTE*>(&value),
                                            &size) == wince::ERROR_SUCCESS &&
                    type == wince::REG_DWORD && size == sizeof(value);
  wince::RegCloseKey(key);
  return read ? value : default_s;
}

void PowerManager::DropTimers() {
  backlight_timer_.reset();
  load_timer_.reset();
}

void PowerManager::DropRequirement() {
  if (!requirement_) return;
  wince::ReleasePowerRequirement(requirement_);
  requirement_ = nullptr;
}

void PowerManager::Acquire(int32_t device_state) {
  LockGuard guard(&lock_);
  if (++load_count_ != 1) return;
  DropTimers();
  if (!requirement_) {
    requirement_ = wince::SetPowerRequirement(BACKLIGHT_DEVICE, static_cast<wince::CEDEVICE_POWER_STATE>(device_state),
                                              wince::POWER_NAME, nullptr, 0);
  }
  incomplete_load_s_ = ReadTimeout(u"IncompleteLoad", DEFAULT_INCOMPLETE_LOAD_S);
  if (incomplete_load_s_ == 0) return;
  load_timer_ = MakeOwn<CoreTimer>(this);
  last_activity_ = wince::GetTickCount();
  wince::SystemIdleTimerReset();
  if (load_timer_) load_timer_->Start(CHECK_MS);
}

void PowerManager::NoteActivity() {
  last_activity_ = wince::GetTickCount();
  wince::SystemIdleTimerReset();
}

// The count and the timers follow the loads whether or not the requirement
// could be set, so a refused requirement never leaves the stall check
// running with no load to end it.
void PowerManager::Release(bool force) {
  LockGuard guard(&lock_);
  if (force) {
    DropTimers();
    DropRequirement();
    load_count_ = 0;
    return;
  }
  if (load_count_ == 0) return;
  if (--load_count_ != 0) return;
  DropTimers();
  if (!requirement_) return;
  backlight_timer_ = MakeOwn<CoreTimer>(this);
  if (backlight_timer_) backlight_timer_->Start(ReadTimeout(u"Backlight", DEFAULT_BACKLIGHT_S) * 1000);
  wince::SystemIdleTimerReset();
}

void PowerManager::SetBacklight(bool on) {
  if (on) {
    Acquire(LOADING_DEVICE_STATE);
  } else {
    Release(true);
  }
}

void PowerManager::OnTimeout(CoreTimer* timer) {
  {
    LockGuard guard(&lock_);
    if (timer == backlight_timer_.get()) {
      DropTimers();
      DropRequirement();
      return;
    }
    if (timer != load_timer_.get()) return;
    // Checked again while loads run, so a load that stalls later than the
    // first check is still stopped.
    if (wince::GetTickCount() - last_activity_ < incomplete_load_s_ * 1000) {
      load_timer_->Start(CHECK_MS);
      return;
    }
  }
  wince::SystemIdleTimerReset();
  {
    LockGuard guard(&lock_);
    load_timer_.reset();
  }
  if (InputRouter* router = InputRouter::Current()) router->InvokeAction(INPUT_ACTION_STOP);
}

int32_t PowerManager::LoadCount() {
  LockGuard guard(&lock_);
  return load_count_;
}

bool PowerManager::HoldsRequirement() {
  LockGuard guard(&lock_);
  return requirement_ != nullptr;
}

bool PowerManager::IsLingering() {
  LockGuard guard(&lock_);
  return backlight_timer_ && backlight_timer_->IsRunning();
}

bool PowerManager::IsCheckingLoads() {
  LockGuard guard(&lock_);
  return load_timer_ && load_timer_->IsRunning();
}
