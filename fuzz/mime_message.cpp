// A stored message read into parts twice: whole, and in pieces whose sizes
// the input draws. Both give the same parts with the same types and bytes;
// the pieces run is shown after every piece, and its page is complete.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/module/core.h"
#include "core/base/time/core_clock.h"
#include "core/mail/mime_display.h"
#include "core/mail/mime_part_factory.h"
#include "core/mail/mime_part_list.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "fuzz/fuzz_support.h"

namespace {

// Appends one part to `out`, calling itself for nested lists: a list becomes "(" + its children +
// ")", a leaf becomes "[type:bytes]". A list holding one text/plain part with the bytes "hi" gives
// "([text/plain:hi])", so nesting, order, types and bytes all show up in one string compare. A
// leaf whose URL is empty adds nothing.
void Describe(const MimePartReader* part, std::string* out) {
  if (const auto* list = dynamic_cast<const MimePartList*>(part)) {
    *out += "(";
    for (const MimePartReader* sub = list->FirstPart(); sub; sub = MimePartList::NextPart(sub)) Describe(sub, out);
    *out += ")";
    return;
  }
  const UrlHandle url = part->GetPartUrl();
  if (url.IsEmpty()) return;
  ByteString type;
  fuzz::Check(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type).IsOk());
  *out += "[";
  *out += type.CStr();
  *out += ":";
  const UrlResource* resource = url.EnsureResource();
  // A part without a resource or without content still writes its type, as "[type:]".
  if (const CacheContent* content = resource ? resource->Content() : nullptr) {
    std::string bytes(content->Size(), '\0');
    content->CopyAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    *out += bytes;
  }
  *out += "]";
}

// The parts of the message; pieces of 0 mean whole.
std::string Read(UrlService* service, std::string_view headers, std::string_view body, const uint8_t* sizes,
                 size_t size_count) {
  MimeMessageContext context(service);
  // Declared after the context, so the part is destroyed first, while the context it was created
  // with still exists.
  Own<MimePartReader> part;
  if (CreateMimePartFromText(&context, nullptr, headers, MimePartSettings(), UrlHandle(), &part) != STATUS_OK) {
    return "refused";
  }
  UrlHandle page;
  fuzz::Check(service->MakeUrlNarrow(&page, nullptr, "nimbo:mail", true).IsOk());
  UrlResource* resource = page.EnsureResource();
  CacheContent* content = nullptr;
  fuzz::Check(resource && resource->EnsureContent(&content).IsOk());
  const bool show = size_count > 0;
  size_t next_size = 0;
  for (size_t at = 0; at < body.size();) {
    // `% 64 + 1` gives 1 to 64, so a zero byte still moves the loop on; a size byte of 130 gives 3
    // bytes. The sizes are reused in turn until the body ends, and `substr` shortens the last
    // piece. An empty body is never fed and goes straight to Finish.
    const size_t piece = size_count ? sizes[next_size++ % size_count] % 64 + 1 : body.size();
    const std::string_view chunk = body.substr(at, piece);
    const Status status = part->Feed(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    fuzz::Check(status == STATUS_OK || status == STATUS_MISSING);
    if (show) fuzz::Check(part->Display(page, content).IsOk());
    at += chunk.size();
  }
  const Status finished = part->Finish();
  fuzz::Check(finished == STATUS_OK || finished == STATUS_MISSING);
  if (show) {
    fuzz::Check(part->Display(page, content).IsOk());
    fuzz::Check(content->IsFinished());
  }
  std::string description = part->HasDecodingError() ? "E" : "";
  Describe(part.get(), &description);
  return description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    // The service lives in its own block so that it is destroyed before `Core::Delete`.
    UrlService service;
    fuzz::Check(service.Init().IsOk());
    // Three bytes of piece sizes, then the message up to its empty line.
    const std::string_view message(reinterpret_cast<const char*>(data + 3), size - 3);
    size_t split = message.find("\n\n");
    size_t skip = 2;
    const size_t crlf = message.find("\r\n\r\n");
    // The earlier of the two kinds of empty line wins. The headers keep their last line break and
    // the body starts after the empty line: "A: b\r\n\r\nhi" has `crlf` 4, so the headers are the
    // first 6 bytes and the body starts at 8. With bare LFs the split is 5 and the body starts at
    // 6.
    if (crlf != std::string_view::npos && (split == std::string_view::npos || crlf < split)) {
      split = crlf + 2;
      skip = 2;
    } else if (split != std::string_view::npos) {
      split += 1;
      skip = 1;
    }
    const std::string_view headers = split == std::string_view::npos ? message : message.substr(0, split);
    const std::string_view body = split == std::string_view::npos ? std::string_view() : message.substr(split + skip);
    const std::string whole = Read(&service, headers, body, nullptr, 0);
    const std::string pieces = Read(&service, headers, body, data, 3);
    // `substr` with the comparison as its start drops a leading "E", so the two runs may differ in
    // the decoding error mark but not in the parts. An empty description is fine here, since `[0]`
    // of an empty string reads the terminating null.
    fuzz::Check(whole.substr(whole[0] == 'E') == pieces.substr(pieces[0] == 'E') || whole == "refused");
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
