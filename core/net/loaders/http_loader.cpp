// The HTTP loader's start: where the request goes, what it carries from
// the URL's state, and the credentials it sends or waits for.
#include "core/net/loaders/http_loader.h"

#include <cstring>

#include "core/base/encoding/url_unescape.h"
#include "core/base/records/byte_array.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/http_info.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/mime_header_set.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/content_codes.h"
#include "core/url/cookies/cookie_manager.h"
#include "core/url/service/net_errors.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

namespace {

const HttpComposeContext* g_context = nullptr;

int32_t NetworkInt(const char* section, const char* key, int32_t fallback, const uni_char* host = nullptr) {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t index = network ? network->FindInt(section, key) : -1;
  return index >= 0 ? network->GetInt(index, host) : fallback;
}

// Empty when unset or unreadable.
void NetworkText(const char* section, const char* key, const uni_char* host, ByteString* out) {
  out->Set(nullptr).Ignore();
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t index = network ? network->FindString(section, key) : -1;
  if (index < 0) return;
  UniString text;
  if (network->GetString(&text, index, host) == STATUS_OK) RaiseIfError(out->SetFrom16(text.CStr()));
}

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "No Proxy Servers": names separated by ",", ";" or blanks; one starting
// with "." (or "*.") stands for every name below it.
bool IsNoProxyHost(std::string_view list, std::string_view host) noexcept {
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = list.find_first_of(",; \t", at);
    std::string_view entry = list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? list.size() : end + 1;
    if (entry.substr(0, 1) == "*") entry.remove_prefix(1);
    if (entry.empty()) continue;
    if (entry.front() == '.') {
      if (host.size() > entry.size() && EqualsNoCase(host.substr(host.size() - entry.size()), entry)) return true;
      if (EqualsNoCase(host, entry.substr(1))) return true;
    } else if (EqualsNoCase(host, entry)) {
      return true;
    }
  }
  return false;
}

std::string_view View(const ByteString& text) noexcept { return std::string_view(text.CStr(), text.Length()); }

UrlHost* HostNamed(std::string_view name) {
  UrlModule* module = UrlModule::Current();
  return module && module->Facade() ? module->Facade()->GetHostNarrow(name, true) : nullptr;
}

}  // namespace

const HttpComposeContext* GetHttpLoaderContext() noexcept { return g_context; }
void SetHttpLoaderContext(const HttpComposeContext* context) noexcept { g_context = context; }

bool BuildHttpRequestPlan(const UrlHandle& url, HttpRequestPlan* plan) {
  UrlRecord* record = url.Record();
  if (!record) return false;
  UrlHost* origin = record->Host();
  const uint16_t origin_port = static_cast<uint16_t>(url.GetIntAttribute(URL_INT_PORT));
  const int type = record->Type();
  const UrlParts& parts = record->Parts();
  plan->user = parts.user.View();
  plan->password = parts.password.View();

  ByteString proxy;
  const std::string_view host_name = parts.host.View();
  const char* use_key = type == URL_TYPE_HTTPS ? "Use HTTPS" : type == URL_TYPE_FTP ? "Use FTP" : "Use HTTP";
  const char* server_key = type == URL_TYPE_HTTPS ? "HTTPS server" : type == URL_TYPE_FTP ? "FTP server" : "HTTP server";
  UniString wide_host;
  RaiseIfError(wide_host.SetFrom8(host_name.data(), static_cast<int>(host_name.size())));
  if (NetworkInt("Proxy", use_key, 0, wide_host.CStr()) != 0) {
    NetworkText("Proxy", server_key, wide_host.CStr(), &proxy);
    bool refused = host_name == "127.0.0.1";
    if (host_name.find('.') == std::string_view::npos && NetworkInt("Proxy", "Use Proxy On Local Names Check", 0) == 0) {
      refused = true;
    }
    if (!refused && NetworkInt("Proxy", "No Proxy Servers Check", 1) != 0) {
      ByteString list;
      NetworkText("Proxy", "No Proxy Servers", nullptr, &list);
      refused = IsNoProxyHost(View(list), host_name);
    }
    if (refused) proxy.Set(nullptr).Ignore();
  }

  UrlHost* server = origin;
  uint16_t server_port = origin_port;
  plan->via_proxy = false;
  if (proxy.Length() > 0) {
    std::string_view text = View(proxy);
    uint32_t port = 80;
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      port = 0;
      for (const char c : text.substr(colon + 1)) port = c >= '0' && c <= '9' && port < 65536 ? port * 10 + (c - '0') : 65536;
      text = text.substr(0, colon);
      if (port == 0) port = 80;
      if (port > 65535) return false;
    }
    server = HostNamed(text);
    if (!server) RaiseIfError(STATUS_NO_MEMORY);
    server_port = static_cast<uint16_t>(port);
    plan->via_proxy = true;
  } else if (type != URL_TYPE_HTTP && type != URL_TYPE_HTTPS) {
    return false;
  }
  if (!origin) return false;
  plan->target = MakeOwn<HttpRequestTarget>(server, server_port, origin, origin_port);
  if (!plan->target) RaiseIfError(STATUS_NO_MEMORY);
  ByteString& request = plan->target->RequestText();
  if (plan->via_proxy && type != URL_TYPE_HTTPS) {
    // A proxy is sent the whole name; the path starts after the host.
    ByteString name;
    RaiseIfError(url.CopyStringAttribute(URL_STR_PROXY_TARGET, &name));
    RaiseIfError(request.Set(name));
    const std::string_view text = View(request);
    const size_t scheme_end = text.find("://");
    plan->path_at = scheme_end == std::string_view::npos ? std::string_view::npos : text.find('/', scheme_end + 3);
  } else {
    ByteString path;
    RaiseIfError(url.CopyStringAttribute(URL_STR_PATH_QUERY, &path));
    RaiseIfError(request.Set(path.Length() > 0 ? path.CStr() : "/"));
    plan->path_at = 0;
  }
  return true;
}

