// The cleaning of URL-valued attribute values written by hand into pages of
// every charset, before they become URLs: line breaks and tabs dropped,
// non-ASCII text percent-encoded in the page's charset where the network
// expects bytes, and the query of a mail or script address read back as
// text.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"

// What the cleaning reads of the document the value is in.
struct AttributeUrlDocument {
  const char* charset = "UTF-8";
  // "UTF8 Escape URLs" for the host of the document's URL.
  bool utf8_escape_urls = false;
  // The document's own URL is a file: URL.
  bool url_is_file = false;
};

// Cleans text[0, *length) in place within a buffer of capacity units (the
// terminator included): the result is at most capacity - 1 units, is cut
// between characters and never inside an escape it wrote, and is
// terminated; *length is updated. Without a document the charset is UTF-8
// and only the query is encoded. Answers text.
uni_char* CleanAttributeUrl(uni_char* text, int32_t* length, int32_t capacity, const AttributeUrlDocument* document);

// At most 4095 characters of the text cleaned as above with a capacity of
// 4095, in a new terminated copy; null when out of memory. The work is done
// in a buffer of its own, so no shared scratch text is held while the
// charset converters run.
Own<uni_char[]> CleanAttributeUrlCopy(std::u16string_view text, const AttributeUrlDocument* document);
