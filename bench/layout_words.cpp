// Cutting mixed Latin, CJK and Arabic text into words, against ICU's line
// break iterator over the same text: both walk every break opportunity of
// 5 MB. A text of up to 4000 characters is cut without any allocation.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/layout/text/text_words.h"

namespace {

// Appends whole pieces in rotation until the byte target is reached, two bytes a character, so the
// text can run over by part of a piece. For 8000 bytes, 26 rounds of 153 characters give 3978, and
// one more piece of 67 ends at 4045.
std::u16string MixedText(size_t bytes) {
  const std::u16string pieces[] = {
      u"The quick brown fox jumps over the lazy dog, 12.5% faster (again). ",
      u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u5206\u5272\u3057\u307E\u3059\u3002",
      u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 "
      u"\u0628\u0627\u0644\u062E\u064A\u0631. ",
      u"well-known e-mail address: someone@example.com; ok? ",
  };
  std::u16string text;
  for (size_t i = 0; text.size() * 2 < bytes; ++i) text += pieces[i % 4];
  return text;
}

// Built on the first call and shared; both callers fetch it before their timed loop, so building
// it is not measured.
const std::u16string& Text5Mb() {
  static const std::u16string text = MixedText(5 << 20);
  return text;
}

// The 5 MB text has 2621450 characters, so it goes through as 80 full pieces and a last one of
// 170.
int64_t CutAll(const std::u16string& text) {
  TextWords cutter(nullptr, 0);
  int64_t words = 0;
  // Text boxes hold at most 32766 characters; cut in such pieces.
  for (size_t at = 0; at < text.size(); at += 32766) {
    const uni_char* cursor = text.data() + at;
    int32_t remaining = static_cast<int32_t>(std::min<size_t>(32766, text.size() - at));
    // Carried from word to word within a piece, and started afresh for the next.
    uni_char previous = 0;
    bool spaced = false;
    TextWord word;
    while (remaining > 0) {
      word = TextWord();
      // Moves cursor and remaining forward itself; the loop ends only because every call consumes
      // something.
      cutter.NextWord(&cursor, &remaining, &previous, spaced, &word, WHITE_SPACE_NORMAL, false,
                      false, nullptr, 0);
      spaced = word.Has(TextWord::WHITE_SPACE_AFTER);
      ++words;
    }
  }
  return words;
}

void BM_NextWordMixed5Mb(benchmark::State& state) {
  const std::u16string& text = Text5Mb();
  int64_t words = 0;
  for (auto _ : state) benchmark::DoNotOptimize(words = CutAll(text));
  state.counters["words"] = static_cast<double>(words);
  state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}
BENCHMARK(BM_NextWordMixed5Mb)->Unit(benchmark::kMillisecond);

void BM_IcuLineBreakMixed5Mb(benchmark::State& state) {
  const std::u16string& text = Text5Mb();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    state.SkipWithError("no ICU line iterator");
    return;
  }
  int64_t opportunities = 0;
  for (auto _ : state) {
    // Reset so that the counter reports one pass, however many iterations run.
    opportunities = 0;
    for (size_t at = 0; at < text.size(); at += 32766) {
      const int32_t length = static_cast<int32_t>(std::min<size_t>(32766, text.size() - at));
      // Aliases the text without copying it; false says that no terminator follows the piece. The
      // piece must live until its walk is done.
      icu::UnicodeString piece(false, text.data() + at, length);
      breaks->setText(piece);
      // The walk starts at position 0, so each piece counts its start as well as its breaks.
      for (int32_t p = breaks->first(); p != icu::BreakIterator::DONE; p = breaks->next()) {
        ++opportunities;
      }
    }
    benchmark::DoNotOptimize(opportunities);
  }
  state.counters["breaks"] = static_cast<double>(opportunities);
  state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}
BENCHMARK(BM_IcuLineBreakMixed5Mb)->Unit(benchmark::kMillisecond);

void BM_NextWord4000Characters(benchmark::State& state) {
  const std::u16string text = MixedText(8000);
  const uint64_t before = CoreAllocator::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(CutAll(text));
  // The total over all iterations, including each pass's new cutter, not an average per pass.
  state.counters["allocations"] = static_cast<double>(CoreAllocator::AllocationCount() - before);
  state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}
BENCHMARK(BM_NextWord4000Characters);

}  // namespace
