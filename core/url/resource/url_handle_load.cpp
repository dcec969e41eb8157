// The handle's loading calls beyond starting and aborting: reloads,
// resuming, local loads, the data's users and the document load by cache
// mode.
#include <string_view>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/time/current_time.h"
#include "core/file/core_file.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/disk_cache_module.h"
#include "core/url/model/url_local_path.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/mime_builtin_table.h"

namespace {

// Folds an empty handle's null record and a null resource into one null, so callers need a single
// test. The plain queries go through here rather than EnsureResource, which would make a resource
// just to be asked about it.
UrlResource* ResourceOf(const UrlRecord* record) noexcept {
  return record ? record->OwnResource() : nullptr;
}

// Dereferences the record unchecked, so callers rule out an empty handle first.
int LoadState(const UrlRecord* record) noexcept { return record->GetIntAttribute(URL_INT_LOAD_STATE); }

// Every inline load reads the expiry rows: they are found by name once for
// each table rather than by a scan of the group's rows each time.
int32_t ExpiryRow(const PrefGroup& network, bool history) noexcept {
  struct Rows {
    const PrefIntDef* ints = nullptr;
    int32_t count = 0;
    int32_t history = -1;
    int32_t load = -1;
  };
  static Rows rows;
  const PrefTable& table = network.Table();
  // Table address and row count together tell whether the cached numbers belong to this table; a
  // different table refills both at once. A negative row makes CheckExpiryCacheMode keep its
  // default.
  if (rows.ints != table.ints || rows.count != table.int_count) {
    rows.ints = table.ints;
    rows.count = table.int_count;
    rows.history = network.FindInt("Cache", "Check Expiry History");
    rows.load = network.FindInt("Cache", "Check Expiry Load");
  }
  return history ? rows.history : rows.load;
}

}  // namespace

MessageRouter* UrlHandle::FirstListener() const noexcept {
  const UrlResource* resource = ResourceOf(record_);
  return resource ? resource->FirstListener() : nullptr;
}

void UrlHandle::MoveListener(MessageRouter* from, MessageRouter* to) const noexcept {
  if (UrlResource* resource = ResourceOf(record_)) resource->MoveListener(from, to);
}

Status UrlHandle::StartReload(MessageRouter* router, const UrlHandle& referrer, bool conditional,
                              int* started) const {
  *started = 0;
  if (!record_) return STATUS_OK;
  UrlResource* resource = EnsureResource();
  if (!resource) return RecordErrorCondition(STATUS_NO_MEMORY);
  // The running load ends before the content is touched, so it cannot deliver into data that is
  // being set aside or emptied.
  resource->AbortLoad();
  // Only a whole copy can stand for the data when the server answers that
  // nothing changed; a streamed one asks for all of it.
  if (conditional && resource->Content() && resource->Content()->IsWhole()) {
    // Set aside rather than emptied, because an answer that nothing changed needs the old data
    // again.
    resource->SetContentAside();
    RETURN_IF_ERROR(resource->SetIntAttribute(URL_INT_VALIDATING, 1));
  } else if (CacheContent* content = resource->Content()) {
    // Readers keep what they opened; the URL starts without data.
    if (content->Readers() > 0) {
      resource->SetContentAside();
    } else {
      content->Empty();
    }
  }
  // These marks describe the load that just ended. The state in particular must leave LOADED
  // before StartLoad, which would otherwise take the data as current and report it instead of
  // fetching.
  RETURN_IF_ERROR(resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 0));
  RETURN_IF_ERROR(record_->SetIntAttribute(URL_INT_DATA_INCOMPLETE, 0));
  RETURN_IF_ERROR(record_->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_UNLOADED));
  return StartLoad(router, referrer, started);
}

Status UrlHandle::ResumeLoad(MessageRouter* router, const UrlHandle& referrer, int* started) const {
  *started = 0;
  if (!record_) return STATUS_OK;
  UrlResource* resource = EnsureResource();
  if (!resource) return RecordErrorCondition(STATUS_NO_MEMORY);
  const CacheContent* content = resource->Content();
  const int state = LoadState(record_);
  // StartLoad covers both cases with nothing to resume: it joins a running load and reports
  // finished data again. A URL marked loaded whose content is missing or unfinished goes on to the
  // loader below.
  if (state == URL_LOAD_STATE_LOADING || (state == URL_LOAD_STATE_LOADED && content && content->IsFinished())) {
    return StartLoad(router, referrer, started);
  }
  // Asking for the rest needs some bytes already held; with no content, or empty content, no
  // resume mark is set here.
  if (content && !content->IsEmpty()) RETURN_IF_ERROR(resource->SetIntAttribute(URL_INT_RESUME, 1));
  RETURN_IF_ERROR(resource->CreateLoader(router, referrer));
  // Read again because creating the loader can change the state. A data: URL may already be LOADED
  // here, and that counts as started too.
  const int now = LoadState(record_);
  *started = now == URL_LOAD_STATE_LOADING || now == URL_LOAD_STATE_LOADED ? 1 : 0;
  return STATUS_OK;
}

