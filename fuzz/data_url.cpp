// Drives the data: URL decoder with arbitrary text after "data:". Decoding
// never grows the data past its escaped text, fails only with a reason, and
// a success re-encoded as escapes (plain) decodes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/url/data/data_url.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url = "data:";
  url.append(reinterpret_cast<const char*>(data), size);
  DataUrlContent content;
  Status status = DecodeDataUrl(url, &content);
  if (status.IsError()) {
    fuzz::Check(status == STATUS_BAD_FORMAT && content.error != nullptr && content.data.empty());
    return 0;
  }
  fuzz::Check(status == STATUS_OK && content.error == nullptr);
  fuzz::Check(!content.media_type.empty() && content.parameters.GetCount() >= 1);
  size_t comma = url.find(',');
  fuzz::Check(comma != std::string::npos && content.data.size() <= url.size() - comma - 1);

  static const char digits[] = "0123456789ABCDEF";
  std::string again = "data:,";
  for (unsigned char c : content.data) {
    again += '%';
    again += digits[c >> 4];
    again += digits[c & 15];
  }
  DataUrlContent round;
  fuzz::Check(DecodeDataUrl(again, &round) == STATUS_OK && round.data == content.data);
  fuzz::Check(round.media_type == DATA_URL_DEFAULT_TYPE);
  return 0;
}
