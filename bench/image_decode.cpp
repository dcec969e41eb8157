// Image decoding from memory, whole and in 6144-byte pieces, beside the
// peers' C libraries on the same bytes: a 4-megapixel GIF against giflib's
// DGifSlurp, a 2-megapixel RGBA PNG against libpng (same zlib), PNG
// encoding of those rows at level 6 against libpng writing filter none, and
// 2-megapixel JPEG files (baseline 4:2:0 and 4:4:4, progressive) against
// libjpeg-turbo's scalar path with the fast integer IDCT and fancy
// upsampling.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/image_bench_core.h"
#include "core/graphics/decoders/gif_decoder.h"
#include "core/graphics/decoders/jpeg_decoder.h"

namespace {

using image_bench::Bytes;
using image_bench::NullListener;

std::vector<uint32_t> Picture(int w, int h) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p[size_t(y) * size_t(w) + size_t(x)] = 0x80000000u | uint32_t((x * 3) & 255) << 16 |
                                             uint32_t((y * 5) & 255) << 8 | uint32_t((x ^ y) & 255);
  return p;
}

const Bytes& GifFile() {
  static Bytes file = [] {
    const int w = 2048, h = 2048;
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* b, int n) {
          auto* o = static_cast<Bytes*>(g->UserData);
          o->insert(o->end(), b, b + n);
          return n;
        },
        &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(w);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) line[size_t(x)] = GifPixelType(((x / 7) ^ (y / 5)) & 255);
      EGifPutLine(gif, line.data(), w);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
  }();
  return file;
}

const Bytes& PngFile() {
  static Bytes file = [] {
    const int w = 1600, h = 1250;
    const std::vector<uint32_t> pixels = Picture(w, h);
    return image_bench::EncodePng(pixels, w, h, true);
  }();
  return file;
}

void BM_GifOurs(benchmark::State& state) {
  const Bytes& file = GifFile();
  const size_t piece = size_t(state.range(0));
  for (auto _ : state) {
    NullListener listener;
    GifDecoder decoder(&listener, 1);
    Bytes pending;
    for (size_t at = 0;;) {
      const size_t n = std::min(piece, file.size() - at);
      pending.insert(pending.end(), file.begin() + long(at), file.begin() + long(at + n));
      at += n;
      const int32_t left =
          decoder.Decode(pending.data(), int32_t(pending.size()), at < file.size());
      if (left < 0 || at >= file.size()) break;
      pending.erase(pending.begin(), pending.end() - left);
    }
  }
}
BENCHMARK(BM_GifOurs)->Arg(1 << 30)->Arg(6144)->Unit(benchmark::kMillisecond);

void BM_GifGiflib(benchmark::State& state) {
  const Bytes& file = GifFile();
  for (auto _ : state) {
    struct Reader {
      const Bytes* bytes;
      size_t at;
    } reader{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &reader,
        [](GifFileType* g, GifByteType* b, int n) {
          auto* r = static_cast<Reader*>(g->UserData);
          n = int(std::min(size_t(n), r->bytes->size() - r->at));
          std::memcpy(b, r->bytes->data() + r->at, size_t(n));
          r->at += size_t(n);
          return n;
        },
        &error);
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(BM_GifGiflib)->Unit(benchmark::kMillisecond);

void BM_PngOurs(benchmark::State& state) {
  const Bytes& file = PngFile();
  const size_t piece = size_t(state.range(0));
  for (auto _ : state) image_bench::DecodePngInPieces(file, piece);
}
BENCHMARK(BM_PngOurs)->Arg(1 << 30)->Arg(6144)->Unit(benchmark::kMillisecond);

void BM_PngLibpng(benchmark::State& state) {
  const Bytes& file = PngFile();
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    struct Reader {
      const Bytes* bytes;
      size_t at;
    } reader{&file, 0};
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep d, png_size_t n) {
      auto* r = static_cast<Reader*>(png_get_io_ptr(p));
      std::memcpy(d, r->bytes->data() + r->at, n);
      r->at += n;
    });
    png_read_info(png, info);
    png_set_bgr(png);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (uint32_t y = 0; y < png_get_image_height(png, info); ++y)
      png_read_row(png, row.data(), nullptr);
    benchmark::DoNotOptimize(row.data());
    png_destroy_read_struct(&png, &info, nullptr);
  }
}
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);