Status MakeUrlBasicCredentials(std::string_view user, std::string_view password, ByteString* out) {
  RETURN_IF_ERROR(out->Set(nullptr));
  if (user.empty() && password.empty()) return STATUS_OK;
  if (user.size() + 1 + password.size() > UrlHttpLoader::CREDENTIALS_LIMIT) return STATUS_OK;
  char scratch[UrlHttpLoader::CREDENTIALS_LIMIT];
  // The two halves are undone apart, so an escaped ":" stays in its half.
  std::memcpy(scratch, user.data(), user.size());
  size_t user_length = user.size();
  UnescapeUrlInPlace(scratch, &user_length);
  char* pass = scratch + user_length;
  std::memcpy(pass, password.data(), password.size());
  size_t pass_length = password.size();
  UnescapeUrlInPlace(pass, &pass_length);
  const Status made = MakeBasicAuthorization(out, std::string_view(scratch, user_length), std::string_view(pass, pass_length));
  WipeBytes(scratch, UrlHttpLoader::CREDENTIALS_LIMIT);
  return made;
}

Own<UrlLoader> MakeUrlHttpLoader(UrlResource* resource, MessageRouter* /*router*/, const UrlHandle& /*referrer*/) {
  if (!g_context || !resource) return nullptr;
  return MakeOwn<UrlHttpLoader>(resource->Record(), *g_context);
}

namespace {
// Every live loader, so that the server entries never go before their
// transactions.
UrlHttpLoader* g_loaders = nullptr;
}  // namespace

void DropEveryHttpLoaderRequest() noexcept {
  for (UrlHttpLoader* loader = g_loaders; loader; loader = loader->next_loader_) loader->DropTransaction();
}

UrlHttpLoader::UrlHttpLoader(UrlRecord* record, const HttpComposeContext& context) noexcept
    : NetUrlLoader(record), context_(context), next_loader_(g_loaders) {
  if (g_loaders) g_loaders->previous_loader_ = this;
  g_loaders = this;
}

void UrlHttpLoader::LeaveAuthQueue() {
  // By record: a stop may come from the record's own deletion, where a
  // handle made of it would delete it again.
  if (!challenged_ || !Resource()) return;
  challenged_ = false;
  if (UrlModule* module = UrlModule::Current(); module && module->AuthQueue()) module->AuthQueue()->Remove(Record());
}

UrlHttpLoader::~UrlHttpLoader() {
  // A question answered after the loader went finds no loader to fill. A
  // loader its resource dropped was taken out when it was stopped, and its
  // URL may be gone by now.
  LeaveAuthQueue();
  if (cookie_listener_ && Target()) Target()->UnsubscribeAll(this, MSG_COOKIES_READY);
  DropTransaction();
  part_decoders_.DeleteAll();
  if (Target()) Target()->UnsubscribeListener(this);
  if (previous_loader_) previous_loader_->next_loader_ = next_loader_;
  if (next_loader_) next_loader_->previous_loader_ = previous_loader_;
  if (g_loaders == this) g_loaders = next_loader_;
}

