// The device's row routines: conversions against pixman where the layouts
// meet, the blend formulas' rounding, colour keys, fills and inversion.
#include <pixman.h>

#include <algorithm>

#include "gtest/gtest.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"

namespace {

class PixelRoutinesTest : public ::testing::Test {
 protected:
  // The routines are installed for the whole process, so TearDown takes them out again and other
  // tests start without them.
  void SetUp() override { PortPixelRoutines::Install(); }
  void TearDown() override { PixelFormat::Install(nullptr); }

  // Converts one row of count pixels. The infos are taken by value, so setting the formats here
  // leaves the caller's copies alone and the same info can serve several calls.
  static int32_t Copy(uint32_t to_format, uint8_t* to, uint32_t from_format, const uint8_t* from, int32_t count,
                      BlendInfo source, BlendInfo destination = {}) {
    destination.format = to_format;
    source.format = from_format;
    return PixelFormat::GetCopyFn(&destination, from_format)(to, from, count, &source, &destination);
  }
};

TEST_F(PixelRoutinesTest, ConversionsEqualPixmanWhereTheLayoutsMeet) {
  struct Pair {
    uint32_t to, from;
    pixman_format_code_t to_peer, from_peer;
  };
  // Formats 0, 1, 3 and 8 are pixman's a8r8g8b8, r8g8b8, r5g6b5 and r8g8b8a8 byte for byte.
  const Pair pairs[] = {{3, 0, PIXMAN_r5g6b5, PIXMAN_a8r8g8b8},
                        {1, 0, PIXMAN_r8g8b8, PIXMAN_a8r8g8b8},
                        {0, 1, PIXMAN_a8r8g8b8, PIXMAN_r8g8b8},
                        {0, 0, PIXMAN_a8r8g8b8, PIXMAN_a8r8g8b8}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::to_string(p.to) + " from " + std::to_string(p.from));
    // Leaves a remainder for loops that handle 2, 4 or 8 pixels a turn, so their tail code runs
    // too.
    constexpr int N = 61;  // not a whole number of vectors
    alignas(4) uint8_t source[N * 4 + 4];
    // 97 is odd, so the values repeat only after 256 steps and all 248 bytes of the row differ.
    for (int i = 0; i < N * 4 + 4; ++i) source[i] = static_cast<uint8_t>(i * 97 + 13);
    alignas(4) uint8_t ours[N * 4 + 4] = {};
    alignas(4) uint8_t theirs[N * 4 + 4] = {};
    ASSERT_EQ(Copy(p.to, ours, p.from, source, N, BlendInfo{}), 1);
    // pixman wants strides in multiples of 4 bytes, hence the rounding: 61 pixels of 3 bytes are
    // 183, taken as 184. The spare 4 bytes in each buffer leave room for it.
    pixman_image_t* from = pixman_image_create_bits(p.from_peer, N, 1, reinterpret_cast<uint32_t*>(source),
                                                    (N * PixelFormat::BytesPerPixel(p.from) + 3) & ~3);
    pixman_image_t* to = pixman_image_create_bits(p.to_peer, N, 1, reinterpret_cast<uint32_t*>(theirs),
                                                  (N * PixelFormat::BytesPerPixel(p.to) + 3) & ~3);
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, N, 1);
    pixman_image_unref(from);
    pixman_image_unref(to);
    int bytes = PixelFormat::BytesPerPixel(p.to);
    // Compares only bytes that belong to pixels; the padding up to the stride is left out.
    for (int i = 0; i < N * bytes; ++i) {
      // pixman writes 255 where a source without alpha meets one with it; so do we.
      ASSERT_EQ(ours[i], theirs[i]) << "byte " << i;
    }
  }
}

// Widening shifts and does not repeat the high bits: 31 << 3 is 248 and 63 << 2 is 252. pixman
// would give 255, which is why this pair is missing from the comparison above.
TEST_F(PixelRoutinesTest, Rgb565WhiteWidensWithItsLowBitsClear) {
  const uint8_t white[2] = {0xFF, 0xFF};
  uint8_t out[4];
  ASSERT_EQ(Copy(0, out, 3, white, 1, BlendInfo{}), 1);
  EXPECT_EQ(out[0], 248);  // blue
  EXPECT_EQ(out[1], 252);  // green
  EXPECT_EQ(out[2], 248);  // red
  EXPECT_EQ(out[3], 255);
}

