#include "core/url/cache/url_store_housekeeping.h"

#include "core/url/cache/disk_cache.h"
#include "core/url/cookies/cookie_manager.h"

void UrlStoreHousekeeping::RunHousekeeping(bool /*aggressive*/) {
  if (cookies_) cookies_->RemoveExpired();
  if (cache_) cache_->CheckSize();
}
