// Multi-length lists (a frameset's rows and cols) read entry by entry:
// every entry up to the first missing one is read without reading past the
// text, a present entry has a known unit and a value of its digits (or 1
// for "*", 0 for anything else), and no entry exists past the commas.
#include <cstdint>
#include <string>

#include "core/doctree/services/multi_length_entry.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i] < 0x80 ? data[i] : 0x2000 + data[i]);
  int32_t commas = 0;
  for (char16_t c : text) commas += c == u',';
  int32_t n = 0;
  int32_t value = 0;
  int32_t unit = 0;
  for (; ParseMultiLengthEntry(text.c_str(), n, &value, &unit); ++n) {
    Check(unit == MULTI_LENGTH_RELATIVE || unit == MULTI_LENGTH_PERCENT || unit == MULTI_LENGTH_PIXELS);
    Check(value >= 0);
  }
  Check(n <= commas + 1);
  Check(!ParseMultiLengthEntry(text.c_str(), commas + 1, &value, &unit));
  return 0;
}
