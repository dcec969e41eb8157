// "cookies4.dat" as found on the device, possibly cut short or damaged:
// loading never reads past a record, keeps only cookies within the rules,
// and what was loaded saves and loads back the same.
#include <cstdint>
#include <cstring>

#include "core/base/records/record_file.h"
#include "core/url/cookies/cookie_store.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int64_t NOW = 1800000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CookieStore store;
  MemoryRecordFileIo in(data, size);
  (void)store.Load(&in, NOW);

  CookieStore::CookieList list;
  fuzz::Check(store.ListCookies(&list, nullptr, nullptr, NOW).IsOk());
  for (const Cookie* c : list) {
    fuzz::Check(!c->name.IsEmpty() && !c->domain.IsEmpty() && !c->path.IsEmpty());
    fuzz::Check(c->name.Length() + c->value.Length() <= COOKIE_MAX_BYTES);
    fuzz::Check(!c->IsSession() && c->expires > NOW);
  }
  fuzz::Check(store.GetCount() <= COOKIE_MAX_TOTAL);

  MemoryRecordFileIo out;
  fuzz::Check(store.Save(&out, NOW).IsOk());
  CookieStore again;
  MemoryRecordFileIo back(out.Written().Data(), out.Written().Length());
  fuzz::Check(again.Load(&back, NOW).IsOk());
  fuzz::Check(again.GetCount() == store.GetCount());

  UrlSchemeTable schemes;
  UrlParts url;
  fuzz::Check(ParseUrlName(schemes, "https://www.example.com/", nullptr, &url).IsOk());
  ByteString first, second;
  int version = 0;
  fuzz::Check(store.BuildCookieHeader(url, NOW, &first, &version).IsOk());
  fuzz::Check(again.BuildCookieHeader(url, NOW, &second, &version).IsOk());
  fuzz::Check(std::strcmp(first.CStr(), second.CStr()) == 0);
  return 0;
}
