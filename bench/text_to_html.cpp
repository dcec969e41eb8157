// 10 MB of mail-like text with a URL every 200 characters and quoted
// lines, turned into markup with links by ConvertTextToHtml, beside
// EscapeTextAsHtml on the same text; the converter should take at most
// twice the escaper's time.
#include "core/url/pages/text_to_html.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/url/pages/generated_text.h"

namespace {

constexpr size_t TEXT_CHARS = 10 * 1024 * 1024 / sizeof(uni_char);

const std::u16string& MailText() {
  static const std::u16string text = [] {
    const std::u16string words =
        u"> Dear reader, the minutes of Tuesday's meeting & the \"draft\" <notes> are at ";
    const std::u16string url = u"http://lists.example.org/archive/2026/12/msg00042.html";
    std::u16string out;
    out.reserve(TEXT_CHARS + 256);
    while (out.size() < TEXT_CHARS) {
      // 200 characters from one URL to the next.
      out += words;
      out += url;
      out += u". Regards, and thanks for reading this far along the line.\n";
      while (out.size() % 200 != 0) out += u' ';
    }
    return out;
  }();
  return text;
}

void BM_ConvertTextToHtml(benchmark::State& state) {
  const std::u16string& text = MailText();
  size_t written = 0;
  for (auto _ : state) {
    uni_char* out =
        ConvertTextToHtml(text.data(), static_cast<int32_t>(text.size()), false, false, false);
    if (!out) std::abort();
    written = std::u16string_view(out).size();
    CoreFree(out);
  }
  state.counters["output_chars"] = static_cast<double>(written);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size() * sizeof(uni_char)));
}
BENCHMARK(BM_ConvertTextToHtml)->Unit(benchmark::kMillisecond);

void BM_EscapeTextAsHtml(benchmark::State& state) {
  const std::u16string& text = MailText();
  size_t written = 0;
  for (auto _ : state) {
    UniString out;
    if (EscapeTextAsHtml(text, &out) != STATUS_OK) std::abort();
    written = static_cast<size_t>(out.Length());
  }
  state.counters["output_chars"] = static_cast<double>(written);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size() * sizeof(uni_char)));
}
BENCHMARK(BM_EscapeTextAsHtml)->Unit(benchmark::kMillisecond);

}  // namespace