TEST_F(PixelRoutinesTest, AlphaBlendsRoundDown) {
  struct Case {
    uint8_t alpha;
    uint8_t expected_red;
  };
  // The result is D + ((S - D) * a >> 8), here with D 100 and S 200: alpha 128 adds 50, and 254
  // adds 99 (25400 >> 8). Alpha 255 would also add 99, but it is treated as opaque and gives 200.
  for (Case c : {Case{128, 150}, Case{255, 200}, Case{0, 100}, Case{254, 199}}) {
    const uint8_t source[4] = {0, 0, 200, c.alpha};  // format 0: blue, green, red, alpha
    uint8_t out[3] = {0, 0, 100};                    // format 1: blue, green, red
    BlendInfo info;
    info.blitMode = BLIT_ALPHA;
    ASSERT_EQ(Copy(1, out, 0, source, 1, info), 1);
    EXPECT_EQ(out[2], c.expected_red) << int(c.alpha);
  }
  // Blends that reach the formula: 255 itself is written whole, but a mask of 255 stops one short.
  const uint8_t mask[4] = {0, 0, 0, 255};
  uint8_t out[3] = {0, 0, 100};
  BlendInfo tint;
  // A tint takes its colour from fillColor and uses the source's alpha as the mask: 100 + (100 *
  // 255 >> 8) is 199.
  tint.blitMode = BLIT_TINT;
  tint.fillColor = 0xFFC80000u;  // red 200
  ASSERT_EQ(Copy(1, out, 0, mask, 1, tint), 1);
  EXPECT_EQ(out[2], 199);
}

TEST_F(PixelRoutinesTest, ADestinationKeepingAlphaTakesTheFirstPixelWhole) {
  const uint8_t source[4] = {10, 20, 30, 77};
  // Alpha 0 marks the destination as still empty, so the source is stored unblended, its alpha
  // included.
  uint8_t out[4] = {1, 2, 3, 0};
  BlendInfo info;
  info.blitMode = BLIT_ALPHA;
  // The destination has a mode of its own; BLIT_ALPHA there asks for its alpha to be kept up to
  // date.
  BlendInfo keeps;
  keeps.blitMode = BLIT_ALPHA;
  ASSERT_EQ(Copy(0, out, 0, source, 1, info, keeps), 1);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{10, 20, 30, 77}));
  // A second layer: alpha gathers as D + ((256 - D) * a) >> 8.
  ASSERT_EQ(Copy(0, out, 0, source, 1, info, keeps), 1);
  // 179 * 77 is 13783, which shifted right by 8 is 53, so the alpha becomes 130.
  EXPECT_EQ(out[3], 77 + ((256 - 77) * 77 >> 8));
}

TEST_F(PixelRoutinesTest, PaletteKeysSkipOrClearExactlyTheirIndex) {
  uint8_t palette[256 * 3] = {};
  // The palette stores red first, while the row written has red last, so index 7 shows up as 7 in
  // the third byte of its pixel.
  for (int i = 0; i < 256; ++i) palette[3 * i] = static_cast<uint8_t>(i);
  const uint8_t indexes[4] = {5, 7, 5, 9};
  BlendInfo info;
  info.palette = palette;
  info.colorKey = 5;
  info.blitMode = BLIT_COLOR_KEY;
  uint8_t out[12];
  // Filled with a marker so that skipped pixels can be told from pixels written as black.
  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(Copy(1, out, 9, indexes, 4, info), 1);
  EXPECT_EQ(out[2], 0xEE);
  EXPECT_EQ(out[5], 7);
  EXPECT_EQ(out[8], 0xEE);
  EXPECT_EQ(out[11], 9);
  // With a plain copy the key is not skipped: every pixel is written, and the key only decides its
  // alpha, 0 or 15.
  info.blitMode = BLIT_COPY;
  uint8_t nibbles[8];
  ASSERT_EQ(Copy(2, nibbles, 9, indexes, 4, info), 1);
  EXPECT_EQ(nibbles[0] & 15, 0);   // the key: transparent
  EXPECT_EQ(nibbles[2] & 15, 15);  // any other index: opaque
}

