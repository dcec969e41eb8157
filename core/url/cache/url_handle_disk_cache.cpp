// The handle's side of the disk cache.
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

int UrlHandle::MoveToDiskCache(DiskCache* cache, int64_t now) const {
  UrlResource* resource = IsEmpty() ? nullptr : static_cast<UrlResource*>(Record()->Resource());
  const CacheContent* content = resource ? resource->Content() : nullptr;
  if (!content) return CACHE_ERR_NO_DATA;
  // Data read from a file is in a file already.
  if (content->GetKind() == CacheContent::Kind::LOCAL_FILE) return 0;
  if (!cache) return CACHE_ERR_NOT_CACHED;
  return cache->Store(*this, now, true);
}

int UrlHandle::CopyDataToFileViaCache(const uni_char* path) const {
  const UrlResource* resource = IsEmpty() ? nullptr : Record()->OwnResource();
  if (!resource) return CACHE_ERR_NO_DATA;
  // An archive is saved as the message it is, not as its display.
  const MimeDecodingContent* mime = resource->MimeDecoding();
  const CacheContent* content = mime && mime->Raw() ? mime->Raw() : resource->Content();
  if (!content || !content->IsFinished()) return CACHE_ERR_NO_DATA;
  const Status copied = content->CopyToFile(path);
  if (copied == STATUS_OK) return 0;
  return copied == STATUS_NO_MEMORY ? CACHE_ERR_NO_MEMORY : CACHE_ERR_WRITE;
}
