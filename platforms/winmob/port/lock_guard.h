// LockGuard: holds a critical section from construction to destruction.
#pragma once

#include <wince/kernel.h>

class LockGuard {
 public:
  explicit LockGuard(wince::CRITICAL_SECTION* section) noexcept : section_(section) {
    wince::EnterCriticalSection(section_);
  }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  ~LockGuard() { wince::LeaveCriticalSection(section_); }

 private:
  wince::CRITICAL_SECTION* section_;
};
