// The PNG encoder's streams read back by libpng, Pillow and pngcheck to the
// rows given; its steps for a 1 x 1 image, its chunk sizes and end chunk,
// the level clamp, rows out of order and memory failures.
#include "core/graphics/decoders/png_encoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "testing/one_shot_oracle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A linear congruential step whose uint32_t arithmetic wraps, so a seed gives the same picture on
// every run. The whole word is used as a pixel, so alpha varies along with the colours.
std::vector<uint32_t> Pixels(int32_t w, int32_t h, uint32_t seed) {
  std::vector<uint32_t> p(size_t(w) * size_t(h));
  for (auto& v : p) {
    seed = seed * 1664525u + 1013904223u;
    v = seed;
  }
  return p;
}

// What one run of Encode gathers: answers[i] and lengths[i] belong to the same step, and stream
// joins the pieces in the order they came.
struct Encoded {
  int32_t status = -1;
  Bytes stream;
  std::vector<int32_t> answers;
  std::vector<int32_t> lengths;
};

// Steps the encoder until it answers something other than AGAIN or NEXT_ROW, so an error ends the
// loop as well as a finished image. The pixels must hold w * h words.
Encoded Encode(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, int32_t alpha,
               int32_t level) {
  Encoded out;
  PngEncodeJob job;
  job.width = w;
  job.height = h;
  job.hasAlpha = alpha;
  job.compressionLevel = level;
  job.row = pixels.data();
  int32_t status;
  do {
    PngOutputPiece piece;
    status = PngEncodeStep(&job, &piece);
    out.answers.push_back(status);
    out.lengths.push_back(piece.length);
    // The piece is copied before the next step is taken, so nothing here depends on its bytes
    // staying valid after that. A step may also yield no bytes.
    if (piece.length) out.stream.insert(out.stream.end(), piece.bytes, piece.bytes + piece.length);
    if (status == PNG_ENCODE_NEXT_ROW) {
      // The index and the pointer move together, and only on NEXT_ROW; AGAIN calls back with the
      // same row. With w = 300, index 1 points at word 300.
      ++job.rowIndex;
      job.row = pixels.data() + size_t(job.rowIndex) * size_t(w);
    }
  } while (status == PNG_ENCODE_AGAIN || status == PNG_ENCODE_NEXT_ROW);
  out.status = status;
  // Runs after failures too, and must leave the job's pointer null.
  PngEncoderState::Free(&job.encoder);
  EXPECT_EQ(job.encoder, nullptr);
  return out;
}

// libpng's reading as 0xAARRGGBB words (opaque without alpha).
bool ReadBack(const Bytes& bytes, std::vector<uint32_t>* pixels, int* colour_type) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, including the png_error raised in the read
  // callback. Both structs are made before this point, so they still hold their values for the
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  struct Reader {
    const Bytes* bytes;
    size_t at;
  } reader{&bytes, 0};
  // libpng takes a plain function pointer, so the lambda captures nothing and finds its position
  // through the io pointer.
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->at + n > r->bytes->size()) png_error(p, "short");
    std::memcpy(data, r->bytes->data() + r->at, n);
    r->at += n;
  });
  png_read_info(png, info);
  *colour_type = png_get_color_type(png, info);
  // Bytes in the order B, G, R, A read as 0xAARRGGBB on a little-endian machine. The 0xFF filler
  // goes in only where the file has no alpha channel.
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Puts the transformations into effect, so that the rows below come out at four bytes a pixel.
  // It has to follow the set calls and precede the first row.
  png_read_update_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  pixels->assign(size_t(w) * h, 0);
  for (uint32_t y = 0; y < h; ++y)
    png_read_row(png, reinterpret_cast<png_bytep>(&(*pixels)[size_t(y) * w]), nullptr);
  // Reads on to the end chunk, so a stream cut after its last row fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

