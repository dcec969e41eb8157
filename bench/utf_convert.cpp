// The core's UTF-8 and UTF-16 conversions against the C library's mbrtoc16
// and c16rtomb in a UTF-8 locale, over mixed text (ASCII, accented Latin,
// CJK and characters outside the BMP).
#include <benchmark/benchmark.h>

#include <clocale>
#include <cuchar>
#include <cwchar>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"

namespace {

// Appends whole 38-byte phrases until the size reaches 16,384, so 432 of them give 16,416 bytes
// and no character is cut at the end.
std::string MixedUtf8() {
  std::string text;
  while (text.size() < 16384) text += "Plain words, caf\xC3\xA9 cr\xC3\xA8me \xE6\x96\x87\xE5\xAD\x97 \xF0\x9F\x98\x80 ";
  return text;
}

const std::string& Utf8Text() {
  static const std::string text = MixedUtf8();
  return text;
}

const std::u16string& Utf16Text() {
  static const std::u16string text = [] {
    // One unit per byte is enough room: sequences of one to three bytes give one unit, and four
    // bytes give two. The returned count then trims the string.
    std::u16string wide(Utf8Text().size(), u'\0');
    wide.resize(DecodeUtf8(Utf8Text().data(), static_cast<int>(Utf8Text().size()), wide.data()));
    return wide;
  }();
  return text;
}

// The locale set here holds for the whole process and stays set. On false the benchmark is already
// marked skipped, so the caller must return before its loop.
bool UseUtf8Locale(benchmark::State& state) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8")) return true;
  state.SkipWithError("no C.UTF-8 locale");
  return false;
}

void BM_DecodeUtf8(benchmark::State& state) {
  const std::string& text = Utf8Text();
  std::vector<uni_char> out(text.size());
  for (auto _ : state) benchmark::DoNotOptimize(DecodeUtf8(text.data(), static_cast<int>(text.size()), out.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeUtf8);

void BM_Mbrtoc16(benchmark::State& state) {
  if (!UseUtf8Locale(state)) return;
  const std::string& text = Utf8Text();
  std::vector<char16_t> out(text.size());
  for (auto _ : state) {
    std::mbstate_t shift{};
    const char* p = text.data();
    const char* end = p + text.size();
    size_t written = 0;
    while (p < end) {
      size_t step = std::mbrtoc16(&out[written], p, static_cast<size_t>(end - p), &shift);
      // This result consumes no input, so p stays put. The text ends in a space, so p is still
      // short of the end when the last pair's low surrogate comes due.
      if (step == static_cast<size_t>(-3)) {
        ++written;  // the low surrogate of the pair just read
        continue;
      }
      // Zero would never advance p; the error results -1 and -2 become huge as size_t and fail the
      // second test.
      if (step == 0 || step > static_cast<size_t>(end - p)) break;
      p += step;
      ++written;
    }
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Mbrtoc16);

void BM_EncodeUtf8(benchmark::State& state) {
  const std::u16string& text = Utf16Text();
  // A single unit needs at most three bytes, and a surrogate pair four for its two units.
  std::vector<char> out(text.size() * 3);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeUtf8(text.data(), static_cast<int>(text.size()), out.data()));
  // Counted in UTF-8 bytes, as in decoding, so the rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8Text().size()));
}
BENCHMARK(BM_EncodeUtf8);

void BM_C16rtomb(benchmark::State& state) {
  if (!UseUtf8Locale(state)) return;
  const std::u16string& text = Utf16Text();
  std::vector<char> out(text.size() * 3 + MB_LEN_MAX);
  for (auto _ : state) {
    std::mbstate_t shift{};
    size_t written = 0;
    for (char16_t unit : text) {
      // A high surrogate is kept in shift and returns 0; the low one then writes all four bytes.
      size_t step = std::c16rtomb(&out[written], unit, &shift);
      if (step != static_cast<size_t>(-1)) written += step;
    }
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Utf8Text().size()));
}
BENCHMARK(BM_C16rtomb);

}  // namespace
