// Host names beyond ASCII: the encoded form is ASCII without upper case,
// within the limits and encodes to itself; an encoded label decodes within
// its buffer, and what decodes encodes without failing.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/url/model/host_ace.h"
#include "core/url/model/punycode.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view host(reinterpret_cast<const char*>(data), size);
  ByteString ace;
  if (!HostToAce(host, &ace).IsOk()) return 0;
  const std::string_view text(ace.CStr(), static_cast<size_t>(ace.Length()));
  fuzz::Check(text.size() <= URL_MAX_HOST_BYTES);
  for (char c : text) fuzz::Check(static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z'));

  ByteString again;
  fuzz::Check(HostToAce(text, &again).IsOk() && std::strcmp(again.CStr(), ace.CStr()) == 0);

  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view label = text.substr(start, end - start);
    if (label.starts_with("xn--")) {
      uint32_t points[64];
      size_t count = 0;
      if (PunycodeDecode(label.substr(4), points, 64, &count).IsOk()) {
        fuzz::Check(count <= 64);
        ByteString encoded;
        fuzz::Check(PunycodeEncode(std::span<const uint32_t>(points, count), &encoded).IsOk());
      }
    }
    start = end + 1;
  }
  return 0;
}
