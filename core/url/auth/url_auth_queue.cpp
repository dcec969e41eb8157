#include "core/url/auth/url_auth_queue.h"

#include "core/base/module/core.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/digest_auth.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"

namespace {

UrlResource* ResourceOf(UrlRecord* record) noexcept {
  return record ? record->OwnResource() : nullptr;
}

const char* PathOf(const UrlHandle& url) noexcept {
  return url.IsEmpty() ? "" : url.Record()->Parts().path.CStr();
}

uint32_t KindFlags(bool proxy) noexcept { return proxy ? URL_AUTH_PROXY : 0; }

int LoadErrorOf(int reason) noexcept {
  switch (reason) {
    case 1: return NETERR_SERVER_AUTH_FAILED;
    case 2: return NETERR_PROXY_AUTH_FAILED;
    case 3: return NETERR_AUTH_FAILED;
    case 4:
    case 5: return NETERR_NO_MEMORY;
    default: return NETERR_SERVER_AUTH_FAILED;
  }
}

}  // namespace

AuthenticationRequest::~AuthenticationRequest() {
  if (host_) host_->Release();
  WipeText(&user_);
}

int32_t AuthenticationRequest::MessageId() const noexcept {
  if (kind_ == AUTH_REQUEST_SERVER_RETRY) return NETERR_SERVER_AUTH_FAILED;
  if (kind_ == AUTH_REQUEST_PROXY_RETRY) return NETERR_PROXY_AUTH_FAILED;
  return 0;
}

bool AuthenticationRequest::Matches(const AuthChallengeInfo& challenge) const noexcept {
  return answer_ == Answer::NONE && IsProxy() == challenge.proxy && host_ == challenge.host &&
         port_ == challenge.port && url_type_ == challenge.url_type && scheme_flags_ == challenge.scheme_flags &&
         std::string_view(realm_.CStr(), static_cast<size_t>(realm_.Length())) == challenge.realm;
}

Own<AuthElement> SchemeAuthElementFactory::Make(const AuthenticationRequest& request, std::string_view user,
                                                std::string_view password) {
  const uint32_t scheme = request.SchemeFlags() & ~URL_AUTH_PROXY;
  if (scheme == AUTH_FLAG_DIGEST) {
    Own<DigestAuthElement> digest =
        MakeOwn<DigestAuthElement>(request.Port(), scheme | KindFlags(request.IsProxy()), request.UrlType());
    Own<NameValueList> none = NameValueList::ConstructVariant(NV_TABLE_AUTHENTICATION_WORDS);
    if (!digest || !none || digest->SetCredentials(*none, request.Realm(), user, password).IsError()) return nullptr;
    return digest;
  }
  if (scheme != AUTH_FLAG_BASIC && scheme != AUTH_FLAG_RAW) return nullptr;
  Own<BasicAuthElement> element =
      MakeOwn<BasicAuthElement>(request.Port(), scheme | KindFlags(request.IsProxy()), request.UrlType());
  if (!element || element->SetCredentials(request.Realm(), user, password).IsError()) return nullptr;
  return element;
}

UrlAuthQueue::~UrlAuthQueue() = default;

int32_t UrlAuthQueue::IndexOf(const AuthenticationRequest* request) const noexcept {
  for (int32_t i = 0; i < requests_.GetCount(); ++i)
    if (requests_.Get(i) == request) return i;
  return -1;
}

AuthenticationRequest* UrlAuthQueue::FindWaiting(const UrlRecord* record) const noexcept {
  for (AuthenticationRequest* request : requests_)
    for (const UrlHandle* url : request->waiting_)
      if (url->Record() == record) return request;
  return nullptr;
}

