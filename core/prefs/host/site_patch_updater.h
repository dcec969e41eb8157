// SitePatchUpdater: the update check of the site-patch script. While
// checking is on it asks for the script's file once every interval; the
// fetch itself goes through a SitePatchFetcher (the transfer manager).
// Its listener hears when a check was started and how it ended.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/core_timer.h"
#include "core/base/status/status.h"

class SitePatchUpdateListener {
 public:
  virtual ~SitePatchUpdateListener();
  virtual void UpdateCheckStarted() = 0;
  // status: 0 when the file was fetched, else the fetch's failure.
  virtual void UpdateCheckFinished(Status status) = 0;
};

// Starts the fetch of the script's file; the fetcher calls
// SitePatchUpdater::FetchFinished when it ends.
class SitePatchFetcher {
 public:
  virtual ~SitePatchFetcher();
  virtual Status StartFetch() = 0;
};

class SitePatchUpdater : private CoreTimerListener {
 public:
  static constexpr uint32_t CHECK_INTERVAL_MS = 604800000u;  // seven days

  // The two construction values are kept as given (1 and 20 at start-up).
  SitePatchUpdater(int32_t first_value, int32_t second_value, SitePatchFetcher* fetcher = nullptr) noexcept;
  ~SitePatchUpdater() override;

  // Takes the listener over, deleting the previous one.
  void SetListener(SitePatchUpdateListener* listener) noexcept;
  SitePatchUpdateListener* Listener() const noexcept { return listener_.get(); }
  void SetFetcher(SitePatchFetcher* fetcher) noexcept { fetcher_ = fetcher; }
  // On: a check is due every interval; off: no check runs by itself.
  Status SetCheckFlag(bool check);
  bool CheckFlag() const noexcept { return check_; }
  // Starts a check now (one at a time). STATUS_NOT_SUPPORTED without a fetcher.
  Status CheckNow();
  void FetchFinished(Status status);
  bool IsChecking() const noexcept { return checking_; }
  bool IsTimerRunning() const noexcept { return timer_.IsRunning(); }
  int32_t FirstValue() const noexcept { return first_value_; }
  int32_t SecondValue() const noexcept { return second_value_; }

 private:
  void OnTimeout(CoreTimer* timer) override;

  int32_t first_value_;
  int32_t second_value_;
  SitePatchFetcher* fetcher_;
  Own<SitePatchUpdateListener> listener_;
  CoreTimer timer_{this};
  bool check_ = false;
  bool checking_ = false;
};
