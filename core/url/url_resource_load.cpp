// The resource's side of loading: making and starting the loader, its
// messages, pulling its data into the content and telling the listeners.
#include <cstring>
#include <string>

#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/url/content_codes.h"
#include "core/url/data/data_url.h"
#include "core/url/filter/url_filter.h"
#include "core/url/mime_builtin_table.h"
#include "core/url/net_errors.h"
#include "core/url/url_attributes.h"
#include "core/url/url_reader.h"
#include "core/url/url_record.h"
#include "core/url/url_resource.h"
#include "core/url/url_service.h"

namespace {

constexpr int HTTP_UNAUTHORIZED = 401;
constexpr int HTTP_PROXY_AUTH = 407;

// Size of the read buffer in units of 1024 bytes; the setter keeps it above zero, so PullData
// never asks for an empty buffer.
int g_buffer_kilobytes = 8;

// The loader's messages the resource listens for.
constexpr MessageId LOADER_MESSAGES[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED, MSG_NODE_DATA_READY, MSG_LOADER_RESTART};

MessageParam UrlId(const UrlRecord* record) noexcept { return reinterpret_cast<MessageParam>(record); }

}  // namespace

// Zero and negative sizes fall back to 8. PullData reads the value on each call, so a change
// counts from the next pull.
void SetUrlNetworkBufferKilobytes(int kilobytes) noexcept { g_buffer_kilobytes = kilobytes > 0 ? kilobytes : 8; }

// The loader is stopped and detached first, so that it no longer points at a resource that is
// going away.
UrlResource::~UrlResource() {
  DropLoader(true, false);
  routers_.Clear();
}

Status UrlResource::AddListener(MessageRouter* router) {
  // Null and an already listed router count as success; without the duplicate test a router would
  // be told of every event twice.
  if (!router || routers_.Find(router) >= 0) return STATUS_OK;
  return routers_.Add(router);
}

void UrlResource::RemoveListener(MessageRouter* router) noexcept { routers_.RemoveByItem(router).Ignore(); }

void UrlResource::SetLoadState(int state) {
  // The record keeps the state in its own flag word: setting it cannot fail.
  record_->SetIntAttribute(URL_INT_LOAD_STATE, state).Ignore();
}

void UrlResource::NotifyAll(MessageId id, MessageParam second) {
  // Posting only queues, so no listener leaves the list meanwhile.
  for (MessageRouter* router : routers_) {
    // Data goes through the router's reader, which holds it back while an
    // earlier one is unanswered.
    UrlReader* reader = id == MSG_URL_DATA_ARRIVED && content_ ? content_->FindReader(router) : nullptr;
    // A router without a reader on this content gets the message directly.
    if (reader) {
      reader->NotifyHandler(id, UrlId(record_), second);
    } else {
      router->Post(id, UrlId(record_), second);
    }
  }
}

// Ends the link to the loader without deleting it on the spot, because this may run inside one of
// the loader's own calls. With stop unset the loader is taken to have ended by itself.
void UrlResource::DropLoader(bool stop, bool abort) noexcept {
  if (!loader_) return;
  // Unsubscribing needs the id, so it comes before loader_id_ is cleared. During shutdown there
  // may be no core or router left to ask.
  if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->UnsubscribeByFilter(&loader_listener_, loader_id_);
  if (stop) loader_->Stop(abort);
  loader_id_ = 0;
  // loader_ is empty from here on, so a nested DropLoader returns at its first test.
  Own<UrlLoader> loader = std::move(loader_);
  loader->SetResource(nullptr);
  // The raw pointer is taken beforehand because the call's argument moves the ownership away from
  // the local.
  UrlLoader* raw = loader.get();
  raw->DestroyWhenIdle(std::move(loader));
}

// The loader goes and the state changes before the listeners are told, so a listener that reads
// the state finds it already failed.
void UrlResource::FailLoad(int error) {
  DropLoader(true, true);
  SetLoadState(URL_LOAD_STATE_FAILED);
  NotifyAll(MSG_URL_LOAD_ERROR, error);
}

void UrlResource::AbortLoad() {
  DropLoader(true, true);
  // Only a load still under way becomes aborted; a loaded or failed state stays. Listeners get no
  // message from here.
  if (record_->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) SetLoadState(URL_LOAD_STATE_ABORTED);
}

// The loader has finished by itself, so it is released without a stop. The flags that belonged to
// this one load are cleared for the next.
void UrlResource::FinishLoadAsLoaded() {
  DropLoader(false, false);
  SetLoadState(URL_LOAD_STATE_LOADED);
  for (int id : {URL_INT_RESUME, URL_INT_VALIDATING, URL_INT_EXPANSION_PROBE}) SetIntAttribute(id, 0).Ignore();
  record_->SetIntAttribute(URL_INT_FOLLOW_REDIRECTS, 0).Ignore();
  if (content_) content_->Finish();
}

