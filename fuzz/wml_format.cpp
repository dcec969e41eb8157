// WML format masks and values of any text: the mask ends at the first 0
// byte, the value follows, and byte pairs above 0xF0 stand for characters
// beyond Latin-1. A mask of letters alone accepts only a value of its
// length whose every character matches; the value escaped character by
// character is accepted, and one character more is not.
#include <cstdint>
#include <string>

#include "core/base/module/core.h"
#include "core/forms/wml/wml_input_mask.h"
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

bool IsLettersOnly(const std::u16string& mask) {
  for (char16_t c : mask) {
    if (std::u16string_view(u"AaNnXxMm").find(c) == std::u16string_view::npos) return false;
  }
  return !mask.empty();
}

void Run(const uint8_t* data, size_t size) {
  size_t end = 0;
  while (end < size && data[end] != 0) ++end;
  const std::u16string mask = Widen(data, end);
  const std::u16string value =
      end < size ? Widen(data + end + 1, size - end - 1) : std::u16string();

  const bool accepted = WmlMaskAccepts(mask, value);
  if (IsLettersOnly(mask)) {
    bool expected = mask.size() == value.size();
    for (size_t i = 0; expected && i < mask.size(); ++i)
      expected = WmlFormatCharMatches(mask[i], value[i]);
    fuzz::Check(accepted == expected);
  }
  std::u16string escaped;
  for (char16_t c : value) {
    escaped += u'\\';
    escaped += c;
  }
  fuzz::Check(WmlMaskAccepts(escaped, value));
  if (!value.empty()) fuzz::Check(!WmlMaskAccepts(escaped, value + value.back()));
  fuzz::Check(WmlMaskAccepts(u"*M", value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  Run(data, size);
  Core::Delete();
  return 0;
}
