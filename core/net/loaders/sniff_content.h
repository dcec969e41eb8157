// Deciding what undetermined data is (content code 38) from the data itself:
// text or binary, HTML, XML, or an image format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/url/resource/url_resource.h"

class UrlReader;
class UrlResource;

// The element table of the markup layer: a positive code for a known HTML
// element name (any case), else 0. Without it no tag is known.
using HtmlTagCodeLookup = int (*)(std::string_view name);
void SetHtmlTagCodeLookup(HtmlTagCodeLookup lookup) noexcept;

// The image decoders' type check: the content code of the format the bytes
// start with, or -1. Without it no image is recognised.
using ImageTypeDetector = int (*)(const uint8_t* bytes, size_t length);
void SetImageTypeDetector(ImageTypeDetector detector) noexcept;
int DetectImageType(const uint8_t* bytes, size_t length);

// ASCII letters folded; any other byte compared as it is.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept;
inline bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// A "<" followed (after white space) by a known element name and one more byte.
bool ContainsHtmlTag(const uint8_t* bytes, size_t length);

// The code of the bytes. mime_type is the received type (empty: none);
// host seeds the charset guess (null: none). A server's "text/plain"
// (server_plain_text) is only ever text or binary. 38 when memory ran out:
// a failure to look is no answer about the bytes.
int SniffBytes(const uint8_t* bytes, size_t length, std::string_view mime_type, const char* host,
               bool server_plain_text);
// The code of what the reader can fetch now; null reader: by the MIME type.
// 38 when memory ran out.
int SniffContent(UrlResource* resource, UrlReader* reader);
// Settles a resource whose code is 38 once 512 bytes are stored or the load
// is over: the code, the sniffed flag and the MIME type. STATUS_NO_MEMORY,
// with the code still 38.
Status SettleContentType(UrlResource* resource);

// The URL layer's sniffing of pulled data: undetermined until 512 bytes are
// stored or the load is over, and when memory runs out.
class StoredContentSniffer final : public UrlContentSniffer {
 public:
  int Sniff(UrlResource* resource, const CacheContent& content) override;
};