bool UrlHandle::LoadLocalNow() const {
  if (!record_) return false;
  const int type = record_->Type();
  if (type != URL_TYPE_FILE && type != URL_TYPE_DATA) return false;
  UrlResource* resource = EnsureResource();
  if (!resource) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    return false;
  }
  if (LoadState(record_) == URL_LOAD_STATE_LOADED && resource->Content()) return true;
  // Past this point the content is rebuilt, which must not happen under a reader that has it open.
  if (resource->HasReaders()) return false;
  if (type == URL_TYPE_DATA) {
    // No router listens to this load; the state read next is the only sign of whether it succeeded
    // before the call returned.
    if (resource->CreateLoader(nullptr, UrlHandle()) != STATUS_OK) return false;
    return LoadState(record_) == URL_LOAD_STATE_LOADED;
  }
  UniString path;
  CacheContent* content = nullptr;
  // Each step runs only while the status is still OK, so the first failure skips the rest and
  // reaches the single exit below before any load mark is set.
  Status status = UrlLocalFilePath(record_->Parts(), &path);
  if (status == STATUS_OK) status = resource->EnsureContent(&content);
  if (status == STATUS_OK) status = content->ConstructLocalFile(path.CStr());
  int code = CONTENT_UNDETERMINED;
  if (status == STATUS_OK) status = resource->DetectContentType(&code, nullptr, nullptr, path.CStr(), false);
  // An undetermined type is no failure: the content keeps its code and MIME type, and the file
  // still counts as loaded.
  if (status == STATUS_OK && code != CONTENT_UNDETERMINED) {
    content->SetContentCode(code);
    if (const char* mime_type = MimeTypeForContentCode(code)) status = content->SetMimeType(mime_type);
  }
  if (status != STATUS_OK) {
    if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
    return false;
  }
  resource->SetIntAttribute(URL_INT_CONTENT_CODE, code).Ignore();
  resource->SetIntAttribute(URL_INT_HEADERS_REPORTED, 1).Ignore();
  // A local file shows no trusted content.
  record_->SetIntAttribute(URL_INT_TRUSTED, 0).Ignore();
  record_->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADED).Ignore();
  resource->SetOtherAttribute(URL_PTR_LOAD_TIME, GetCurrentTimeSeconds()).Ignore();
  return true;
}

bool UrlHandle::DropResource() const {
  UrlResource* resource = ResourceOf(record_);
  if (!resource) return true;
  // The load is stopped even when the resource then turns out to be needed, so a false answer can
  // still leave an aborted load behind.
  resource->AbortLoad();
  if (resource->HasReaders() || resource->LoadedDataCount() > 0) return false;
  // Deleting the resource takes the data with it, so a URL that had a load state becomes UNLOADED,
  // while one in state NEVER stays so.
  const int state = LoadState(record_);
  record_->SetResource(nullptr);
  if (state != URL_LOAD_STATE_NEVER) {
    record_->SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_UNLOADED).Ignore();
  }
  return true;
}

// Pairs with LowerLoadedDataCount. While the count is above zero DropResource refuses, so the
// resource that was counted is still there to be lowered.
Status UrlHandle::RaiseLoadedDataCount() const {
  if (!record_) return STATUS_OK;
  UrlResource* resource = EnsureResource();
  if (!resource) return RecordErrorCondition(STATUS_NO_MEMORY);
  resource->RaiseLoadedDataCount();
  return STATUS_OK;
}

void UrlHandle::LowerLoadedDataCount() const noexcept {
  if (UrlResource* resource = ResourceOf(record_)) resource->LowerLoadedDataCount();
}

uint64_t UrlHandle::GetContentLoaded() const noexcept {
  const UrlResource* resource = ResourceOf(record_);
  return resource && resource->Content() ? resource->Content()->Size() : 0;
}

void UrlHandle::PrefetchContent() const noexcept {
  if (const UrlResource* resource = ResourceOf(record_)) {
    if (const CacheContent* content = resource->Content()) content->PrefetchSize();
  }
}

// The same IsWhole test decides in StartReload whether a conditional request is possible.
bool UrlHandle::HoldsDataFromStart() const noexcept {
  const UrlResource* resource = ResourceOf(record_);
  return resource && resource->Content() && resource->Content()->IsWhole();
}

Status UrlHandle::CopyDataToFile(const uni_char* path) const {
  const UrlResource* resource = ResourceOf(record_);
  const CacheContent* content = resource ? resource->Content() : nullptr;
  if (!content) return STATUS_NOT_ALLOWED;
  return content->CopyToFile(path);
}

bool UrlHandle::NeedsRefetch(bool strict) const {
  const UrlResource* resource = ResourceOf(record_);
  if (!record_) return false;
  // A named URL without a resource has no data to judge, so it must be fetched; only the empty
  // handle, handled above, needs nothing.
  if (!resource) return true;
  return resource->NeedsRefetch(strict, static_cast<int64_t>(GetCurrentTimeSeconds()));
}

