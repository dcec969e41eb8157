#include "platforms/winmob/port/download/download_name.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u':'; }

bool IsRefused(char16_t c) {
  return c < 0x20 || c == 0x7F || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
         c == u'|';
}

}  // namespace

bool MakeSafeDownloadName(std::u16string_view suggested, std::u16string* name) {
  size_t start = suggested.size();
  while (start > 0 && !IsSeparator(suggested[start - 1])) --start;
  name->clear();
  for (char16_t c : suggested.substr(start)) {
    if (IsRefused(c)) continue;
    if (name->size() == DOWNLOAD_NAME_MAX) break;
    // A cut must not leave half of a surrogate pair.
    if (name->size() + 1 == DOWNLOAD_NAME_MAX && c >= 0xD800 && c <= 0xDBFF) break;
    name->push_back(c);
  }
  // Trailing dots and spaces vanish from file names on the device.
  while (!name->empty() && (name->back() == u'.' || name->back() == u' ')) name->pop_back();
  return !name->empty();
}
