// LowMemoryManager: the core's condition flags and the low-memory cycle that
// runs before the next message is dispatched once a part of the core met an
// out-of-memory status it could not hand back to a caller. The host hears of
// it at most once every 4 seconds.
#pragma once

#include <cstdint>

#include "core/base/messages/core_timer.h"
#include "core/base/status/status.h"

class Core;

// What the host is told; its answer is kept as the handled status.
class LowMemoryReportHook {
 public:
  virtual ~LowMemoryReportHook();
  // STATUS_NO_MEMORY for out of memory, STATUS_LOW_MEMORY for memory low.
  virtual Status ReportLowMemoryStatus(Status status) = 0;
};

class LowMemoryManager {
 public:
  static constexpr uint32_t CONDITION_OUT_OF_MEMORY = 1;
  static constexpr uint32_t CONDITION_CLEANUP = 2;
  static constexpr uint32_t CONDITION_REPORT = 4;
  static constexpr double REPORT_INTERVAL_MS = 4000;

  explicit LowMemoryManager(Core* core) noexcept : core_(core) {}

  // Critical sets bits 1 and 2, otherwise bit 2.
  void RequestCleanup(bool critical);
  // Sets bit 4.
  void RequestReport();
  Status RequestReport(Status status);

  uint32_t Conditions() const { return conditions_; }
  bool CyclePending() const { return conditions_ != 0; }

  // Runs the cycle when a condition is set; otherwise refills a released
  // reserve. The core calls it before each dispatch.
  void BeforeDispatch();
  // Every module's ReleaseCaches(1), in table order, answers ignored.
  void FreeCaches();

  // Not owned; null removes.
  void SetReportHook(LowMemoryReportHook* hook) { report_hook_ = hook; }
  Status LastHandledStatus() const { return last_handled_; }
  int ReportsSent() const { return reports_sent_; }
  bool ReserveReleased() const { return reserve_released_; }

  // Forgets all conditions and the report time (module teardown).
  void Reset();

 private:
  void RunCycle(uint32_t conditions);
  void Report(Status status);

  Core* core_;
  uint32_t conditions_ = 0;
  bool reserve_released_ = false;
  bool reported_ = false;
  double last_report_ms_ = 0;
  int reports_sent_ = 0;
  Status last_handled_ = STATUS_OK;
  LowMemoryReportHook* report_hook_ = nullptr;
};

// Every 5 seconds: bytes in use above 90 % of the allocation limit count as
// memory low (STATUS_LOW_MEMORY).
class MemoryMonitor : public CoreTimerListener {
 public:
  static constexpr uint32_t INTERVAL_MS = 5000;
  static constexpr int PERCENT_LOW = 90;

  MemoryMonitor() noexcept { timer_.SetListener(this); }
  void Start() { timer_.Start(INTERVAL_MS); }
  void Stop() { (void)timer_.Stop(); }
  bool IsRunning() const { return timer_.IsRunning(); }
  void OnTimeout(CoreTimer* timer) override;
  // Whether the allocator is above the mark now.
  static bool MemoryIsLow();

 private:
  CoreTimer timer_;
};
