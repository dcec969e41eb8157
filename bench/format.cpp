// The core's integer and double formatters against the C library.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/base/format/format_text.h"
#include "core/base/format/uni_integer.h"

namespace {

const int kIntegers[] = {0, 7, -42, 65535, 123456789, -2147483647 - 1, 2147483647, 1000};
const double kDoubles[] = {0.1, 1.5e20, 100000, 3.14159265358979, -2.5e-7, 6.02214076e23, 1234.5, 1e-300};

void BM_FormatString8Int(benchmark::State& state) {
  char buffer[32];
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatString8(buffer, sizeof(buffer), "%d", kIntegers[i++ % 8]));
  }
}
BENCHMARK(BM_FormatString8Int);

void BM_SnprintfInt(benchmark::State& state) {
  char buffer[32];
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer), "%d", kIntegers[i++ % 8]));
  }
}
BENCHMARK(BM_SnprintfInt);

void BM_UniFormatInt(benchmark::State& state) {
  uni_char buffer[UNI_INTEGER_TEXT_SIZE];
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(UniFormatInt(kIntegers[i++ % 8], buffer));
}
BENCHMARK(BM_UniFormatInt);

void BM_FormatString8Double(benchmark::State& state) {
  char buffer[64];
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatString8(buffer, sizeof(buffer), "%g", kDoubles[i++ % 8]));
  }
}
BENCHMARK(BM_FormatString8Double);

void BM_SnprintfDouble(benchmark::State& state) {
  char buffer[64];
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer), "%g", kDoubles[i++ % 8]));
  }
}
BENCHMARK(BM_SnprintfDouble);

void BM_FormatString8Fixed(benchmark::State& state) {
  char buffer[64];
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatString8(buffer, sizeof(buffer), "%.3f", kDoubles[i++ % 8] * 1e-10));
  }
}
BENCHMARK(BM_FormatString8Fixed);

void BM_SnprintfFixed(benchmark::State& state) {
  char buffer[64];
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof(buffer), "%.3f", kDoubles[i++ % 8] * 1e-10));
  }
}
BENCHMARK(BM_SnprintfFixed);

}  // namespace
