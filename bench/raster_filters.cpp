// The raster filters on a 1024 x 1024 ARGB image: the Gaussian blur at
// deviations 1, 2, 8 and 32, a 3 x 3 and a 5 x 5 convolution, erode and
// dilate of radius 3. Pillow's GaussianBlur, Kernel, MinFilter and MaxFilter
// (size 7, the nearest odd window) are timed on the same image in the same
// run, through Debian's python3, and reported as the Pillow_ rows beside
// ours. Target: at least as fast as Pillow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/graphics/raster/filters/blur_filter.h"
#include "core/graphics/raster/filters/convolve_filter.h"
#include "core/graphics/raster/filters/morphology_filter.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "testing/one_shot_oracle.h"

namespace {

// Times our filters on one generated image and sets Pillow's times for the same pixels beside
// them. Each filter benchmark has a VectorRasterizer create its filter and hands it to Run, which
// applies it to the shared input and overwrites the shared output. The Pillow rows do no work in
// their loops: PillowTimes runs the script once, and BM_Pillow replays the stored times. The
// script repeats the side, the kernels, the deviations and the window size as literals, so a
// change here must be made there too.
constexpr int32_t SIDE = 1024;

// The first kernel sums to 5 - 4 = 1. The second is the row 1, 4, 6, 4, 1 multiplied by itself as
// a column, and sums to 16 * 16 = 256.
const float KERNEL3[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
const float KERNEL5[25] = {1,  4, 6, 4,  1,  4,  16, 24, 16, 4, 6, 24, 36,
                           24, 6, 4, 16, 24, 16, 4,  1,  4,  6, 4, 1};

// Soft shapes over noise, with alphas from transparent to opaque.
std::vector<uint32_t> MakeImage() {
  std::vector<uint32_t> out(size_t(SIDE) * SIDE);
  uint32_t state = 7;
  for (int32_t y = 0; y < SIDE; ++y) {
    for (int32_t x = 0; x < SIDE; ++x) {
      // Unsigned arithmetic wraps at 32 bits and the seed is fixed, so each call makes the same
      // pixels; Shared and PillowTimes call it separately and rely on that.
      state = state * 1664525u + 1013904223u;
      // Alpha goes by 64-pixel blocks: at (0, 0) it is 0; at (128, 0) the block sum is 2 and bit
      // 0x80 is set, so 255; at (64, 0) neither holds, so it is 96 plus 8 times the top four bits
      // of state, from 96 to 216.
      const uint32_t a = ((x / 64 + y / 64) % 3 == 0) ? 0
                         : ((x ^ y) & 0x80)           ? 255
                                                      : 96 + (state >> 28) * 8;
      out[size_t(y) * SIDE + size_t(x)] = (a << 24) | (state >> 8);
    }
  }
  return out;
}

// When either allocation fails the constructor returns before the copy, so nothing is written to a
// surface without memory.
struct Images {
  MemorySurface input;
  MemorySurface output;
  Images() {
    const std::vector<uint32_t> pixels = MakeImage();
    if (input.Allocate(SIDE, SIDE, SURFACE_ARGB) != STATUS_OK ||
        output.Allocate(SIDE, SIDE, SURFACE_ARGB) != STATUS_OK)
      return;
    // Copies the image as one block, which relies on rows lying 1024 * 4 = 4096 bytes apart with
    // no padding.
    std::memcpy(input.GetPixels(), pixels.data(), pixels.size() * 4);
  }
};

Images& Shared() {
  static Images images;
  return images;
}

// Borrows the filter, which the caller keeps alive. A failed Apply ends the benchmark at once with
// an error, so no speed is reported for it. Items are pixels, 1,048,576 an iteration.
void Run(benchmark::State& state, RasterFilter* filter) {
  Images& images = Shared();
  filter->SetInput(&images.input, false);
  for (auto _ : state) {
    if (filter->Apply(images.output.GetPixels(), SIDE, SIDE, images.output.GetBytesPerLine(), 0, 0,
                      SIDE, SIDE) != STATUS_OK) {
      state.SkipWithError("the filter failed");
      return;
    }
    benchmark::DoNotOptimize(images.output.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{SIDE} * SIDE);
}

// The argument is the deviation on both axes. The factory is declared before the filter and so is
// destroyed after it.
void BM_Blur(benchmark::State& state) {
  VectorRasterizer factory;
  Own<BlurFilter> filter;
  const float deviation = float(state.range(0));
  if (factory.CreateBlurFilter(&filter, deviation, deviation, 0) != STATUS_OK)
    return state.SkipWithError("factory");
  Run(state, filter.get());
}
BENCHMARK(BM_Blur)->Arg(1)->Arg(2)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_Convolve(benchmark::State& state) {
  VectorRasterizer factory;
  Own<ConvolveFilter> filter;
  const int32_t order = int32_t(state.range(0));
  const float* values = order == 3 ? KERNEL3 : KERNEL5;
  // The sum becomes the divisor, so an even area keeps its value; the script passes sum(k3) and
  // sum(k5) in the same way.
  float sum = 0;
  for (int32_t i = 0; i < order * order; ++i) sum += values[i];
  // Halving the order gives the middle cell: 1 for order 3, 2 for order 5.
  if (factory.CreateConvolveFilter(&filter, values, order, order, order / 2, order / 2, sum, 0,
                                   CONVOLVE_EDGE_DUPLICATE, 0) != STATUS_OK)
    return state.SkipWithError("factory");
  Run(state, filter.get());
}
BENCHMARK(BM_Convolve)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_Morphology(benchmark::State& state) {
  VectorRasterizer factory;
  Own<MorphologyFilter> filter;
  if (factory.CreateMorphologyFilter(&filter, int32_t(state.range(0)), 3, 3, false) != STATUS_OK)
    return state.SkipWithError("factory");
  Run(state, filter.get());
}
// Argument 0 erodes, 1 dilates.
BENCHMARK(BM_Morphology)
    ->Arg(MORPHOLOGY_ERODE)
    ->Arg(MORPHOLOGY_DILATE)
    ->Unit(benchmark::kMillisecond);

// Pillow's times, measured once by one python3 run over the same pixels: the
// best of five runs of each operation, wall and processor seconds, by name.
// A loaded machine stretches wall times; the cpu_ms counter compares with
// the CPU column of ours.
constexpr const char* PILLOW_SCRIPT = R"(
import sys, time
from PIL import Image, ImageFilter
folder = sys.argv[1]
with open(folder + '/image.raw', 'rb') as f:
    data = f.read()
image = Image.frombytes('RGBA', (1024, 1024), data, 'raw', 'BGRA')
k3 = [0, -1, 0, -1, 5, -1, 0, -1, 0]
k5 = [1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1]
jobs = [('blur1', ImageFilter.GaussianBlur(1)), ('blur2', ImageFilter.GaussianBlur(2)),
        ('blur8', ImageFilter.GaussianBlur(8)), ('blur32', ImageFilter.GaussianBlur(32)),
        ('convolve3', ImageFilter.Kernel((3, 3), k3, sum(k3))),
        ('convolve5', ImageFilter.Kernel((5, 5), k5, sum(k5))),
        ('erode', ImageFilter.MinFilter(7)), ('dilate', ImageFilter.MaxFilter(7))]
for name, job in jobs:
    best = cpu = None
    for _ in range(5):
        start, start_cpu = time.perf_counter(), time.process_time()
        image.filter(job)
        took, took_cpu = time.perf_counter() - start, time.process_time() - start_cpu
        best = took if best is None or took < best else best
        cpu = took_cpu if cpu is None or took_cpu < cpu else cpu
    print(name, repr(best), repr(cpu))
)";

// Both in seconds, as the script prints them.
struct Times {
  double wall = 0, cpu = 0;
};

// The lambda runs at the first call only, so the eight rows share one python3 run. A failed run
// leaves an empty map that is kept as well: the rows are then skipped and Python is not started
// again.
const std::map<std::string, Times>& PillowTimes() {
  static std::map<std::string, Times> times = [] {
    std::map<std::string, Times> out;
    const std::vector<uint32_t> pixels = MakeImage();
    nimbo_testing::OneShotOracle oracle;
    // On a little-endian machine a 0xAARRGGBB word lies in memory as blue, green, red, alpha,
    // which is why the script unpacks the bytes as BGRA.
    std::string raw(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    if (!oracle.RunPython(PILLOW_SCRIPT, {{"image.raw", raw}}, {}, 600000)) {
      std::fprintf(stderr, "raster_filters: Pillow did not run: %s\n", oracle.Error().c_str());
      return out;
    }
    // Each line is a name and two numbers, such as "erode 0.25 0.24"; reading stops at the first
    // line that does not fit.
    std::istringstream lines(oracle.Output());
    std::string name;
    Times t;
    while (lines >> name >> t.wall >> t.cpu) out[name] = t;
    return out;
  }();
  return times;
}

// Reports the stored wall time as the iteration's own, so it has to be registered with
// UseManualTime; one iteration is enough, since the value does not change.
void BM_Pillow(benchmark::State& state, const char* name) {
  const auto& times = PillowTimes();
  const auto found = times.find(name);
  if (found == times.end()) return state.SkipWithError("Pillow gave no time");
  for (auto _ : state) state.SetIterationTime(found->second.wall);
  state.counters["cpu_ms"] = found->second.cpu * 1000;
  state.SetItemsProcessed(state.iterations() * int64_t{SIDE} * SIDE);
}
// The second argument only names the row; the third is the key looked up in the map and must match
// a name in the script's jobs.
BENCHMARK_CAPTURE(BM_Pillow, blur1, "blur1")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, blur2, "blur2")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, blur8, "blur8")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, blur32, "blur32")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, convolve3, "convolve3")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, convolve5, "convolve5")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, erode, "erode")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pillow, dilate, "dilate")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
