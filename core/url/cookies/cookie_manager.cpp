/*
 * Stands between URLs and the cookie store: it decides whether a URL may use cookies, loads the
 * store on first need and holds cookies back while the user is asked. Cookies from headers,
 * scripts and given texts meet in Take, which sets them at once or queues them in held_ until
 * AnswerConsent. StartLoading only posts a message; that message or an earlier call that needs the
 * store runs EnsureLoaded. While loading_ is set the file has not been read, so Save and
 * RemoveExpired leave everything alone.
 */
#include "core/url/cookies/cookie_manager.h"

#include <utility>

#include "core/base/messages/message_ids.h"
#include "core/base/module/core.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/url_store_file.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/service/url_service.h"

namespace {

// Folds ASCII letters only. Both texts must end together, which keeps the two headers apart:
// "Set-Cookie2" agrees with "set-cookie" for 10 characters but has one left, so the answer is
// false.
bool EqualsNoCase(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

}  // namespace

CookieManager::~CookieManager() {
  // The router would otherwise keep a pointer to a destroyed listener.
  if (router_) router_->UnsubscribeListener(this);
}

int64_t CookieManager::Now() const noexcept { return clock_ ? clock_() : static_cast<int64_t>(GetCurrentTimeSeconds()); }

Status CookieManager::StartLoading(MessageRouter* router) {
  if (router_) router_->UnsubscribeListener(this);
  router_ = router;
  RETURN_IF_ERROR(router->Subscribe(this, MSG_COOKIES_READY, Id()));
  // The subscription comes before the post so that the message has a receiver; if the post fails,
  // the subscription is taken back.
  if (router->Post(MSG_COOKIES_READY, Id(), 0) < 0) {
    router->UnsubscribeListener(this);
    router_ = nullptr;
    return STATUS_NO_MEMORY;
  }
  loading_ = true;
  return STATUS_OK;
}

void CookieManager::HandleMessage(MessageId id, MessageParam first, MessageParam) {
  // The id in the first parameter keeps one manager from acting on a message meant for another.
  if (id != MSG_COOKIES_READY || first != Id()) return;
  if (EnsureLoaded() == STATUS_NO_MEMORY) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
}

Status CookieManager::EnsureLoaded() {
  if (!loading_) return STATUS_OK;
  // Cleared before the read, so the file is read at most once for each StartLoading and the posted
  // message finds nothing to do if a call came first.
  loading_ = false;
  const int64_t now = Now();
  const Status status = LoadStoreFile(FILE_NAME, folder_id_, [&](RecordFileIo* io) { return store_.Load(io, now); });
  // Damage was named on the console; what was good stands.
  return status == STATUS_NO_MEMORY ? status : STATUS_OK;
}

// A URL without a host gets no cookies. Without preferences cookies are allowed; otherwise the
// setting is looked up for the host, where 0 refuses and other values accept.
bool CookieManager::CookiesAllowed(const UrlHandle& url) const {
  if (url.IsEmpty() || url.Record()->Parts().host.View().empty()) return false;
  if (url.GetIntAttribute(URL_INT_NO_COOKIES) != 0) return false;
  if (!network_) return true;
  UniString host;
  // Without the host's name its own setting cannot be looked up, so the answer is no.
  if (host.SetFromUtf8(url.Record()->Parts().host.CStr()).IsError()) return false;
  const int32_t enabled = network_->GetInt(PREF_ENABLE_COOKIES, host.CStr());
  if (enabled == 0) return false;
  if (enabled != 3) ReportCookieProblem(&url.Record()->Parts(), "\"Enable Cookies\" 1 and 2 accept cookies as 3 does");
  return true;
}

// Notes whether the URL's request carried a password or credentials. The marks are stored with the
// cookie, and BuildCookieHeader puts them back on URLs that later send it.
uint32_t CookieManager::MarksOf(const UrlHandle& url) const {
  uint32_t marks = 0;
  if (url.GetIntAttribute(URL_INT_SENT_PASSWORD)) marks |= Cookie::PASSWORD_MARK;
  if (url.GetIntAttribute(URL_INT_SENT_CREDENTIALS)) marks |= Cookie::CREDENTIALS_MARK;
  return marks;
}

Status CookieManager::BuildCookieHeader(const UrlHandle& url, ByteString* out, int* cookie2_version) {
  out->Clear();
  *cookie2_version = 0;
  if (!CookiesAllowed(url)) return STATUS_OK;
  RETURN_IF_ERROR(EnsureLoaded());
  uint32_t marks = 0;
  RETURN_IF_ERROR(store_.BuildCookieHeader(url.Record()->Parts(), Now(), out, cookie2_version, false, &marks));
  if (!network_ || network_->GetInt(PREF_TRACK_PASSWORD_COOKIES) == 0) return STATUS_OK;
  // Copies of a handle share one record, so the attributes set through this copy hold for the
  // caller's URL, whose handle is const.
  UrlHandle target = url;
  if (marks & Cookie::PASSWORD_MARK) RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_SENT_PASSWORD, 1));
  if (marks & Cookie::CREDENTIALS_MARK) RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_SENT_CREDENTIALS, 1));
  return STATUS_OK;
}

