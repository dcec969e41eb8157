// Character references decoded in place over arbitrary text and flags: the
// text never grows, nothing past the count is read or written (the buffer
// is exactly the count, so the sanitizer sees any overrun), and a text
// without '&' comes back unchanged.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/doctree/text/document_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::u16string text = fuzz::SeamTestText(data, size);
  CharacterReferenceFlags flags;
  flags.strict_latin1 = data[1] & 1;
  flags.keep_tab = data[1] & 2;
  flags.no_break_space_as_space = data[1] & 4;

  const int32_t count = static_cast<int32_t>(text.size());
  std::unique_ptr<uni_char[]> buffer(new uni_char[text.size() ? text.size() : 1]);
  std::memcpy(buffer.get(), text.data(), text.size() * sizeof(uni_char));
  const int32_t length = DecodeCharacterReferences(buffer.get(), count, flags);
  fuzz::Check(length >= 0 && length <= count);
  if (length < count) fuzz::Check(buffer[length] == 0);
  if (text.find(u'&') == std::u16string::npos) {
    fuzz::Check(length == count && std::memcmp(buffer.get(), text.data(), text.size() * sizeof(uni_char)) == 0);
  }
  // Decoding is done in one pass: the output is at most as long as the input
  // even when decoded again.
  fuzz::Check(DecodeCharacterReferences(buffer.get(), length, flags) <= length);
  return 0;
}
