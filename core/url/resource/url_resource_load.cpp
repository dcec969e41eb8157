// The resource's side of loading: making and starting the loader, its
// messages, pulling its data into the content and telling the listeners.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/time/current_time.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/auth/url_questions.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/data/data_url.h"
#include "core/url/filter/url_filter.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_service.h"

namespace {

constexpr int HTTP_UNAUTHORIZED = 401;
constexpr int HTTP_PROXY_AUTH = 407;
constexpr int METHOD_HEAD = 2;

constexpr int DEFAULT_BUFFER_KILOBYTES = 8;

UrlContentSniffer* g_sniffer = nullptr;

// The loader's messages the resource listens for.
constexpr MessageId LOADER_MESSAGES[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED,         MSG_NODE_DATA_READY,
                                         MSG_LOADER_RESTART, MSG_URL_REPEAT_PROGRESS, MSG_URL_LOOKUP_DONE};

// The record's address serves as the message parameter that names this URL. The answer
// subscriptions filter on it and HandleMessage compares it, so both sides must build it through
// this one function.
MessageParam UrlId(const UrlRecord* record) noexcept { return reinterpret_cast<MessageParam>(record); }

// "Network Buffer Size" in bytes, read at each pull so a change takes at once.
size_t PullBufferBytes() {
  int32_t kilobytes = DEFAULT_BUFFER_KILOBYTES;
  if (const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK)) {
    const int32_t index = network->FindInt("Performance", "Network Buffer Size");
    if (index >= 0) kilobytes = network->GetInt(index);
  }
  // A missing, zero or negative setting falls back to the default, so the result is at least 1024:
  // a setting of 32 gives 32768 bytes, while 0 or -5 gives 8 * 1024 = 8192.
  return static_cast<size_t>(kilobytes > 0 ? kilobytes : DEFAULT_BUFFER_KILOBYTES) * 1024;
}

// A URL whose type is still open is typed by its stored bytes, once they
// tell. False when the sniffer had no answer for them.
bool SniffUndetermined(UrlResource* resource, const CacheContent& content) {
  UrlRecord* record = resource->Record();
  // True here means "nothing left to decide": either no sniffer is set or the type is already
  // known. Only a sniffer that ran and could not tell gives false, which the end of a load treats
  // as a failure and a pull ignores.
  if (!g_sniffer || record->GetIntAttribute(URL_INT_CONTENT_CODE) != CONTENT_UNDETERMINED)
    return true;
  const int sniffed = g_sniffer->Sniff(resource, content);
  if (sniffed == CONTENT_UNDETERMINED) return false;
  record->SetIntAttribute(URL_INT_CONTENT_CODE, sniffed).Ignore();
  record->SetIntAttribute(URL_INT_SNIFFED, 1).Ignore();
  return true;
}

}  // namespace

// Only the pointer is kept, so the sniffer must outlive its use here. With null set, undetermined
// URLs simply stay undetermined.
void SetUrlContentSniffer(UrlContentSniffer* sniffer) noexcept { g_sniffer = sniffer; }

// Both answer subscriptions and the loader's are taken back first, since each of them refers to
// listener objects inside this resource. Listeners get no message about the end; they only lose
// the keeper count that was held on them.
UrlResource::~UrlResource() {
  StopListeningForAnswer(MSG_URL_REDIRECT_ANSWER, &asking_redirect_);
  StopListeningForAnswer(MSG_URL_USERNAME_ANSWER, &asking_user_name_);
  DropLoader(true, false);
  ClearListeners();
}

void UrlResource::ClearListeners() noexcept {
  for (MessageRouter* router : routers_) router->ReleaseKeeper();
  routers_.Clear();
}

// Each router stands in the list at most once and carries exactly one keeper for it. The keeper is
// added only after the list took the router, so a failed Add leaves the count untouched. A null or
// already listed router counts as success.
Status UrlResource::AddListener(MessageRouter* router) {
  if (!router || routers_.Find(router) >= 0) return STATUS_OK;
  RETURN_IF_ERROR(routers_.Add(router));
  router->AddKeeper();
  return STATUS_OK;
}

void UrlResource::RemoveListener(MessageRouter* router) noexcept {
  if (router && routers_.RemoveByItem(router).IsOk()) router->ReleaseKeeper();
}

// Observers hear the same notices as listeners, but no keeper is added for them, so whoever
// registers one must remove it before the router goes away.
Status UrlResource::AddObserver(MessageRouter* router) {
  if (!router || observers_.Find(router) >= 0) return STATUS_OK;
  return observers_.Add(router);
}

void UrlResource::RemoveObserver(MessageRouter* router) noexcept { observers_.RemoveByItem(router).Ignore(); }

