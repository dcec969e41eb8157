/*
 * Checks the pixel buffer's record keeping, its clipped copies, stretches and scrolls, and the
 * blending it hands to the installed pixel routines. Most tests copy from a source whose pixels
 * carry their own coordinates into a zeroed target, so a wrong pixel shows where it was read from.
 * A second group runs the same transfers through pixman and compares all bytes. Transfers depend
 * on routines installed for the whole process; the fixture keeps them in place during each of its
 * tests, and the last test runs without them.
 */
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/graphics/testing/test_pixel_routines.h"

namespace {

// Steps by the buffer's own stride, so it also works on a sub-buffer that shares its parent's
// rows. There is no bounds check, and the pixel must be 4 bytes wide.
uint32_t Word(const PixelBuffer& b, int x, int y) {
  uint32_t v;
  std::memcpy(&v, b.data + y * b.stride + x * 4, 4);
  return v;
}
void SetWord(PixelBuffer& b, int x, int y, uint32_t v) { std::memcpy(b.data + y * b.stride + x * 4, &v, 4); }
uint16_t Half(const PixelBuffer& b, int x, int y) {
  uint16_t v;
  std::memcpy(&v, b.data + y * b.stride + x * 2, 2);
  return v;
}

// A format-0 buffer whose pixel (x, y) holds a word naming it.
struct Numbered {
  // The buffer points into the vector, so the vector must not be resized afterwards, and a copied
  // object would still point at the first one's pixels.
  explicit Numbered(int w, int h) : pixels(size_t(w) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = Name(x, y);
    PixelBuffer::Init(w, h, w * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  }
  // Pixel (10, 20) becomes 0xFF01400A. Coordinates must stay below 4096 to keep their 12 bits
  // apart, and the opaque alpha means that no name equals the 0 of an untouched target.
  static uint32_t Name(int x, int y) { return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x); }
  std::vector<uint32_t> pixels;
  PixelBuffer buffer;
};

// A zeroed buffer in a chosen format with tightly packed rows, so its bytes can be compared as a
// whole.
struct Blank {
  explicit Blank(int w, int h, uint32_t format = 0)
      : bytes(size_t(w) * h * PixelFormat::BytesPerPixel(format), 0) {
    PixelBuffer::Init(w, h, w * PixelFormat::BytesPerPixel(format), format, bytes.data(), nullptr, &buffer);
  }
  std::vector<uint8_t> bytes;
  PixelBuffer buffer;
};

// GoogleTest builds a new fixture for each test, so the routines are there before the test body
// starts and are released after it.
class PixelBufferTest : public testing::Test {
  TestPixelRoutines routines_;
};

TEST_F(PixelBufferTest, InitAndCreateFillTheRecord) {
  uint8_t palette[6];
  PixelBuffer b;
  // The result is the format's bytes per pixel, 2 for format 3. The stride of 40 is stored as
  // given although 7 pixels need only 14 bytes, and null pixels are accepted.
  EXPECT_EQ(PixelBuffer::Init(7, 5, 40, 3, nullptr, palette, &b), 2);
  EXPECT_EQ(b.stride, 40);
  EXPECT_EQ(b.palette, palette);
  EXPECT_EQ(b.clip.width, 7);
  EXPECT_EQ(b.bounds.height, 5);
  EXPECT_EQ(b.blitMode, BLIT_COPY);

  PixelBuffer* made = PixelBuffer::Create(9, 4, 9, 256);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->stride, 9);
  EXPECT_EQ(made->bytesPerPixel, 1);
  EXPECT_NE(made->palette, nullptr);
  PixelBuffer::Destroy(&made);
  EXPECT_EQ(made, nullptr);
  PixelBuffer::Destroy(&made);  // null again: nothing

  // Negative sizes and sizes too large to address both yield null. 70000 x 70000 has a row size
  // that fits 32 bits, but its 4.9 billion pixels do not, so the product has to be checked and not
  // just each side.
  for (auto [w, h] : {std::pair{-1, 5}, std::pair{5, -1}, std::pair{INT32_MAX, 2}, std::pair{70000, 70000}}) {
    EXPECT_EQ(PixelBuffer::Create(w, h, 0, 0), nullptr) << w << "x" << h;
  }
}

