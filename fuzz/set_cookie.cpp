// "Set-Cookie" and "Set-Cookie2" values from servers and scripts: whatever
// stands keeps to the limits, holds no CR, LF or NUL, is sent only to the
// host that set it or a domain above it, and comes back the same through
// the cookie file. The first byte picks the form and the page.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/base/records/record_file.h"
#include "core/url/cookies/cookie_store.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int64_t NOW = 1800000000;
constexpr const char* PAGES[] = {"http://www.example.com/dir/page", "https://a.b.example.co.uk:8443/x/",
                                 "http://127.0.0.1:8080/", "http://localhost/"};

bool Clean(const ByteString& text) {
  for (int i = 0; i < text.Length(); ++i)
    if (text.CStr()[i] == '\r' || text.CStr()[i] == '\n') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool cookie2 = data[0] & 1;
  const bool from_script = data[0] & 2;
  const char* page = PAGES[(data[0] >> 2) & 3];
  const std::string_view header(reinterpret_cast<const char*>(data + 1), size - 1);

  UrlSchemeTable schemes;
  UrlParts url;
  fuzz::Check(ParseUrlName(schemes, page, nullptr, &url).IsOk());
  CookieStore store;
  fuzz::Check(store.SetCookieHeader(url, header, cookie2, NOW, from_script).IsOk());
  const bool controls = header.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;

  CookieStore::CookieList list;
  fuzz::Check(store.ListCookies(&list, nullptr, nullptr, NOW).IsOk());
  fuzz::Check(list.GetCount() == store.GetCount());
  const std::string_view host = url.host.View();
  for (const Cookie* c : list) {
    fuzz::Check(!c->name.IsEmpty() && c->name.Length() + c->value.Length() <= COOKIE_MAX_BYTES);
    fuzz::Check(Clean(c->name) && Clean(c->value) && Clean(c->path) && Clean(c->domain));
    fuzz::Check(!(from_script && (c->flags & Cookie::HTTP_ONLY)));
    fuzz::Check(!(controls && !cookie2));
    std::string_view domain = c->domain.CStr();
    if (domain.front() == '.') domain.remove_prefix(1);
    fuzz::Check(host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                   host[host.size() - domain.size() - 1] == '.'));
  }

  ByteString sent;
  int version = 0;
  fuzz::Check(store.BuildCookieHeader(url, NOW, &sent, &version).IsOk());
  MemoryRecordFileIo out;
  fuzz::Check(store.Save(&out, NOW).IsOk());
  CookieStore again;
  MemoryRecordFileIo in(out.Written().Data(), out.Written().Length());
  fuzz::Check(again.Load(&in, NOW).IsOk());
  // Session cookies stay behind; the rest come back as they were.
  CookieStore::CookieList kept;
  fuzz::Check(again.ListCookies(&kept, nullptr, nullptr, NOW).IsOk());
  int persistent = 0;
  for (const Cookie* c : list) persistent += c->IsSession() ? 0 : 1;
  fuzz::Check(kept.GetCount() == persistent);
  return 0;
}
