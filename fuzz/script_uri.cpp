// Drives the URI percent coding. The input's bytes, taken as text, are
// decoded; taken in pairs as UTF-16, encoded. An encoding is ASCII and
// decodes back to its text; a decoding is never longer than its text and
// encodes to a text that decodes to it again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/script/library/script_uri_text.h"
#include "fuzz/fuzz_support.h"

namespace {

// The sets of the four URI functions and none; none of them holds "%".
constexpr std::u16string_view SETS[] = {u";/?:@&=+$,-_.!~*'()#", u"-_.!~*'()", u";/?:@&=+$,#", u""};

bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u >= 0xdc00 && u <= 0xdfff) return true;
    if (u >= 0xd800 && u <= 0xdbff) {
      if (i + 1 >= text.size() || text[i + 1] < 0xdc00 || text[i + 1] > 0xdfff) return true;
      ++i;
    }
  }
  return false;
}

void CheckEncoding(std::u16string_view text, std::u16string_view keep) {
  std::u16string encoded;
  bool ok = EncodeUriText(text, keep, &encoded);
  fuzz::Check(ok == !HasLoneSurrogate(text));
  if (!ok) return;
  for (char16_t u : encoded) fuzz::Check(u < 0x80);
  std::u16string back;
  fuzz::Check(DecodeUriText(encoded, u"", &back) && back == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::u16string_view set = SETS[data[0] % 4];
  std::u16string narrow(data + 1, data + size);
  std::u16string decoded;
  if (DecodeUriText(narrow, set, &decoded)) {
    fuzz::Check(decoded.size() <= narrow.size());
    CheckEncoding(decoded, set);
  }
  std::u16string wide;
  for (size_t i = 1; i + 1 < size; i += 2) wide.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  CheckEncoding(wide, set);
  return 0;
}