TEST_F(PixelBufferTest, CreateFailsCleanlyWhenMemoryRunsOut) {
  uint64_t failures = SweepAllocationFailures([] {
    // Asks for palette entries so that the palette takes part in the sweep. The expected count of
    // 3 depends on how many allocations Create makes and changes with it.
    PixelBuffer* b = PixelBuffer::Create(16, 16, 9, 256);
    if (b) {
      EXPECT_EQ(b->height, 16);
    }
    // Runs after failed creations too, where the pointer is null.
    PixelBuffer::Destroy(&b);
  });
  EXPECT_EQ(failures, 3u);
}

TEST_F(PixelBufferTest, ClipIsAlwaysInsideBounds) {
  Blank t(10, 10);
  // Columns -5 to 2 keep only 0 to 2, a width of 3, and rows 2 to 51 stop at row 9, a height of 8.
  t.buffer.SetClip(PixelRect{-5, 2, 8, 50});
  EXPECT_EQ(t.buffer.clip.x, 0);
  EXPECT_EQ(t.buffer.clip.width, 3);
  EXPECT_EQ(t.buffer.clip.height, 8);
  t.buffer.SetClip(PixelRect{20, 20, 5, 5});
  EXPECT_TRUE(t.buffer.clip.IsEmpty());
  // An empty clip is reset to 0 and does not keep the 20 it was asked for.
  EXPECT_EQ(t.buffer.clip.x, 0);
}

TEST_F(PixelBufferTest, SubBufferSharesPixelsFromItsCorner) {
  Numbered parent(40, 40);
  parent.buffer.originX = parent.buffer.originY = 5;
  PixelBuffer sub;
  parent.buffer.MakeSubBuffer(PixelRect{10, 20, 50, 8}, &sub);
  // Origins add up: the parent's 5 plus the corner's 10.
  EXPECT_EQ(sub.originX, 15);
  EXPECT_EQ(sub.originY, 25);
  EXPECT_EQ(Word(sub, 0, 0), Numbered::Name(10, 20));
  // The width stays as requested; bounds and clip carry the limit instead, since only 40 - 10 = 30
  // columns exist.
  EXPECT_EQ(sub.width, 50);
  // The part beyond the parent's right edge may not be touched.
  EXPECT_EQ(sub.bounds.width, 30);
  EXPECT_EQ(sub.clip.width, 30);
  EXPECT_EQ(sub.stride, parent.buffer.stride);
}

TEST_F(PixelBufferTest, BlitClipsToDestinationClipAndSource) {
  struct Case {
    const char* name;
    PixelRect clip, rect;
    int sx, sy;
    int source_w;
    // A first_x of -1 means that nothing may be written.
    int first_x, last_x;  // destination columns written on row 1
    int first_source_x;
  } cases[] = {
      {"outside the clip", {0, 0, 20, 20}, {25, 0, 5, 5}, 0, 0, 8, -1, -1, 0},
      {"source point (-3, 0)", {0, 0, 20, 20}, {2, 0, 10, 5}, -3, 0, 8, 5, 11, 0},
      {"clip cuts the left", {4, 0, 16, 20}, {0, 0, 6, 5}, 1, 0, 8, 4, 5, 5},
      {"clip cuts the right", {0, 0, 7, 20}, {3, 0, 10, 5}, 0, 0, 8, 3, 6, 0},
      {"source narrower", {0, 0, 20, 20}, {0, 0, 10, 5}, 5, 0, 8, 0, 2, 5},
      {"left of a narrow source", {0, 0, 20, 20}, {0, 0, 15, 5}, -3, 0, 4, 3, 6, 0},
      {"source right of its edge", {0, 0, 20, 20}, {0, 0, 5, 5}, 9, 0, 8, -1, -1, 0},
  };
  for (const Case& c : cases) {
    Numbered source(c.source_w, 8);
    Blank target(20, 20);
    target.buffer.SetClip(c.clip);
    // For source point (-3, 0) the first three columns have no source, so writing starts at 2 + 3
    // = 5 with source column 0 and ends at 11, the last column of the rectangle.
    target.buffer.BlitFrom(source.buffer, c.rect, c.sx, c.sy);
    for (int x = 0; x < 20; ++x) {
      bool written = c.first_x >= 0 && x >= c.first_x && x <= c.last_x;
      // The rectangles start at row 0, so target row 1 shows source row 1 + sy.
      uint32_t expected = written ? Numbered::Name(c.first_source_x + x - c.first_x, 1 + c.sy) : 0;
      EXPECT_EQ(Word(target.buffer, x, 1), expected) << c.name << " column " << x;
    }
  }
}

