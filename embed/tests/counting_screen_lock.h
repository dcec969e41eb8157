// A screen device over the stand-in's critical sections that counts how
// deep the lock is held and how often a thread other than the host's came
// to take it, so a test sees the core thread wait for the host's hold.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <wince/kernel.h>

#include "embed/screen/druv_screen_device.h"

namespace druv_test {

class CountingScreenLock : public DruvScreenDevice {
 public:
  void* CreateLock() override {
    auto* section = new (std::nothrow) wince::CRITICAL_SECTION;
    if (section) wince::InitializeCriticalSection(section);
    return section;
  }
  void EnterLock(void* lock) override {
    if (std::this_thread::get_id() != host_thread) {
      std::lock_guard<std::mutex> guard(mutex_);
      ++other_entries_;
      changed_.notify_all();
    }
    wince::EnterCriticalSection(static_cast<wince::CRITICAL_SECTION*>(lock));
    ++depth;
  }
  void LeaveLock(void* lock) override {
    --depth;
    wince::LeaveCriticalSection(static_cast<wince::CRITICAL_SECTION*>(lock));
  }
  void DeleteLock(void* lock) override {
    wince::DeleteCriticalSection(static_cast<wince::CRITICAL_SECTION*>(lock));
    delete static_cast<wince::CRITICAL_SECTION*>(lock);
  }
  int32_t GetSystemMetrics(int32_t) override { return 240; }

  // Entries by other threads, counted before they wait.
  int OtherEntries() {
    std::lock_guard<std::mutex> guard(mutex_);
    return other_entries_;
  }
  bool WaitForOtherEntries(int count) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(10),
                             [&] { return other_entries_ >= count; });
  }

  std::thread::id host_thread = std::this_thread::get_id();
  // Written only while the lock is held.
  int depth = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int other_entries_ = 0;
};

}  // namespace druv_test
