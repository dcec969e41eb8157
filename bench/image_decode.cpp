// Image decoding from memory, whole and in 6144-byte pieces, beside the
// peers' C libraries on the same bytes: a 4-megapixel GIF still and a
// 100-frame 320 x 240 animation against giflib's DGifSlurp, RGB, RGBA,
// palette and interlaced PNG files of 1 and 4 megapixels against libpng
// (same zlib), PNG encoding of 2-megapixel RGBA rows at level 6 against
// libpng writing filter none, and 1-, 2- and 5-megapixel JPEG files
// (baseline 4:2:0 and 4:4:4, progressive) against libjpeg-turbo's scalar
// path with the fast integer IDCT and fancy upsampling, with the peak memory
// of each on the progressive 5-megapixel file.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/image_bench_core.h"
#include "core/graphics/decoders/gif_decoder.h"
#include "core/graphics/decoders/jpeg_decoder.h"

namespace {

using image_bench::Bytes;
using image_bench::NullListener;

// Times GIF, PNG and JPEG decoding and PNG encoding against giflib, libpng and libjpeg-turbo on
// the same in-memory data. Those libraries also write the test files, each built on first use and
// kept in a static, outside the timed loops. Our decoders take a piece size: 1 << 30 is larger
// than any of the files and so hands it over whole, while 6144 feeds it in steps. The last
// benchmark measures memory instead, with a forked child for each decode.
std::vector<uint32_t> Picture(int w, int h) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  // Red is x * 3, green y * 5 and blue x ^ y, each modulo 256, under a fixed alpha of 0x80: x =
  // 100, y = 2 gives 0x802C0A66.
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
    // giflib hands `&out` back as UserData. The callback must return the full count it was given,
    // as giflib treats a shorter one as a failed write.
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
    // The colour count must be a power of two or giflib returns null. EGifPutScreenDesc copies the
    // map, so this one remains ours to free.
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(w);
    for (int y = 0; y < h; ++y) {
      // Blocks 7 pixels wide and 5 high share one index, which gives LZW runs to work on: x = 70,
      // y = 10 gives 10 ^ 2 = 8.
      for (int x = 0; x < w; ++x) line[size_t(x)] = GifPixelType(((x / 7) ^ (y / 5)) & 255);
      EGifPutLine(gif, line.data(), w);
    }
    // Closing writes the GIF trailer, so `out` is a complete file only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
  }();
  return file;
}

// The values come in as benchmark arguments and index the first dimension of the table in PngFile,
// so they must stay within 0 to 3.
enum PngKind { PNG_RGB = 0, PNG_RGBA = 1, PNG_PALETTE = 2, PNG_INTERLACED = 3 };

// Written by libpng at level 6 with its default filters, as files come.
Bytes WritePng(int kind, int w, int h) {
  const std::vector<uint32_t> pixels = Picture(w, h);
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep b, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), b, b + n);
      },
      nullptr);
  // Interlaced files fall through to RGBA, so they differ from the PNG_RGBA kind only in the order
  // of their pixels.
  const int type = kind == PNG_RGB       ? PNG_COLOR_TYPE_RGB
                   : kind == PNG_PALETTE ? PNG_COLOR_TYPE_PALETTE
                                         : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, type,
               kind == PNG_INTERLACED ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 5)};
  if (kind == PNG_PALETTE) png_set_PLTE(png, info, palette, 256);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  const int channels = kind == PNG_RGB ? 3 : kind == PNG_PALETTE ? 1 : 4;
  std::vector<uint8_t> image(size_t(w) * size_t(h) * size_t(channels));
  // Adam7 goes over the picture in seven passes, so png_write_image wants pointers to all rows at
  // once and the image is built in full beforehand.
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = &image[size_t(y) * size_t(w) * size_t(channels)];
    rows[size_t(y)] = row;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
      // Alpha goes last so that copying the first three bytes gives an RGB pixel: 0x802C0A66
      // becomes 2C 0A 66, then 80 for RGBA.
      const uint8_t rgba[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
      if (kind == PNG_PALETTE)
        row[x] = uint8_t(((x / 9) ^ (y / 7)) & 255);
      else
        std::memcpy(row + x * channels, rgba, size_t(channels));
    }
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Kind and megapixels (1 or 4).
const Bytes& PngFile(int kind, int megapixels) {
  // Indexed by the megapixel number itself, so it must stay below 5. An empty entry means not
  // built yet, and returned references stay good because the array never moves.
  static Bytes files[4][5];
  Bytes& file = files[kind][megapixels];
  if (file.empty())
    file = megapixels == 1 ? WritePng(kind, 1024, 1024) : WritePng(kind, 2304, 1728);
  return file;
}