bool CookieManager::Waiting(const UrlRecord* record) const noexcept {
  for (const Held* held : held_)
    if (held->url.Record() == record) return true;
  return false;
}

Status CookieManager::Take(const UrlHandle& url, std::string_view text, bool cookie2, bool from_script) {
  // Taken now rather than when the user answers, because the URL's attributes may have changed by
  // then.
  const uint32_t marks = MarksOf(url);
  const bool ask = consent_ && consent_->NeedsConsent(url);
  if (!ask && !Waiting(url.Record())) {
    RETURN_IF_ERROR(EnsureLoaded());
    return store_.SetCookieHeader(url.Record()->Parts(), text, cookie2, Now(), from_script, marks);
  }
  // Later cookies of a URL that waits for the user wait behind the first.
  Own<Held> held = MakeOwn<Held>();
  if (!held) return STATUS_NO_MEMORY;
  held->url = url;
  // The text is copied because the view's memory belongs to the caller and the answer may come
  // much later.
  RETURN_IF_ERROR(held->text.Set(text.data(), static_cast<int>(text.size())));
  held->cookie2 = cookie2;
  held->from_script = from_script;
  held->marks = marks;
  // Must be found before the Add, after which Waiting is true for this URL in any case. Three
  // cookies on one waiting URL thus lead to one question and three held entries.
  const bool first = !Waiting(url.Record());
  RETURN_IF_ERROR(held_.Add(std::move(held)));
  if (!first) return STATUS_OK;
  const Status asked = consent_->Ask(url, COOKIE_CONSENT_PAGE);
  // No answer will follow a question that could not be asked, so it counts as a refusal, which
  // takes the held cookie out of the queue.
  if (asked.IsError()) AnswerConsent(url, false).Ignore();
  return asked == STATUS_NO_MEMORY ? asked : STATUS_OK;
}

// Applies or discards the URL's held cookies in the order they came. A refusal does not load the
// store. After a failure the remaining ones are still removed, but not set.
Status CookieManager::AnswerConsent(const UrlHandle& url, bool accept) {
  Status result = STATUS_OK;
  if (accept) result = EnsureLoaded();
  // The index moves only past entries of other URLs, since taking one shifts the rest down. For A,
  // B, A and an answer for A: index 0 is taken, B is passed, index 1 is taken, and B remains.
  for (int32_t i = 0; i < held_.GetCount();) {
    Held* held = held_.Get(i);
    if (held->url.Record() != url.Record()) {
      ++i;
      continue;
    }
    Own<Held> taken = held_.Take(i);
    if (accept && result.IsOk()) {
      const std::string_view text(taken->text.CStr(), taken->text.Length());
      result = store_.SetCookieHeader(taken->url.Record()->Parts(), text, taken->cookie2, Now(), taken->from_script,
                                      taken->marks);
    }
  }
  return result;
}

bool CookieManager::IsCookieUpdatePending(const UrlHandle& url) const noexcept {
  return !url.IsEmpty() && Waiting(url.Record());
}

Status CookieManager::SetCookiesFromHeaders(const UrlHandle& url, const NameValueList& headers) {
  if (!CookiesAllowed(url)) return STATUS_OK;
  for (const NameValueItem* item = headers.First(); item; item = headers.Next(item)) {
    const bool older = EqualsNoCase(item->Name(), "set-cookie");
    if (!older && !EqualsNoCase(item->Name(), "set-cookie2")) continue;
    // The first failure ends the loop, so later cookie headers of the same answer are not taken.
    RETURN_IF_ERROR(Take(url, item->Value(), !older, false));
  }
  return STATUS_OK;
}

