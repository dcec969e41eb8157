// Number to text and text to number over 1,000,000 random doubles, against
// double-conversion's shortest form and its string-to-double reader.
#include <benchmark/benchmark.h>

#include <double-conversion/double-conversion.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/script/script_number.h"

namespace {

// Converts the same million doubles to text and back with the script engine's routines and with
// double-conversion. Doubles() supplies the values, and Texts() derives its strings from them with
// the engine's own formatter, so both readers parse identical input. Each set is built once, on
// first use, and shared by the benchmarks that need it.
constexpr size_t COUNT = 1000000;

// Random bit patterns, so every exponent and digit count appears; NaNs and
// infinities are left out.
const std::vector<double>& Doubles() {
  // Built on the first call and kept for the whole run. The benchmarks call this before their
  // timed loops, so the cost of building is not measured.
  static const std::vector<double> values = [] {
    std::vector<double> out;
    out.reserve(COUNT);
    std::mt19937_64 random(24);
    while (out.size() < COUNT) {
      uint64_t bits = random();
      double value;
      std::memcpy(&value, &bits, sizeof value);
      // An infinity or NaN minus itself is NaN, which is not equal to 0, so only finite values
      // pass. Rejected patterns are replaced by further draws until COUNT values are held.
      if (value - value == 0) out.push_back(value);
    }
    return out;
  }();
  return values;
}

// The shortest texts, wide, as a script hands them to ToNumber.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> out;
    out.reserve(COUNT);
    char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
    for (double value : Doubles()) {
      // The text is read through the returned pointer rather than from the start of buffer, and
      // copied out before the next conversion reuses the buffer.
      const char* text = ScriptNumberToString(buffer, value);
      out.emplace_back(text, text + std::strlen(text));
    }
    return out;
  }();
  return texts;
}

void NumberToText(benchmark::State& state) {
  const std::vector<double>& values = Doubles();
  char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
  for (auto _ : state) {
    for (double value : values) benchmark::DoNotOptimize(ScriptNumberToString(buffer, value));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}

void PeerNumberToText(benchmark::State& state) {
  const std::vector<double>& values = Doubles();
  const auto& converter = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
  for (auto _ : state) {
    for (double value : values) {
      // A builder can't be written to after Finalize, so each value gets a new one over the same
      // buffer. Finalize also adds the terminating zero.
      double_conversion::StringBuilder builder(buffer, sizeof buffer);
      converter.ToShortest(value, &builder);
      benchmark::DoNotOptimize(builder.Finalize());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(values.size()));
}

void TextToNumber(benchmark::State& state) {
  const std::vector<std::u16string>& texts = Texts();
  for (auto _ : state) {
    for (const std::u16string& text : texts) benchmark::DoNotOptimize(StringToNumberValue(text, false, false));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}

void PeerTextToNumber(benchmark::State& state) {
  const std::vector<std::u16string>& texts = Texts();
  // Set up to read as scripts do: spaces around the number are accepted, and text that is not a
  // number gives NaN.
  const double_conversion::StringToDoubleConverter converter(
      double_conversion::StringToDoubleConverter::ALLOW_LEADING_SPACES |
          double_conversion::StringToDoubleConverter::ALLOW_TRAILING_SPACES,
      0.0, std::numeric_limits<double>::quiet_NaN(), "Infinity", "NaN");
  // The reader reports here how many characters it consumed; the count is not needed, but the call
  // requires somewhere to put it.
  int used = 0;
  for (auto _ : state) {
    for (const std::u16string& text : texts) {
      benchmark::DoNotOptimize(converter.StringToDouble(reinterpret_cast<const uint16_t*>(text.data()),
                                                        static_cast<int>(text.size()), &used));
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(texts.size()));
}

}  // namespace

// With a million conversions per iteration, the milliseconds shown equal nanoseconds per
// conversion: 50 ms means 50 ns each.
BENCHMARK(NumberToText)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerNumberToText)->Unit(benchmark::kMillisecond);
BENCHMARK(TextToNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerTextToNumber)->Unit(benchmark::kMillisecond);
