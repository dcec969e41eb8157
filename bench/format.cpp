// The core's integer and double formatters against the C library; fixed
// notation at every magnitude.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "core/base/format/format_text.h"
#include "core/base/format/uni_integer.h"

namespace {

// Runs each core formatter beside snprintf on the same inputs. FormatEach cycles through a sample
// array and passes each value to a lambda, while the fixed-notation pair formats one value per
// run, scaled by the benchmark's argument. The smallest int is written as a subtraction because
// 2147483648 does not fit an int.
const int kIntegers[] = {0, 7, -42, 65535, 123456789, -2147483647 - 1, 2147483647, 1000};
// The mix makes %g use both its forms: 1234.5 prints as is, 6.02214076e23 as 6.02214e+23.
const double kDoubles[] = {0.1, 1.5e20, 100000, 3.14159265358979, -2.5e-7, 6.02214076e23, 1234.5, 1e-300};

// Formats the sample values in turn, one per iteration.
template <class Value, size_t N, class Format>
void FormatEach(benchmark::State& state, const Value (&values)[N], Format format) {
  // The lambdas pass 64 as the size, so the two must change together.
  char buffer[64];
  unsigned i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(format(buffer, values[i++ % N]));
}

void BM_FormatString8Int(benchmark::State& state) {
  FormatEach(state, kIntegers, [](char* b, int v) { return FormatString8(b, 64, "%d", v); });
}
void BM_SnprintfInt(benchmark::State& state) {
  FormatEach(state, kIntegers, [](char* b, int v) { return std::snprintf(b, 64, "%d", v); });
}
void BM_UniFormatInt(benchmark::State& state) {
  uni_char buffer[UNI_INTEGER_TEXT_SIZE];
  // Ignores the char buffer, since UniFormatInt writes uni_char text into its own.
  FormatEach(state, kIntegers, [&](char*, int v) { return UniFormatInt(v, buffer); });
}
void BM_FormatString8Double(benchmark::State& state) {
  FormatEach(state, kDoubles, [](char* b, double v) { return FormatString8(b, 64, "%g", v); });
}
void BM_SnprintfDouble(benchmark::State& state) {
  FormatEach(state, kDoubles, [](char* b, double v) { return std::snprintf(b, 64, "%g", v); });
}
// %f over values of every magnitude, from 1e-300 to 1e300: the samples
// print digits rather than mostly 0.000.
double Magnitude(int step) { return 1.2345678901234567 * std::pow(10.0, step); }

void BM_FormatString8Fixed(benchmark::State& state) {
  const double value = Magnitude(static_cast<int>(state.range(0)));
  // At step 300, %.3f prints 301 digits, a point and three decimals, 305 characters and a null,
  // far beyond the 64 used above.
  char buffer[512];
  for (auto _ : state) benchmark::DoNotOptimize(FormatString8(buffer, sizeof buffer, "%.3f", value));
}
void BM_SnprintfFixed(benchmark::State& state) {
  const double value = Magnitude(static_cast<int>(state.range(0)));
  char buffer[512];
  for (auto _ : state) benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.3f", value));
}

BENCHMARK(BM_FormatString8Int);
BENCHMARK(BM_SnprintfInt);
BENCHMARK(BM_UniFormatInt);
BENCHMARK(BM_FormatString8Double);
BENCHMARK(BM_SnprintfDouble);
// Thirteen steps from -300 to 300, then everyday sizes: -2 prints 0.012 and 2 prints 123.457. The
// snprintf row needs the same list to pair up.
BENCHMARK(BM_FormatString8Fixed)->DenseRange(-300, 300, 50)->Arg(-2)->Arg(2)->Arg(6);
BENCHMARK(BM_SnprintfFixed)->DenseRange(-300, 300, 50)->Arg(-2)->Arg(2)->Arg(6);

}  // namespace
