/*
 * Turns cache error codes and HTTP statuses into a Status for callers and into string ids of the
 * language file. The functions share no state and can be called in any order.
 */
#include "core/url/cache/cache_errors.h"

#include <algorithm>
#include <iterator>

#include "core/url/cache/disk_cache.h"
#include "core/url/service/net_errors.h"

namespace {

// The statuses with a text of their own, in order.
constexpr int DESCRIBED_STATUSES[] = {204, 205, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410, 411,
                                      412, 413, 414, 415, 416, 417, 500, 501, 502, 503, 504, 505};

// Network and load error codes start here (net_errors.h).
constexpr int FIRST_NETWORK_CODE = NETERR_FILE_TYPE;

}  // namespace

Status MapCacheError(int code) noexcept {
  switch (code) {
    case 0: return STATUS_OK;
    case CACHE_ERR_NOT_CACHED: return STATUS_NOT_ALLOWED;
    case CACHE_ERR_NO_DATA: return STATUS_FILE_NOT_FOUND;
    case CACHE_ERR_WRITE:
    case CACHE_ERR_NO_MEMORY: return STATUS_DISK_FULL;
    default: return STATUS_ERROR;
  }
}

int32_t CacheErrorText(int code) noexcept {
  switch (code) {
    case 0: return 0;
    case CACHE_ERR_NO_MEMORY:
    case CACHE_ERR_NO_FILE_NAME:
    case CACHE_ERR_WRITE:
    case CACHE_ERR_NO_DATA:
    case CACHE_ERR_NOT_CACHED: return CACHE_ERROR_TEXT_BASE + code;
    // A code below the network range that has no case above gives 0, so an unknown code gets no
    // text rather than a wrong id.
    default: return code >= FIRST_NETWORK_CODE ? code : 0;
  }
}

int32_t HttpStatusToStringId(int status) noexcept {
  // Binary search needs DESCRIBED_STATUSES in rising order. 404 is listed and gives 35404; 418 is
  // not and falls to its class, 35400.
  if (std::binary_search(std::begin(DESCRIBED_STATUSES), std::end(DESCRIBED_STATUSES), status)) {
    return HTTP_STATUS_TEXT_BASE + status;
  }
  if (status >= 400 && status < 500) return HTTP_STATUS_TEXT_BASE + 400;
  if (status >= 500 && status < 600) return HTTP_STATUS_TEXT_BASE + 500;
  return 0;
}