UrlHttpInfo* UrlHttpLoader::Info() const {
  UrlResource* resource = Resource();
  return resource ? dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo()) : nullptr;
}

void UrlHttpLoader::ReturnBodyElement() noexcept {
  HttpTransaction* transaction = Transaction();
  if (!body_lent_ || !transaction) return;
  body_lent_ = false;
  Own<PostPart> element = transaction->TakeBodyElement();
  UrlResource* resource = Resource();
  auto* info = resource ? dynamic_cast<UrlHttpInfo*>(resource->HttpInfo()) : nullptr;
  if (info && element) info->SetBodyElement(std::move(element));
}

void UrlHttpLoader::DropTransaction() noexcept {
  HttpTransaction* transaction = Transaction();
  if (!transaction) return;
  if (Target()) Target()->UnsubscribeByFilter(this, transaction->Id());
  transaction->Stop();
  ReturnBodyElement();
  SetSink(nullptr);
}

int UrlHttpLoader::Load() {
  // A start that ends the load at once hands the loader back meanwhile.
  NetCallGuard guard(this);
  int result = 0;
  UrlAuthElement* credentials = pending_credentials_;
  pending_credentials_ = nullptr;
  const Status status = RecoveryFrame::Run([&] { result = Start(credentials); });
  if (status != STATUS_OK) {
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
    result = 0;
  }
  if (result == 0) DropTransaction();
  return result;
}

bool UrlHttpLoader::RefuseAddressKind(HttpTransaction* transaction, UrlHost* origin, bool https) {
  UrlResource* resource = Resource();
  int host_kind = origin->Zone();
  if (!https && host_kind == URL_HOST_ZONE_UNKNOWN) {
    origin->NoteProxied();
    host_kind = origin->Zone();
  }
  const int required = resource->GetIntAttribute(URL_INT_ADDRESS_KIND);
  transaction->SetAddressKind(required);
  const bool refused = https ? (required != 3 && required > host_kind) : host_kind <= 1;
  if (!refused) return false;
  const bool local = host_kind != 0 || (origin->Flags() & URL_HOST_LOCAL) || View(origin->Name()) == "localhost";
  PostDuringStart(MSG_NODE_FAILED, local ? NETERR_ADDRESS_REJECTED : NETERR_NO_NETWORK);
  return true;
}

