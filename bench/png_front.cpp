// The PNG front: files of 1, 2 and 4 MB fed in 4 KB pieces through
// PngImageDecoder, beside the PNG engine stepped directly over the same
// pieces and libpng's progressive reader (png_process_data) given the same
// pieces in the same run. The front is to stay within 1.25x of libpng and
// add under 5 % to the engine.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/image_bench_core.h"
#include "core/graphics/decoders/png_image_decoder.h"

namespace {

using image_bench::Bytes;
using image_bench::NullListener;

constexpr size_t kPiece = 4096;

// A picture that compresses about as well as a photograph: gradients under
// a little noise, so the file is close to its raw size.
std::vector<uint32_t> Picture(int w, int h) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t noise = (seed >> 16) & 0x3F;
      p[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | (uint32_t((x + noise) & 255) << 16) |
                                             (uint32_t((y * 2 + noise) & 255) << 8) |
                                             uint32_t((x ^ y) + noise) % 256;
    }
  }
  return p;
}

// An RGB file of about megabytes MB.
Bytes MakeFile(int megabytes) {
  const int side = megabytes == 1 ? 640 : megabytes == 2 ? 900 : 1200;
  const std::vector<uint32_t> pixels = Picture(side, side);
  return image_bench::EncodePng(pixels, side, side, false);
}

const Bytes& File(int megabytes) {
  static Bytes files[3] = {MakeFile(1), MakeFile(2), MakeFile(4)};
  return files[megabytes == 1 ? 0 : megabytes == 2 ? 1 : 2];
}

void SetBytes(benchmark::State& state, const Bytes& file) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["file_MB"] = double(file.size()) / (1024.0 * 1024.0);
}

void BM_PngFront(benchmark::State& state) {
  const Bytes& file = File(int(state.range(0)));
  for (auto _ : state) {
    NullListener listener;
    Own<PngImageDecoder> decoder = PngImageDecoder::Create(&listener);
    for (size_t at = 0; at < file.size(); at += kPiece) {
      const size_t n = std::min(kPiece, file.size() - at);
      if (decoder->Decode(file.data() + at, int32_t(n), at + n < file.size()) < 0)
        state.SkipWithError("decode failed");
    }
    if (listener.done != 1) state.SkipWithError("image not done");
  }
  SetBytes(state, file);
}
BENCHMARK(BM_PngFront)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PngEngine(benchmark::State& state) {
  const Bytes& file = File(int(state.range(0)));
  for (auto _ : state) image_bench::DecodePngInPieces(file, kPiece);
  SetBytes(state, file);
}
BENCHMARK(BM_PngEngine)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_PngLibpngProgressive(benchmark::State& state) {
  const Bytes& file = File(int(state.range(0)));
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    int rows = 0;
    png_set_progressive_read_fn(
        png, &rows,
        [](png_structp p, png_infop i) {
          png_set_bgr(p);
          png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
          png_read_update_info(p, i);
        },
        [](png_structp p, png_bytep row, png_uint_32, int) {
          benchmark::DoNotOptimize(row);
          ++*static_cast<int*>(png_get_progressive_ptr(p));
        },
        nullptr);
    for (size_t at = 0; at < file.size(); at += kPiece) {
      const size_t n = std::min(kPiece, file.size() - at);
      png_process_data(png, info, const_cast<png_bytep>(file.data() + at), n);
    }
    benchmark::DoNotOptimize(rows);
    png_destroy_read_struct(&png, &info, nullptr);
  }
  SetBytes(state, file);
}
BENCHMARK(BM_PngLibpngProgressive)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
