// For the fuzz targets over generated pages: a page's text as UTF-16.
#pragma once

#include <string>

#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// The page's data read to its end, as UTF-16 after its byte order mark;
// empty when the URL gives no reader.
inline std::u16string UrlPageUnits(const UrlHandle& url) {
  Own<UrlReader> reader;
  if (url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader).IsError() || !reader) {
    return {};
  }
  std::string bytes;
  bool more = false;
  while (const size_t n = reader->FetchMore(&more)) {
    bytes.append(reinterpret_cast<const char*>(reader->Data()), n);
    reader->Discard(n);
  }
  return Utf16FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 2, true);
}

}  // namespace fuzz
