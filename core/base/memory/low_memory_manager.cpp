/*
 * Turns memory shortages into work done between messages. Requests only set bits; BeforeDispatch
 * takes them together and runs one cycle, which frees caches, gives up the allocator's reserve if
 * asked to clean up, and then tells the host. A later call without conditions refills the reserve.
 * A self-restarting timer also records low memory when use passes a share of the limit.
 */
#include "core/base/memory/low_memory_manager.h"

#include "core/base/module/core.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

LowMemoryReportHook::~LowMemoryReportHook() = default;

void LowMemoryManager::RequestCleanup(bool critical) {
  conditions_ |= CONDITION_CLEANUP;
  if (critical) conditions_ |= CONDITION_OUT_OF_MEMORY;
}

void LowMemoryManager::RequestReport() { conditions_ |= CONDITION_REPORT; }

Status LowMemoryManager::RequestReport(Status status) {
  RequestReport();
  return status;
}

void LowMemoryManager::BeforeDispatch() {
  if (conditions_) {
    uint32_t conditions = conditions_;
    // Cleared before the cycle runs, so a request made by a cache release or by the hook stays set
    // for the next dispatch.
    conditions_ = 0;
    RunCycle(conditions);
    return;
  }
  // Refilled one calm slice later, so the handlers that ran right after the
  // cycle had the reserve to work with.
  if (reserve_released_ && CoreAllocator::FillReserve() > 0) reserve_released_ = false;
}

void LowMemoryManager::FreeCaches() {
  // ReleaseCaches belongs to initialised modules only.
  if (!core_->ModulesInitialised()) return;
  for (int slot = 0; slot < Core::MODULE_COUNT; ++slot) {
    CoreModule* module = core_->Module(slot);
    // Each module runs in its own frame, so a raise in one does not keep the later ones from
    // freeing.
    RecoveryFrame::Run([module] { (void)module->ReleaseCaches(true); }).Ignore();
  }
}

void LowMemoryManager::RunCycle(uint32_t conditions) {
  if (conditions & CONDITION_CLEANUP) {
    FreeCaches();
    if (DocMemoryBudget* budget = core_->MemoryBudget()) {
      RecoveryFrame::Run([budget] { budget->FreeForLowMemory(); }).Ignore();
    }
    CoreAllocator::Trim();
    if (CoreAllocator::ReserveBytes() > 0) {
      CoreAllocator::ReleaseReserve();
      reserve_released_ = true;
    }
  }
  // A disk-full report alone counts as memory low.
  Report((conditions & CONDITION_OUT_OF_MEMORY) ? STATUS_NO_MEMORY : STATUS_LOW_MEMORY);
}

void LowMemoryManager::Report(Status status) {
  if (!report_hook_) return;
  double now = core_->Clock()->TickMs();
  // A report inside the interval is dropped, not postponed: after one at 1000 ms, one at 4999 is
  // lost and one at 5000 goes out.
  if (reported_ && now - last_report_ms_ < REPORT_INTERVAL_MS) return;
  reported_ = true;
  last_report_ms_ = now;
  ++reports_sent_;
  LowMemoryReportHook* hook = report_hook_;
  Status handled = STATUS_OK;
  Status raised = RecoveryFrame::Run([&] { handled = hook->ReportLowMemoryStatus(status); });
  last_handled_ = raised.IsError() ? raised : handled;
}

void LowMemoryManager::Reset() {
  conditions_ = 0;
  reserve_released_ = false;
  reported_ = false;
  last_report_ms_ = 0;
  last_handled_ = STATUS_OK;
}

void MemoryMonitor::OnTimeout(CoreTimer* /*timer*/) {
  if (MemoryIsLow()) RecordErrorCondition(STATUS_LOW_MEMORY).Ignore();
  Start();
}

bool MemoryMonitor::MemoryIsLow() {
  size_t limit = CoreAllocator::AllocationLimit();
  if (limit == 0) return false;
  // Strictly above the mark: with a limit of 1000 bytes, 900 in use is not low (90000 against
  // 90000), 901 is.
  return CoreAllocator::BytesInUse() * 100 > limit * PERCENT_LOW;
}