void UrlResource::MoveListener(MessageRouter* from, MessageRouter* to) noexcept {
  const int32_t at = routers_.Find(from);
  // Equal routers must leave here: the loop below ends only when no reader has `from` as its
  // handler, and setting the same handler again would keep it running for ever. A router that
  // isn't listed leaves its readers untouched too.
  if (at < 0 || from == to) return;
  // With no new router, or one already listed, the old entry is just removed; replacing it would
  // put a null or a duplicate into the list and upset the one keeper per entry.
  if (!to || routers_.Find(to) >= 0) {
    RemoveListener(from);
  } else if (routers_.Replace(at, to).IsOk()) {
    from->ReleaseKeeper();
    to->AddKeeper();
  }
  for (CacheContent* content : {content_.get(), pending_.get()}) {
    if (!content) continue;
    while (UrlReader* reader = content->FindReader(from)) reader->SetHandler(to);
  }
}

void UrlResource::SetLoadState(int state) {
  // The record keeps the state in its own flag word: setting it cannot fail.
  record_->SetIntAttribute(URL_INT_LOAD_STATE, state).Ignore();
  // The time is stamped only on reaching the loaded state, so a failed or aborted attempt leaves
  // the time of the last good load in place.
  if (state == URL_LOAD_STATE_LOADED) load_time_ = GetCurrentTimeSeconds();
}

void UrlResource::NotifyAll(MessageId id, MessageParam second) {
  // Posting only queues, so no listener leaves the list meanwhile.
  for (MessageRouter* router : routers_) {
    // Data goes through the router's reader, which holds it back while an
    // earlier one is unanswered.
    UrlReader* reader = id == MSG_URL_DATA_ARRIVED && content_ ? content_->FindReader(router) : nullptr;
    // The data notice of a router with a reader goes through that reader alone; posting it
    // directly as well would deliver it twice.
    if (reader) {
      reader->NotifyHandler(id, UrlId(record_), second);
    } else {
      router->Post(id, UrlId(record_), second);
    }
  }
  // A router that also loads the URL heard it above.
  for (MessageRouter* router : observers_) {
    if (routers_.Find(router) < 0) router->Post(id, UrlId(record_), second);
  }
}

// Lets go of the loader without changing the load state or telling listeners; callers do that.
// `stop` is false where the loader has ended by itself or asked for a restart, and `abort` is only
// passed on to its Stop.
void UrlResource::DropLoader(bool stop, bool abort) noexcept {
  if (!loader_) return;
  if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->UnsubscribeByFilter(&loader_listener_, loader_id_);
  if (stop) loader_->Stop(abort);
  loader_id_ = 0;
  expanding_ = false;
  // The member is emptied before the loader is cut off from the resource, so code that runs from
  // here on already sees no loader. The raw pointer is taken first because the loader is then
  // given ownership of itself, to be destroyed once it is idle.
  Own<UrlLoader> loader = std::move(loader_);
  loader->SetResource(nullptr);
  UrlLoader* raw = loader.get();
  raw->DestroyWhenIdle(std::move(loader));
}

// Closes the open question and the loader before setting the state, so neither can bring further
// messages for this load. The listeners stay registered and receive the error code as the second
// parameter of MSG_URL_LOAD_ERROR.
void UrlResource::FailLoad(int error) {
  // A load that had finished fails only through its data (a reader that
  // could not decode it): the copy the cache kept of it is as bad.
  if (record_->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED) {
    DropFromDiskCache(UrlHandle::OfRecord(record_));
  }
  StopListeningForAnswer(MSG_URL_USERNAME_ANSWER, &asking_user_name_);
  DropLoader(true, true);
  // A message cut short is shown as far as it came.
  if (mime_ && !mime_->IsDone()) CatchUpMimeDecoding(true);
  SetLoadState(URL_LOAD_STATE_FAILED);
  NotifyAll(MSG_URL_LOAD_ERROR, error);
}

// Unlike FailLoad this sends no message. The state changes only when a load was running, so
// aborting a URL that is already loaded or failed keeps that result.
void UrlResource::AbortLoad() {
  StopListeningForAnswer(MSG_URL_USERNAME_ANSWER, &asking_user_name_);
  DropLoader(true, true);
  if (mime_ && !mime_->IsDone()) CatchUpMimeDecoding(true);
  if (record_->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) SetLoadState(URL_LOAD_STATE_ABORTED);
}

// The order matters: pending data must become the content before the decoding is finished and the
// content closed, or the old content would be closed in its place. Nothing is announced here;
// callers follow with ReportLoadedData once they have settled the type or flags.
void UrlResource::FinishLoadAsLoaded() {
  DropLoader(false, false);
  // The data the load filled is what the URL shows from now on.
  if (pending_) AdoptPendingCache(true);
  if (mime_ && !mime_->IsDone()) CatchUpMimeDecoding(true);
  // Loaded, unless the data still waits to be handed out.
  if (!parts_ || !parts_->PartsWaiting()) SetLoadState(URL_LOAD_STATE_LOADED);
  for (int id : {URL_INT_RESUME, URL_INT_VALIDATING, URL_INT_EXPANSION_PROBE}) SetIntAttribute(id, 0).Ignore();
  record_->SetIntAttribute(URL_INT_FOLLOW_REDIRECTS, 0).Ignore();
  if (content_) content_->Finish();
}

void UrlResource::FinishGeneratedData() {
  if (content_) content_->Finish();
  SetLoadState(URL_LOAD_STATE_LOADED);
  ReportLoadedData();
}

