#include "core/net/loaders/host_expansion_loader.h"

#include <string>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/net_connection.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/model/url_host.h"
#include "core/url/model/url_parts.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

Status NetworkText(const char* key, const uni_char* fallback, UniString* out) {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t index = network ? network->FindString("Network", key) : -1;
  if (index < 0) return out->Set(fallback);
  return network->StringValue(index, out);
}

bool NetworkFlag(const char* key, bool fallback) {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  const int32_t index = network ? network->FindInt("Network", key) : -1;
  return index >= 0 ? network->GetInt(index) != 0 : fallback;
}

std::u16string_view View(const UniString& text) noexcept {
  return {text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length())};
}

bool IsPlainName(std::string_view name) noexcept {
  if (name.find('.') != std::string_view::npos) return true;
  if (name.size() == 9) {
    bool local = true;
    for (size_t i = 0; i < 9; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      local = local && c == "localhost"[i];
    }
    if (local) return true;
  }
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

Own<UrlLoader> UrlHostExpansionLoader::Make(UrlResource* resource, MessageRouter* /*router*/,
                                            const UrlHandle& /*referrer*/) {
  if (!resource) return nullptr;
  return MakeOwn<UrlHostExpansionLoader>(resource->Record());
}

UrlHostExpansionLoader::UrlHostExpansionLoader(UrlRecord* record) noexcept : NetUrlLoader(record) {
  host_ = record ? record->Host() : nullptr;
  if (host_) host_->AddRef();
}

UrlHostExpansionLoader::~UrlHostExpansionLoader() {
  ReleaseProbe();
  if (Target()) Target()->UnsubscribeListener(this);
  DropConnection();
  ReleaseCandidate();
  candidates_.DeleteAll();
  if (host_) host_->Release();
}

void UrlHostExpansionLoader::ReleaseCandidate() noexcept {
  if (candidate_) candidate_->Release();
  candidate_ = nullptr;
}

void UrlHostExpansionLoader::DropConnection() noexcept {
  if (!connection_) return;
  if (Target()) Target()->UnsubscribeByFilter(this, connection_->Id());
  connection_->Stop();
  connection_ = nullptr;
  SetSink(nullptr);
}

int UrlHostExpansionLoader::Load() {
  NetCallGuard guard(this);
  ReportProgress(3, 0, nullptr, nullptr);
  const std::string_view name = Record() ? Record()->Parts().host.View() : std::string_view();
  if (name.empty() || !host_) {
    PostDuringStart(MSG_NODE_FAILED, NETERR_NO_HOST_CANDIDATE);
    return 0;
  }
  if (IsPlainName(name)) {
    PostDuringStart(MSG_LOADER_RESTART, 0);
    return 1;
  }
  UniString prefixes, suffixes, host;
  Status status = NetworkText("HostName Expansion Prefix", u"www", &prefixes);
  if (status.IsOk()) status = NetworkText("HostName Expansion Postfix", u"", &suffixes);
  if (status.IsOk()) status = host.SetFrom8(name.data(), static_cast<int>(name.size()));
  if (status.IsOk()) {
    status = BuildHostCandidates(View(host), View(prefixes), View(suffixes), NetworkFlag("Check Local HostName", true),
                                 &candidates_);
  }
  if (status.IsError()) {
    PostDuringStart(MSG_NODE_FAILED, NETERR_NO_MEMORY);
    return 1;
  }
  // The answers come after the start returned, when the resource listens.
  if (Target() && Target()->Subscribe(this, MSG_NODE_HOST_RESOLVED, Id()).IsOk()) subscribed_self_ = true;
  TryNext();
  return 1;
}

void UrlHostExpansionLoader::TryNext() {
  ReleaseCandidate();
  auto* next = static_cast<HostCandidate*>(candidates_.First());
  if (!next) {
    DropConnection();
    PostFailure(NETERR_NO_HOST_CANDIDATE);
    return;
  }
  next->Unlink();
  Own<HostCandidate> taken(next);
  if (candidate_name_.Set(taken->name.CStr()).IsError()) {
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  UrlModule* module = UrlModule::Current();
  candidate_ = module && module->Facade() ? module->Facade()->GetHost(View(candidate_name_), true) : nullptr;
  if (!candidate_) {
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  candidate_->AddRef();
  if (candidate_->HasValidAddress()) {
    Post(MSG_NODE_HOST_RESOLVED, 0);
    return;
  }
  bool probing = false;
  if (!skip_proxy_) {
    const Status status = RecoveryFrame::Run([&] { probing = StartProbe(); });
    if (status.IsError()) {
      RecordErrorCondition(status).Ignore();
      ReleaseProbe();
      PostFailure(NETERR_NO_MEMORY);
      return;
    }
  }
  skip_proxy_ = false;
  if (probing) return;
  if (!connection_) {
    Own<NetConnection> made = NetConnection::Create(Target(), candidate_, LOOKUP_PORT, 0);
    if (!made) {
      PostFailure(NETERR_NO_MEMORY);
      return;
    }
    UrlResource* resource = Resource();
    if (resource && resource->GetIntAttribute(URL_INT_UNATTENDED) != 0) made->SetUnattended(true);
    const MessageParam id = made->Id();
    if (Target()->Subscribe(this, MSG_NODE_HOST_RESOLVED, id).IsError() ||
        Target()->Subscribe(this, MSG_NODE_FAILED, id).IsError()) {
      Target()->UnsubscribeByFilter(this, id);
      PostFailure(NETERR_NO_MEMORY);
      return;
    }
    connection_ = made.get();
    SetSink(made.release());
  }
  // 0 posted its failure, 3 its answer; 1 answers later.
  connection_->LookUpHost(candidate_);
}

bool UrlHostExpansionLoader::StartProbe() {
  UrlResource* resource = Resource();
  UrlModule* module = UrlModule::Current();
  if (!resource || !module || !module->Service()) return false;
  const bool https = Record()->Type() == URL_TYPE_HTTPS;
  std::string text = https ? "https://" : "http://";
  ByteString name;
  RaiseIfError(name.SetUtf8(candidate_name_.CStr()));
  text.append(name.CStr(), static_cast<size_t>(name.Length()));
  const int32_t explicit_port = Url().GetIntAttribute(URL_INT_EXPLICIT_PORT);
  if (explicit_port != 0) text += ":" + std::to_string(explicit_port);
  text += "/";
  UrlHandle probe;
  RaiseIfError(module->Service()->MakeUrlNarrow(&probe, nullptr, text, false));
  HttpRequestPlan plan;
  if (!BuildHttpRequestPlan(probe, &plan) || !plan.via_proxy) return false;
  UrlResource* probed = probe.EnsureResource();
  if (!probed) RaiseIfError(STATUS_NO_MEMORY);
  RaiseIfError(probed->SetIntAttribute(URL_INT_METHOD, 2));
  RaiseIfError(probed->SetIntAttribute(URL_INT_NO_COOKIES, 1));
  RaiseIfError(probed->SetIntAttribute(URL_INT_EXPANSION_PROBE, 1));
  RaiseIfError(probed->SetIntAttribute(URL_INT_UNATTENDED, resource->GetIntAttribute(URL_INT_UNATTENDED)));
  probe_ = probe;
  probe_pin_.SetUrl(probe_);
  MessageRouter* router = Target();
  RaiseIfError(router->Subscribe(this, MSG_URL_HEADERS_READY, ProbeId()));
  RaiseIfError(router->Subscribe(this, MSG_URL_LOAD_ERROR, ProbeId()));
  int started = 0;
  RaiseIfError(probe_.StartLoad(router, UrlHandle(), &started));
  (void)router->Post(MSG_URL_LOAD_ERROR, ProbeId(), 0, PROBE_TIMEOUT_MS);
  return true;
}

void UrlHostExpansionLoader::ReleaseProbe() noexcept {
  if (probe_.IsEmpty()) return;
  if (Target()) {
    Target()->UnsubscribeByFilter(this, ProbeId());
    probe_.AbortLoad(Target());
  }
  probe_pin_.UnsetUrl();
  probe_ = UrlHandle();
}

void UrlHostExpansionLoader::HandleProbe(MessageId id, MessageParam code) {
  const int status = probe_.GetIntAttribute(URL_INT_HTTP_STATUS);
  if (id == MSG_URL_LOAD_ERROR && code == 0 && status == 407) {
    // The proxy asks for credentials: the probe waits on.
    (void)Target()->Post(MSG_URL_LOAD_ERROR, ProbeId(), 0, PROBE_TIMEOUT_MS);
    return;
  }
  bool answered = false;
  if (id == MSG_URL_LOAD_ERROR && code == PROXY_UNUSABLE) {
    // The same name again, without the proxy.
    Own<HostCandidate> again = MakeOwn<HostCandidate>();
    if (!again || again->name.Set(candidate_name_.CStr()).IsError()) {
      ReleaseProbe();
      PostFailure(NETERR_NO_MEMORY);
      return;
    }
    again.release()->PrependTo(&candidates_);
    skip_proxy_ = true;
  } else if (status == 400 || status == 404 || (status >= 500 && status <= 599)) {
    answered = false;
  } else if (id == MSG_URL_HEADERS_READY) {
    answered = true;
  } else {
    answered = code != 0 && code != NETERR_HOST_NOT_FOUND && code != NETERR_PROXY_HOST_NOT_FOUND;
  }
  ReleaseProbe();
  if (answered) {
    Answered();
  } else {
    TryNext();
  }
}

void UrlHostExpansionLoader::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  NetCallGuard guard(this);
  if (!probe_.IsEmpty() && first == ProbeId()) {
    if (id == MSG_URL_HEADERS_READY || id == MSG_URL_LOAD_ERROR) HandleProbe(id, second);
    return;
  }
  const bool own = first == static_cast<MessageParam>(Id());
  const bool from_connection = connection_ && first == static_cast<MessageParam>(connection_->Id());
  if (!own && !from_connection) return;
  if (!candidate_) return;
  if (id == MSG_NODE_HOST_RESOLVED) {
    Answered();
  } else if (id == MSG_NODE_FAILED && from_connection) {
    TryNext();
  }
}

void UrlHostExpansionLoader::Answered() {
  DropConnection();
  if (candidate_ == host_) {
    Post(MSG_LOADER_RESTART, 0);
    return;
  }
  const Status status = RecoveryFrame::Run([this] { RedirectTo(); });
  if (status.IsError()) PostFailure(NETERR_NO_MEMORY);
}

void UrlHostExpansionLoader::RedirectTo() {
  UrlResource* resource = Resource();
  UrlModule* module = UrlModule::Current();
  if (!resource || !module || !module->Service()) RaiseIfError(STATUS_ERROR);
  UrlRecord* record = Record();
  const UrlHandle url = Url();
  // The bare name is not kept as a page of its own.
  module->Service()->Table().RemoveRecord(record);
  RaiseIfError(resource->SetIntAttribute(URL_INT_HTTP_STATUS, 301));
  RaiseIfError(resource->SetStringAttribute(URL_STR_REASON, REDIRECT_REASON));
  const bool https = record->Type() == URL_TYPE_HTTPS;
  std::string location = HostCandidateScheme(View(candidate_name_), https);
  location += "://";
  ByteString name;
  RaiseIfError(name.SetUtf8(candidate_name_.CStr()));
  location.append(name.CStr(), static_cast<size_t>(name.Length()));
  const int32_t explicit_port = url.GetIntAttribute(URL_INT_EXPLICIT_PORT);
  if (explicit_port != 0) location += ":" + std::to_string(explicit_port);
  ByteString path;
  RaiseIfError(url.CopyStringAttribute(URL_STR_PATH_QUERY, &path));
  location.append(path.CStr() ? path.CStr() : "", static_cast<size_t>(path.Length()));
  RaiseIfError(resource->SetStringAttribute(URL_STR_LOCATION, location.c_str()));
  const Status followed = resource->FollowRedirect(module->Service(), location);
  if (followed == STATUS_NO_MEMORY) RaiseIfError(followed);
  const UrlHandle target = resource->GetUrlAttribute(URL_URL_REDIRECT);
  if (followed.IsError() || target.IsEmpty()) {
    PostFailure(NETERR_NO_MEMORY);
    return;
  }
  UniString shown;
  RaiseIfError(target.CopyUniStringAttribute(URL_USTR_NAME, &shown));
  RaiseIfError(resource->SetStringAttribute(URL_STR_MIME_TYPE, "text/html"));
  GeneratedPage page(url, PAGE_FORM_HTML);
  RaiseIfError(::WriteRedirectPage(&page, u"Redirect", View(shown)));
  PostFinished();
}

void UrlHostExpansionLoader::ReportProgress(int kind, int value, const char* text, void* answer) {
  if (kind == 14 || kind == 22) return;
  if (kind == 8 || kind == URL_PROGRESS_BYTES_RECEIVED) {
    ByteString name;
    if (name.SetUtf8(candidate_name_.CStr() ? candidate_name_.CStr() : u"").IsError()) {
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
      return;
    }
    NetUrlLoader::ReportProgress(1, value, name.CStr() ? name.CStr() : "", answer);
    return;
  }
  NetUrlLoader::ReportProgress(kind, value, text, answer);
}

void UrlHostExpansionLoader::Stop(bool /*abort*/) {
  NetCallGuard guard(this);
  ReleaseProbe();
  DropConnection();
  ReleaseCandidate();
  candidates_.DeleteAll();
}
