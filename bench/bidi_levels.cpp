// Bidirectional levels of 1 MB of generated paragraphs (Hebrew, Arabic,
// Latin, digits, punctuation and spaces), fed in runs of one class, against
// ICU's ubidi_setPara and ubidi_getLevels on the same paragraphs.
#include <benchmark/benchmark.h>
#include <unicode/ubidi.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/base/unicode/uni_bidi.h"
#include "core/widgets/text/bidi_level_resolver.h"

namespace {

// The runs cover the text without gaps, so their lengths add up to text.size().
struct Paragraph {
  std::u16string text;
  std::vector<std::pair<int32_t, int32_t>> runs;  // class, length
};

// Built once, on the first call, which both benchmarks make before their timed loops. The fixed
// seed gives them the same paragraphs in each run.
const std::vector<Paragraph>& Paragraphs() {
  static const std::vector<Paragraph> paragraphs = [] {
    const char16_t* const words[] = {u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD", u"\u0627\u0644\u0633\u0644\u0627\u0645",
                                     u"\u0639\u0644\u064A\u0643\u0645", u"hello", u"world", u"1234", u"56.7",
                                     u"\u0661\u0662\u0663", u"-", u",", u"!", u"$9"};
    std::mt19937 random(7);
    std::vector<Paragraph> out;
    size_t total = 0;
    while (total < 512 * 1024) {  // 512 K UTF-16 units: 1 MB
      Paragraph p;
      const int count = 20 + static_cast<int>(random() % 60);
      for (int i = 0; i < count; ++i) {
        if (i > 0) p.text += u' ';
        p.text += words[random() % (sizeof(words) / sizeof(words[0]))];
      }
      // Each run is extended as far as the class stays the same. "56.7" becomes three runs, of
      // lengths 2, 1 and 1, because the full stop has a class of its own.
      for (size_t i = 0; i < p.text.size();) {
        const int32_t bidi_class = GetBidiClass(p.text[i]);
        size_t end = i + 1;
        while (end < p.text.size() && GetBidiClass(p.text[end]) == bidi_class) ++end;
        p.runs.push_back({bidi_class, static_cast<int32_t>(end - i)});
        i = end;
      }
      total += p.text.size();
      out.push_back(std::move(p));
    }
    return out;
  }();
  return paragraphs;
}

void BM_OurLevels(benchmark::State& state) {
  const auto& paragraphs = Paragraphs();
  int64_t units = 0;
  for (auto _ : state) {
    for (const Paragraph& p : paragraphs) {
      // List and resolver are new for each paragraph, so setting them up is part of the time, as
      // is freeing the output. The ICU side keeps one UBiDi throughout.
      ListHead output;
      BidiLevelResolver resolver;
      resolver.SetOutput(&output);
      // Argument 1 means right to left: 2 here, and paragraph level 1 for ICU.
      resolver.Reset(state.range(0) ? 2 : 1, false);
      int32_t start = 0;
      for (const auto& [bidi_class, length] : p.runs) {
        benchmark::DoNotOptimize(resolver.Add(bidi_class, length, 0, start));
        start += length;
      }
      resolver.Pop();
      benchmark::DoNotOptimize(resolver.Flush());
      output.DeleteAll();
      units += static_cast<int64_t>(p.text.size());
    }
  }
  // A UTF-16 unit is two bytes.
  state.SetBytesProcessed(units * 2);
}

void BM_IcuLevels(benchmark::State& state) {
  const auto& paragraphs = Paragraphs();
  UErrorCode error = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  int64_t units = 0;
  for (auto _ : state) {
    for (const Paragraph& p : paragraphs) {
      // ICU functions do nothing when handed a failed code, so each paragraph starts with a clean
      // one.
      error = U_ZERO_ERROR;
      // ICU refers to the text without copying it; the static paragraphs stay alive long enough
      // for ubidi_getLevels.
      ubidi_setPara(bidi, reinterpret_cast<const UChar*>(p.text.data()), static_cast<int32_t>(p.text.size()),
                    state.range(0) ? 1 : 0, nullptr, &error);
      benchmark::DoNotOptimize(ubidi_getLevels(bidi, &error));
      units += static_cast<int64_t>(p.text.size());
    }
  }
  ubidi_close(bidi);
  if (U_FAILURE(error)) state.SkipWithError("ICU failed");
  state.SetBytesProcessed(units * 2);
}

}  // namespace

BENCHMARK(BM_OurLevels)->Arg(0)->Arg(1);
BENCHMARK(BM_IcuLevels)->Arg(0)->Arg(1);