void UrlResource::ReportLoadedData() {
  // The flag makes the headers notice go out once per load, ahead of the first data notice. A load
  // whose pulls already announced the headers gets only the data notice here.
  if (GetIntAttribute(URL_INT_HEADERS_REPORTED) == 0) {
    SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
    NotifyAll(MSG_URL_HEADERS_READY, 0);
  }
  NotifyAll(MSG_URL_DATA_ARRIVED, 0);
}

void UrlResource::EndLoadWithError(int error) {
  MessageRouter* first = FirstListener();
  // Sending the notice needs a listener to send it to and a load that is not marked unattended.
  // When the notice was taken on, the load is not failed here; in the other cases the error goes
  // on to the checks below.
  if (error == NETERR_NO_FINAL_ANSWER && first && GetIntAttribute(URL_INT_UNATTENDED) == 0 &&
      SendUrlFailureNotice(UrlHandle::OfRecord(record_), first)) {
    return;
  }
  // While a load fills pending content, that is where the new bytes are; looking at content_ would
  // mistake older data for a partial answer.
  const CacheContent* filled = pending_ ? pending_.get() : content_.get();
  // A connection that broke after some bytes came counts as loaded, with URL_INT_DATA_INCOMPLETE
  // set before the listeners are told. Without any bytes the same error is a plain failure.
  if (error == NETERR_NETWORK && filled && !filled->IsEmpty()) {
    FinishLoadAsLoaded();
    SetIntAttribute(URL_INT_DATA_INCOMPLETE, 1).Ignore();
    ReportLoadedData();
    return;
  }
  FailLoad(error);
}

// Splits the content in two: the bytes as received move into mime_ as its raw side, and a new,
// empty content takes their place to show the decoded result. Calling it again once mime_ exists
// does nothing and succeeds.
Status UrlResource::DecodeMimeArchive() {
  if (mime_) return STATUS_OK;
  if (!content_ || pending_ || record_->GetIntAttribute(URL_INT_CONTENT_CODE) != CONTENT_MIME_ARCHIVE ||
      record_->GetIntAttribute(URL_INT_NO_SHARE) != 0) {
    return STATUS_NOT_ALLOWED;
  }
  if (!HasMimeMessagePartMaker()) return STATUS_NOT_SUPPORTED;
  // Whatever can fail for lack of memory, Begin included, happens before content_ is moved, so an
  // early return leaves the resource as it was.
  Own<CacheContent> display = MakeOwn<CacheContent>(record_);
  Own<MimeDecodingContent> mime = display ? MakeOwn<MimeDecodingContent>() : nullptr;
  if (!mime) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(mime->Begin(UrlHandle::OfRecord(record_)));
  mime->SetRaw(std::move(content_));
  content_ = std::move(display);
  mime_ = std::move(mime);
  const Status fed = mime_->CatchUp();
  // Going back to the raw bytes is possible only while nothing was decoded and nobody reads the
  // display. Once either has happened the display stays, and the error is just returned.
  if (fed != STATUS_OK && content_->BytesWritten() == 0 && content_->Readers() == 0) {
    content_ = mime_->TakeRaw();
    mime_.reset();
    return fed;
  }
  // The display is closed only when the decoding is done and no more raw bytes can come; for an
  // archive still loading, FinishLoadAsLoaded closes it later.
  if (mime_->IsDone() && mime_->Raw()->IsFinished()) content_->Finish();
  return fed;
}

void UrlResource::CatchUpMimeDecoding(bool finish) {
  const Status fed = finish ? mime_->Finish() : mime_->CatchUp();
  // The display stands as far as it came; what failed was named already.
  if (fed == STATUS_NO_MEMORY) RecordErrorCondition(fed).Ignore();
}

// Gives a place for new data while content_ keeps showing the old. A second call returns the same
// pending content with what it already holds; when memory runs out, *out is null.
Status UrlResource::BeginPendingContent(CacheContent** out) {
  if (!pending_) pending_ = MakeOwn<CacheContent>(record_);
  *out = pending_.get();
  return pending_ ? STATUS_OK : STATUS_NO_MEMORY;
}

// Makes the pending data the shown content. A previous content without readers is freed by the
// assignment; one with readers moves to old_. `finish` is false when more bytes are still to be
// written to it.
void UrlResource::AdoptPendingCache(bool finish) {
  if (!pending_) return;
  if (content_ && content_->Readers() > 0) {
    // Readers keep reading what they opened.
    old_ = std::move(content_);
    old_->Finish();
  }
  content_ = std::move(pending_);
  if (finish) content_->Finish();
}

// Keeps the present content in old_ and leaves content_ empty for a new load. RestoreOldContent
// brings it back if that load comes to nothing.
void UrlResource::SetContentAside() {
  if (!content_) return;
  content_->Finish();
  old_ = std::move(content_);
}

bool UrlResource::RestoreOldContent() {
  if (!old_) return false;
  // Content that someone is reading can't be replaced, as the assignment below would free it under
  // the reader. old_ then stays where it is.
  if (content_ && content_->Readers() > 0) return false;
  content_ = std::move(old_);
  return true;
}

