// Header sets and HTTP dates against libraries that do the same work:
// - MimeHeaderSet::ParseHeaderBlock of a 20-line response header against
//   libhttp-parser with callbacks copying each name and value (target: at
//   least half its speed);
// - GetLength plus Write of a 20-field set against appending the same text
//   to a std::string (target: at least as fast);
// - ParseHttpDate over 100,000 dates in the three forms against libcurl's
//   curl_getdate (target: at least as fast).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <http_parser.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/scratch_buffers.h"
#include "core/net/http_date.h"
#include "core/net/mime_header_set.h"

namespace {

// Built on the first call and shared by the four header benchmarks. The parse checks expect
// exactly 20 entries, so adding or removing one means changing both of them.
const std::vector<std::pair<std::string, std::string>>& Fields() {
  static const std::vector<std::pair<std::string, std::string>> fields = {
      {"Date", "Sun, 06 Nov 1994 08:49:37 GMT"},
      {"Server", "Apache/2.4.57 (Debian)"},
      {"Content-Type", "text/html; charset=utf-8"},
      {"Content-Length", "48213"},
      {"Last-Modified", "Sat, 05 Nov 1994 17:02:11 GMT"},
      {"ETag", "\"5e-4a1b2c3d4e5f6\""},
      {"Cache-Control", "max-age=3600, must-revalidate"},
      {"Expires", "Sun, 06 Nov 1994 09:49:37 GMT"},
      {"Vary", "Accept-Encoding, User-Agent"},
      {"Connection", "keep-alive"},
      {"Keep-Alive", "timeout=5, max=100"},
      {"Accept-Ranges", "bytes"},
      {"Set-Cookie", "session=38afes7a8; Path=/; HttpOnly"},
      {"X-Frame-Options", "SAMEORIGIN"},
      {"Content-Language", "en-GB"},
      {"Age", "17"},
      {"Via", "1.1 cache.example.net (squid/5.7)"},
      {"X-Cache", "HIT from cache.example.net"},
      {"Strict-Transport-Security", "max-age=31536000; includeSubDomains"},
      {"Content-Encoding", "gzip"},
  };
  return fields;
}

// Each field becomes a line such as "Age: 17" with CR LF, and the empty line at the end closes the
// block.
std::string HeaderLines() {
  std::string text;
  for (const auto& [name, value] : Fields()) text += name + ": " + value + "\r\n";
  return text + "\r\n";
}

void BM_ParseHeaderBlock(benchmark::State& state) {
  const std::string block = HeaderLines();
  for (auto _ : state) {
    // The set is made anew in each pass, so the time includes building and freeing its fields, as
    // Copied does for the other parser.
    MimeHeaderSet set;
    Status status;
    const size_t used = set.ParseHeaderBlock(block.data(), block.size(), true, 0, {}, &status);
    if (used == 0 || set.Count() != 20) state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(set.First());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_ParseHeaderBlock);

// The two lists grow in turn. Equal sizes mean the last field is complete or none has begun; one
// more name than values means a value is still to come.
struct Copied {
  std::vector<std::string> names;
  std::vector<std::string> values;
};

// The parser passes pieces of text, not whole names. If "Da" and "te" arrive apart, the first adds
// an entry because the sizes are equal, and the second is appended to it because no value has
// followed. Returning 0 tells the parser to go on.
int OnName(http_parser* parser, const char* at, size_t length) {
  auto* copied = static_cast<Copied*>(parser->data);
  // A name may arrive in chunks; a new one starts after a value.
  if (copied->names.size() == copied->values.size()) copied->names.emplace_back();
  copied->names.back().append(at, length);
  return 0;
}

int OnValue(http_parser* parser, const char* at, size_t length) {
  auto* copied = static_cast<Copied*>(parser->data);
  // The first piece of a value finds fewer values than names and adds an entry; later pieces find
  // the sizes equal and extend it.
  if (copied->values.size() < copied->names.size()) copied->values.emplace_back();
  copied->values.back().append(at, length);
  return 0;
}

void BM_HttpParserHeaders(benchmark::State& state) {
  // http-parser reads a whole response: the status line comes first.
  const std::string response = "HTTP/1.1 200 OK\r\n" + HeaderLines();
  http_parser_settings settings{};
  settings.on_header_field = OnName;
  settings.on_header_value = OnValue;
  for (auto _ : state) {
    Copied copied;
    http_parser parser;
    http_parser_init(&parser, HTTP_RESPONSE);
    // This pointer is how the callbacks reach the pass's own lists.
    parser.data = &copied;
    http_parser_execute(&parser, &settings, response.data(), response.size());
    if (copied.values.size() != 20) state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(copied.values.data());
  }
  // The status line is 17 bytes with its CR LF. Leaving it out makes the rate count the same
  // header text as BM_ParseHeaderBlock, though the parser still spends time on that line.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (response.size() - 17)));
}
BENCHMARK(BM_HttpParserHeaders);

void BM_HeaderSetWrite(benchmark::State& state) {
  MimeHeaderSet set;
  for (const auto& [name, value] : Fields()) {
    // SetValue finds its field by name, so this filling relies on the names in Fields being
    // distinct.
    if (!set.AddField(name) || set.SetValue(name, value) != STATUS_OK) state.SkipWithError("no set");
  }
  std::vector<char> out;
  for (auto _ : state) {
    // Measuring the length is part of the timed work, because Write is given only a bare pointer
    // and the caller must provide the room. The buffer grows in the first pass and is reused after
    // that.
    const size_t length = set.GetLength();
    if (out.size() < length) out.resize(length);
    char* end = set.Write(out.data());
    benchmark::DoNotOptimize(end);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.GetLength()));
}
BENCHMARK(BM_HeaderSetWrite);

void BM_StringAppend(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    // Clearing a string normally keeps its storage, so later passes append without allocating,
    // which matches the reused buffer of the set's benchmark.
    out.clear();
    for (const auto& [name, value] : Fields()) {
      out.append(name);
      out.append(": ", 2);
      out.append(value);
      out.append("\r\n", 2);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_StringAppend);

// 100,000 instants of 1971 to 2036 from a fixed generator, in turn in the
// RFC 1123, RFC 850 and asctime forms.
const std::vector<std::string>& Dates() {
  // Made once, on the first call, which both date benchmarks place before their timed loops. The
  // fixed seed gives them the same texts in every run.
  static const std::vector<std::string> dates = [] {
    static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const LONG_DAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                            "Saturday"};
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string> out;
    uint64_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // The shift keeps the upper 31 bits of the seed. The base of 31536000 seconds is 365 days,
      // the start of 1971, and the largest result, 2113535999, falls in late 2036 and still fits a
      // signed 32-bit time.
      const time_t instant = 31536000 + static_cast<time_t>((seed >> 33) % 2082000000u);
      tm fields;
      gmtime_r(&instant, &fields);
      char text[64];
      if (i % 3 == 0) {
        std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", DAYS[fields.tm_wday], fields.tm_mday,
                      MONTHS[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec);
      } else if (i % 3 == 1) {
        // The year is cut to two digits: tm_year counts from 1900, so 1994 is 94 and 2036, held as
        // 136, becomes 36.
        std::snprintf(text, sizeof text, "%s, %02d-%s-%02d %02d:%02d:%02d GMT", LONG_DAYS[fields.tm_wday],
                      fields.tm_mday, MONTHS[fields.tm_mon], fields.tm_year % 100, fields.tm_hour, fields.tm_min,
                      fields.tm_sec);
      } else {
        // The day is padded with a space, not a zero, so the sixth is written with two spaces
        // before the 6, and no zone is named.
        std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", DAYS[fields.tm_wday], MONTHS[fields.tm_mon],
                      fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, fields.tm_year + 1900);
      }
      out.emplace_back(text);
    }
    return out;
  }();
  return dates;
}

