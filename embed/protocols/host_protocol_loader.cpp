#include "embed/protocols/host_protocol_loader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/net/loaders/file_loader.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_host_sender.h"

namespace {

constexpr int32_t NO_SCHEME_TYPE = 42;
constexpr int32_t HOST_PROTOCOL_REQUEST = 44;
// The registrar's word of a scheme the host serves.
constexpr uint32_t HOST_SCHEME_FLAG = 1;

// Requests the host may still name.
ListHead& LiveRequests() {
  static ListHead requests;
  return requests;
}

}  // namespace

HostProtocol::~HostProtocol() {
  if (GetUrlLoaderMaker(type_) == &HostProtocolLoader::Make) SetUrlLoaderMaker(type_, nullptr);
}

int32_t HostProtocols::TypeOfScheme(UrlService* service, const char* scheme) {
  if (!service || !scheme) return NO_SCHEME_TYPE;
  UniString name;
  if (name.SetFrom8(scheme).IsError()) return NO_SCHEME_TYPE;
  const UrlScheme* found = service->FindScheme(name.CStr(), true, HOST_SCHEME_FLAG);
  return found ? found->type : NO_SCHEME_TYPE;
}

uint32_t HostProtocols::SchemeFlags(UrlService* service, int32_t type) {
  const UrlScheme* scheme = service ? service->SchemeByType(type) : nullptr;
  return scheme ? scheme->flags : 0;
}

int32_t HostProtocols::Register(const char* scheme) {
  UrlModule* urls = UrlModule::Current();
  DruvGlobals* globals = DruvGlobals::Get();
  if (!urls || !urls->Service() || !globals) return -2;
  if (!scheme || !*scheme) return 1;
  const int32_t type = TypeOfScheme(urls->Service(), scheme);
  if (type == NO_SCHEME_TYPE) return -1;
  // http, every built-in scheme and every scheme the core has a loader of
  // its own for stay the core's.
  // A type without a maker of its own answers the makers' common one.
  const UrlLoaderMaker maker = GetUrlLoaderMaker(type);
  const bool own_maker = maker && maker != GetUrlLoaderMaker(URL_LOADER_OTHER_TYPES);
  if (type == URL_TYPE_HTTP || SchemeFlags(urls->Service(), type) != HOST_SCHEME_FLAG ||
      (own_maker && maker != &HostProtocolLoader::Make)) {
    return 1;
  }
  Own<HostProtocol> protocol = MakeOwn<HostProtocol>(type);
  if (!protocol || protocol->Scheme().Set(scheme).IsError()) return -1;
  SetUrlLoaderMaker(type, &HostProtocolLoader::Make);
  // A type past the makers' table cannot be served.
  if (GetUrlLoaderMaker(type) != &HostProtocolLoader::Make) return 1;
  protocol.release()->AppendTo(globals->HostProtocols());
  return 0;
}

const char* HostProtocols::SchemeOfType(int32_t type) {
  DruvGlobals* globals = DruvGlobals::Get();
  for (ListItem* item = globals ? globals->HostProtocols()->Last() : nullptr; item;
       item = item->Previous()) {
    auto* protocol = static_cast<HostProtocol*>(item);
    if (protocol->Type() == type) return protocol->Scheme().CStr();
  }
  return nullptr;
}

HostRequest::~HostRequest() { Unlink(); }

HostRequest* HostRequest::Find(const void* key) {
  for (ListItem* item = LiveRequests().First(); item; item = item->Next()) {
    if (item == key) return static_cast<HostRequest*>(item);
  }
  return nullptr;
}

int32_t HostRequest::AppendData(const char* data, size_t length) {
  if (!loader_) return 1;
  Status written = STATUS_OK;
  if (data && length > 0) {
    written = length > static_cast<size_t>(INT_MAX)
                  ? STATUS_NO_MEMORY
                  : RecoveryFrame::Run([&] { RaiseIfError(loader_->Append(data, length)); });
  }
  loader_->Post(MSG_NODE_DATA_READY);
  return written.IsError() ? written.Value() : 0;
}

