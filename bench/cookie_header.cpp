// The Cookie header for 10,000 requests over a jar of 10,000 cookies on
// 1,000 sites, the jar filled from Set-Cookie headers first. One iteration
// is the whole job, so the program can be timed as a whole against
// bench/cookie_header_peer.py, which does the same with Python's
// http.cookiejar and prints the same header bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/url/cookies/cookie_store.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"

namespace {

constexpr int COOKIES = 10000;
constexpr int SITES = 1000;
constexpr int REQUESTS = 10000;
constexpr int64_t NOW = 1800000000;

std::string Site(int i) { return "www.site" + std::to_string(i % SITES) + ".example"; }

void BM_CookieHeader(benchmark::State& state) {
  UrlSchemeTable schemes;
  for (auto _ : state) {
    // The jar is over the store's usual total, which is lifted to hold it.
    CookieStore store(COOKIES);
    UrlParts url;
    for (int i = 0; i < COOKIES; ++i) {
      const std::string page = "http://" + Site(i) + "/p" + std::to_string(i % 5) + "/index.html";
      // Every other cookie covers its whole site; paths spread over five.
      std::string header = "c" + std::to_string(i) + "=v" + std::to_string(i) + "; Path=/p" + std::to_string(i % 5);
      if (i % 2) header += "; Domain=.site" + std::to_string(i % SITES) + ".example";
      if (i % 3 == 0) header += "; Max-Age=86400";
      if (ParseUrlName(schemes, page, nullptr, &url).IsError() ||
          store.SetCookieHeader(url, header, false, NOW).IsError()) {
        state.SkipWithError("could not fill the jar");
        return;
      }
    }
    size_t bytes = 0;
    ByteString out;
    int version = 0;
    for (int j = 0; j < REQUESTS; ++j) {
      // Four in five requests fall under the site's cookie path.
      const int site = (j * 7) % SITES;
      const std::string page = "http://" + Site(site) + (j % 5 == 4 ? "/other" : "/p" + std::to_string(site % 5) + "/a/page.html");
      if (ParseUrlName(schemes, page, nullptr, &url).IsError() ||
          store.BuildCookieHeader(url, NOW, &out, &version).IsError()) {
        state.SkipWithError("could not build a header");
        return;
      }
      bytes += static_cast<size_t>(out.Length());
    }
    state.counters["header_bytes"] = static_cast<double>(bytes);
  }
}
BENCHMARK(BM_CookieHeader)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
