// The URL module's disk cache: its index read at start-up and written at
// shut-down, finished loads stored in it and unloaded documents given
// their stored data before they load.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/url/cache/disk_cache.h"

class UrlHandle;

// Settings from the network group; the index of the cache folder read
// (a missing or unreadable folder gives an empty cache). Raises when
// memory runs out.
Own<DiskCache> StartDiskCacheOrRaise();
// Saves the index (or empties the cache under "Empty On Exit") and frees it.
void StopDiskCache(Own<DiskCache>* cache) noexcept;
// The running module's cache, or null.
DiskCache* CurrentDiskCache() noexcept;

// A finished whole load of an http or https URL, fetched with GET,
// answered 200 and not marked "no-store", goes into the cache when its
// settings keep such data.
void StoreLoadInDiskCache(const UrlHandle& url);
// Data found bad after its load finished (a coding that does not decode)
// is no copy to serve again: the URL's entry and body go.
void DropFromDiskCache(const UrlHandle& url) noexcept;
// An unloaded URL without data is given what the cache holds for it (load
// state 2). True when it was.
bool RestoreFromDiskCache(const UrlHandle& url);
// The bytes a copy into the cache may still use (0 without a cache).
int64_t DiskCacheFreeSpace() noexcept;