// Decodes the record's own name in place of a network load, so the whole life of a load passes in
// one call: content, attributes, state, then messages. No loader is made.
Status UrlResource::LoadDataUrl() {
  DataUrlContent decoded;
  const Status status = DecodeDataUrl(std::string_view(record_->Name().CStr(), record_->Name().Length()), &decoded);
  if (status == STATUS_NO_MEMORY) {
    RecordErrorCondition(status).Ignore();
    FailLoad(NETERR_NO_MEMORY);
    return status;
  }
  if (status != STATUS_OK) {
    // A data: URL without data: nothing to load.
    FailLoad(NETERR_NO_MEMORY);
    return STATUS_OK;
  }
  const NameValueItem* type_item = decoded.parameters.First();
  // The type is the name of the first parameter; with no parameters it is text/plain.
  const std::string mime_type(type_item ? type_item->Name() : std::string_view("text/plain"));
  const MimeBuiltInRow* row = FindBuiltInMimeRow(mime_type);
  CacheContent* content = nullptr;
  Status result = EnsureContent(&content);
  if (result == STATUS_OK) {
    // Emptied first, or a repeated load would append its bytes to those of the last one.
    content->Empty();
    content->SetContentCode(row ? row->content_code : CONTENT_UNKNOWN);
    result = content->SetMimeType(mime_type);
  }
  if (result == STATUS_OK) result = content->Write(reinterpret_cast<const uint8_t*>(decoded.data.data()), decoded.data.size());
  if (result == STATUS_OK) result = SetStringAttribute(URL_STR_MIME_TYPE, mime_type);
  if (result == STATUS_OK) {
    if (const NameValueItem* charset = decoded.parameters.FindByName("charset")) {
      result = SetStringAttribute(URL_STR_CHARSET, charset->Value());
    }
  }
  // Each step above runs only while result is still good, so the first failure skips the rest and
  // is reported once here.
  if (result != STATUS_OK) {
    RecordErrorCondition(result).Ignore();
    FailLoad(NETERR_NO_MEMORY);
    return result;
  }
  // OwnerOf sends this number to the record, so the code is visible there as well as on the
  // content.
  SetIntAttribute(URL_INT_CONTENT_CODE, content->ContentCode()).Ignore();
  content->Finish();
  SetLoadState(URL_LOAD_STATE_LOADED);
  SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  // Headers are announced before data, the same order that a network load keeps.
  NotifyAll(MSG_URL_HEADERS_READY, 0);
  NotifyAll(MSG_URL_DATA_ARRIVED, 0);
  return STATUS_OK;
}

// Replaces any current loader with a new one and starts it. Most failures reach the caller as a
// load error message with STATUS_OK returned; an error status comes back when adding the listener,
// subscribing or storing a data: URL fails.
Status UrlResource::CreateLoader(MessageRouter* router, const UrlHandle& referrer) {
  DropLoader(true, false);
  // The router joins before anything that may call FailLoad, so it hears of a failure in this very
  // call.
  RETURN_IF_ERROR(AddListener(router));
  if (IsBlockedByUrlFilter(record_->Parts())) { FailLoad(NETERR_BLOCKED_BY_FILTER); return STATUS_OK; }
  const int type = record_->Type();
  if (type == URL_TYPE_DATA) return LoadDataUrl();
  const UrlLoaderMaker maker = GetUrlLoaderMaker(type);
  // A type without a maker ends in the same failure as a maker that returns nothing.
  Own<UrlLoader> loader = maker ? maker(this, router, referrer) : nullptr;
  if (!loader) {
    FailLoad(NETERR_NO_MEMORY);
    return STATUS_OK;
  }
  loader->SetResource(this);
  // The member takes the loader before Load runs, so that FailLoad can drop it when the start goes
  // wrong.
  loader_ = std::move(loader);
  loader_id_ = loader_->NodeId();
  SetLoadState(URL_LOAD_STATE_LOADING);
  const int started = loader_->Load();
  // Only the answers 1 to 4 count as a started load.
  if (started < 1 || started > 4) {
    FailLoad(NETERR_NO_MEMORY);
    return STATUS_OK;
  }
  MessageRouter* main = g_core.MainRouter();
  // A restart keeps no registration of an earlier loader under this id.
  main->UnsubscribeByFilter(&loader_listener_, loader_id_);
  const Status subscribed = main->SubscribeMany(&loader_listener_, loader_id_, LOADER_MESSAGES,
                                                static_cast<int>(sizeof LOADER_MESSAGES / sizeof LOADER_MESSAGES[0]));
  if (subscribed != STATUS_OK) {
    RecordErrorCondition(subscribed).Ignore();
    FailLoad(NETERR_NO_MEMORY);
    return subscribed;
  }
  // Remembered for MSG_LOADER_RESTART, which makes the next loader with the same referrer.
  referrer_ = referrer;
  return STATUS_OK;
}

