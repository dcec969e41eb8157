/*
 * Runs one update check at a time, by timer or on demand. The timer is started again when a fetch
 * ends, or when a due check could not start, so the interval counts from the end of the last
 * attempt.
 */
#include "core/prefs/host/site_patch_updater.h"

SitePatchUpdateListener::~SitePatchUpdateListener() = default;
SitePatchFetcher::~SitePatchFetcher() = default;

SitePatchUpdater::SitePatchUpdater(int32_t first_value, int32_t second_value, SitePatchFetcher* fetcher) noexcept
    : first_value_(first_value), second_value_(second_value), fetcher_(fetcher) {}

SitePatchUpdater::~SitePatchUpdater() {
  timer_.Stop();
}

void SitePatchUpdater::SetListener(SitePatchUpdateListener* listener) noexcept {
  // Resetting to the listener already held would delete it while it stays in use.
  if (listener != listener_.get()) listener_.reset(listener);
}

Status SitePatchUpdater::SetCheckFlag(bool check) {
  check_ = check;
  if (!check) {
    timer_.Stop();
    return STATUS_OK;
  }
  // Switching on twice leaves a running timer alone, so the due time is not pushed back.
  if (!timer_.IsRunning()) timer_.Start(CHECK_INTERVAL_MS);
  return STATUS_OK;
}

Status SitePatchUpdater::CheckNow() {
  if (!fetcher_) return STATUS_NOT_SUPPORTED;
  if (checking_) return STATUS_OK;
  Status status = fetcher_->StartFetch();
  if (status.IsError()) return status;
  checking_ = true;
  if (listener_) listener_->UpdateCheckStarted();
  return STATUS_OK;
}

void SitePatchUpdater::FetchFinished(Status status) {
  if (!checking_) return;
  // Cleared before the listener is told, so it can call CheckNow from the callback.
  checking_ = false;
  if (check_) timer_.Start(CHECK_INTERVAL_MS);
  if (listener_) listener_->UpdateCheckFinished(status);
}

void SitePatchUpdater::OnTimeout(CoreTimer*) {
  if (!check_) return;
  // A check that cannot start now is tried again after the next interval.
  if (CheckNow().IsError()) timer_.Start(CHECK_INTERVAL_MS);
}
