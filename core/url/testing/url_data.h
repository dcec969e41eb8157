// Everything a URL's reader hands out, read to its end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_handle.h"

// Drains a URL's reader into one string, alternating FetchMore and Discard until a fetch yields
// zero bytes, whatever the more flag says. Without a reader it returns a marker text instead.
inline std::string UrlData(const UrlHandle& url) {
  Own<UrlReader> reader;
  EXPECT_EQ(url.GetReader(nullptr, false, true, false, nullptr, CONTENT_UNDETERMINED, 0, &reader), STATUS_OK);
  if (!reader) return "<no data>";
  std::string got;
  for (;;) {
    bool more = false;
    size_t n = reader->FetchMore(&more);
    got.append(reinterpret_cast<const char*>(reader->Data()), n);
    reader->Discard(n);
    if (n == 0) return got;
  }
}
