// Texts through the e-mail and url checks and through page patterns: the
// first byte picks the check; a pattern ends at the first 0 byte, the text
// follows, and byte pairs above 0xF0 stand for characters beyond Latin-1.
// Every check ends within its step budget (a run past it is a timeout), an
// e-mail that passes holds one "@" and no space, a url that passes begins
// with a letter and holds a ":", and a pattern that matches everything
// passes every text.
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/forms/validation/form_validation.h"
#include "fuzz/fuzz_support.h"

namespace {

std::u16string Widen(const uint8_t* data, size_t size) {
  std::u16string out;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] >= 0xF0 && i + 1 < size) {
      out += static_cast<char16_t>((data[i] & 0x0F) << 12 | data[i + 1] << 4 | 0xA);
      ++i;
    } else {
      out += static_cast<char16_t>(data[i]);
    }
  }
  return out;
}

void Run(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t pick = data[0] % 3;
  ++data;
  --size;
  if (pick == 0) {
    const std::u16string text = Widen(data, size);
    if (IsValidEmail(text)) {
      fuzz::Check(text.find(u'@') != std::u16string::npos && text.find(u' ') == std::u16string::npos);
    }
    ValidityFlags bits = 0;
    fuzz::Check(IsInvalidEmail(&bits, text) == (bits == VALIDITY_TYPE_MISMATCH));
    return;
  }
  if (pick == 1) {
    const std::u16string text = Widen(data, size);
    if (IsValidUrl(text)) {
      fuzz::Check(!text.empty() && ((text[0] | 0x20) >= u'a' && (text[0] | 0x20) <= u'z'));
      fuzz::Check(text.find(u':') != std::u16string::npos);
    }
    return;
  }
  size_t end = 0;
  while (end < size && data[end] != 0) ++end;
  const std::u16string pattern = Widen(data, end);
  const std::u16string text = end < size ? Widen(data + end + 1, size - end - 1) : std::u16string();
  (void)MatchesWholePattern(pattern, text);
  fuzz::Check(MatchesWholePattern(u"[\\s\\S]*", text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  Run(data, size);
  Core::Delete();
  return 0;
}