int UrlHttpLoader::Start(UrlAuthElement* credentials) {
  flags_ &= ~(1u | VERIFY_SERVER_INFO | VERIFY_PROXY_INFO);
  UrlResource* resource = Resource();
  if (!resource) return 0;
  const UrlHandle url = Url();
  HttpRequestPlan plan;
  if (!BuildHttpRequestPlan(url, &plan)) return 0;
  UrlHost* server = plan.target->Server();
  UrlHost* origin = plan.target->Origin();
  const uint16_t server_port = plan.target->ServerPort();
  const uint16_t origin_port = plan.target->OriginPort();
  if (!server || server->Name().Length() == 0) {
    resource->NotifyAll(MSG_URL_LOAD_ERROR, NETERR_HOST_NOT_FOUND);
    return 0;
  }
  UrlHttpInfo* info = Info();
  if (!info) RaiseIfError(STATUS_NO_MEMORY);
  info->SetFlags(HTTP_INFO_TUNNEL_NEEDS_PROXY_AUTH, false);
  info->SetFlags(HTTP_INFO_REQUEST_IN_PROGRESS, true);

  const int type = Record()->Type();
  const bool web = type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS;
  const bool https = type == URL_TYPE_HTTPS;
  const int16_t method = web ? static_cast<int16_t>(resource->GetIntAttribute(URL_INT_METHOD)) : HTTP_METHOD_GET;
  std::string path;
  if (plan.path_at != std::string_view::npos) path = std::string(View(plan.target->RequestText()).substr(plan.path_at));
  Own<HttpTransaction> made = MakeOwn<HttpTransaction>(context_, method, std::move(plan.target), https);
  if (!made) RaiseIfError(STATUS_NO_MEMORY);
  HttpTransaction* transaction = made.get();
  // The loader owns it from here: a raise below drops it with the loader.
  SetSink(made.release());
  if (resource->GetIntAttribute(URL_INT_UNATTENDED) != 0) transaction->SetUnattended(true);
  if (RefuseAddressKind(transaction, origin, https)) return 1;

  // A script's headers go with this request only: the fields move over.
  if (MimeHeaderSet* extra = info->RequestHeaders()) {
    extra->SetSeparatorAll(MIME_SEPARATOR_COMMA);
    transaction->Headers().MergeFrom(extra, MIME_PLACE_END, {});
  }
  transaction->Prepare();
  info->SetFlags(HTTP_INFO_HEADERS_REPORTED, false);
  if (!https) ReportProgress(URL_PROGRESS_SECURITY, 0, nullptr, nullptr);

  if (web) {
    resource->SetIntAttribute(URL_INT_UA_IDENTITY, origin->GetUserAgentIdentity(context_.user_agent)).Ignore();
    const UrlHandle referrer = resource->GetUrlAttribute(URL_URL_REFERRER);
    const int referrer_type = referrer.IsEmpty() ? -1 : referrer.Type();
    if (referrer_type == URL_TYPE_HTTP || (referrer_type == URL_TYPE_HTTPS && https)) {
      ByteString name;
      RaiseIfError(referrer.CopyStringAttribute(URL_STR_NAME, &name));
      RaiseIfError(transaction->SetReferer(View(name)));
    }
    const int cookies = AddCookies();
    if (cookies == 4) waiting_for_cookies_ = true;

    if (method == HTTP_METHOD_POST || method == HTTP_METHOD_PUT) {
      const ByteString& body = info->BodyText();
      // A request answered with a challenge goes again with its body. A body
      // just given may be empty (a form without controls): it still goes,
      // as "Content-Length: 0".
      const bool given = info->ResendBody();
      const bool resend = given || resource->GetIntAttribute(URL_INT_RESEND_BODY) != 0 || credentials;
      if (resend && dynamic_cast<PostPart*>(info->BodyElement())) {
        // The request borrows the URL's element until it goes.
        Own<PostPart> element(static_cast<PostPart*>(info->TakeBodyElement().release()));
        element->RewindRaw();
        // Prepared afresh with boundaries of its own: a multipart has none
        // to take from a caller's list here.
        size_t prepared = 0;
        const Status ready = element->PrepareMessage(POST_MODE_HTTP, &prepared);
        transaction->SetBodyElement(std::move(element));
        body_lent_ = true;
        RaiseIfError(ready);
        info->ClearResendBody();
        RaiseIfError(resource->SetIntAttribute(URL_INT_RESEND_BODY, 0));
      } else if (resend && (body.Length() > 0 || given)) {
        RaiseIfError(transaction->SetBodyText(View(body), info->BodyIncludesHeaders()));
        info->ClearResendBody();
        ByteString body_type;
        RaiseIfError(resource->CopyStringAttribute(URL_STR_BODY_TYPE, &body_type));
        if (body_type.Length() > 0) RaiseIfError(transaction->SetContentType(View(body_type)));
        RaiseIfError(resource->SetIntAttribute(URL_INT_RESEND_BODY, 0));
      } else {
        // The body is gone: what stays is an empty document, never a
        // request without its body.
        DropTransaction();
        waiting_for_cookies_ = false;
        RaiseIfError(resource->SetIntAttribute(URL_INT_CONTENT_CODE, CONTENT_HTML));
        info->SetFlags(HTTP_INFO_REQUEST_IN_PROGRESS, false);
        resource->FinishLoadAsLoaded();
        CompleteUrlLoad(resource);
        return 1;
      }
    }
    const bool validate = (info->Flags() & HTTP_INFO_VALIDATE_STORED) || resource->GetIntAttribute(URL_INT_VALIDATING);
    const int32_t split = resource->GetIntAttribute(URL_INT_RANGE_START);
    if (method == HTTP_METHOD_GET && split > 0 && !validate) transaction->SetSplitPoint(static_cast<uint64_t>(split));
  }
  AddValidators(transaction, resource, info, web);
  if (Record()->GetIntAttribute(URL_INT_NEVER_SHARE) != 0) transaction->SetOptions(HTTP_OPT_NEVER_SHARE, true);
  info->SetServerAuthState(0);
  info->SetProxyAuthState(0);

  ByteString authorization;
  RaiseIfError(MakeUrlBasicCredentials(plan.user, plan.password, &authorization));
  if (authorization.Length() > 0) {
    RaiseIfError(transaction->Headers().ReplaceValue("Authorization", View(authorization)));
    WipeText(&authorization);
    RaiseIfError(Record()->SetIntAttribute(URL_INT_SENT_CREDENTIALS, 1));
    info->SetServerAuthState(2);
  }
  if (credentials) {
    auto* element = dynamic_cast<AuthElement*>(credentials);
    const bool proxy = (credentials->GetFlags() & URL_AUTH_PROXY) != 0;
    if (element && SendCredentials(transaction, element, proxy)) {
      if (proxy) {
        info->SetProxyAuthState(2);
      } else {
        RaiseIfError(Record()->SetIntAttribute(URL_INT_SENT_CREDENTIALS, 1));
        info->SetServerAuthState(2);
      }
    }
  }
  if (NetworkInt("Network", "Allow Pre Authentication", 1) != 0) {
    HttpRequestPlan where;
    where.user = plan.user;
    where.password = plan.password;
    where.via_proxy = server != origin || server_port != origin_port;
    if (!PreAuthenticate(transaction, where, info, server, server_port, origin, origin_port, path)) return 1;
  }
  RaiseIfError(transaction->EnableAcceptEncoding(resource->GetIntAttribute(URL_INT_ACCEPT_ENCODING) != 0));
  if (resource->GetIntAttribute(URL_INT_VALIDATING) != 0) transaction->SetOptions(HTTP_OPT_NEVER_RESEND, true);
  if (resource->GetIntAttribute(URL_INT_UNCOUNTED) != 0) {
    transaction->SetOptions(HTTP_OPT_UNCOUNTED, true);
    RaiseIfError(resource->SetIntAttribute(URL_INT_UNCOUNTED, 0));
  }
  RaiseIfError(transaction->AttachListener(this, nullptr));
  if (waiting_for_cookies_) return 1;
  const int started = transaction->Load();
  if (started == 0) DropTransaction();
  return started;
}