Status UrlHandle::BuildUniNameFollow(int form, bool with_anchor, UniString* out) const {
  const UrlHandle target = GetFinalTarget();
  // When the chain ends where it began, the name is built from this handle and so carries its own
  // anchor.
  return target.record_ == record_ ? BuildUniName(form, with_anchor, out)
                                   : target.BuildUniName(form, with_anchor, out);
}

Status UrlDataPin::SetUrl(const UrlHandle& url) {
  // A pin counts its record once. Raising again for the same record would leave a count over,
  // since UnsetUrl lowers by one.
  if (url.Record() == url_.Record()) return STATUS_OK;
  RETURN_IF_ERROR(url.RaiseLoadedDataCount());
  UnsetUrl();
  url_ = url;
  return STATUS_OK;
}

void UrlDataPin::UnsetUrl() noexcept {
  // The count is lowered through the handle, so this must come before the handle is cleared. On an
  // empty pin both steps do nothing, which lets the destructor call this at any time.
  url_.LowerLoadedDataCount();
  url_ = UrlHandle();
}

int LoadDocumentUrl(const UrlHandle& url, MessageRouter* router, const UrlHandle& referrer,
                    const DocumentLoadOptions& options) {
  if (url.IsEmpty() || !router) return DOCUMENT_LOAD_NOTHING;
  if (options.cache_mode < DOCUMENT_CACHE_USE || options.cache_mode > DOCUMENT_CACHE_RELOAD) {
    return STATUS_OUT_OF_RANGE.Value();
  }
  UrlResource* resource = url.EnsureResource();
  if (!resource) return RecordErrorCondition(STATUS_NO_MEMORY).Value();
  // Data kept on disk is brought in before the state is read, so that the choices below see it.
  RestoreFromDiskCache(url);
  const int state = LoadState(url.Record());
  const bool current = state == URL_LOAD_STATE_LOADED && resource->Content();
  int mode = options.cache_mode;
  // Expiry is settled here into one of two plain modes: mode 2 becomes 1 when a refetch is needed,
  // else 0. If it became 1 while a load is running, the next test turns it into 0 and the load is
  // joined.
  if (mode == DOCUMENT_CACHE_BY_EXPIRY) mode = url.NeedsRefetch(false) ? DOCUMENT_CACHE_LOAD : DOCUMENT_CACHE_USE;
  // A load in progress is joined unless the data is to be fetched anew.
  if (mode == DOCUMENT_CACHE_LOAD && state == URL_LOAD_STATE_LOADING) mode = DOCUMENT_CACHE_USE;
  int started = 0;
  Status status = STATUS_OK;
  if (mode == DOCUMENT_CACHE_USE) {
    status = url.StartLoad(router, referrer, &started);
  } else {
    // Only VALIDATE asks conditionally; LOAD and RELOAD both fetch in full. StartReload stops a
    // running load, so VALIDATE and RELOAD do not join one.
    status = url.StartReload(router, referrer, mode == DOCUMENT_CACHE_VALIDATE, &started);
  }
  if (status != STATUS_OK) return status.Value();
  if (!started) return DOCUMENT_LOAD_NOTHING;
  // Data current before, or made at once (data: URLs): 47 and 128 are posted.
  const bool used = mode == DOCUMENT_CACHE_USE && current;
  // The condition groups as (used || state is LOADED). The state is read afresh, since StartLoad
  // or StartReload may have finished a data: URL since the first reading.
  return used || LoadState(url.Record()) == URL_LOAD_STATE_LOADED ? DOCUMENT_LOAD_FROM_STORE : DOCUMENT_LOAD_STARTED;
}

int CheckExpiryCacheMode(bool history) {
  // The default stands when there is no network group or the row is not found. A stored 1 or 4
  // ends as 2 below, while 0 and 3 pass unchanged.
  int32_t mode = history ? DOCUMENT_CACHE_BY_EXPIRY : DOCUMENT_CACHE_USE;
  if (const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK)) {
    const int32_t index = ExpiryRow(*network, history);
    if (index >= 0) mode = network->GetInt(index);
  }
  // Loading anew would drop the data the user may still be reading.
  if (mode != DOCUMENT_CACHE_USE && mode != DOCUMENT_CACHE_VALIDATE) mode = DOCUMENT_CACHE_BY_EXPIRY;
  return mode;
}

int LoadInlineUrl(const UrlHandle& url, MessageRouter* router, const UrlHandle& referrer, bool history) {
  DocumentLoadOptions options;
  options.history = history;
  options.cache_mode = CheckExpiryCacheMode(history);
  return LoadDocumentUrl(url, router, referrer, options);
}

// The leading :: selects the free function; a plain name would find this member, which takes no
// argument.
Status UrlHandle::FinishGeneratedData() const { return ::FinishGeneratedData(*this); }
