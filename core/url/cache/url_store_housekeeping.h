// The idle housekeeping of what the URL module keeps across runs: expired
// cookies go, the disk cache retries the bodies it could not delete and
// keeps under its size, visits past the "Link" expiry go.
#pragma once

#include "core/url/service/url_service.h"

class CookieManager;
class DiskCache;
class VisitedLinks;

class UrlStoreHousekeeping final : public UrlHousekeeping {
 public:
  // None is owned; any may be null.
  void Attach(CookieManager* cookies, DiskCache* cache, VisitedLinks* visited) noexcept {
    cookies_ = cookies;
    cache_ = cache;
    visited_ = visited;
  }
  void RunHousekeeping(bool aggressive) override;

 private:
  CookieManager* cookies_ = nullptr;
  DiskCache* cache_ = nullptr;
  VisitedLinks* visited_ = nullptr;
};
