// ParseFormNumber and FormatFormNumber over 1,000,000 generated form
// numbers (integers, fractions, exponents, negatives), beside
// double-conversion's StringToDouble and ToShortest over the same texts and
// values in the same run. The target is at most twice their time
// (release build, median of three runs).
#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/widgets/values/form_number.h"

namespace {

// Times parsing and formatting in pairs, one loop for our function and one for double-conversion.
// Texts builds its vector on first call and keeps it; Values derives its doubles from those texts
// through ParseFormNumber, so the formatting pair depends on the parser too. Each loop folds its
// results into a sum handed to DoNotOptimize, which keeps the compiler from dropping the work.
constexpr int32_t COUNT = 1000000;

// Texts a form holds: integers, decimals, exponents, with signs.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> out;
    // The fixed seed repeats the same texts from run to run, so timings can be compared.
    std::mt19937_64 random(65);
    out.reserve(COUNT);
    for (int32_t i = 0; i < COUNT; ++i) {
      std::string text = (random() % 4 == 0) ? "-" : "";
      text += std::to_string(random() % 100000);
      // The fraction has no leading zeros: 12 and 5 give "12.5", not "12.000005".
      if (random() % 2) text += "." + std::to_string(random() % 1000000);
      // The exponent stops at 299, so even 99999.999999e299, about 1e304, stays below the largest
      // double.
      if (random() % 5 == 0)
        text += "e" + std::string(random() % 2 ? "-" : "") + std::to_string(random() % 300);
      out.emplace_back(text.begin(), text.end());
    }
    return out;
  }();
  return texts;
}

const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::vector<double> out;
    out.reserve(COUNT);
    for (const std::u16string& text : Texts()) {
      double value = 0;
      (void)ParseFormNumber(text, &value);
      // Pushed whatever the parse returned, so the vector holds COUNT entries, the number
      // SetItemsProcessed counts on.
      out.push_back(value);
    }
    return out;
  }();
  return values;
}

void BM_ParseFormNumber(benchmark::State& state) {
  // Fetched before the loop to keep generating the texts out of the timing.
  const auto& texts = Texts();
  for (auto _ : state) {
    double sum = 0;
    for (const std::u16string& text : texts) {
      double value = 0;
      if (ParseFormNumber(text, &value)) sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ParseFormNumber)->Unit(benchmark::kMillisecond);

void BM_StringToDouble(benchmark::State& state) {
  const auto& texts = Texts();
  // With no flags set, spaces and trailing junk are refused, and such a text would add 0.0.
  const double_conversion::StringToDoubleConverter converter(0, 0.0, 0.0, nullptr, nullptr);
  for (auto _ : state) {
    double sum = 0;
    for (const std::u16string& text : texts) {
      int used = 0;
      sum += converter.StringToDouble(reinterpret_cast<const uint16_t*>(text.data()),
                                      static_cast<int>(text.size()), &used);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_StringToDouble)->Unit(benchmark::kMillisecond);

void BM_FormatFormNumber(benchmark::State& state) {
  const auto& values = Values();
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  for (auto _ : state) {
    int64_t sum = 0;
    for (double value : values) {
      if (FormatFormNumber(value, buffer).IsOk()) sum += buffer[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_FormatFormNumber)->Unit(benchmark::kMillisecond);

void BM_ToShortest(benchmark::State& state) {
  const auto& values = Values();
  const auto& converter = double_conversion::DoubleToStringConverter::EcmaScriptConverter();
  char text[64];
  for (auto _ : state) {
    int64_t sum = 0;
    for (double value : values) {
      double_conversion::StringBuilder builder(text, sizeof text);
      converter.ToShortest(value, &builder);
      // Finalize writes the terminating null and returns the start of text, which the next value
      // overwrites.
      sum += builder.Finalize()[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_ToShortest)->Unit(benchmark::kMillisecond);

}  // namespace