Status CookieManager::SetCookie(const UrlHandle& url, std::string_view text, bool from_script) {
  if (!CookiesAllowed(url)) return STATUS_OK;
  return Take(url, text, false, from_script);
}

Status CookieManager::GetCookies(const UrlHandle& url, ByteString* out) {
  out->Clear();
  if (!CookiesAllowed(url)) return STATUS_OK;
  RETURN_IF_ERROR(EnsureLoaded());
  int cookie2 = 0;
  // No marks are asked for, so reading cookies this way does not mark the URL as having sent a
  // password.
  return store_.BuildCookieHeader(url.Record()->Parts(), Now(), out, &cookie2, true);
}

Status CookieManager::ClearCookies() {
  // Loading first clears loading_; otherwise Save below would write nothing and the posted message
  // could still start a load.
  RETURN_IF_ERROR(EnsureLoaded());
  store_.Clear();
  // Cookies waiting for an answer go too, so a later consent finds nothing to set.
  held_.Destroy();
  // The files go first, so that the save leaves no ".old" copy holding
  // the cleared cookies.
  const Status deleted = DeleteStoreFile(FILE_NAME, folder_id_);
  const Status saved = Save();
  if (saved.IsOk()) return deleted;
  // The files are deleted once more after a failed save, so that nothing it left behind stays.
  DeleteStoreFile(FILE_NAME, folder_id_).Ignore();
  return saved;
}

void CookieManager::RemoveExpired() noexcept {
  // Does not force a load: housekeeping before the first use leaves the file unread.
  if (!loading_) store_.RemoveExpired(Now());
}

Status CookieManager::DeleteCookies(std::u16string_view domain, std::u16string_view path, std::u16string_view name) {
  RETURN_IF_ERROR(EnsureLoaded());
  // Nothing matching is no failure for the caller.
  const Status status = store_.DeleteCookies(domain, path, name);
  return status == STATUS_NO_MEMORY ? status : STATUS_OK;
}

Status CookieManager::ListCookies(CookieStore::CookieList* out, const char* host, const char* path) {
  RETURN_IF_ERROR(EnsureLoaded());
  return store_.ListCookies(out, host, path, Now());
}

Status CookieManager::SetCookieFromTexts(std::u16string_view url_text, std::u16string_view text,
                                         std::u16string_view header, UrlService* service) {
  UrlHandle url;
  RETURN_IF_ERROR(service->MakeUrl(&url, nullptr, url_text, false));
  if (url.IsEmpty()) return STATUS_BAD_FORMAT;
  ByteString narrow;
  RETURN_IF_ERROR(narrow.SetUtf8(text.data(), static_cast<int>(text.size())));
  // The length test comes first and keeps the index inside the 11 characters of "set-cookie2". A
  // header of any other length is treated as the older kind.
  bool cookie2 = header.size() == 11;
  for (size_t i = 0; cookie2 && i < header.size(); ++i) {
    char16_t c = header[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    cookie2 = c == u"set-cookie2"[i];
  }
  // A URL that may not use cookies gives STATUS_OK with nothing set, as in SetCookie.
  if (!CookiesAllowed(url)) return STATUS_OK;
  return Take(url, std::string_view(narrow.CStr(), narrow.Length()), cookie2, false);
}

Status CookieManager::Save() {
  if (loading_) return STATUS_OK;  // nothing read yet: the file stays as it is
  const int64_t now = Now();
  return SaveStoreFile(FILE_NAME, folder_id_, [&](RecordFileIo* io) { return store_.Save(io, now); });
}

Own<CookieManager> StartCookieManagerOrRaise() {
  Own<CookieManager> manager = MakeOwn<CookieManager>();
  if (!manager) RaiseNoMemory();
  manager->SetNetworkPrefs(CurrentPrefGroup(PREF_GROUP_NETWORK));
  if (g_core.MainRouter()) RaiseIfError(manager->StartLoading(g_core.MainRouter()));
  return manager;
}

void StopCookieManager(Own<CookieManager>* manager) noexcept {
  if (!*manager) return;
  // If the cookies were never read, Save returns at once and the file on disk stays as it was.
  const Status saved = (*manager)->Save();
  if (saved == STATUS_NO_MEMORY) RecordErrorCondition(saved).Ignore();
  manager->reset();
}