namespace {

// A stored ETag unless weak, else the stored Last-Modified, else the
// stored Date: what "If-Range" may carry.
void RangeValidator(UrlResource* resource, ByteString* out) {
  RaiseIfError(resource->CopyStringAttribute(URL_STR_ETAG, out));
  if (out->Length() > 0 && std::string_view(out->CStr(), out->Length()).substr(0, 2) != "W/") return;
  RaiseIfError(resource->CopyStringAttribute(URL_STR_LAST_MODIFIED, out));
  if (out->Length() > 0) return;
  RaiseIfError(resource->CopyStringAttribute(URL_STR_DATE, out));
}

}  // namespace

void UrlHttpLoader::AddValidators(HttpTransaction* transaction, UrlResource* resource, UrlHttpInfo* info, bool web) {
  if (resource->GetIntAttribute(URL_INT_RESUME) != 0) {
    const uintptr_t stored = Url().GetOtherAttribute(URL_PTR_LOADED_BYTES);
    if (stored != 0) transaction->SetRange(true, stored, false, 0);
    if (web) {
      ByteString validator;
      RangeValidator(resource, &validator);
      if (validator.Length() > 0) RaiseIfError(transaction->SetIfRange(View(validator)));
    }
    info->SetFlags(HTTP_INFO_VALIDATE_STORED, false);
  }
  if ((info->Flags() & HTTP_INFO_VALIDATE_STORED) || resource->GetIntAttribute(URL_INT_VALIDATING) != 0) {
    const int32_t stored_status = resource->GetIntAttribute(URL_INT_HTTP_STATUS);
    if (stored_status >= 400 || stored_status == 302) {
      transaction->SetFlags(HTTP_TX_RELOAD, true);
    } else {
      ByteString text;
      RaiseIfError(resource->CopyStringAttribute(URL_STR_LAST_MODIFIED, &text));
      if (text.Length() > 0) RaiseIfError(transaction->SetIfModifiedSince(View(text)));
      RaiseIfError(resource->CopyStringAttribute(URL_STR_ETAG, &text));
      if (text.Length() > 0) RaiseIfError(transaction->SetIfNoneMatch(View(text)));
    }
  }
  if (info->Flags() & HTTP_INFO_RELOAD_UNVALIDATED) transaction->SetFlags(HTTP_TX_RELOAD, true);
}