TEST(PngEncoderTest, LibpngReadsTheRowsBack) {
  struct Case {
    int32_t w, h, alpha, level;
  } cases[] = {{1, 1, 1, 8},     {1, 1, 0, 8},    {301, 203, 1, 6},
               {300, 200, 0, 0}, {5000, 3, 1, 9}, {2, 900, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.w << "x" << c.h << " alpha " << c.alpha << " level " << c.level);
    const std::vector<uint32_t> pixels = Pixels(c.w, c.h, uint32_t(c.w * 31 + c.h));
    const Encoded e = Encode(pixels, c.w, c.h, c.alpha, c.level);
    ASSERT_EQ(e.status, PNG_ENCODE_FINISHED);
    std::vector<uint32_t> back;
    int colour_type = -1;
    ASSERT_TRUE(ReadBack(e.stream, &back, &colour_type));
    EXPECT_EQ(colour_type, c.alpha ? 6 : 2);
    // Without alpha the encoder drops the top byte and ReadBack fills in 0xFF, so the expected
    // words are made opaque as well.
    std::vector<uint32_t> expected = pixels;
    if (!c.alpha)
      for (auto& v : expected) v |= 0xFF000000u;
    EXPECT_TRUE(back == expected);
    // Image data chunks hold at most 65,524 bytes; the end chunk is exact.
    for (size_t at = 8; at + 12 <= e.stream.size();) {
      const uint32_t length = uint32_t(e.stream[at]) << 24 | uint32_t(e.stream[at + 1]) << 16 |
                              uint32_t(e.stream[at + 2]) << 8 | e.stream[at + 3];
      EXPECT_LE(length, 65524u);
      // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The 13-byte
      // header chunk at offset 8 therefore leads to offset 33.
      at += 12 + length;
    }
    const Bytes end(e.stream.end() - 12, e.stream.end());
    EXPECT_EQ(end, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  }
}

TEST(PngEncoderTest, PillowAndPngcheckAccept) {
  const std::vector<uint32_t> pixels = Pixels(77, 41, 5);
  const Encoded e = Encode(pixels, 77, 41, 1, 6);
  ASSERT_EQ(e.status, PNG_ENCODE_FINISHED);
  nimbo_testing::OneShotOracle check;
  ASSERT_TRUE(check.Run({"pngcheck", "{dir}/out.png"},
                        {{"out.png", std::string(e.stream.begin(), e.stream.end())}}))
      << check.Output() << check.Error();
  nimbo_testing::OneShotOracle pillow;
  ASSERT_TRUE(
      pillow.RunPython("import sys\nfrom PIL import Image\n"
                       "im = Image.open(sys.argv[1] + '/out.png'); im.load()\n"
                       "sys.stdout.write(im.mode + ' ' + im.tobytes().hex())\n",
                       {{"out.png", std::string(e.stream.begin(), e.stream.end())}}))
      << pillow.Error();
  std::string expected = "RGBA ";
  char hex[9];
  for (uint32_t p : pixels) {
    // Pillow gives R, G, B, A while the word holds alpha on top, so 0x80112233 becomes "11223380".
    // Eight digits and the terminator fill the buffer.
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", p >> 16 & 255, p >> 8 & 255, p & 255,
                  p >> 24);
    expected += hex;
  }
  EXPECT_EQ(pillow.Output(), expected);
}

TEST(PngEncoderTest, OneByOneTakesThreeSteps) {
  const Encoded e = Encode({0x80112233u}, 1, 1, 1, 8);
  EXPECT_EQ(e.answers, (std::vector<int32_t>{1, 1, 0}));
  // The 8-byte signature and the header chunk of 12 + 13 bytes. The last step's 12 bytes are an
  // empty end chunk; the compressed length between them is left open.
  EXPECT_EQ(e.lengths[0], 33);
  EXPECT_EQ(e.lengths[2], 12);
  EXPECT_EQ(e.stream[25], 6);  // colour type
}

TEST(PngEncoderTest, LevelsAreClamped) {
  const std::vector<uint32_t> pixels = Pixels(64, 64, 9);
  EXPECT_EQ(Encode(pixels, 64, 64, 1, 12).stream, Encode(pixels, 64, 64, 1, 9).stream);
  EXPECT_EQ(Encode(pixels, 64, 64, 1, -3).stream, Encode(pixels, 64, 64, 1, 0).stream);
  // Shows that the level does change the stream, without which the two equalities above would
  // prove nothing.
  EXPECT_NE(Encode(pixels, 64, 64, 1, 0).stream, Encode(pixels, 64, 64, 1, 9).stream);
}

TEST(PngEncoderTest, RowsOutOfOrderAndBadSizesFail) {
  const std::vector<uint32_t> pixels = Pixels(4, 4, 1);
  PngEncodeJob job;
  job.width = job.height = 4;
  job.row = pixels.data();
  PngOutputPiece piece;
  ASSERT_EQ(PngEncodeStep(&job, &piece), PNG_ENCODE_AGAIN);
  // The encoder has not yet asked for another row, so a jump from row 0 to row 2 must be refused.
  job.rowIndex = 2;
  EXPECT_EQ(PngEncodeStep(&job, &piece), PNG_ENCODE_ERROR);
  PngEncoderState::Free(&job.encoder);
  for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {-7, 3}}) {
    // No row is set, so the sizes alone have to bring the error.
    PngEncodeJob bad;
    bad.width = w;
    bad.height = h;
    EXPECT_EQ(PngEncodeStep(&bad, &piece), PNG_ENCODE_ERROR);
    PngEncoderState::Free(&bad.encoder);
  }
}

TEST(PngEncoderTest, MemoryFailuresAnswerThree) {
  const std::vector<uint32_t> pixels = Pixels(40, 30, 3);
  const uint64_t runs = SweepAllocationFailures([&] {
    // The job is built inside the swept body, so each run starts at row 0 with an encoder of its
    // own, and frees it whether or not an allocation failed.
    PngEncodeJob job;
    job.width = 40;
    job.height = 30;
    job.hasAlpha = 1;
    job.row = pixels.data();
    int32_t status;
    do {
      PngOutputPiece piece;
      status = PngEncodeStep(&job, &piece);
      if (status == PNG_ENCODE_NEXT_ROW) job.row = pixels.data() + size_t(++job.rowIndex) * 40;
    } while (status == PNG_ENCODE_AGAIN || status == PNG_ENCODE_NEXT_ROW);
    EXPECT_EQ(status,
              CoreAllocator::InjectedFailureHit() ? PNG_ENCODE_NO_MEMORY : PNG_ENCODE_FINISHED);
    PngEncoderState::Free(&job.encoder);
  });
  EXPECT_GE(runs, 3u);
}

}  // namespace
