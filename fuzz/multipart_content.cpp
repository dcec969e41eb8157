// Drives the multipart body parser: the first byte picks the chunk size, the
// second whether the boundary is given or taken from the first "--" line,
// the rest is the body. Whole and cut bodies store the same parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/net/loaders/multipart_http_content.h"
#include "core/url/headers/name_value_list.h"
#include "fuzz/fuzz_support.h"

namespace {

class Events : public MultipartEvents {
 public:
  void Report(MessageId) override {}
  void LoadEnded() override {}
  void LoadFailed(int error) override { failed = error; }
  void PartCookies(const NameValueList&) override {}
  int failed = 0;
};

struct Stored {
  std::vector<std::string> parts;
  std::vector<int> codes;
  int failed = 0;
};

Stored Parse(const uint8_t* body, size_t size, size_t chunk, bool named) {
  Events events;
  Own<HttpMultipartContent> content = HttpMultipartContent::Make(
      nullptr, &events, 25, named ? "multipart/mixed; boundary=b" : "multipart/mixed", "");
  fuzz::Check(content != nullptr);
  Stored stored;
  for (size_t at = 0; at < size && !events.failed; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    (void)content->WriteRaw(body + at, n);
  }
  if (!events.failed) content->Finish();
  stored.failed = events.failed;
  for (size_t i = 0; const CacheContent* part = content->QueuedPart(i); ++i) {
    std::string bytes(static_cast<size_t>(part->Size()), '\0');
    fuzz::Check(part->CopyAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()) == bytes.size());
    stored.parts.push_back(bytes);
    stored.codes.push_back(part->ContentCode());
  }
  return stored;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t chunk = 1 + data[0] % 16;
  const bool named = (data[1] & 1) != 0;
  const Stored whole = Parse(data + 2, size - 2, size, named);
  const Stored cut = Parse(data + 2, size - 2, chunk, named);
  fuzz::Check(whole.failed == cut.failed);
  if (whole.failed) return 0;
  fuzz::Check(whole.parts == cut.parts);
  fuzz::Check(whole.codes == cut.codes);
  return 0;
}