void UrlResource::DropOldContent() noexcept {
  if (old_ && old_->Readers() == 0) old_.reset();
}

void UrlResource::DropData() noexcept {
  pending_.reset();
  // A decoding whose raw bytes are still being read must stay, because mime_ owns those bytes.
  if (mime_ && mime_->Raw() && mime_->Raw()->Readers() == 0) mime_.reset();
  if (content_ && content_->Readers() > 0) {
    old_ = std::move(content_);
    old_->Finish();
  }
  content_.reset();
  // The next data belongs to a new answer, so its headers have to be announced again before it.
  SetIntAttribute(URL_INT_HEADERS_REPORTED, 0).Ignore();
}

bool UrlResource::HasReaders() const noexcept {
  const CacheContent* raw = mime_ ? mime_->Raw() : nullptr;
  const CacheContent* contents[] = {content_.get(), old_.get(), pending_.get(), raw};
  for (const CacheContent* content : contents) {
    if (content && content->Readers() > 0) return true;
  }
  return false;
}

// The condition for freeing data: no loader, no counted data user, no open reader, and no load
// under way. The state is checked as well as the loader, because a load waiting for the user name
// answer is in the loading state without having a loader.
bool UrlResource::IsIdle() const noexcept {
  return !loader_ && data_users_ == 0 && !HasReaders() &&
         record_->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING;
}

bool UrlResource::FreeLoadedData() noexcept {
  if (!IsIdle()) return false;
  old_.reset();
  pending_.reset();
  mime_.reset();
  content_.reset();
  SetIntAttribute(URL_INT_HEADERS_REPORTED, 0).Ignore();
  // Only the loaded state is taken back, since its data is gone now. A failed or aborted state
  // still tells how the last load ended and is kept.
  if (record_->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED) SetLoadState(URL_LOAD_STATE_UNLOADED);
  return true;
}

// Loads within this call, without a loader: the URL's own text is decoded and written as the
// content. The steps after decoding run only while `result` is still OK, so a failure in one skips
// the rest and ends in the single failure branch below.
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
  // The first parameter's name is taken as the media type; without parameters it is text/plain. A
  // type missing from the built-in table still loads, with CONTENT_UNKNOWN as its code.
  const std::string mime_type(type_item ? type_item->Name() : std::string_view("text/plain"));
  const MimeBuiltInRow* row = FindBuiltInMimeRow(mime_type);
  CacheContent* content = nullptr;
  Status result = EnsureContent(&content);
  if (result == STATUS_OK) {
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
  if (result != STATUS_OK) {
    RecordErrorCondition(result).Ignore();
    FailLoad(NETERR_NO_MEMORY);
    return result;
  }
  SetIntAttribute(URL_INT_CONTENT_CODE, content->ContentCode()).Ignore();
  content->Finish();
  SetLoadState(URL_LOAD_STATE_LOADED);
  SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  NotifyAll(MSG_URL_HEADERS_READY, 0);
  NotifyAll(MSG_URL_DATA_ARRIVED, 0);
  return STATUS_OK;
}

// Replaces a running loader and registers the router before anything can fail, so that it hears of
// a refused URL. A blocked URL therefore returns STATUS_OK: its failure travels as a message, not
// as the status.
Status UrlResource::CreateLoader(MessageRouter* router, const UrlHandle& referrer) {
  DropLoader(true, false);
  RETURN_IF_ERROR(AddListener(router));
  if (IsBlockedByUrlFilter(record_->Parts())) { FailLoad(NETERR_BLOCKED_BY_FILTER); return STATUS_OK; }
  // The answer starts the load.
  if (asking_user_name_) return STATUS_OK;
  bool ask = false;
  if (GetIntAttribute(URL_INT_UNATTENDED) == 0 && GetUrlQuestionListener()) {
    RETURN_IF_ERROR(NeedsUserNameQuestion(UrlHandle::OfRecord(record_), &ask));
  }
  if (ask) return AskAboutUserName(referrer);
  return StartLoader(router, referrer);
}

Status UrlResource::StartLoader(MessageRouter* router, const UrlHandle& referrer) {
  // New data is decoded anew when it is an archive too.
  if (mime_ && mime_->Raw() && mime_->Raw()->Readers() == 0) mime_.reset();
  const int type = record_->Type();
  if (type == URL_TYPE_DATA) return LoadDataUrl();
  if (GetUrlHostExpansionMaker() && WantsHostExpansion()) return StartHostExpansion(router, referrer);
  const UrlLoaderMaker maker = GetUrlLoaderMaker(type);
  // The loading state is set before the maker runs, because a maker that returns no loader is
  // judged by it afterwards: a state that has changed, or handed_over_, means the load was dealt
  // with; otherwise it is failed.
  SetLoadState(URL_LOAD_STATE_LOADING);
  handed_over_ = false;
  Own<UrlLoader> loader = maker ? maker(this, router, referrer) : nullptr;
  if (!loader) {
    // A maker that loads at once (local files, internal pages) ends the load itself.
    if (maker && (handed_over_ || record_->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING)) {
      return STATUS_OK;
    }
    FailLoad(NETERR_NO_MEMORY);
    return STATUS_OK;
  }
  loader->SetResource(this);
  loader_ = std::move(loader);
  loader_id_ = loader_->NodeId();
  // A loader may post its first messages from its start.
  RETURN_IF_ERROR(ListenToLoader(referrer));
  const int started = loader_->Load();
  // Results from 1 to 4 count as started; anything outside, such as 0 or 5, fails the load, which
  // also drops the loader and its subscriptions.
  if (started < 1 || started > 4) {
    FailLoad(NETERR_NO_MEMORY);
    return STATUS_OK;
  }
  return STATUS_OK;
}

