// Typed addresses: the first byte picks the flags, the rest is the text
// (UTF-8, else one byte a character). A usable answer names a scheme, holds
// no white space at its ends and no control character, and stands for
// itself when typed again.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/url/model/typed_address.h"
#include "core/url/model/url_scheme_table.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int flags = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  UniString typed;
  if (!typed.SetFromUtf8(bytes.data(), static_cast<int>(bytes.size())).IsOk() &&
      !typed.SetFrom8(bytes.data(), static_cast<int>(bytes.size())).IsOk()) {
    return 0;
  }
  static UrlSchemeTable schemes;
  UniString out;
  const Status status = NormalizeTypedAddress(
      schemes, std::u16string_view(typed.CStr(), static_cast<size_t>(typed.Length())), flags, &out);
  fuzz::Check(status == STATUS_OK || status == STATUS_BAD_FORMAT);
  if (status != STATUS_OK) return 0;

  const std::u16string_view name(out.CStr(), static_cast<size_t>(out.Length()));
  fuzz::Check(!name.empty() && name.find(u':') != std::u16string_view::npos);
  for (char16_t c : name) fuzz::Check(c >= 0x20 && c != 0x7f);
  fuzz::Check(name.front() != u' ' && name.back() != u' ');

  UniString again;
  fuzz::Check(NormalizeTypedAddress(schemes, name, 0, &again).IsOk());
  fuzz::Check(again.Length() == out.Length() &&
              std::memcmp(again.CStr(), out.CStr(), sizeof(uni_char) * static_cast<size_t>(out.Length())) == 0);
  return 0;
}
