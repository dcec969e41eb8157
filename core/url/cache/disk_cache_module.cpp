/*
 * Ties one DiskCache to the running URL module. The cache is built and its index loaded at start,
 * then saved and freed at stop; in between, each function finds it through CurrentDiskCache and
 * does nothing without one. Finished loads go in through StoreLoadInDiskCache, come back through
 * RestoreFromDiskCache, and leave again through DropFromDiskCache. Of the failures, only a
 * shortage of memory is passed on.
 */
#include "core/url/cache/disk_cache_module.h"

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"

namespace {

constexpr int HTTP_OK = 200;

// Finds the word anywhere in the value and in any case: "max-age=0, No-Store" matches at index 11.
// A match at index 0 counts too, hence >= 0.
bool SaysNoStore(const UrlHandle& url, int id) {
  ByteString value;
  return url.CopyStringAttribute(id, &value).IsOk() && value.FindNoCase("no-store") >= 0;
}

}  // namespace

Own<DiskCache> StartDiskCacheOrRaise() {
  Own<DiskCache> cache = MakeOwn<DiskCache>();
  if (!cache) RaiseNoMemory();
  cache->ReadSettings(CurrentPrefGroup(PREF_GROUP_NETWORK));
  // Damage was told to the console and a missing folder leaves the cache
  // empty; only a shortage of memory stops the start.
  const Status loaded = cache->LoadIndex();
  if (loaded == STATUS_NO_MEMORY) RaiseNoMemory();
  return cache;
}

void StopDiskCache(Own<DiskCache>* cache) noexcept {
  if (!*cache) return;
  (*cache)->DropThisRunEntries();
  // Saved after the this-run-only entries are dropped, so the index is written without them.
  const Status saved = (*cache)->SaveIndex();
  if (saved == STATUS_NO_MEMORY) RecordErrorCondition(saved).Ignore();
  cache->reset();
}

DiskCache* CurrentDiskCache() noexcept {
  UrlModule* module = UrlModule::Current();
  return module ? module->DiskCacheStore() : nullptr;
}

void StoreLoadInDiskCache(const UrlHandle& url) {
  DiskCache* cache = CurrentDiskCache();
  if (!cache || url.IsEmpty()) return;
  const int type = url.Type();
  if (type != URL_TYPE_HTTP && type != URL_TYPE_HTTPS) return;
  // Anything but a complete 200 answer to method 0 stays out; a 206 part, for instance, must not
  // be served later as the whole document.
  if (url.GetIntAttribute(URL_INT_METHOD) != 0 || url.GetIntAttribute(URL_INT_HTTP_STATUS) != HTTP_OK ||
      url.GetIntAttribute(URL_INT_DATA_INCOMPLETE) != 0) {
    return;
  }
  if (SaysNoStore(url, URL_STR_CACHE_CONTROL) || SaysNoStore(url, URL_STR_PRAGMA)) return;
  // A URL the settings keep out, or one that does not fit, keeps its data
  // in memory; so does one whose body could not be written.
  const int stored = cache->Store(url, static_cast<int64_t>(GetCurrentTimeSeconds()));
  // Store answers with its own integer codes, not a Status, so the memory code is translated here.
  if (stored == CACHE_ERR_NO_MEMORY) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
}

void DropFromDiskCache(const UrlHandle& url) noexcept {
  DiskCache* cache = CurrentDiskCache();
  if (!cache || url.IsEmpty()) return;
  ByteString name;
  // Without memory for the name the entry stays; its body is whole as sent.
  if (url.BuildName(URL_FORM_NO_CREDENTIALS, false, &name).IsOk()) {
    cache->Remove(std::string_view(name.CStr(), static_cast<size_t>(name.Length())));
  }
}

bool RestoreFromDiskCache(const UrlHandle& url) {
  DiskCache* cache = CurrentDiskCache();
  if (!cache || url.IsEmpty()) return false;
  const int state = url.GetIntAttribute(URL_INT_LOAD_STATE);
  if (state == URL_LOAD_STATE_LOADED || state == URL_LOAD_STATE_LOADING) return false;
  const UrlResource* resource = static_cast<const UrlResource*>(url.Record()->Resource());
  // Data already present, or a reader still attached, would be disturbed by a restore. A URL
  // without a resource has neither.
  if (resource && ((resource->Content() && !resource->Content()->IsEmpty()) || resource->HasReaders())) return false;
  bool restored = false;
  const Status status = cache->Restore(url, static_cast<int64_t>(GetCurrentTimeSeconds()), &restored);
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
  // A miss is no error: Restore then leaves restored false, so both are checked.
  return status.IsOk() && restored;
}

int64_t DiskCacheFreeSpace() noexcept {
  const DiskCache* cache = CurrentDiskCache();
  return cache ? cache->FreeBytes() : 0;
}