Status UrlResource::ListenToLoader(const UrlHandle& referrer) {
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
  // The referrer is kept because a restart, a retry after the name lookup or a move to a redirect
  // target begins from a message, which does not carry it.
  KeepReferrer(referrer);
  return STATUS_OK;
}

bool UrlResource::WantsHostExpansion() const {
  const int type = record_->Type();
  if (type != URL_TYPE_HTTP && type != URL_TYPE_HTTPS) return false;
  if (const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK)) {
    const int32_t index = network->FindInt("Network", "Enable HostName Expansion");
    if (index >= 0 && network->GetInt(index) == 0) return false;
  }
  if (const UrlHost* host = record_->Host(); host && host->HasValidAddress()) return false;
  const std::string_view name = record_->Parts().host.View();
  // The host is kept in lower case.
  if (name.find('.') != std::string_view::npos || name == "localhost") return false;
  bool digits_only = !name.empty();
  for (const char c : name) digits_only = digits_only && c >= '0' && c <= '9';
  if (digits_only) return false;
  return GetIntAttribute(URL_INT_METHOD) != METHOD_HEAD && record_->GetIntAttribute(URL_INT_NO_SHARE) == 0;
}

Status UrlResource::StartHostExpansion(MessageRouter* router, const UrlHandle& referrer) {
  const Status referred = SetUrlAttribute(URL_URL_REFERRER, referrer);
  Own<UrlLoader> loader = referred == STATUS_OK ? GetUrlHostExpansionMaker()(this, router, referrer) : nullptr;
  int started = 0;
  if (loader) {
    loader->SetResource(this);
    loader_ = std::move(loader);
    loader_id_ = loader_->NodeId();
    expanding_ = true;
    SetLoadState(URL_LOAD_STATE_LOADING);
    started = loader_->Load();
  }
  // Only 1 counts as started here. On failure the flags meant for this attempt are cleared, the
  // listeners are told, and content that was set aside earlier is shown again if nobody reads the
  // present one.
  if (started != 1) {
    if (referred != STATUS_OK) RecordErrorCondition(referred).Ignore();
    SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
    for (int id : {URL_INT_RESEND_BODY, URL_INT_RESUME, URL_INT_VALIDATING}) SetIntAttribute(id, 0).Ignore();
    FailLoad(NETERR_NO_MEMORY);
    RestoreOldContent();
    return STATUS_OK;
  }
  return ListenToLoader(referrer);
}