TEST_F(PixelBufferTest, BlitRowsFollowTheSourceStrideAndRowClip) {
  Numbered source(8, 8);
  Blank target(10, 10);
  target.buffer.SetClip(PixelRect{0, 2, 10, 3});
  // Target row r takes source row r - 1 and column c takes c + 1, so pixel (4, 4) shows source
  // pixel (5, 3).
  target.buffer.BlitFrom(source.buffer, PixelRect{1, 0, 4, 10}, 2, -1);
  // Rows 0 and 1 are clipped, so source row 1 lands on row 2; nothing past row 4.
  EXPECT_EQ(Word(target.buffer, 1, 2), Numbered::Name(2, 1));
  EXPECT_EQ(Word(target.buffer, 4, 4), Numbered::Name(5, 3));
  EXPECT_EQ(Word(target.buffer, 1, 5), 0u);
  EXPECT_EQ(Word(target.buffer, 1, 1), 0u);
}

TEST_F(PixelBufferTest, StretchRepeatsPixelsAndStopsAtTheSourceEdge) {
  Numbered source(2, 2);
  Blank target(4, 4);
  target.buffer.StretchBlitFrom(source.buffer, PixelRect{0, 0, 4, 4}, PixelRect{0, 0, 2, 2});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Word(target.buffer, x, y), Numbered::Name(x / 2, y / 2));

  // A source rectangle reaching past the right edge: no column beyond is read.
  Numbered narrow(3, 1);
  Blank wide(12, 1);
  // The scale is 2, from 6 columns to 12. Only source columns 1 and 2 exist, and they fill target
  // columns 0 to 3; the other eight stay 0.
  wide.buffer.StretchBlitFrom(narrow.buffer, PixelRect{0, 0, 12, 1}, PixelRect{1, 0, 6, 1});
  for (int x = 0; x < 12; ++x) {
    uint32_t expected = x < 4 ? Numbered::Name(1 + x / 2, 0) : 0;
    EXPECT_EQ(Word(wide.buffer, x, 0), expected) << x;
  }
}

TEST_F(PixelBufferTest, StretchHandlesNegativeSourcesAndExtremeScales) {
  Numbered source(4, 4);
  Blank target(8, 8);
  // Half the source rectangle lies left of column 0: that half of the
  // destination stays untouched.
  target.buffer.StretchBlitFrom(source.buffer, PixelRect{0, 0, 8, 2}, PixelRect{-2, 0, 4, 1});
  EXPECT_EQ(Word(target.buffer, 3, 0), 0u);
  // Target column x reads source column -2 + x / 2, so column 4 is the first with a source and
  // column 7 reads column 1.
  EXPECT_EQ(Word(target.buffer, 4, 0), Numbered::Name(0, 0));
  EXPECT_EQ(Word(target.buffer, 7, 1), Numbered::Name(1, 0));

  // Strong down-scaling and huge source rectangles read only inside the
  // source (the sanitizer watches the reads).
  Blank one(1, 1);
  one.buffer.StretchBlitFrom(source.buffer, PixelRect{0, 0, 1, 1}, PixelRect{0, 0, INT32_MAX, INT32_MAX});
  EXPECT_EQ(Word(one.buffer, 0, 0), Numbered::Name(0, 0));
  Blank big(8, 8);
  // This rectangle ends exactly at column 0, so nothing is visible; it exercises the arithmetic on
  // a far left edge.
  big.buffer.StretchBlitFrom(source.buffer, PixelRect{-INT32_MAX, 0, INT32_MAX, 8}, PixelRect{0, 0, 4, 4});
  big.buffer.StretchBlitFrom(source.buffer, PixelRect{0, 0, 8, 8}, PixelRect{3, 3, 100000, 100000});
  EXPECT_EQ(Word(big.buffer, 0, 0), Numbered::Name(3, 3));
  // Each target column advances 100000 / 8 = 12500 source columns, so column 1 would read far past
  // the four-pixel source and is left alone.
  EXPECT_EQ(Word(big.buffer, 1, 0), 0u);
}

