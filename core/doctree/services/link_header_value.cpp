#include "core/doctree/services/link_header_value.h"

#include "core/base/strings/uni_cstring.h"

namespace {

size_t SkipWhiteSpace(std::u16string_view text, size_t at) noexcept {
  while (at < text.size() && UniIsWhiteSpace(text[at])) ++at;
  return at;
}

}  // namespace

const uni_char* ParseLinkHeaderValue(std::u16string_view text, size_t* position, int32_t* length,
                                     bool* ends_link) noexcept {
  *ends_link = false;
  *length = 0;
  size_t at = SkipWhiteSpace(text, *position);
  *position = at;
  if (at >= text.size() || text[at] != u'=') return nullptr;
  at = SkipWhiteSpace(text, at + 1);
  size_t start = at;
  size_t end = at;
  if (at < text.size() && (text[at] == u'"' || text[at] == u'\'')) {
    start = at + 1;
    end = text.find(text[at], start);
    if (end == std::u16string_view::npos) {
      *position = text.size();
      return nullptr;
    }
    at = end + 1;
  } else {
    while (end < text.size() && text[end] != u',' && text[end] != u';') ++end;
    at = end;
  }
  *length = static_cast<int32_t>(end - start);
  while (at < text.size() && text[at] != u',' && text[at] != u';') ++at;
  if (at < text.size()) {
    *ends_link = text[at] == u',';
    ++at;
  }
  *position = at;
  return text.data() + start;
}