void UrlResource::RetryAfterLookUp() {
  // An expansion that looked names up itself has nothing left to try.
  if (expanding_ || !GetUrlHostExpansionMaker() || !WantsHostExpansion()) {
    FailLoad(NETERR_NO_NETWORK);
    return;
  }
  DropLoader(true, false);
  const UrlHandle referrer = KeptReferrer();
  if (StartHostExpansion(FirstListener(), referrer) != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
}

Status UrlResource::ListenForAnswer(MessageId id) {
  return g_core.MainRouter()->Subscribe(&answer_listener_, id, UrlId(record_));
}

void UrlResource::StopListeningForAnswer(MessageId id, bool* asking) noexcept {
  // The core may already be gone when the destructor comes here, so its router is used only if it
  // still exists. The flag is cleared in either case, which makes a second call harmless.
  if (*asking && Core::Exists() && g_core.MainRouter()) {
    g_core.MainRouter()->Unsubscribe(&answer_listener_, id, UrlId(record_));
  }
  *asking = false;
}

Status UrlResource::AskAboutUserName(const UrlHandle& referrer) {
  RETURN_IF_ERROR(ListenForAnswer(MSG_URL_USERNAME_ANSWER));
  // Set before the question is put: if it can't be asked, AnswerUserName runs at once, and only
  // with this flag set does it take back the subscription made above.
  asking_user_name_ = true;
  KeepReferrer(referrer);
  SetLoadState(URL_LOAD_STATE_LOADING);
  if (!AskUserNameQuestion(UrlHandle::OfRecord(record_), FirstListener(), g_core.MainRouter())) AnswerUserName(URL_ANSWER_NO);
  return STATUS_OK;
}

void UrlResource::AnswerUserName(MessageParam answer) {
  StopListeningForAnswer(MSG_URL_USERNAME_ANSWER, &asking_user_name_);
  const UrlHandle url = UrlHandle::OfRecord(record_);
  if (answer != URL_ANSWER_YES) {
    SetLoadState(URL_LOAD_STATE_ABORTED);
    // A declined question is told to the listeners as an error although the state says aborted,
    // since they would otherwise go on waiting for a load that will not start.
    NotifyAll(MSG_URL_LOAD_ERROR, NETERR_DECLINED);
    return;
  }
  const UrlHandle referrer = KeptReferrer();
  const Status started = AcceptUserName(url) == STATUS_OK ? StartLoader(FirstListener(), referrer) : STATUS_NO_MEMORY;
  if (started != STATUS_OK) {
    RecordErrorCondition(started).Ignore();
    // StartLoader may have failed the load itself before returning an error. Failing it here only
    // while it is still loading without a loader keeps the listeners from hearing of the same
    // error twice.
    if (record_->GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING && !loader_) FailLoad(NETERR_NO_MEMORY);
  }
}

void UrlResource::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  // A second answer finds its question closed.
  if (id == MSG_URL_REDIRECT_ANSWER) {
    if (asking_redirect_ && first == UrlId(record_)) AnswerRedirect(second);
    return;
  }
  if (id == MSG_URL_USERNAME_ANSWER) {
    if (asking_user_name_ && first == UrlId(record_)) AnswerUserName(second);
    return;
  }
  // Messages of a dropped loader find nobody.
  if (!loader_ || first != loader_id_) return;
  switch (id) {
    case MSG_NODE_DATA_READY:
      PullData();
      break;
    case MSG_NODE_FAILED:
      FailLoad(static_cast<int>(second));
      break;
    case MSG_NODE_FINISHED:
      FinishLoadAsLoaded();
      // A body too short to be typed while it came is typed whole, before
      // its headers are told: a URL loaded with no type is read as raw
      // 16-bit text.
      // A whole body the sniffer has no answer for: memory ran out.
      if (content_ && content_->Size() > 0 &&
          GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED &&
          !SniffUndetermined(this, *content_)) {
        RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
        FailLoad(NETERR_NO_MEMORY);
        break;
      }
      // Reached only after the type is settled, so a body that could not be typed is not stored.
      // The listeners are told last, when type and content are final.
      StoreLoadInDiskCache(UrlHandle::OfRecord(record_));
      ReportLoadedData();
      break;
    case MSG_URL_REPEAT_PROGRESS:
      loader_->RepeatLastReport();
      break;
    case MSG_URL_LOOKUP_DONE:
      RetryAfterLookUp();
      break;
    case MSG_LOADER_RESTART: {
      // The loader asked for this itself, so it is let go without being stopped. CreateLoader then
      // goes through the filter and the user name question again, with the referrer kept from the
      // first start.
      DropLoader(false, false);
      if (GetIntAttribute(URL_INT_METHOD) == 0) http_.reset();
      const UrlHandle referrer = KeptReferrer();
      if (CreateLoader(FirstListener(), referrer) != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
      break;
    }
    default:
      break;
  }
}

// Moves what the loader has ready into the content that is being filled: pending content first,
// then an archive's raw side, then the normal content. Listeners are told once after the loop, not
// for each read.
void UrlResource::PullData() {
  if (!loader_) return;
  const size_t size = PullBufferBytes();
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(size);
  // An archive's bytes go to its decoding, even after its process failed.
  CacheContent* content = pending_ ? pending_.get() : mime_ ? mime_->Raw() : nullptr;
  if (!buffer || (!content && EnsureContent(&content) != STATUS_OK)) {
    // Data left unread is lost: the load fails, never finishes short.
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    FailLoad(NETERR_NO_MEMORY);
    return;
  }
  // The stored body keeps the coding it was sent with; a decoding reader
  // learns it from the content, told once the headers named it.
  if (content == content_.get() && content->ContentEncoding().IsEmpty()) {
    const ByteString* coding = GetStringAttribute(URL_STR_CONTENT_ENCODING);
    if (coding && coding->Length() > 0 &&
        content->SetContentEncoding(std::string_view(coding->CStr(), static_cast<size_t>(coding->Length()))) !=
            STATUS_OK) {
      RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
      FailLoad(NETERR_NO_MEMORY);
      return;
    }
  }
  bool stored = false;
  // Each read overwrites the last; what the buffer held is wiped once,
  // before it is freed, however the pull ends.
  size_t used = 0;
  // `used` is held by reference, so the destructor sees its final value, and being declared after
  // the buffer it runs before the buffer is freed. Reads of 8192 and then 100 bytes leave `used`
  // at 8192, which also covers what the shorter read did not overwrite.
  const struct WipeUsed {
    uint8_t* bytes;
    const size_t& used;
    ~WipeUsed() { WipeBytes(bytes, used); }
  } wipe{buffer.get(), used};
  // A streaming body waits for its readers before it reads more.
  while (loader_ && !content->HoldBack(loader_id_)) {
    const size_t n = loader_->ReadRaw(buffer.get(), size);
    if (n == 0) break;
    used = std::max(used, n);
    const Status written = content->Write(buffer.get(), n);
    if (written != STATUS_OK) {
      RecordErrorCondition(written).Ignore();
      FailLoad(NETERR_NO_MEMORY);
      return;
    }
    stored = true;
  }
  if (!stored) return;
  if (mime_ && content == mime_->Raw()) CatchUpMimeDecoding(false);
  // Bodies of authentication challenges are not shown while they are tried.
  const int status = GetIntAttribute(URL_INT_HTTP_STATUS);
  // A 401 body counts as an ordinary one when URL_INT_RAW is set; a 407 body has no such
  // exception. The bytes of a challenge are stored and sniffed all the same, only not announced.
  const bool challenge = (status == HTTP_UNAUTHORIZED && record_->GetIntAttribute(URL_INT_RAW) == 0) ||
                         status == HTTP_PROXY_AUTH;
  (void)SniffUndetermined(this, *content);
  if (challenge) return;
  // The headers wait until the type is known, and data waits for the headers. If the first few
  // bytes can't be typed, that pull announces nothing; the pull that settles the type sends both
  // notices, and a load that ends before then leaves them to ReportLoadedData.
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

// Checks and records a redirect without moving anyone; MoveToRedirectTarget does that. An error
// status means the redirect is refused, and the refusals for count, type and format come before
// this resource's redirect target is set.
Status UrlResource::FollowRedirect(UrlService* service, std::string_view location) {
  const int32_t count = GetIntAttribute(URL_INT_REDIRECT_COUNT);
  if (count >= URL_MAX_REDIRECTS) return STATUS_NOT_ALLOWED;
  const UrlHandle base = UrlHandle::OfRecord(record_);
  UrlHandle target;
  RETURN_IF_ERROR(service->MakeUrlNarrow(&target, &base, location, false));
  const int type = target.Type();
  if (type == URL_TYPE_NONE) return STATUS_BAD_FORMAT;
  // Script and news targets are refused from any URL. A URL of a network type may lead only to
  // HTTP, HTTPS or FTP, so an http page can't redirect to a data: URL, while other source types
  // are not held to that.
  if (IsNeverRedirectTarget(type) || (IsNetworkType(record_->Type()) && !IsNetworkType(type))) {
    return STATUS_NOT_ALLOWED;
  }
  UrlResource* next = target.EnsureResource();
  if (!next) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(SetUrlAttribute(URL_URL_REDIRECT, target));
  // The target is read back after being set, and the redirect goes on only if the attribute now
  // names the same record.
  if (GetUrlAttribute(URL_URL_REDIRECT).Record() != target.Record()) return STATUS_NOT_SUPPORTED;
  // The count travels with the chain: a URL with count 0 gives its target 1, that one gives the
  // next 2, and the URL whose count has reached URL_MAX_REDIRECTS can go no further. This is what
  // ends a loop of redirects.
  return next->SetIntAttribute(URL_INT_REDIRECT_COUNT, count + 1);
}

bool UrlResource::MustAskBeforeMoving(const UrlHandle& target) const {
  return NeedsRedirectQuestion(GetIntAttribute(URL_INT_METHOD), GetIntAttribute(URL_INT_HTTP_STATUS),
                               target.GetIntAttribute(URL_INT_REAL_TYPE));
}

Status UrlResource::MoveToRedirectTarget() {
  const UrlHandle target = GetUrlAttribute(URL_URL_REDIRECT);
  if (target.IsEmpty()) return STATUS_NOT_ALLOWED;
  if (asking_redirect_) return STATUS_OK;
  if (!MustAskBeforeMoving(target)) return MoveNow(target);
  // With no listener, nobody to put the question to, or an unattended load, the answer is taken as
  // no: the URL stays and shows the body that came with the redirect.
  if (!FirstListener() || !GetUrlQuestionListener() || GetIntAttribute(URL_INT_UNATTENDED) != 0) {
    AnswerRedirect(URL_ANSWER_NO);
    return STATUS_OK;
  }
  RETURN_IF_ERROR(ListenForAnswer(MSG_URL_REDIRECT_ANSWER));
  asking_redirect_ = true;
  if (!AskRedirectQuestion(UrlHandle::OfRecord(record_), target, FirstListener(), g_core.MainRouter())) AnswerRedirect(URL_ANSWER_NO);
  return STATUS_OK;
}

void UrlResource::AnswerRedirect(MessageParam answer) {
  StopListeningForAnswer(MSG_URL_REDIRECT_ANSWER, &asking_redirect_);
  const UrlHandle target = GetUrlAttribute(URL_URL_REDIRECT);
  if (answer == URL_ANSWER_YES && !target.IsEmpty()) {
    if (MoveNow(target) != STATUS_OK) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return;
  }
  // Not sent again: what the redirect answer brought is the data.
  DropLoader(true, false);
  FinishLoadAsLoaded();
  ReportLoadedData();
}

Status UrlResource::MoveNow(const UrlHandle& target) {
  // The redirect answer ends this URL's load; its listeners load the target.
  DropLoader(true, false);
  SetLoadState(URL_LOAD_STATE_LOADED);
  PtrVector<MessageRouter> moving;
  // The list is copied before ClearListeners empties it. If the copy fails, the listeners are
  // still registered with this URL.
  RETURN_IF_ERROR(moving.CopyFrom(routers_));
  const UrlHandle referrer = KeptReferrer();
  ClearListeners();
  for (MessageRouter* router : observers_) {
    if (moving.Find(router) < 0) router->Post(MSG_URL_MOVED, UrlId(record_), UrlId(target.Record()));
  }
  for (MessageRouter* router : moving) {
    // The move is posted before the target's load starts, so the router has it queued ahead of
    // messages that the target's load posts to it.
    router->Post(MSG_URL_MOVED, UrlId(record_), UrlId(target.Record()));
    int started = 0;
    RETURN_IF_ERROR(target.StartLoad(router, referrer, &started));
  }
  return STATUS_OK;
}

// Tells whether stored data may be used again. The recheck flag counts in both modes,
// must-revalidate only in strict mode. Types other than HTTP, HTTPS and internal pages have no
// expiry check, so whole loaded data is good for them.
bool UrlResource::NeedsRefetch(bool strict, int64_t now) const {
  if (record_->GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED || !content_) return true;
  // Streamed data was read once and is gone.
  if (!content_->IsWhole()) return true;
  const int type = record_->Type();
  // Internal pages are generated anew at each use.
  if (type == URL_TYPE_INTERNAL) return true;
  if (type != URL_TYPE_HTTP && type != URL_TYPE_HTTPS) return false;
  if (GetIntAttribute(URL_INT_RECHECK) != 0) return true;
  if (strict && GetIntAttribute(URL_INT_MUST_REVALIDATE) != 0) return true;
  uintptr_t expiry = 0;
  GetOtherAttribute(URL_PTR_EXPIRY, &expiry);
  // Zero means no expiry was given. The limit itself is already expired: with an expiry of 1000,
  // data is good at 999 and fetched again at 1000.
  return expiry != 0 && static_cast<int64_t>(expiry) <= now;
}

namespace {

// The text after the last "." of the name's last segment; empty when none.
std::string_view ExtensionOf(std::string_view name) noexcept {
  const size_t slash = name.find_last_of('/');
  // The directories are cut off first, so that a dot in one of them isn't taken for the name's:
  // "/dir.d/readme" gives nothing, "/a/b.tar.gz" gives "gz".
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// CONTENT_UNDETERMINED stands for "no answer" here, which lets the caller go on to its next
// source.
int CodeOfExtension(std::string_view extension) noexcept {
  if (extension.empty()) return CONTENT_UNDETERMINED;
  const char* type = BuiltInMimeTypeForExtension(extension);
  const MimeBuiltInRow* row = type ? FindBuiltInMimeRow(type) : nullptr;
  return row ? row->content_code : CONTENT_UNDETERMINED;
}

}  // namespace

// Tries the media type, then the file name, then the path, and the first to give a code wins. When
// none does and no media type was passed, *code is left as it was, so the caller has to set it
// beforehand.
Status UrlResource::DetectContentType(int* code, const uni_char* mime_type, const uni_char* file_name,
                                      const uni_char* path, bool trust) const {
  if (mime_type) {
    ByteString type;
    RETURN_IF_ERROR(type.SetFrom16(mime_type));
    std::string_view word(type.CStr(), static_cast<size_t>(type.Length()));
    // Parameters and the blanks before them are cut off for the table lookup: "text/html ;
    // charset=utf-8" becomes "text/html".
    word = word.substr(0, word.find(';'));
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    const MimeBuiltInRow* row = FindBuiltInMimeRow(word);
    const int by_type = row ? row->content_code : CONTENT_UNKNOWN;
    // A trusted type is final even when the table doesn't know it. An untrusted unknown one gives
    // the file name and path a chance, and comes back as CONTENT_UNKNOWN only if they have no
    // answer either.
    if (trust || by_type != CONTENT_UNKNOWN) {
      *code = by_type;
      return STATUS_OK;
    }
  }
  ByteString name;
  if (file_name) {
    RETURN_IF_ERROR(name.SetFrom16(file_name));
    std::string_view text(name.CStr(), static_cast<size_t>(name.Length()));
    // A bare extension is its own extension.
    const std::string_view extension = text.find('.') == std::string_view::npos ? text : ExtensionOf(text);
    const int by_name = CodeOfExtension(extension);
    if (by_name != CONTENT_UNDETERMINED) {
      *code = by_name;
      return STATUS_OK;
    }
  }
  std::string_view path_text = record_->Parts().path.View();
  if (path) {
    RETURN_IF_ERROR(name.SetFrom16(path));
    path_text = std::string_view(name.CStr(), static_cast<size_t>(name.Length()));
  }
  const int by_path = CodeOfExtension(ExtensionOf(path_text));
  if (by_path != CONTENT_UNDETERMINED) {
    *code = by_path;
  } else if (mime_type) {
    *code = CONTENT_UNKNOWN;
  }
  return STATUS_OK;
}
