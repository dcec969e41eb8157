// The facade's cookie calls, forwarded to the URL module's manager. Without
// one (before Init, after Destroy) there are no cookies.
#include "core/base/status/raise.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/service/url_module.h"

namespace {

// Null both when there is no URL module and when the module has no manager, so each caller below
// tests only this one result.
CookieManager* Manager() noexcept {
  UrlModule* module = UrlModule::Current();
  return module ? module->Cookies() : nullptr;
}

}  // namespace

// Without a manager the text is dropped and the answer is still STATUS_OK.
Status UrlFacade::SetCookie(const UrlHandle& url, std::string_view text, bool from_script) {
  CookieManager* manager = Manager();
  return manager ? manager->SetCookie(url, text, from_script) : STATUS_OK;
}

Status UrlFacade::GetCookies(const UrlHandle& url, ByteString* out) {
  CookieManager* manager = Manager();
  if (manager) return manager->GetCookies(url, out);
  // The list is emptied so that a reused buffer can't pass off an earlier answer as this one.
  out->Clear();
  return STATUS_OK;
}

bool UrlFacade::IsCookieUpdatePending(const UrlHandle& url) const noexcept {
  const CookieManager* manager = Manager();
  return manager && manager->IsCookieUpdatePending(url);
}

void UrlFacade::ClearCookies() {
  // With no status to return, a failure is raised instead, so the caller must be prepared for a
  // raise.
  if (CookieManager* manager = Manager()) RaiseIfError(manager->ClearCookies());
}

Status UrlFacade::DeleteCookies(std::u16string_view domain, std::u16string_view path, std::u16string_view name) {
  CookieManager* manager = Manager();
  // STATUS_OK without a manager does not mean that a cookie was deleted.
  return manager ? manager->DeleteCookies(domain, path, name) : STATUS_OK;
}

Status UrlFacade::ListCookies(CookieStore::CookieList* out, const char* host, const char* path) {
  CookieManager* manager = Manager();
  if (manager) return manager->ListCookies(out, host, path);
  out->Clear();
  return STATUS_OK;
}
