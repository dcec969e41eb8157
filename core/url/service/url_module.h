// UrlModule: the URL module of g_core (slot MODULE_SLOT_URL). It owns the
// URL service, made at Init and freed at Destroy, and the facade through
// which the other subsystems reach it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/messages/core_timer.h"
#include "core/base/module/core_module.h"
#include "core/modules/module_slots.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cache/url_store_housekeeping.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/filter/url_filter.h"
#include "core/url/visited/visited_links.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"

// Every call forwards to the service. Out handles are empty on failure.
class ErrorPageProvider;

class UrlFacade {
 public:
  explicit UrlFacade(UrlService* service) noexcept : service_(service) {}

  Status MakeUrl(UrlHandle* out, const UrlHandle* parent, std::u16string_view name, bool unique) {
    return service_->MakeUrl(out, parent, name, unique);
  }
  Status GetUrl(UrlHandle* out, std::u16string_view name) { return service_->MakeUrl(out, nullptr, name, false); }
  Status GetUrlNarrow(UrlHandle* out, std::string_view name) {
    return service_->MakeUrlNarrow(out, nullptr, name, false);
  }
  Status GetUrlRelative(UrlHandle* out, const UrlHandle& base, std::u16string_view name, bool unique) {
    return service_->MakeUrl(out, &base, name, unique);
  }
  Status GetUrlRelativeNarrow(UrlHandle* out, const UrlHandle& base, std::string_view name, bool unique) {
    return service_->MakeUrlNarrow(out, &base, name, unique);
  }
  // The name's URL with the fragment as its anchor (null: none).
  Status GetUrlWithAnchor(UrlHandle* out, std::u16string_view name, const uni_char* fragment, bool unique);
  Status GetUrlWithAnchorNarrow(UrlHandle* out, std::string_view name, const char* fragment, bool unique);
  Status GetUrlRelativeWithAnchor(UrlHandle* out, const UrlHandle& base, std::u16string_view name,
                                  const uni_char* fragment, bool unique);
  Status GetUrlRelativeWithAnchorNarrow(UrlHandle* out, const UrlHandle& base, std::string_view name,
                                        const char* fragment, bool unique);
  // Text that is not UTF-8, in the name or the fragment, gives the empty URL.
  Status MakeUrlFromUtf8(UrlHandle* out, const UrlHandle* parent, std::string_view name, const char* fragment,
                         bool unique);
  Status GetNewInternalUrl(UrlHandle* out) { return service_->GetNewInternalUrl(out); }
  // True when the typed text gave a usable name in *out (flags of
  // typed_address.h); false for text that is not an address or when memory
  // runs out, which the OrRaise twins raise instead. *out is empty on false.
  bool NormalizeTypedAddress(std::u16string_view typed, UniString* out, int flags);
  bool NormalizeTypedAddressNarrow(std::string_view typed, UniString* out, int flags);
  bool NormalizeTypedAddressOrRaise(std::u16string_view typed, UniString* out, int flags);
  bool NormalizeTypedAddressNarrowOrRaise(std::string_view typed, UniString* out, int flags);
  // The URL of an address the user typed (a scheme guessed for a bare
  // host): its user name is accepted for its server without a question.
  // STATUS_BAD_FORMAT for text that is not an address.
  Status MakeTypedUrl(UrlHandle* out, std::u16string_view typed);
  // The host entry of a name (null when none, or on failure).
  UrlHost* GetHost(std::u16string_view name, bool create);
  UrlHost* GetHostNarrow(std::string_view name, bool create);
  UrlHost* FirstHost() const noexcept { return service_->Hosts().First(); }
  UrlHost* NextHost(const UrlHost* host) const noexcept { return service_->Hosts().Next(host); }

  int32_t PurgeUrls() { return service_->PurgeUrls(); }
  int32_t FreeLoadedData() { return service_->FreeLoadedData(); }
  Status GoOffline() { return service_->GoOffline(); }
  void NotifyStop(bool stopping) noexcept { service_->NotifyStop(stopping); }

  // The scheme is built in or was registered.
  bool IsSupportedScheme(const UrlHandle& url) const noexcept;
  Status SetCookie(const UrlHandle& url, std::string_view text, bool from_script);  // cookies/url_facade_cookies.cpp
  Status GetCookies(const UrlHandle& url, ByteString* out);
  bool IsCookieUpdatePending(const UrlHandle& url) const noexcept;
  // Raises when the cookies could not be cleared or the emptied file saved.
  void ClearCookies();
  Status DeleteCookies(std::u16string_view domain, std::u16string_view path, std::u16string_view name);
  Status ListCookies(CookieStore::CookieList* out, const char* host, const char* path);
  // See pages/error_page.h (the provider is usually the service's).
  Status WriteErrorPage(const UrlHandle& url, int error, ErrorPageProvider* provider);
  Status RegisterInternalFileSource(InternalFileSource* source) { return service_->RegisterInternalFileSource(source); }
  // The stores named by the CLEAR_PRIVATE_ bits (cache/private_data.h);
  // the first failure, after everything was tried.
  Status ClearPrivateData(uint32_t flags);  // cache/url_facade_private_data.cpp

 private:
  Status NormalizeNarrow(std::string_view typed, int flags, UniString* out);

  UrlService* service_;
};

class UrlModule : public CoreModule, private CoreTimerListener {
 public:
  static constexpr int SLOT = MODULE_SLOT_URL;
  // How often the idle housekeeping runs.
  static constexpr uint32_t HOUSEKEEPING_MS = 60000;

  UrlModule() noexcept = default;
  ~UrlModule() override;

  void Init(const CoreStartupInfo& info) override;
  void Destroy() override;
  // The service's housekeeping, aggressive when asked.
  int ReleaseCaches(bool aggressive) override;

  // Null before Init and after Destroy.
  UrlService* Service() const noexcept { return service_.get(); }
  UrlFacade* Facade() const noexcept { return facade_.get(); }
  // The module in g_core's URL slot, or null.
  static UrlModule* Current() noexcept;
  // The network layer's shared state; null before Init and after Destroy.
  UrlModuleState* NetState() const noexcept { return net_state_.get(); }
  CookieManager* Cookies() const noexcept { return cookies_.get(); }
  const UrlFilter* Filter() const noexcept { return filter_.get(); }
  DiskCache* DiskCacheStore() const noexcept { return disk_cache_.get(); }
  UrlAuthQueue* AuthQueue() const noexcept { return auth_queue_.get(); }
  VisitedLinks* Visited() const noexcept { return visited_.get(); }

 private:
  void OnTimeout(CoreTimer* timer) override;

  ConsoleUrlRefusalLog log_;
  CoreTimer housekeeping_{this};
  Own<UrlService> service_;
  Own<UrlFacade> facade_;
  Own<UrlModuleState> net_state_;
  Own<CookieManager> cookies_;
  Own<UrlFilter> filter_;
  Own<DiskCache> disk_cache_;
  UrlStoreHousekeeping store_housekeeping_;
  Own<UrlAuthQueue> auth_queue_;
  Own<VisitedLinks> visited_;
};