int UrlAuthQueue::Add(const UrlHandle& url, const AuthChallengeInfo& challenge, bool last_failed) {
  if (url.IsEmpty()) return 1;
  UrlRecord* record = url.Record();
  if (FindWaiting(record)) return 1;
  if (challenge.host && !last_failed) {
    ByteString user;
    if (url.CopyStringAttribute(URL_STR_USER, &user).IsError()) {
      FailAuthentication(record, 4);
      return 0;
    }
    UrlAuthElement* stored = challenge.host->FindAuthElement(user.CStr(), challenge.port, PathOf(url),
                                                             challenge.url_type, KindFlags(challenge.proxy));
    if (auto* element = dynamic_cast<AuthElement*>(stored)) {
      OfferAuthElement(record, element);
      return 1;
    }
  }
  Own<UrlHandle> waiting = MakeOwn<UrlHandle>(url);
  if (!waiting) {
    FailAuthentication(record, 4);
    return 0;
  }
  for (AuthenticationRequest* request : requests_) {
    if (!request->Matches(challenge)) continue;
    if (request->waiting_.Add(std::move(waiting)).IsError()) {
      FailAuthentication(record, 4);
      return 0;
    }
    return 1;
  }
  if (!listener_) {
    // Nobody can be asked: the load shows what it has.
    FailAuthentication(record, 0);
    return 1;
  }
  Own<AuthenticationRequest> request = MakeOwn<AuthenticationRequest>();
  if (!request || request->realm_.Set(challenge.realm.data(), static_cast<int>(challenge.realm.size())).IsError() ||
      request->waiting_.Add(std::move(waiting)).IsError()) {
    FailAuthentication(record, 4);
    return 0;
  }
  request->kind_ = (challenge.proxy ? AUTH_REQUEST_PROXY : AUTH_REQUEST_SERVER) + (last_failed ? 1 : 0);
  request->host_ = challenge.host;
  if (request->host_) request->host_->AddRef();
  request->url_ = url;
  request->port_ = challenge.port;
  request->url_type_ = challenge.url_type;
  request->scheme_flags_ = challenge.scheme_flags;
  AuthenticationRequest* asked = request.get();
  if (requests_.Add(std::move(request)).IsError()) {
    FailAuthentication(record, 4);
    return 0;
  }
  if (listener_->AskCredentials(asked).IsError()) {
    asked->answer_ = AuthenticationRequest::Answer::FAILED;
    ResumeAuthentication(asked);
  }
  return 1;
}

void UrlAuthQueue::Remove(const UrlRecord* record) noexcept {
  if (!record) return;
  // The request itself stays until answered: the question may be showing.
  for (AuthenticationRequest* request : requests_) {
    for (int32_t i = request->waiting_.GetCount() - 1; i >= 0; --i)
      if (request->waiting_.Get(i)->Record() == record) request->waiting_.Take(i);
  }
}

Status UrlAuthQueue::SupplyCredentials(std::string_view user, std::string_view password,
                                       AuthenticationRequest* request) {
  if (IndexOf(request) < 0 || request->answer_ != AuthenticationRequest::Answer::NONE) return STATUS_OK;
  AuthElementFactory* factory = factory_ ? factory_ : &schemes_;
  Own<AuthElement> element = factory->Make(*request, user, password);
  Status status = element ? STATUS_OK : STATUS_NO_MEMORY;
  if (status.IsOk() && !request->host_) status = STATUS_ERROR;
  if (status.IsOk()) status = request->user_.Set(user.data(), static_cast<int>(user.size()));
  if (status.IsOk()) status = request->host_->RememberAuthElement(std::move(element), PathOf(request->url_));
  request->answer_ = status.IsOk() ? AuthenticationRequest::Answer::SUPPLIED : AuthenticationRequest::Answer::FAILED;
  return status;
}

void UrlAuthQueue::CancelCredentials(AuthenticationRequest* request) noexcept {
  if (IndexOf(request) >= 0 && request->answer_ == AuthenticationRequest::Answer::NONE) {
    request->answer_ = AuthenticationRequest::Answer::CANCELLED;
  }
}

