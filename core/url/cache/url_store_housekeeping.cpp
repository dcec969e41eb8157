#include "core/url/cache/url_store_housekeeping.h"

#include "core/base/module/core.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/visited/visited_module.h"

void UrlStoreHousekeeping::RunHousekeeping(bool /*aggressive*/) {
  if (cookies_) cookies_->RemoveExpired();
  if (cache_) {
    cache_->CheckSize();
    // A run that ends without its clean stop keeps what it stored.
    const Status saved = cache_->SaveIndexIfChanged();
    if (saved == STATUS_NO_MEMORY) RecordErrorCondition(saved).Ignore();
  }
  RemoveExpiredVisits(visited_);
}
