// A response header block read as the HTTP link keeps it, then what the
// HTTP loader takes from it for the URL: the suggested file name never
// holds ":", "/" or "\\" (nor is cut past a "?"), the refresh delay is a
// sane number and the range answer is one of its three values.
#include <cstdint>
#include <string>

#include "core/base/status/raise.h"
#include "core/net/loaders/http_loader_headers.h"
#include "core/url/headers/name_value_list.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int status = 200 + (data[0] % 8);  // 206 among them
  std::string block(reinterpret_cast<const char*>(data + 1), size - 1);
  NameValueList headers(NV_TABLE_HEADER_NAMES);
  if (headers.Parse(block, NV_PARSE_HEADER_BLOCK).IsError()) return 0;
  HttpResponseFacts facts;
  const Status read = RecoveryFrame::Run([&] { ReadResponseHeaderFacts(headers, status, &facts); });
  fuzz::Check(read.IsOk() || read == STATUS_NO_MEMORY);
  if (read.IsError()) return 0;
  const std::u16string_view name(facts.file_name.CStr(), static_cast<size_t>(facts.file_name.Length()));
  fuzz::Check(name.find_first_of(u":/\\?") == std::u16string_view::npos);
  fuzz::Check(facts.refresh_delay >= -1 && facts.refresh_delay <= 0x7fff);
  fuzz::Check(facts.ranges >= 0 && facts.ranges <= 2);
  fuzz::Check(facts.ranges != 1 || status != 206 || headers.FindByName("Accept-Ranges"));
  return 0;
}
