// The facade's ClearPrivateData: each kept store named by the flags is
// emptied and its files (with their ".old" copies, and the cache's bodies)
// deleted.
#include "core/base/status/raise.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cache/private_data.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "core/url/visited/visited_module.h"

namespace {

SecurityDataClearer g_security_clearer = nullptr;

// Each item is unlinked before it is deleted, so the list never holds a freed item and First()
// moves on to the next. The hosts themselves stay.
void ForgetCredentials(UrlService* service) noexcept {
  for (UrlHost* host = service->Hosts().First(); host; host = service->Hosts().Next(host)) {
    ListHead* stored = host->ItemList(URL_HOST_LIST_AUTH);
    while (ListItem* item = stored->First()) {
      item->Unlink();
      delete item;
    }
  }
}

}  // namespace

void SetSecurityDataClearer(SecurityDataClearer clear) noexcept { g_security_clearer = clear; }

Status UrlFacade::ClearPrivateData(uint32_t flags) {
  UrlModule* module = UrlModule::Current();
  Status first = STATUS_OK;
  // Keeps the first failure while the remaining stores are still cleared: if the cache fails and
  // the cookies succeed, the cache's status is returned.
  auto keep = [&first](Status status) {
    if (first.IsOk() && status.IsError()) first = status;
  };
  if (flags & CLEAR_PRIVATE_CACHE) {
    // Goes before the cache is cleared, because stored URLs read from body files and a body held
    // open cannot be deleted.
    service_->FreeLoadedData();
    if (DiskCache* cache = module ? module->DiskCacheStore() : nullptr) keep(cache->Clear());
  }
  if (flags & CLEAR_PRIVATE_VISITED) keep(ClearVisitedLinks(module ? module->Visited() : nullptr));
  if (flags & CLEAR_PRIVATE_COOKIES) {
    if (CookieManager* cookies = module ? module->Cookies() : nullptr) keep(cookies->ClearCookies());
  }
  if (flags & CLEAR_PRIVATE_AUTH_SECURITY) {
    // Runs without a module too, since the credentials hang on the service's hosts.
    ForgetCredentials(service_);
    if (g_security_clearer) g_security_clearer();
  }
  return first;
}
