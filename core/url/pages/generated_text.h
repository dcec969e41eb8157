// Text the core writes into a URL's data for the pages it makes itself.
// The data is UTF-16 (little-endian, after a byte order mark) with the
// MIME type "text/html" and charset "utf-16"; it is loaded once finished.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class UrlHandle;

// How text is written.
inline constexpr int GENERATED_RAW = 0;
inline constexpr int GENERATED_ESCAPED = 1;             // markup characters as references
inline constexpr int GENERATED_ESCAPED_LINKS = 2;       // and "http://", "https://", "ftp://" runs as links
inline constexpr int GENERATED_XML_ESCAPED = 3;         // escaped for an XML document
inline constexpr int GENERATED_XML_ESCAPED_LINKS = 4;   // with links in the XHTML namespace

// Nothing for an empty text; STATUS_NO_MEMORY (also when the URL can have
// no data); STATUS_NOT_ALLOWED after the data was finished.
Status AppendGeneratedText(const UrlHandle& url, int mode, std::u16string_view text);
// Bytes, each taken as the character of that code (Latin-1).
Status AppendGeneratedTextNarrow(const UrlHandle& url, int mode, std::string_view bytes);
// The format's "%s" and the like filled in as UniString::AppendFormat does, written raw.
template <class... Args>
Status AppendGeneratedTextFormatted(const UrlHandle& url, const uni_char* format, const Args&... args) {
  UniString text;
  RETURN_IF_ERROR(text.AppendFormat(format, args...));
  return AppendGeneratedText(url, GENERATED_RAW,
                             std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length())));
}
// The data is complete: loaded, and the listeners told (headers first
// when they were not yet).
Status FinishGeneratedData(const UrlHandle& url);

// The text with "&", "<", ">", '"' and "'" written as references.
Status EscapeTextAsHtml(std::u16string_view text, UniString* out);
