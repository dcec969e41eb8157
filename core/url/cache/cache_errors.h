// What the cache's error codes (the CACHE_ERR_ answers of disk_cache.h)
// and HTTP statuses mean to callers: a status to pass up and the language
// file's text for each.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

// The language file's texts of the cache errors: this base plus the code.
inline constexpr int32_t CACHE_ERROR_TEXT_BASE = 34000;
// The texts describing HTTP statuses: this base plus the status.
inline constexpr int32_t HTTP_STATUS_TEXT_BASE = 35000;

// STATUS_OK for 0; STATUS_NOT_ALLOWED when the settings keep the data out,
// STATUS_FILE_NOT_FOUND when there is no data, STATUS_DISK_FULL when the
// body could not be written or memory ran out, STATUS_ERROR otherwise.
Status MapCacheError(int code) noexcept;
// The string id of a cache or network error code's text (a network code
// is its own id); 0 for 0 and for codes of neither kind.
int32_t CacheErrorText(int code) noexcept;
// The string id of the text describing the HTTP status: its own for the
// statuses listed in the language file, else the one of its class (400,
// 500); 0 for the statuses that need none (below 400 but 204 and 205).
int32_t HttpStatusToStringId(int status) noexcept;