// 100 frames of 320 x 240, each with its own delay, as animations come.
const Bytes& GifAnimation() {
  static Bytes file = [] {
    const int w = 320, h = 240;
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
      colours[i] = {GifByteType(i * 3), GifByteType(i), GifByteType(255 - i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    std::vector<GifPixelType> line(w);
    for (int frame = 0; frame < 100; ++frame) {
      // A GIF graphic control block: disposal method 1 without transparency, a delay of 10
      // hundredths of a second with the low byte first, and an unused transparent index. It
      // applies to the next image only, so each frame writes one ahead of its descriptor.
      GifByteType control[4] = {0x04, 10, 0, 0};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
      EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
      for (int y = 0; y < h; ++y) {
        // Adding frame * 3 slides the pattern three pixels to the left per frame, so successive
        // frames differ.
        for (int x = 0; x < w; ++x)
          line[size_t(x)] = GifPixelType((((x + frame * 3) / 6) ^ (y / 4)) & 255);
        EGifPutLine(gif, line.data(), w);
      }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
  }();
  return file;
}

const Bytes& GifBench(int which) { return which == 0 ? GifFile() : GifAnimation(); }

void BM_GifOurs(benchmark::State& state) {
  const Bytes& file = GifBench(int(state.range(0)));
  const size_t piece = size_t(state.range(1));
  for (auto _ : state) {
    NullListener listener;
    GifDecoder decoder(&listener, 1);
    Bytes pending;
    for (size_t at = 0;;) {
      // With a piece of 1 << 30, n is the whole file and the loop ends after one Decode call.
      const size_t n = std::min(piece, file.size() - at);
      pending.insert(pending.end(), file.begin() + long(at), file.begin() + long(at + n));
      at += n;
      // Decode answers how many bytes at the end of `pending` it has not used; the last argument
      // is true while more of the file is to follow.
      const int32_t left =
          decoder.Decode(pending.data(), int32_t(pending.size()), at < file.size());
      if (left < 0 || at >= file.size()) break;
      // Keeps just the unused tail, so the next piece lands right behind it: 6144 bytes with 100
      // left drops the first 6044.
      pending.erase(pending.begin(), pending.end() - left);
    }
  }
}
// First argument: 0 the 4-megapixel still, 1 the animation.
BENCHMARK(BM_GifOurs)->ArgsProduct({{0, 1}, {1 << 30, 6144}})->Unit(benchmark::kMillisecond);

void BM_GifGiflib(benchmark::State& state) {
  const Bytes& file = GifBench(int(state.range(0)));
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
          // Cuts the request to what remains. At the end of the file this returns 0, which giflib
          // takes as a failed read.
          n = int(std::min(size_t(n), r->bytes->size() - r->at));
          std::memcpy(b, r->bytes->data() + r->at, size_t(n));
          r->at += size_t(n);
          return n;
        },
        &error);
    // Decodes all frames into SavedImages, so the animation's 100 frames are in memory together
    // until DGifCloseFile frees them.
    DGifSlurp(gif);
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}
BENCHMARK(BM_GifGiflib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PngOurs(benchmark::State& state) {
  const Bytes& file = PngFile(int(state.range(0)), int(state.range(1)));
  const size_t piece = size_t(state.range(2));
  // Overwritten in each iteration, so the counter shows the rows of one decode and not a sum.
  int64_t rows = 0;
  for (auto _ : state) rows = image_bench::DecodePngInPieces(file, piece);
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PngOurs)
    ->ArgsProduct({{PNG_RGB, PNG_RGBA, PNG_PALETTE, PNG_INTERLACED}, {1, 4}, {1 << 30, 6144}})
    ->Unit(benchmark::kMillisecond);

void BM_PngLibpng(benchmark::State& state) {
  const Bytes& file = PngFile(int(state.range(0)), int(state.range(1)));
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
    // Blue first matches how a little-endian machine stores 0xAARRGGBB pixels.
    png_set_bgr(png);
    // Rows as ours gives them: palette indices, else 32 bits a pixel; an
    // interlaced image needs its whole buffer.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE)
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Answers 7 for an Adam7 image and 1 otherwise. It has to come before png_read_update_info,
    // which settles the row format from the transforms asked for so far.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Read after the update, so it is the size of the converted row: 1024 pixels take 4096 bytes,
    // or 1024 bytes as palette indices.
    const size_t stride = png_get_rowbytes(png, info);
    const uint32_t height = png_get_image_height(png, info);
    // Later passes fill in pixels between those of earlier ones, so each row must meet its own
    // buffer again; without interlacing one row is reused.
    std::vector<uint8_t> image(passes > 1 ? stride * height : stride);
    for (int pass = 0; pass < passes; ++pass)
      for (uint32_t y = 0; y < height; ++y)
        png_read_row(png, &image[passes > 1 ? stride * y : 0], nullptr);
    benchmark::DoNotOptimize(image.data());
    png_destroy_read_struct(&png, &info, nullptr);
  }
}
BENCHMARK(BM_PngLibpng)
    ->ArgsProduct({{PNG_RGB, PNG_RGBA, PNG_PALETTE, PNG_INTERLACED}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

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
      // The pieces are only counted, not gathered as EncodePng does, which keeps the growth of an
      // output buffer out of the timing.
      PngOutputPiece piece;
      status = PngEncodeStep(&job, &piece);
      total += size_t(piece.length);
      // The encoder asks for the next row with this status, and the caller moves both the index
      // and the pointer. PNG_ENCODE_AGAIN repeats the call with the job unchanged, and any other
      // status ends the loop.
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
  // libpng takes bytes in R, G, B, A order, so the pixels are rearranged here, ahead of the timed
  // loop.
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
    // Left alone, libpng would try several filters on each row of an 8-bit RGBA image and pick
    // one, and that search would be timed too.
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

// Like PngKind, these values are benchmark arguments and index the table in JpegFile. The
// progressive kind keeps the 4:2:0 sampling.
enum JpegKind { JPEG_420 = 0, JPEG_444 = 1, JPEG_PROGRESSIVE = 2 };

// Kind and megapixels (1, 2 or 5).
const Bytes& JpegFile(int kind, int megapixels) {
  static Bytes files[3][6];
  Bytes& file = files[kind][megapixels];
  if (!file.empty()) return file;
  // The sizes come to 995,328, 2,073,600 and 5,038,848 pixels; a number other than 1 or 2 gets the
  // largest.
  const int w = megapixels == 1 ? 1152 : megapixels == 2 ? 1920 : 2592;
  const int h = megapixels == 1 ? 864 : megapixels == 2 ? 1080 : 1944;
  const std::vector<uint32_t> pixels = Picture(w, h);
  jpeg_compress_struct c;
  jpeg_error_mgr error;
  // Must be in place before jpeg_create_compress, which can already report errors. The standard
  // handler ends the process on a fatal error, so the calls below need no checks.
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output by malloc and enlarges it as
  // needed. Both variables are final after jpeg_finish_compress, and the buffer is then ours to
  // free.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  // The defaults sample luma at 2 x 2 against 1 x 1 for chroma, which is 4:2:0; setting luma to 1
  // x 1 makes it 4:4:4. This has to follow jpeg_set_defaults, which would overwrite it.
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

// Feeds the file with the same carry-over as BM_GifOurs: unused bytes stay at the front of
// `pending`, and a negative answer stops the loop. The timing and memory benchmarks both use it.
void DecodeJpegOurs(const Bytes& file, size_t piece) {
  NullListener listener;
  JpegDecoder decoder(&listener);
  Bytes pending;
  for (size_t at = 0;;) {
    const size_t n = std::min(piece, file.size() - at);
    pending.insert(pending.end(), file.begin() + long(at), file.begin() + long(at + n));
    at += n;
    const int32_t left = decoder.Decode(pending.data(), int32_t(pending.size()), at < file.size());
    if (left < 0 || at >= file.size()) break;
    pending.erase(pending.begin(), pending.end() - left);
  }
}

void DecodeJpegLibjpeg(const Bytes& file) {
  benchmark::DoNotOptimize(kScalarJpeg);
  jpeg_decompress_struct d;
  jpeg_error_mgr error;
  d.err = jpeg_std_error(&error);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
  // The options go between jpeg_read_header, which fills in defaults, and jpeg_start_decompress,
  // which fixes them for the decode. JCS_EXT_BGRX gives 4 bytes a pixel, hence the row size below.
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
  // Allowed only once all scanlines have been read, which the loop above ensures.
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void BM_JpegOurs(benchmark::State& state) {
  const Bytes& file = JpegFile(int(state.range(0)), int(state.range(1)));
  const size_t piece = size_t(state.range(2));
  for (auto _ : state) DecodeJpegOurs(file, piece);
}
BENCHMARK(BM_JpegOurs)
    ->ArgsProduct({{JPEG_420, JPEG_444, JPEG_PROGRESSIVE}, {1, 2, 5}, {1 << 30, 6144}})
    ->Unit(benchmark::kMillisecond);

void BM_JpegLibjpeg(benchmark::State& state) {
  const Bytes& file = JpegFile(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) DecodeJpegLibjpeg(file);
}
BENCHMARK(BM_JpegLibjpeg)
    ->ArgsProduct({{JPEG_420, JPEG_444, JPEG_PROGRESSIVE}, {1, 2, 5}})
    ->Unit(benchmark::kMillisecond);

// Peak memory of one decode of the progressive 5-megapixel file, each
// decoder in a child of its own: the child resets its resident high-water
// mark, decodes, and sends back how far the mark rose (kB). 0: ours in
// 6144-byte pieces, 1: libjpeg.
long HighWaterKilobytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  // Stays -1 if no VmHWM line is found, because a sscanf that does not match leaves the variable
  // alone.
  long kilobytes = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes;
}

// The child sends one long through a pipe. The answer is -1 if the pipe, the fork, opening
// clear_refs or the read fails.
long ChildPeakKilobytes(int decoder) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // Blocks freed by the runs before stay resident in the heap, and the
    // decode would reuse them without raising the mark: large blocks come
    // from fresh pages instead.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Gives free heap pages back to the system before the mark is reset, so that they do not raise
    // the starting level.
    malloc_trim(0);
    FILE* reset = std::fopen("/proc/self/clear_refs", "w");
    if (reset) {
      // Writing 5 sets VmHWM to what is resident now. stdio buffers the text, so the kernel sees
      // it at fclose, which must therefore come before `before` is read.
      std::fputs("5", reset);
      std::fclose(reset);
    }
    const long before = HighWaterKilobytes();
    if (decoder == 0) DecodeJpegOurs(JpegFile(JPEG_PROGRESSIVE, 5), 6144);
    if (decoder == 1) DecodeJpegLibjpeg(JpegFile(JPEG_PROGRESSIVE, 5));
    const long rise = reset ? HighWaterKilobytes() - before : -1;
    (void)!write(pipe_ends[1], &rise, sizeof rise);
    // Leaves without exit handlers or stdio flushing, so output the parent had buffered at the
    // fork is not printed twice.
    _exit(0);
  }
  // With the parent's write end closed, a child that dies without writing makes the read return 0
  // instead of blocking for good.
  close(pipe_ends[1]);
  long rise = -1;
  if (child > 0 && read(pipe_ends[0], &rise, sizeof rise) != sizeof rise) rise = -1;
  close(pipe_ends[0]);
  int status = 0;
  // Reaps the child so that it does not remain as a zombie.
  if (child > 0) (void)waitpid(child, &status, 0);
  return rise;
}

// The file is built in the parent first, so the child inherits it and the encoder's memory stays
// out of the rise. The result is the peak_kB counter; the time includes the fork and the wait.
void BM_JpegProgressivePeakMemory(benchmark::State& state) {
  (void)JpegFile(JPEG_PROGRESSIVE, 5);
  long peak = 0;
  for (auto _ : state) peak = ChildPeakKilobytes(int(state.range(0)));
  state.counters["peak_kB"] = double(peak);
}
BENCHMARK(BM_JpegProgressivePeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