bool UrlHttpLoader::PreAuthenticate(HttpTransaction* transaction, const HttpRequestPlan& plan, UrlHttpInfo* info,
                                    UrlHost* server, uint16_t server_port, UrlHost* origin, uint16_t origin_port,
                                    const std::string& path) {
  const int type = Record()->Type();
  if (plan.via_proxy) {
    auto* element = dynamic_cast<AuthElement*>(server->FindAuthElement(nullptr, server_port, nullptr, type, URL_AUTH_PROXY));
    if (element && SendCredentials(transaction, element, true)) info->SetProxyAuthState(2);
  }
  const bool names_user = !plan.user.empty() || !plan.password.empty();
  const std::string user(plan.user);
  auto* element =
      dynamic_cast<AuthElement*>(origin->FindAuthElement(nullptr, origin_port, path.empty() ? "/" : path.c_str(), type, 0));
  if (!element) return true;
  if (names_user && user != element->GetUserName()) {
    // The stored credentials are another user's: the load goes on at the
    // address without the user part.
    ByteString bare;
    RaiseIfError(Url().CopyStringAttribute(URL_STR_NO_USER, &bare));
    UrlModule* module = UrlModule::Current();
    UrlHandle target;
    if (!module || module->Service()->MakeUrlNarrow(&target, nullptr, View(bare), false) != STATUS_OK) {
      RaiseIfError(STATUS_NO_MEMORY);
    }
    RaiseIfError(Resource()->SetUrlAttribute(URL_URL_REDIRECT, target));
    info->SetFlags(HTTP_INFO_REQUEST_IN_PROGRESS, false);
    DropTransaction();
    PostDuringStart(MSG_NODE_FINISHED, 0);
    return false;
  }
  if (!SendCredentials(transaction, element, false)) return true;
  RaiseIfError(Record()->SetIntAttribute(URL_INT_SENT_CREDENTIALS, 1));
  info->SetServerAuthState(2);
  return true;
}

bool UrlHttpLoader::SendCredentials(HttpTransaction* transaction, AuthElement* element, bool proxy) {
  // Pre-authentication finds the element just applied: a second text
  // would count a Digest nonce twice for one request.
  if ((proxy ? transaction->ProxyAuthId() : transaction->ServerAuthId()) == element->Id()) return true;
  ByteString text;
  const Status made = element->MakeRequestCredentialText(&text, transaction->DigestView());
  if (made.IsError() || text.Length() == 0) {
    WipeText(&text);
    if (made == STATUS_NO_MEMORY) RaiseIfError(made);
    return false;
  }
  const Status set = transaction->Headers().ReplaceValue(proxy ? "Proxy-Authorization" : "Authorization", View(text));
  WipeText(&text);
  RaiseIfError(set);
  if (proxy) {
    transaction->SetProxyAuthId(element->Id());
  } else {
    transaction->SetServerAuthId(element->Id());
  }
  if (element->GetFlags() & AUTH_FLAG_DIGEST) flags_ |= proxy ? VERIFY_PROXY_INFO : VERIFY_SERVER_INFO;
  return true;
}

int UrlHttpLoader::AddCookies() {
  UrlResource* resource = Resource();
  if (resource->GetIntAttribute(URL_INT_NO_COOKIES) != 0) return 1;
  UrlModule* module = UrlModule::Current();
  CookieManager* cookies = module ? module->Cookies() : nullptr;
  if (!cookies) return 1;
  if (cookies->IsLoading()) {
    if (!cookie_listener_) {
      RaiseIfError(Target()->Subscribe(this, MSG_COOKIES_READY, cookies->Id()));
      cookie_listener_ = true;
    }
    ReportProgress(17, 0, nullptr, nullptr);
    return 4;
  }
  ByteString text;
  int version = 0;
  RaiseIfError(cookies->BuildCookieHeader(Url(), &text, &version));
  if (text.Length() > 0) RaiseIfError(Transaction()->SetCookies(View(text), 0, version));
  return 1;
}

void UrlHttpLoader::ContinueAfterCookies() {
  if (!waiting_for_cookies_ || !Transaction()) return;
  int cookies = 0;
  const Status status = RecoveryFrame::Run([&] { cookies = AddCookies(); });
  if (status != STATUS_OK) {
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  if (cookies != 1) return;
  waiting_for_cookies_ = false;
  if (cookie_listener_) Target()->UnsubscribeAll(this, MSG_COOKIES_READY);
  cookie_listener_ = false;
  if (Transaction()->Load() == 0) {
    DropTransaction();
    PostFailure(NETERR_NO_MEMORY);
  }
}