void BM_ParseHttpDate(benchmark::State& state) {
  const std::vector<std::string>& dates = Dates();
  auto scratch = std::make_unique<CoreScratchBuffers>();
  // The shared scratch buffers are set before the first parse and withdrawn after the loop, while
  // scratch still owns them, so no pointer to freed buffers is left behind.
  CoreScratchBuffers::SetShared(scratch.get());
  uint64_t sum = 0;
  for (auto _ : state) {
    // The sum exists to keep the calls from being optimized away; the parsed values are not
    // checked.
    for (const std::string& date : dates) sum += ParseHttpDate(date);
  }
  benchmark::DoNotOptimize(sum);
  CoreScratchBuffers::SetShared(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * dates.size()));
}
BENCHMARK(BM_ParseHttpDate)->Unit(benchmark::kMillisecond);

void BM_CurlGetdate(benchmark::State& state) {
  const std::vector<std::string>& dates = Dates();
  uint64_t sum = 0;
  for (auto _ : state) {
    // A date curl rejects comes back as -1, which the cast turns into a huge unsigned number; the
    // sum may wrap, which is harmless as its value is not used.
    for (const std::string& date : dates) sum += static_cast<uint64_t>(curl_getdate(date.c_str(), nullptr));
  }
  benchmark::DoNotOptimize(sum);
  // Both date benchmarks count single dates, 100,000 a pass, so their rates can be compared
  // directly.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * dates.size()));
}
BENCHMARK(BM_CurlGetdate)->Unit(benchmark::kMillisecond);

}  // namespace
