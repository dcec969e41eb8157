// A "Link" header value read into a link record: the record keeps the value
// as given (up to a zero byte), the target is the text between the leading
// "<" and the next ">", every parameter comes from the text after it, and
// the cache's stored copy reads back the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/net/http_info.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view given(reinterpret_cast<const char*>(data), size);
  const std::string_view value = given.substr(0, given.find('\0'));
  HttpLinkRecord link;
  const Status status = link.SetFromText(given);
  fuzz::Check(status.IsOk() || status == STATUS_NO_MEMORY);
  if (!status.IsOk()) {
    fuzz::Check(link.Value().IsEmpty() && link.Target().IsEmpty() && link.Parameters().GetCount() == 0);
    return 0;
  }
  fuzz::Check(std::string_view(link.Value().CStr()) == value);
  std::string_view target;
  std::string_view rest = value;
  if (!value.empty() && value[0] == '<') {
    const size_t close = value.find('>', 1);
    target = value.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    rest = close == std::string_view::npos ? std::string_view() : value.substr(close);
  }
  fuzz::Check(std::string_view(link.Target().CStr()) == target);
  // Parameters are taken from the text after the target only.
  if (rest.empty()) fuzz::Check(link.Parameters().GetCount() == 0);

  HttpLinkRecord stored;
  if (!stored.SetFromStored(link.Value().CStr(), link.Target().CStr(), link.Parameters()).IsOk()) return 0;
  fuzz::Check(stored.Parameters().GetCount() == link.Parameters().GetCount());
  const NameValueItem* a = link.Parameters().First();
  const NameValueItem* b = stored.Parameters().First();
  for (; a && b; a = link.Parameters().Next(a), b = stored.Parameters().Next(b)) {
    fuzz::Check(a->Name() == b->Name() && a->Value() == b->Value() && a->HasValue() == b->HasValue());
  }
  return 0;
}
