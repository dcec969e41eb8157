// Decoding of data: URLs (media type, optional ";base64", percent-escaped
// data), the way the data: loader reads them. The URL comes without its
// fragment, as every loader gets it.
#pragma once

#include <string>
#include <string_view>

#include "core/base/status/status.h"
#include "core/url/headers/name_value_list.h"

inline constexpr const char DATA_URL_DEFAULT_TYPE[] = "text/plain;charset=US-ASCII";

struct DataUrlContent {
  // The text before the first ",", ";base64" at its end taken off and white
  // space around it dropped, or DATA_URL_DEFAULT_TYPE when that is empty.
  std::string media_type;
  // media_type split as a MIME type (the first item) and its parameters,
  // with the parameter-word keywords.
  NameValueList parameters{NV_TABLE_PARAMETER_WORDS};
  bool base64 = false;
  std::string data;
  // Why decoding failed, for the console and the error page; null on success.
  const char* error = nullptr;
};

// Decodes "data:[media type][;base64],data" (the scheme in any case) into
// *out, which should be fresh. The media type is taken as written: its
// escapes stay. The data is percent-decoded first (a "%" without two hex
// digits stays as it is), then, with ";base64", read as base64, where bytes
// outside the alphabet are passed over and the first padding that completes
// a group ends the data.
// STATUS_BAD_FORMAT with out->error set: not a data: URL, no ",", or base64
// data that ends inside a group; STATUS_NO_MEMORY.
Status DecodeDataUrl(std::string_view url, DataUrlContent* out) noexcept;
