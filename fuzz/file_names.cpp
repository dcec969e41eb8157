// Server-chosen file names and URL names through the name a window
// suggests for saving: the name fits its buffer, holds no separator,
// reserved or control character, and is never "." or "..".
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/pages/windows/browser_window.h"
#include "core/url/resource/content_codes.h"
#include "fuzz/fuzz_support.h"

namespace {

bool IsRefused(char16_t c) {
  return c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
         c == u'"' || c == u'<' || c == u'>' || c == u'|';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int codes[] = {CONTENT_HTML, CONTENT_WML, CONTENT_TEXT, CONTENT_UNKNOWN};
  const int code = codes[data[0] % 4];
  const int32_t buffer_size = data[1];
  data += 2;
  size -= 2;
  // Two bytes a unit; a zero unit ends the server's name, the rest is the URL.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  const size_t split = units.find(u'\0');
  const std::u16string source = units.substr(0, split);
  const std::u16string full =
      split == std::u16string::npos ? std::u16string() : units.substr(split + 1);

  std::vector<char16_t> out(size_t(buffer_size) + 1, u'#');
  SuggestFileNameFrom(source.c_str(), full.c_str(), code, out.data(), buffer_size);
  // Nothing is written past the buffer's end.
  fuzz::Check(out[size_t(buffer_size)] == u'#');
  if (buffer_size == 0) return 0;
  const std::u16string name(out.data());
  fuzz::Check(name.size() < size_t(buffer_size));
  for (char16_t c : name) fuzz::Check(!IsRefused(c));
  fuzz::Check(name != u"." && name != u"..");
  return 0;
}