int32_t HostRequest::SetContentType(const char* type) {
  if (!loader_) return 1;
  if (!type) return -3;
  UrlRecord* record = loader_->Record();
  UrlResource* resource = loader_->Resource();
  if (std::strncmp(type, "text/", 5) == 0) {
    const Status marked = record->SetIntAttribute(URL_INT_NO_SHARE, 1);
    if (marked.IsError()) return marked.Value();
  }
  const Status typed = resource ? resource->SetStringAttribute(URL_STR_CONTENT_TYPE, type)
                                : record->SetStringAttribute(URL_STR_CONTENT_TYPE, type);
  if (typed.IsError() || !resource) return typed.Value();
  // The page's viewer goes by the MIME type and its content code, as for a
  // server's Content-Type: without them a host's HTML page would be offered
  // as a download.
  NameValueList parsed;
  Status settled = parsed.Parse(type, NV_PARSE_MIME_TYPE);
  // A type that cannot be parsed names no MIME type.
  const NameValueItem* word = settled.IsOk() ? parsed.First() : nullptr;
  if (settled != STATUS_NO_MEMORY) settled = STATUS_OK;
  ByteString mime;
  UniString wide;
  int code = CONTENT_UNDETERMINED;
  if (settled.IsOk() && word)
    settled = mime.Set(word->Name().data(), static_cast<int>(word->Name().size()));
  if (settled.IsOk()) settled = resource->SetStringAttribute(URL_STR_MIME_TYPE, mime.CStr());
  if (settled.IsOk()) settled = wide.SetFrom8(mime.CStr());
  if (settled.IsOk())
    settled = resource->DetectContentType(&code, mime.Length() > 0 ? wide.CStr() : nullptr, nullptr,
                                          nullptr, true);
  if (settled.IsOk()) settled = resource->SetIntAttribute(URL_INT_CONTENT_CODE, code);
  return settled.IsError() ? settled.Value() : 0;
}

int32_t HostRequest::Finish() {
  if (!loader_) return 1;
  loader_->Post(MSG_NODE_FINISHED);
  loader_ = nullptr;
  return 0;
}

int32_t HostRequest::Abort() {
  if (!loader_) return 1;
  loader_->Post(MSG_NODE_FAILED, static_cast<MessageParam>(-2));
  loader_ = nullptr;
  return 0;
}

HostProtocolLoader::HostProtocolLoader(UrlRecord* record) noexcept
    : UrlLoader(record), id_(NewLoaderNodeId()) {}

HostProtocolLoader::~HostProtocolLoader() {
  if (request_) request_->SetLoader(nullptr);
}

Own<UrlLoader> HostProtocolLoader::Make(UrlResource* resource, MessageRouter* router,
                                        const UrlHandle&) {
  const int32_t type = resource->Record()->Type();
  Own<HostProtocolLoader> loader = MakeOwn<HostProtocolLoader>(resource->Record());
  if (!loader) return nullptr;
  loader->listener_ = router ? router : resource->FirstListener();
  loader->request_ = MakeOwn<HostRequest>(type, HostProtocols::SchemeOfType(type));
  if (!loader->request_) return nullptr;
  loader->request_->AppendTo(&LiveRequests());
  return loader;
}

void HostProtocolLoader::Post(MessageId id, MessageParam second) {
  if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->Post(id, id_, second);
}

void* HostProtocolLoader::TargetWindow() const {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || !listener_) return nullptr;
  for (ListItem* item = instance->Windows()->First(); item; item = item->Next()) {
    auto* window = static_cast<DruvWindow*>(item);
    BrowserWindow* browser = DruvBrowserWindowOf(window);
    NavigationManager* navigation = browser ? browser->GetNavigationManager() : nullptr;
    if (browser && (browser->GetMessageRouter() == listener_ ||
                    (navigation && navigation->GetMessageRouter() == listener_))) {
      return window;
    }
  }
  return nullptr;
}

int HostProtocolLoader::Load() {
  DruvInstance* instance = DruvInstance::Get();
  if (!request_->Scheme() || !instance) {
    Post(MSG_NODE_FAILED);
    return 1;
  }
  request_->SetLoader(this);
  DruvHostMessage message;
  message.words[0] = reinterpret_cast<intptr_t>(Record()->Name().CStr());
  message.words[1] = reinterpret_cast<intptr_t>(request_->Scheme());
  message.words[2] = reinterpret_cast<intptr_t>(request_.get());
  // The host takes the load by answering 0, inside its callback.
  if (DruvHostSender(instance).Send(TargetWindow(), HOST_PROTOCOL_REQUEST, &message) != 0) {
    request_->SetLoader(nullptr);
    Post(MSG_NODE_FAILED);
  }
  return 1;
}

size_t HostProtocolLoader::ReadRaw(uint8_t* buffer, size_t size) {
  const size_t held = static_cast<size_t>(data_.Length());
  const size_t count = std::min(size, held - read_);
  if (count > 0) std::memcpy(buffer, data_.CStr() + read_, count);
  read_ += count;
  return count;
}
