// The idle housekeeping of what the URL module keeps across runs: expired
// cookies go, the disk cache retries the bodies it could not delete and
// keeps under its size.
#pragma once

#include "core/url/url_service.h"

class CookieManager;
class DiskCache;

class UrlStoreHousekeeping final : public UrlHousekeeping {
 public:
  // Neither is owned; either may be null.
  void Attach(CookieManager* cookies, DiskCache* cache) noexcept {
    cookies_ = cookies;
    cache_ = cache;
  }
  void RunHousekeeping(bool aggressive) override;

 private:
  CookieManager* cookies_ = nullptr;
  DiskCache* cache_ = nullptr;
};