void UrlAuthQueue::ResumeAuthentication(AuthenticationRequest* request) {
  const int32_t at = IndexOf(request);
  if (at < 0 || request->answer_ == AuthenticationRequest::Answer::NONE) return;
  Own<AuthenticationRequest> done = requests_.Take(at);
  AuthElement* element = nullptr;
  if (done->answer_ == AuthenticationRequest::Answer::SUPPLIED) {
    element = dynamic_cast<AuthElement*>(done->host_->FindAuthElement(
        done->user_.CStr(), done->port_, PathOf(done->url_), done->url_type_, KindFlags(done->IsProxy())));
  }
  // Each load is told on its own; one may end another's wait meanwhile.
  while (done->waiting_.GetCount() > 0) {
    const Own<UrlHandle> url = done->waiting_.Take(0);
    if (element) {
      OfferAuthElement(url->Record(), element);
    } else {
      FailAuthentication(url->Record(), done->answer_ == AuthenticationRequest::Answer::CANCELLED ? 0 : 4);
    }
  }
}

void OfferAuthElement(UrlRecord* record, AuthElement* element) {
  UrlResource* resource = ResourceOf(record);
  if (!element || !resource || resource->Listeners() == 0) return;
  const bool proxy = (element->GetFlags() & URL_AUTH_PROXY) != 0;
  if (!proxy) {
    const UrlHandle url = UrlHandle::OfRecord(record);
    ByteString user, password;
    if (url.CopyStringAttribute(URL_STR_USER, &user).IsError() ||
        url.CopyStringAttribute(URL_STR_PASSWORD, &password).IsError()) {
      FailAuthentication(record, 4);
      return;
    }
    const bool named = !user.IsEmpty() || !password.IsEmpty();
    WipeText(&password);
    if (named && std::string_view(user.CStr(), static_cast<size_t>(user.Length())) != element->GetUserName()) {
      if ((element->GetFlags() & ~URL_AUTH_PROXY) == AUTH_FLAG_RAW) {
        resource->EndLoadWithError(NETERR_NO_MEMORY);
        return;
      }
      // The address without the user part asks for these credentials.
      ByteString plain;
      UrlModule* module = UrlModule::Current();
      Status status = url.CopyStringAttribute(URL_STR_NO_USER, &plain);
      if (status.IsOk()) status = module ? resource->FollowRedirect(module->Service(), std::string_view(plain.CStr(), static_cast<size_t>(plain.Length()))) : STATUS_ERROR;
      if (status.IsOk()) status = resource->MoveToRedirectTarget();
      if (status.IsError()) FailAuthentication(record, status == STATUS_NO_MEMORY ? 4 : 5);
      return;
    }
  }
  UrlLoader* loader = resource->Loader();
  if (loader && loader->IsWaitingForCredentials(element, proxy)) loader->ApplyCredentials(element);
}

void FailAuthentication(UrlRecord* record, int reason) {
  UrlResource* resource = ResourceOf(record);
  if (!resource) return;
  if (reason == 4) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  if (UrlLoader* loader = resource->Loader(); loader && loader->GiveUpCredentials(reason)) return;
  if (reason != 0) {
    resource->EndLoadWithError(LoadErrorOf(reason));
    return;
  }
  uintptr_t received = 0;
  resource->GetOtherAttribute(URL_PTR_RECEIVED_BYTES, &received);
  if (const CacheContent* pending = resource->PendingContent()) received += static_cast<uintptr_t>(pending->BytesWritten());
  if (received == 0) {
    resource->EndLoadWithError(NETERR_NO_NETWORK);
    return;
  }
  // The challenge's own answer is what the user sees.
  resource->FinishLoadAsLoaded();
  if (resource->GetIntAttribute(URL_INT_HEADERS_REPORTED) == 0) {
    resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
    resource->NotifyAll(MSG_URL_HEADERS_READY, 0);
  }
  resource->NotifyAll(MSG_URL_DATA_ARRIVED, 0);
}
