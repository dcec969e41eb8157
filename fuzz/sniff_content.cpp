// Drives content sniffing: bytes with and without a MIME type, as a server's
// "text/plain" and as a file's. A server's text/plain is only ever text or
// binary; the same bytes always give the same code; a found tag starts
// with "<".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/net/loaders/sniff_content.h"
#include "core/url/resource/content_codes.h"
#include "fuzz/fuzz_support.h"

namespace {

int SomeTags(std::string_view name) {
  return name == "p" || name == "html" || name == "B" || name == "div" ? 1 : 0;
}

int GifHeader(const uint8_t* bytes, size_t length) {
  return length >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8' ? CONTENT_GIF : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetHtmlTagCodeLookup(&SomeTags);
  SetImageTypeDetector(&GifHeader);
  const bool tag = ContainsHtmlTag(data, size);
  fuzz::Check(!tag || std::string_view(reinterpret_cast<const char*>(data), size).find('<') != std::string_view::npos);
  const int plain = SniffBytes(data, size, "text/plain", nullptr, true);
  fuzz::Check(plain == CONTENT_TEXT || plain == CONTENT_UNKNOWN);
  const int untyped = SniffBytes(data, size, "", "example.com", false);
  fuzz::Check(untyped == SniffBytes(data, size, "", "example.com", false));
  fuzz::Check(untyped == CONTENT_HTML || untyped == CONTENT_XML || untyped == CONTENT_TEXT ||
              untyped == CONTENT_UNKNOWN || untyped == CONTENT_GIF);
  const int typed = SniffBytes(data, size, "text/plain", nullptr, false);
  fuzz::Check(typed != CONTENT_HTML || plain == CONTENT_TEXT);
  return 0;
}