void BM_PngEncodeOurs(benchmark::State& state) {
  const int w = 1600, h = 1250;
  const std::vector<uint32_t> pixels = Picture(w, h);
  for (auto _ : state) {
    PngEncodeJob job;
    job.width = w;
    job.height = h;
    job.hasAlpha = 1;
    job.compressionLevel = 6;
    job.row = pixels.data();
    size_t total = 0;
    int32_t status;
    do {
      PngOutputPiece piece;
      status = PngEncodeStep(&job, &piece);
      total += size_t(piece.length);
      if (status == PNG_ENCODE_NEXT_ROW)
        job.row = pixels.data() + size_t(++job.rowIndex) * size_t(w);
    } while (status == PNG_ENCODE_AGAIN || status == PNG_ENCODE_NEXT_ROW);
    PngEncoderState::Free(&job.encoder);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PngEncodeOurs)->Unit(benchmark::kMillisecond);

void BM_PngEncodeLibpng(benchmark::State& state) {
  const int w = 1600, h = 1250;
  const std::vector<uint32_t> pixels = Picture(w, h);
  std::vector<uint8_t> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgba[4 * i] = uint8_t(pixels[i] >> 16);
    rgba[4 * i + 1] = uint8_t(pixels[i] >> 8);
    rgba[4 * i + 2] = uint8_t(pixels[i]);
    rgba[4 * i + 3] = uint8_t(pixels[i] >> 24);
  }
  for (auto _ : state) {
    size_t total = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &total,
        [](png_structp p, png_bytep, png_size_t n) {
          *static_cast<size_t*>(png_get_io_ptr(p)) += n;
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgba[size_t(y) * size_t(w) * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PngEncodeLibpng)->Unit(benchmark::kMillisecond);

// libjpeg-turbo reads this before its first use: its SIMD code is off, so
// both decoders run plain C.
const bool kScalarJpeg = setenv("JSIMD_FORCENONE", "1", 1) == 0;

enum JpegKind { JPEG_420 = 0, JPEG_444 = 1, JPEG_PROGRESSIVE = 2 };

const Bytes& JpegFile(int kind) {
  static Bytes files[3];
  Bytes& file = files[kind];
  if (!file.empty()) return file;
  const int w = 1920, h = 1080;
  const std::vector<uint32_t> pixels = Picture(w, h);
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (kind == JPEG_444) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
  if (kind == JPEG_PROGRESSIVE) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
      row[size_t(x) * 3] = uint8_t(p >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(p);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  file.assign(out, out + size);
  std::free(out);
  return file;
}

void BM_JpegOurs(benchmark::State& state) {
  const Bytes& file = JpegFile(int(state.range(0)));
  const size_t piece = size_t(state.range(1));
  for (auto _ : state) {
    NullListener listener;
    JpegDecoder decoder(&listener);
    Bytes pending;
    for (size_t at = 0;;) {
      const size_t n = std::min(piece, file.size() - at);
      pending.insert(pending.end(), file.begin() + long(at), file.begin() + long(at + n));
      at += n;
      const int32_t left =
          decoder.Decode(pending.data(), int32_t(pending.size()), at < file.size());
      if (left < 0 || at >= file.size()) break;
      pending.erase(pending.begin(), pending.end() - left);
    }
  }
}
BENCHMARK(BM_JpegOurs)
    ->ArgsProduct({{JPEG_420, JPEG_444, JPEG_PROGRESSIVE}, {1 << 30, 6144}})
    ->Unit(benchmark::kMillisecond);

void BM_JpegLibjpeg(benchmark::State& state) {
  benchmark::DoNotOptimize(kScalarJpeg);
  const Bytes& file = JpegFile(int(state.range(0)));
  for (auto _ : state) {
    jpeg_decompress_struct d;
    jpeg_error_mgr error;
    d.err = jpeg_std_error(&error);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_IFAST;
    d.do_fancy_upsampling = TRUE;
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    std::vector<uint8_t> row(size_t(d.output_width) * 4);
    while (d.output_scanline < d.output_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&d, rows, 1);
    }
    benchmark::DoNotOptimize(row.data());
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
  }
}
BENCHMARK(BM_JpegLibjpeg)
    ->Arg(JPEG_420)
    ->Arg(JPEG_444)
    ->Arg(JPEG_PROGRESSIVE)
    ->Unit(benchmark::kMillisecond);

}  // namespace
