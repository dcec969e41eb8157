// The handle's side of the disk cache.
#include "core/url/cache/disk_cache.h"
#include "core/url/cache_content.h"
#include "core/url/url_handle.h"
#include "core/url/url_record.h"
#include "core/url/url_resource.h"

int UrlHandle::MoveToDiskCache(DiskCache* cache, int64_t now) const {
  UrlResource* resource = IsEmpty() ? nullptr : static_cast<UrlResource*>(Record()->Resource());
  const CacheContent* content = resource ? resource->Content() : nullptr;
  if (!content) return CACHE_ERR_NO_DATA;
  // Data read from a file is in a file already.
  if (content->GetKind() == CacheContent::Kind::LOCAL_FILE) return 0;
  if (!cache) return CACHE_ERR_NOT_CACHED;
  return cache->Store(*this, now, true);
}