void UrlResource::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  // Messages of a dropped loader find nobody.
  if (!loader_ || first != loader_id_) return;
  switch (id) {
    case MSG_NODE_DATA_READY:
      PullData();
      break;
    case MSG_NODE_FAILED:
      FailLoad(static_cast<int>(second));
      break;
    case MSG_NODE_FINISHED: {
      const bool reported = GetIntAttribute(URL_INT_HEADERS_REPORTED) != 0;
      FinishLoadAsLoaded();
      // A response without a body never gets its headers announced by PullData, so they are
      // announced here, ahead of the final data message.
      if (!reported) {
        SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
        NotifyAll(MSG_URL_HEADERS_READY, 0);
      }
      NotifyAll(MSG_URL_DATA_ARRIVED, 0);
      break;
    }
    case MSG_LOADER_RESTART: {
      DropLoader(false, false);
      // A method other than 0 keeps its HTTP object, and what was set on it, for the new loader.
      if (GetIntAttribute(URL_INT_METHOD) == 0) http_.reset();
      // A copy, because CreateLoader takes the referrer by reference and assigns to referrer_
      // itself.
      const UrlHandle referrer = referrer_;
      if (CreateLoader(FirstListener(), referrer) != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
      break;
    }
    default:
      break;
  }
}

// Drains the loader into the content through one buffer, then decides once which messages the
// listeners get, however many reads it took.
void UrlResource::PullData() {
  if (!loader_) return;
  const size_t size = static_cast<size_t>(g_buffer_kilobytes) * 1024;
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(size);
  CacheContent* content = nullptr;
  if (!buffer || EnsureContent(&content) != STATUS_OK) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    DropLoader(true, true);
    if (content_) content_->Finish();
    return;
  }
  bool stored = false;
  while (loader_) {
    const size_t n = loader_->ReadRaw(buffer.get(), size);
    if (n == 0) break;
    const Status written = content->Write(buffer.get(), n);
    // The buffer is wiped before the status is looked at, so a failed write leaves no page data
    // behind in it either.
    WipeBytes(buffer.get(), n);
    if (written != STATUS_OK) {
      RecordErrorCondition(written).Ignore();
      FailLoad(NETERR_NO_MEMORY);
      return;
    }
    stored = true;
  }
  // A pull that brought no bytes gives no message.
  if (!stored) return;
  // Bodies of authentication challenges are not shown while they are tried.
  const int status = GetIntAttribute(URL_INT_HTTP_STATUS);
  // A 401 counts as a challenge only when the record's raw attribute is 0, while a 407 always
  // does. The bytes stay stored either way.
  const bool challenge = (status == HTTP_UNAUTHORIZED && record_->GetIntAttribute(URL_INT_RAW) == 0) ||
                         status == HTTP_PROXY_AUTH;
  if (challenge) return;
  // While the content code is undetermined both messages are held back. If the first pull leaves
  // it undetermined and the second finds it set, the second sends headers and then data.
  if (GetIntAttribute(URL_INT_HEADERS_REPORTED) == 0 && record_->GetIntAttribute(URL_INT_CONTENT_CODE) != CONTENT_UNDETERMINED) {
    SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
    NotifyAll(MSG_URL_HEADERS_READY, 0);
  }
  if (GetIntAttribute(URL_INT_HEADERS_REPORTED) != 0) NotifyAll(MSG_URL_DATA_ARRIVED, 0);
}

namespace {

bool IsNetworkType(int type) noexcept {
  return type == URL_TYPE_HTTP || type == URL_TYPE_HTTPS || type == URL_TYPE_FTP;
}

bool IsNeverRedirectTarget(int type) noexcept {
  return type == URL_TYPE_JAVASCRIPT || type == URL_TYPE_NEWS || type == URL_TYPE_NEWSPOST || type == URL_TYPE_SNEWS ||
         type == URL_TYPE_SNEWSPOST;
}

}  // namespace

// Resolves the location against this URL, checks it, links it as the redirect and passes the count
// on to the target's resource. It does not start the target's load.
Status UrlResource::FollowRedirect(UrlService* service, std::string_view location) {
  const int32_t count = GetIntAttribute(URL_INT_REDIRECT_COUNT);
  if (count >= URL_MAX_REDIRECTS) return STATUS_NOT_ALLOWED;
  const UrlHandle base = UrlHandle::OfRecord(record_);
  UrlHandle target;
  RETURN_IF_ERROR(service->MakeUrlNarrow(&target, &base, location, false));
  const int type = target.Type();
  if (type == URL_TYPE_NONE) return STATUS_BAD_FORMAT;
  // The listed types are refused from any source. A network source may also go only to another
  // network type: http to ftp passes, http to data: does not.
  if (IsNeverRedirectTarget(type) || (IsNetworkType(record_->Type()) && !IsNetworkType(type))) {
    return STATUS_NOT_ALLOWED;
  }
  UrlResource* next = target.EnsureResource();
  if (!next) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(SetUrlAttribute(URL_URL_REDIRECT, target));
  // SetUrlAttribute reports success even when no HTTP object can be made and the value is dropped,
  // so the link is read back to see that it was stored.
  if (GetUrlAttribute(URL_URL_REDIRECT).Record() != target.Record()) return STATUS_NOT_SUPPORTED;
  // The count travels along the chain: a first redirect from count 0 gives the target 1, and a
  // resource that has reached URL_MAX_REDIRECTS refuses to go further.
  return next->SetIntAttribute(URL_INT_REDIRECT_COUNT, count + 1);
}
