// List-marker numbering against ICU's algorithmic number formats: every
// number of a style's range once per iteration (1 to 3999 in upper- and
// lower-roman, 1 to 9999 in Armenian and Georgian), ours through
// FormatListMarker with the counters' capacity, ICU's through unum_format
// into a buffer of the same size.
#include <benchmark/benchmark.h>
#include <unicode/unum.h>

#include <cstdint>

#include "core/style/computed/list_marker.h"

namespace {

struct Style {
  int32_t keyword;
  const char* icu_locale;
  int32_t last;
};
constexpr Style STYLES[] = {
    {LIST_MARKER_UPPER_ROMAN, "en@numbers=roman", 3999},
    {LIST_MARKER_LOWER_ROMAN, "en@numbers=romanlow", 3999},
    {LIST_MARKER_ARMENIAN, "en@numbers=armn", 9999},
    {LIST_MARKER_GEORGIAN, "en@numbers=geor", 9999},
};

void BM_FormatListMarker(benchmark::State& state) {
  const Style& style = STYLES[state.range(0)];
  uni_char out[LIST_MARKER_COUNTER_CAPACITY];
  int64_t characters = 0;
  for (auto _ : state) {
    for (int32_t n = 1; n <= style.last; ++n) {
      characters +=
          FormatListMarker(n, style.keyword, {}, out, LIST_MARKER_COUNTER_CAPACITY, false);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * style.last);
  state.counters["chars_per_number"] = benchmark::Counter(
      static_cast<double>(characters) / static_cast<double>(state.iterations() * style.last));
  state.SetLabel(style.icu_locale);
}

void BM_IcuNumberFormat(benchmark::State& state) {
  const Style& style = STYLES[state.range(0)];
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormat* format = unum_open(UNUM_DEFAULT, nullptr, 0, style.icu_locale, nullptr, &status);
  if (U_FAILURE(status)) {
    state.SkipWithError("ICU has no such number format");
    return;
  }
  UChar out[LIST_MARKER_COUNTER_CAPACITY];
  int64_t characters = 0;
  for (auto _ : state) {
    for (int32_t n = 1; n <= style.last; ++n) {
      UErrorCode each = U_ZERO_ERROR;
      characters += unum_format(format, n, out, LIST_MARKER_COUNTER_CAPACITY, nullptr, &each);
      benchmark::DoNotOptimize(out);
    }
  }
  unum_close(format);
  state.SetItemsProcessed(state.iterations() * style.last);
  state.counters["chars_per_number"] = benchmark::Counter(
      static_cast<double>(characters) / static_cast<double>(state.iterations() * style.last));
  state.SetLabel(style.icu_locale);
}

BENCHMARK(BM_FormatListMarker)->DenseRange(0, 3);
BENCHMARK(BM_IcuNumberFormat)->DenseRange(0, 3);

}  // namespace