// Support depends on the mode as well as the two formats: 0 into 3 works in mode 4 but not in mode
// 3.
TEST_F(PixelRoutinesTest, PairsAnswerOnlyTheirModes) {
  struct Case {
    uint32_t mode, source, destination;
    bool supported;
  };
  const Case cases[] = {{4, 0, 3, true},  {3, 0, 3, false}, {3, 0, 0, true}, {4, 0, 0, true},
                        {2, 3, 0, false}, {0, 2, 2, true},  {4, 2, 2, true}, {3, 4, 4, true},
                        {2, 4, 4, false}, {1, 9, 7, true},  {0, 5, 0, false}, {0, 0, 5, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(PixelFormat::IsBlendSupported(c.mode, c.source, c.destination), c.supported)
        << c.mode << " " << c.source << " -> " << c.destination;
  }
}

TEST_F(PixelRoutinesTest, SixteenBitFillsStopAtTheirCount) {
  alignas(4) uint8_t row[16];
  std::memset(row, 0xAB, sizeof row);
  BlendInfo destination;
  destination.format = 3;
  // Starts 2 bytes past a 4-byte boundary and fills an odd count, so a routine that writes two
  // pixels at a time has to treat the start separately. Bytes 2 to 11 are written, and full red
  // becomes 31 << 11, or 0xF800.
  PixelFormat::GetFillFn(&destination)(row + 2, 5, 0xFFFF0000u);
  for (int i = 2; i < 12; i += 2) EXPECT_EQ(row[i] | row[i + 1] << 8, 0xF800) << i;
  EXPECT_EQ(row[0], 0xAB);
  EXPECT_EQ(row[1], 0xAB);
  EXPECT_EQ(row[12], 0xAB);
}

// Format 2 has its alpha in the low nibble of the first byte: 0x35 becomes 0xC5, with the 5 kept.
// Format 4 has none, so all its bits flip.
TEST_F(PixelRoutinesTest, InversionKeepsAlphaWhereTheFormatHasIt) {
  struct Case {
    uint32_t format;
    std::vector<uint8_t> before, after;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4}, {254, 253, 252, 4}},
      {7, {4, 1, 2, 3}, {4, 254, 253, 252}},  // alpha first: kept
      {8, {1, 2, 3, 4}, {254, 253, 252, 4}},
      {2, {0x35, 0x12}, {0xC5, 0xED}},
      {4, {0x00, 0x00}, {0xFF, 0xFF}},
  };
  // Taken by value because the inversion works in place.
  for (Case c : cases) {
    BlendInfo destination;
    destination.format = c.format;
    PixelFormat::GetInvertFn(&destination)(c.before.data(), 1);
    EXPECT_EQ(c.before, c.after) << c.format;
  }
}

TEST_F(PixelRoutinesTest, ScaledRowsStepIn16Dot16) {
  // Four- and two-byte layouts, rows not a whole number of unrolled turns.
  for (uint32_t format : {0u, 3u}) {
    SCOPED_TRACE(format);
    const int bytes = PixelFormat::BytesPerPixel(format);
    uint8_t source[4 * 4] = {};
    // Numbers the four columns 1 to 4 in their first byte, so an output value minus 1 is the
    // column it was read from.
    for (int k = 0; k < 4; ++k) source[k * bytes] = uint8_t(k + 1);
    uint8_t out[4 * 7] = {};
    BlendInfo info;
    info.format = format;
    BlendInfo destination;
    destination.format = format;
    LineScaleFn scale = PixelFormat::GetScaleFn(&destination, format);
    // The last two numbers are the start and the step, in 1/65536 of a column. From 0.5 in steps
    // of 0.5 the positions are 0.5, 1.0, 1.5 and so on to 3.5, and the fraction is cut off.
    scale(out, source, 7, 0x8000, 0x8000, &info, &destination);
    std::vector<int> firsts;
    for (int i = 0; i < 7; ++i) firsts.push_back(out[bytes * i]);
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 2, 3, 3, 4, 4}));  // half steps from column 0.5
    // Cleared so that the seventh pixel, which the next call must not reach, can be checked.
    std::fill(std::begin(out), std::end(out), 0);
    // A step of 0xAAAA is just under 2/3: the positions run 0.5, 1.17, 1.83, 2.5, 3.17, 3.83 and
    // stay inside the four columns.
    scale(out, source, 6, 0x8000, 0xAAAA, &info, &destination);
    firsts.clear();
    for (int i = 0; i < 6; ++i) firsts.push_back(out[bytes * i]);
    EXPECT_EQ(firsts, (std::vector<int>{1, 2, 2, 3, 4, 4}));  // columns 0, 1, 1, 2, 3, 3
    EXPECT_EQ(out[6 * bytes], 0) << "nothing past the row";
  }
}

}  // namespace