TEST_F(PixelBufferTest, ScrollMovesOverlappingRowsAndColumnsIntact) {
  struct Case {
    int dx, dy;
    PixelRect rect, clip;
  } cases[] = {
      {0, 10, {0, 0, 16, 30}, {0, 0, 16, 30}},   // rows bottom first
      {0, -10, {0, 0, 16, 30}, {0, 0, 16, 30}},  // rows top first
      {3, 0, {0, 0, 16, 30}, {0, 0, 16, 30}},    // one block move
      {-3, 2, {0, 0, 16, 30}, {0, 0, 16, 30}},
      {2, -1, {4, 4, 6, 6}, {0, 0, 16, 30}},     // rows one by one
      {3, 1, {0, 0, 16, 30}, {2, 0, 14, 30}},    // the block would write left of the clip
  };
  for (const Case& c : cases) {
    Numbered b(16, 30);
    b.buffer.SetClip(c.clip);
    b.buffer.Scroll(c.rect, c.dx, c.dy);
    PixelRect written;
    // The rectangle and the clip limit where pixels are written, not where they are read from.
    PixelRect::Intersection(&written, c.rect, c.clip);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 16; ++x) {
        int sx = x - c.dx, sy = y - c.dy;
        bool inside = PixelRect::ContainsPoint(written, x, y);
        // A source only has to lie in the buffer. For the scroll by (2, -1), target (4, 4) takes
        // pixel (2, 5), which is left of the scrolled rectangle.
        bool moved = inside && sx >= 0 && sx < 16 && sy >= 0 && sy < 30;
        if (inside && !moved) continue;  // uncovered by the scroll: repainted by the caller
        uint32_t expected = moved ? Numbered::Name(sx, sy) : Numbered::Name(x, y);
        ASSERT_EQ(Word(b.buffer, x, y), expected) << c.dx << "," << c.dy << " at " << x << "," << y;
      }
    }
  }
}

