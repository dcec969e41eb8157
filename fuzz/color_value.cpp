// Colour keywords and values over arbitrary text: a found keyword names a
// row whose name equals the text without regard to case, the index and the
// value look-ups agree, a parsed colour is -1 or 24 bits, and a formatted
// value always fits its buffer.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/doctree/names/colors.h"
#include "core/doctree/text/document_text.h"
#include "fuzz/fuzz_support.h"

namespace {

uni_char Lower(uni_char c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);

  const int32_t index = LookupColorKeywordIndex(text);
  const int32_t value = LookupColorKeyword(text);
  fuzz::Check((index == -1) == (value == -1));
  if (index != -1) {
    fuzz::Check((index & COLOR_NAMED) != 0);
    const char* name = GetColorKeywordName(index & COLOR_INDEX_MASK);
    fuzz::Check(name != nullptr && std::strlen(name) == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] < 128) fuzz::Check(Lower(text[i]) == static_cast<uni_char>(name[i]));
    }
    fuzz::Check(ResolveColorValue(static_cast<uint32_t>(index)) == static_cast<uint32_t>(value));
  }

  for (int flags = 0; flags < 8; ++flags) {
    const int32_t parsed = ParseColorValue(text, flags & 1, flags & 2, flags & 4);
    fuzz::Check(parsed == -1 || (parsed >= 0 && parsed <= 0xFFFFFF));
  }

  uint32_t word;
  std::memcpy(&word, data, sizeof word);
  const uint32_t resolved = ResolveColorValue(word);
  if ((word & COLOR_NAMED) == 0) fuzz::Check(resolved == word);
  for (bool hex : {false, true}) {
    uni_char out[COLOR_TEXT_SIZE + 1];
    out[COLOR_TEXT_SIZE] = 0x5A5A;
    const int32_t length = FormatColorValue(word, out, hex);
    fuzz::Check(length > 0 && length < COLOR_TEXT_SIZE && out[length] == 0 && out[COLOR_TEXT_SIZE] == 0x5A5A);
    if (hex) fuzz::Check(length == 7 && out[0] == u'#');
  }
  return 0;
}