namespace {

// Format 8 holds the same colours as format 0 with red and blue swapped, so
// the two pairs into RGB565 must agree pixel for pixel in every mode.
TEST(PixelRoutinesPairsTest, Rgb565FromEitherByteOrderAgrees) {
  // There is no fixture here, so the test installs the routines and removes them itself.
  PortPixelRoutines::Install();
  constexpr int N = 259;  // every alpha, and rows that do not end on a whole vector
  std::vector<uint8_t> bgra(N * 4), rgba(N * 4);
  for (int i = 0; i < N; ++i) {
    // Alpha is the low byte of i, so pixels 0 to 255 have each value once and the last three start
    // again at 0.
    uint8_t b = uint8_t(i * 7), g = uint8_t(i * 13 + 5), r = uint8_t(i * 29 + 1), a = uint8_t(i);
    bgra[4 * i] = b, bgra[4 * i + 1] = g, bgra[4 * i + 2] = r, bgra[4 * i + 3] = a;
    rgba[4 * i] = r, rgba[4 * i + 1] = g, rgba[4 * i + 2] = b, rgba[4 * i + 3] = a;
  }
  for (uint32_t mode : {BLIT_COPY, BLIT_ALPHA, BLIT_SCALED_ALPHA}) {
    std::vector<uint16_t> first(N), second(N);
    // Both rows begin with the same varied pixels, so the blending modes have equal backgrounds to
    // work on.
    for (int i = 0; i < N; ++i) first[i] = second[i] = uint16_t(i * 0x9E37);
    BlendInfo destination;
    destination.format = 3;
    BlendInfo source;
    source.blitMode = mode;
    source.fillColor = 0x9A000000u;
    source.format = 0;
    ASSERT_EQ(PixelFormat::GetCopyFn(&destination, 0)(reinterpret_cast<uint8_t*>(first.data()), bgra.data(), N,
                                                      &source, &destination), 1);
    source.format = 8;
    ASSERT_EQ(PixelFormat::GetCopyFn(&destination, 8)(reinterpret_cast<uint8_t*>(second.data()), rgba.data(), N,
                                                      &source, &destination), 1);
    EXPECT_EQ(first, second) << "mode " << mode;
  }
  PixelFormat::Install(nullptr);
}

// Text tints the screen's 16-bit rows by coverage; the same tint of the
// widened colours in a 24-bit row, narrowed by top bits, must agree.
TEST(PixelRoutinesPairsTest, Rgb565TintAgreesWithTheWidenedTintNarrowed) {
  PortPixelRoutines::Install();
  constexpr int N = 259;
  std::vector<uint8_t> coverage(N), wide(N * 3);
  std::vector<uint16_t> narrow(N);
  for (int i = 0; i < N; ++i) {
    coverage[i] = uint8_t(i);
    narrow[i] = uint16_t(i * 0x9E37);
    // Widens with the low bits clear, as the port's own conversion does, so that both rows start
    // from the same colours.
    wide[3 * i] = uint8_t((narrow[i] & 31) << 3);
    wide[3 * i + 1] = uint8_t(((narrow[i] >> 5) & 63) << 2);
    wide[3 * i + 2] = uint8_t((narrow[i] >> 11) << 3);
  }
  BlendInfo source;
  source.format = 9;
  source.blitMode = BLIT_TINT;
  source.fillColor = 0xFF9A3C71u;
  BlendInfo destination;
  destination.format = 3;
  ASSERT_EQ(PixelFormat::GetCopyFn(&destination, 9)(reinterpret_cast<uint8_t*>(narrow.data()),
                                                    coverage.data(), N, &source, &destination),
            1);
  // The same infos serve the second run; only the destination format changes, and the routine has
  // to be looked up again for it.
  destination.format = 1;
  ASSERT_EQ(PixelFormat::GetCopyFn(&destination, 9)(wide.data(), coverage.data(), N, &source,
                                                    &destination),
            1);
  for (int i = 0; i < N; ++i) {
    const int b = wide[3 * i], g = wide[3 * i + 1], r = wide[3 * i + 2];
    EXPECT_EQ(narrow[i], uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))) << "coverage " << i;
  }
  PixelFormat::Install(nullptr);
}

}  // namespace