// The transfers' geometry against pixman's nearest-filter composite, for
// copies and up-scalings by powers of two onto formats 0 and 3. (Other
// factors truncate the 16.16 step and may pick the column to the left where
// pixman samples pixel centres.)
TEST_F(PixelBufferTest, CopiesAndUpScalingsEqualPixman) {
  constexpr int SW = 7, SH = 5, TW = 24, TH = 18;
  std::vector<uint32_t> src(SW * SH);
  // The product wraps to 32 bits and the shift leaves 24, so the colour never reaches the alpha
  // byte.
  for (int i = 0; i < SW * SH; ++i) src[i] = 0xFF000000u | (uint32_t(i) * 0x9E3779B9u >> 8);
  PixelBuffer source;
  PixelBuffer::Init(SW, SH, SW * 4, 0, reinterpret_cast<uint8_t*>(src.data()), nullptr, &source);
  // Both libraries read the same array, so a difference can only come from the transfer.
  pixman_image_t* pm_src = pixman_image_create_bits(PIXMAN_a8r8g8b8, SW, SH, src.data(), SW * 4);

  struct Case {
    int scale;
    PixelRect dest;
    int sx, sy;
  } cases[] = {{1, {3, 2, SW, SH}, 0, 0}, {1, {-2, 4, 5, 3}, 1, 1}, {2, {1, 1, 14, 10}, 0, 0},
               {4, {-3, 0, 28, 20}, 0, 0}, {2, {0, 3, 8, 6}, 2, 1}};
  for (uint32_t format : {0u, 3u}) {
    for (const Case& c : cases) {
      Blank ours(TW, TH, format);
      Blank theirs(TW, TH, format);
      // Pixman writes straight into the vector and needs a stride divisible by 4; 24 pixels of 2
      // bytes give 48.
      pixman_image_t* pm_dst = pixman_image_create_bits(format == 0 ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5, TW, TH,
                                                        reinterpret_cast<uint32_t*>(theirs.bytes.data()),
                                                        theirs.buffer.stride);
      if (c.scale == 1) {
        ours.buffer.BlitFrom(source, c.dest, c.sx, c.sy);
        pixman_image_composite32(PIXMAN_OP_SRC, pm_src, nullptr, pm_dst, c.sx, c.sy, 0, 0, c.dest.x, c.dest.y,
                                 c.dest.width, c.dest.height);
      } else {
        PixelRect from{c.sx, c.sy, c.dest.width / c.scale, c.dest.height / c.scale};
        ours.buffer.StretchBlitFrom(source, c.dest, from);
        pixman_transform_t t;
        // Pixman's transform maps target to source, hence the inverse factor: scale 2 becomes
        // 32768 in 16.16, which is exact for powers of two.
        pixman_transform_init_scale(&t, pixman_int_to_fixed(1) / c.scale, pixman_int_to_fixed(1) / c.scale);
        pixman_image_set_transform(pm_src, &t);
        pixman_image_set_filter(pm_src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        // Source offsets are given before the transform and so must be scaled: 2 * 2 = 4, and the
        // centre 4.5 / 2 = 2.25 falls in column 2.
        pixman_image_composite32(PIXMAN_OP_SRC, pm_src, nullptr, pm_dst, c.sx * c.scale, c.sy * c.scale, 0, 0,
                                 c.dest.x, c.dest.y, c.dest.width, c.dest.height);
        // The source image is shared by all cases, and a transform left on it would distort the
        // next plain copy.
        pixman_image_set_transform(pm_src, nullptr);
      }
      pixman_image_unref(pm_dst);
      // Comparing whole buffers also catches writes outside the destination rectangle.
      EXPECT_EQ(ours.bytes, theirs.bytes) << "format " << format << " scale " << c.scale << " at " << c.dest.x;
    }
  }
  pixman_image_unref(pm_src);
}

TEST_F(PixelBufferTest, TransfersUseTheSourceModeAndTheDestinationAlpha) {
  // Source alpha 128 of red 200 over red 100 gives 150.
  uint32_t s = 0x80C80000u;
  PixelBuffer source;
  PixelBuffer::Init(1, 1, 4, 0, reinterpret_cast<uint8_t*>(&s), nullptr, &source);
  // The source's mode selects blending here; the target's mode, set further down, tells whether
  // its alpha is kept.
  source.blitMode = BLIT_ALPHA;
  Blank target(1, 1);
  SetWord(target.buffer, 0, 0, 0xFF640000u);
  target.buffer.BlitFrom(source, PixelRect{0, 0, 1, 1}, 0, 0);
  EXPECT_EQ(Word(target.buffer, 0, 0), 0xFF960000u);
  // A destination that keeps alpha and is clear takes the source as it is.
  Blank clear(1, 1);
  clear.buffer.blitMode = BLIT_ALPHA;
  // The source buffer points at this variable, so assigning it changes the pixel of the next
  // transfer.
  s = 0x4D102030u;
  clear.buffer.BlitFrom(source, PixelRect{0, 0, 1, 1}, 0, 0);
  EXPECT_EQ(Word(clear.buffer, 0, 0), 0x4D102030u);
  // Opaque onto RGB565 writes the converted source.
  Blank rgb(1, 1, 3);
  s = 0xFFFFFFFFu;
  rgb.buffer.BlitFrom(source, PixelRect{0, 0, 1, 1}, 0, 0);
  EXPECT_EQ(Half(rgb.buffer, 0, 0), 0xFFFF);
  // Support is asked per mode, source format and target format; the test routines offer alpha
  // blending for this pair but no tint.
  EXPECT_TRUE(PixelFormat::IsBlendSupported(BLIT_ALPHA, 0, 3));
  EXPECT_FALSE(PixelFormat::IsBlendSupported(BLIT_TINT, 0, 3));
}

TEST(PixelFormatTest, WithoutInstalledRoutinesNothingIsTransferred) {
  // This test uses no fixture on purpose: it holds only while no routines object is alive in the
  // process.
  ASSERT_EQ(PixelFormat::Installed(), nullptr);
  uint32_t s = 0xFF123456u;
  PixelBuffer source;
  PixelBuffer::Init(1, 1, 4, 0, reinterpret_cast<uint8_t*>(&s), nullptr, &source);
  Blank target(1, 1);
  target.buffer.BlitFrom(source, PixelRect{0, 0, 1, 1}, 0, 0);
  // The transfer returns quietly and leaves the target as it was, so a caller gets no sign that
  // nothing was copied.
  EXPECT_EQ(Word(target.buffer, 0, 0), 0u);
  EXPECT_FALSE(PixelFormat::IsBlendSupported(BLIT_COPY, 0, 0));
  struct Case {
    uint32_t format;
    int32_t bytes;
  } cases[] = {{0, 4}, {1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 0}, {6, 0}, {7, 4}, {8, 4}, {9, 1}, {10, 0}};
  // Pixel sizes are known without any routines. Formats 5, 6 and 10 give 0, so a stride computed
  // from them would be 0 as well.
  for (const Case& c : cases) EXPECT_EQ(PixelFormat::BytesPerPixel(c.format), c.bytes) << c.format;
}

}  // namespace
