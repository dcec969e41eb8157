// Contexts, sections, blits, fills and clip regions, each compared with
// pixman doing the same operation on the same bytes.
#include <pixman.h>

#include <climits>
#include <random>

#include "gtest/gtest.h"
#include "wince/gdi.h"
#include "wince/stand_in.h"

namespace wince {
namespace {

// One pixel layout described twice, as bitmap header fields for GDI and as pixman's format code.
// Both must name the same bits, or the comparisons fail for reasons that have nothing to do with
// drawing. The masks are in red, green, blue order and stay zero for BI_RGB.
struct Format {
  const char* name;
  WORD bits;
  DWORD compression;
  DWORD masks[3];
  pixman_format_code_t peer;
};

// Tests pick entries by index (0, 3, 4 and 5), so append new formats at the end; inserting or
// reordering silently changes what those tests cover.
const Format kFormats[] = {
    {"rgb565", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, PIXMAN_r5g6b5},
    {"rgb555", 16, BI_RGB, {0, 0, 0}, PIXMAN_x1r5g5b5},
    {"bgr555", 16, BI_BITFIELDS, {0x001F, 0x03E0, 0x7C00}, PIXMAN_x1b5g5r5},
    {"rgb24", 24, BI_RGB, {0, 0, 0}, PIXMAN_r8g8b8},
    {"xrgb32", 32, BI_RGB, {0, 0, 0}, PIXMAN_x8r8g8b8},
    {"bgrx32", 32, BI_BITFIELDS, {0x0000FF00, 0x00FF0000, 0xFF000000}, PIXMAN_b8g8r8x8},
    {"xbgr32", 32, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, PIXMAN_x8b8g8r8},
    {"rgbx32", 32, BI_BITFIELDS, {0xFF000000, 0x00FF0000, 0x0000FF00}, PIXMAN_r8g8b8x8},
    {"bgr24", 24, BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000}, PIXMAN_b8g8r8},
};

// The sign of height goes straight into biHeight: a negative value gives a top-down section, a
// positive one bottom-up.
BITMAPINFO Describe(const Format& format, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = format.bits;
  info.bmiHeader.biCompression = format.compression;
  for (int c = 0; c < 3; ++c) info.bmiColors[c] = format.masks[c];
  return info;
}

// A top-down section selected into a memory context, filled with noise.
struct Section {
  // The seed makes the noise repeatable. The pixel memory belongs to the bitmap, so bits is valid
  // only until the destructor deletes it.
  Section(const Format& f, int w, int h, uint32_t seed) : format(f), width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    // The negated height puts row 0 at the start of the memory, which is the row order pixman
    // assumes for a positive stride.
    BITMAPINFO info = Describe(f, w, -h);
    void* pixels = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    bits = static_cast<uint8_t*>(pixels);
    // Rows are padded to whole 32-bit words. At 24 bits, 37 pixels are 888 bits: (888 + 31) / 32 =
    // 28 words, so 112 bytes for 111 bytes of colour.
    stride = ((w * f.bits + 31) / 32) * 4;
    old = SelectObject(dc, bitmap);
    std::mt19937 noise(seed);
    for (int i = 0; i < stride * h; ++i) bits[i] = static_cast<uint8_t>(noise());
  }
  ~Section() {
    // The previous bitmap goes back first because a bitmap still selected into a context cannot be
    // deleted, and the first expectation below would fail.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
  }
  // pixman's view of the same bytes.
  pixman_image_t* Peer() {
    // Nothing is copied: drawing into this image would change the section itself. The caller
    // releases the image, which leaves the pixel memory alone.
    return pixman_image_create_bits(format.peer, width, height, reinterpret_cast<uint32_t*>(bits), stride);
  }
  // A copy of the bytes as pixman's image, to draw the expected result into.
  std::vector<uint32_t> Copy() const {
    // Words rather than bytes give pixman the alignment it needs, and the stride is a multiple of
    // 4, so the division loses nothing.
    std::vector<uint32_t> copy(static_cast<size_t>(stride * height / 4));
    std::memcpy(copy.data(), bits, static_cast<size_t>(stride * height));
    return copy;
  }
  pixman_image_t* PeerOf(std::vector<uint32_t>& copy) {
    // The image draws directly into the vector's storage, so the vector must not be resized or
    // destroyed before the image is released.
    return pixman_image_create_bits(format.peer, width, height, copy.data(), stride);
  }
  // Pixel by pixel over the colour bits: what lands in padding bits is
  // not part of the colour (pixman itself writes 0 or 255 there by path).
  bool Equals(const std::vector<uint32_t>& copy) const {
    // The copy must have this section's size and stride. Only the first differing pixel is
    // reported, and row padding is never visited.
    const auto* want = reinterpret_cast<const uint8_t*>(copy.data());
    uint32_t colour = ColourBits(format);
    int bytes = format.bits / 8;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        size_t at = static_cast<size_t>(y * stride + x * bytes);
        uint32_t got = 0;
        uint32_t expected = 0;
        // Copying into a zeroed word handles 2, 3 and 4 byte pixels alike and avoids unaligned
        // reads: at 24 bits, pixel 1 starts at byte 3.
        std::memcpy(&got, bits + at, static_cast<size_t>(bytes));
        std::memcpy(&expected, want + at, static_cast<size_t>(bytes));
        if ((got & colour) != (expected & colour)) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " instead of " << expected;
          return false;
        }
      }
    }
    return true;
  }
  // Builds the mask of bits that count as colour. For bgrx32 the three masks join to 0xFFFFFF00,
  // which drops the low byte; plain 16-bit BI_RGB is 5-5-5, so bit 15 is dropped.
  static uint32_t ColourBits(const Format& f) {
    if (f.compression == BI_BITFIELDS) return f.masks[0] | f.masks[1] | f.masks[2];
    return f.bits == 16 ? 0x7FFFu : 0xFFFFFFu;
  }

  // Held by reference, so the Format passed in has to outlive the Section.
  const Format& format;
  int width;
  int height;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int stride = 0;
};

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StandIn::Reset();
    // The baseline is read after the reset, so objects that exist before the test body runs are
    // not mistaken for leaks.
    live_ = StandIn::LiveGdiObjects();
  }
  void TearDown() override {
    // The count is compared before the reset so that it shows what the test body itself left
    // behind. A test that forgets to delete a handle fails here.
    EXPECT_EQ(StandIn::LiveGdiObjects(), live_);
    StandIn::Reset();
  }
  int live_ = 0;
};

TEST_F(GdiTest, BitBltBetweenAllFormatsEqualsPixman) {
  struct Area {
    int x, y, w, h, sx, sy;
  };
  // Inside, partly outside the destination, and reaching past the source's edge.
  const Area areas[] = {{3, 2, 20, 11, 1, 4}, {-5, 10, 40, 30, 0, 0}, {10, 5, 30, 20, 25, 15}};
  for (const Format& from : kFormats) {
    for (const Format& to : kFormats) {
      for (const Area& a : areas) {
        SCOPED_TRACE(std::string(from.name) + " -> " + to.name + " at " + std::to_string(a.x));
        // Both sections are rebuilt for each area so that results do not build up. Different sizes
        // and seeds expose a mixed-up stride or a blit that did nothing.
        Section source(from, 37, 23, 1);
        Section target(to, 33, 29, 2);
        // Taken before either library draws, so pixels outside the blit are compared as well and
        // must keep their noise.
        std::vector<uint32_t> expected = target.Copy();
        pixman_image_t* peer_source = source.Peer();
        pixman_image_t* peer_target = target.PeerOf(expected);
        // GDI writes only where the source has pixels; pixman gets the area cut likewise.
        int w = std::min(a.w, source.width - a.sx);
        // For the third area this leaves 37 - 25 = 12 by 23 - 15 = 8 pixels. Uncut, pixman would
        // treat the pixels beyond the source as transparent black and write them.
        int h = std::min(a.h, source.height - a.sy);
        pixman_image_composite32(PIXMAN_OP_SRC, peer_source, nullptr, peer_target, a.sx, a.sy, 0, 0, a.x, a.y, w,
                                 h);
        pixman_image_unref(peer_source);
        pixman_image_unref(peer_target);
        // GDI is given the uncut area, so the clipping at both surfaces is its own work.
        ASSERT_TRUE(BitBlt(target.dc, a.x, a.y, a.w, a.h, source.dc, a.sx, a.sy, SRCCOPY));
        EXPECT_TRUE(target.Equals(expected));
      }
    }
  }
}

TEST_F(GdiTest, StretchBltNearestEqualsPixman) {
  struct Stretch {
    int x, y, w, h, sx, sy, sw, sh;
  };
  const Stretch stretches[] = {
      {0, 0, 50, 40, 0, 0, 17, 13},  // up
      {4, 3, 9, 7, 2, 1, 30, 21},    // down
      {-6, 2, 45, 19, 5, 3, 11, 19}, // across the left edge
      {1, 1, 31, 3, 0, 20, 37, 3},   // one way only
  };
  for (const Format& from : kFormats) {
    // One destination of each depth: 16, 24 and 32 bits.
    for (const Format& to : {kFormats[0], kFormats[3], kFormats[5]}) {
      for (const Stretch& s : stretches) {
        SCOPED_TRACE(std::string(from.name) + " -> " + to.name + " " + std::to_string(s.w) + "x" +
                     std::to_string(s.h));
        Section source(from, 37, 23, 3);
        Section target(to, 48, 36, 4);
        std::vector<uint32_t> expected = target.Copy();
        // The source rectangle as an image of its own, scaled onto the destination rectangle.
        int bytes = from.bits / 8;
        // The image starts at the source rectangle's first pixel but keeps the whole section's
        // stride. At 16 bits a row takes 76 bytes, so the rectangle at (2, 1) starts at byte 76 +
        // 4 = 80.
        pixman_image_t* part = pixman_image_create_bits(
            from.peer, s.sw, s.sh, reinterpret_cast<uint32_t*>(source.bits + s.sy * source.stride + s.sx * bytes),
            source.stride);
        pixman_transform_t scale;
        // pixman's transform maps destination to source, so the scale is source size over
        // destination size in 16.16 fixed point. For 17 pixels onto 50 it is (17 << 16) / 50 =
        // 22282, about 0.34 of a source pixel per step.
        pixman_transform_init_scale(&scale, static_cast<pixman_fixed_t>((int64_t{s.sw} << 16) / s.w),
                                    static_cast<pixman_fixed_t>((int64_t{s.sh} << 16) / s.h));
        pixman_image_set_transform(part, &scale);
        pixman_image_set_filter(part, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_t* peer_target = target.PeerOf(expected);
        pixman_image_composite32(PIXMAN_OP_SRC, part, nullptr, peer_target, 0, 0, 0, 0, s.x, s.y, s.w, s.h);
        pixman_image_unref(part);
        pixman_image_unref(peer_target);
        ASSERT_TRUE(StretchBlt(target.dc, s.x, s.y, s.w, s.h, source.dc, s.sx, s.sy, s.sw, s.sh, SRCCOPY));
        EXPECT_TRUE(target.Equals(expected));
      }
    }
  }
}

TEST_F(GdiTest, FillRectUnderAClipRegionEqualsPixman) {
  HRGN clip = CreateRectRgn(2, 2, 20, 15);
  HRGN hole = CreateRectRgn(6, 5, 9, 30);
  HRGN extra = CreateRectRgn(25, 0, 60, 3);
  // The hole runs below the clip's bottom edge, so it cuts a notch that splits the lower part in
  // two. The region being combined is also the destination.
  ASSERT_EQ(CombineRgn(clip, clip, hole, RGN_DIFF), COMPLEXREGION);
  ASSERT_EQ(CombineRgn(clip, clip, extra, RGN_OR), COMPLEXREGION);
  // The same region written out by hand, with right and bottom edges exclusive. The last box ends
  // at 33, the section's width, where the GDI region runs on to 60.
  const pixman_box32_t boxes[] = {{2, 2, 20, 5}, {2, 5, 6, 15}, {9, 5, 20, 15}, {25, 0, 33, 3}};
  for (const Format& to : kFormats) {
    SCOPED_TRACE(to.name);
    Section target(to, 33, 29, 5);
    std::vector<uint32_t> expected = target.Copy();
    pixman_image_t* peer = target.PeerOf(expected);
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes, 4);
    pixman_image_set_clip_region32(peer, &region);
    // pixman takes 16 bits a channel. These formats keep at most the top eight, so 0x1234 agrees
    // with the brush's 0x12 and the low bytes do not matter.
    pixman_color_t colour{0x1234, 0xABCD, 0x7F00, 0xFFFF};
    pixman_rectangle16_t rect{1, 1, 40, 20};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, peer, &colour, 1, &rect);
    pixman_region32_fini(&region);
    pixman_image_unref(peer);

    ASSERT_EQ(SelectClipRgn(target.dc, clip), COMPLEXREGION);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0xAB, 0x7F));
    // A RECT holds edges where pixman's rectangle holds a size: 1 + 40 = 41 and 1 + 20 = 21
    // describe the same area.
    RECT fill{1, 1, 41, 21};
    ASSERT_EQ(FillRect(target.dc, &fill, brush), 1);
    EXPECT_TRUE(target.Equals(expected));
    RECT box;
    EXPECT_EQ(GetClipBox(target.dc, &box), COMPLEXREGION);
    // The clip box bounds the whole region: left and bottom come from the main rectangle, top and
    // right from the extra one.
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 33);  // the region is cut at the surface
    EXPECT_EQ(box.bottom, 15);
    EXPECT_TRUE(DeleteObject(brush));
  }
  for (HRGN r : {clip, hole, extra}) EXPECT_TRUE(DeleteObject(r));
}

TEST_F(GdiTest, ABlitWithinOneBitmapReadsTheOldPixels) {
  Section target(kFormats[0], 40, 30, 6);
  std::vector<uint32_t> before = target.Copy();
  // pixman reads one copy and writes the other, so overlap cannot disturb the expected result. A
  // naive forward copy in place would write (3, 2) first and then read it back as the source of
  // (6, 4).
  std::vector<uint32_t> expected = target.Copy();
  pixman_image_t* old_pixels = target.PeerOf(before);
  pixman_image_t* peer = target.PeerOf(expected);
  pixman_image_composite32(PIXMAN_OP_SRC, old_pixels, nullptr, peer, 0, 0, 0, 0, 3, 2, 30, 25);
  pixman_image_unref(old_pixels);
  pixman_image_unref(peer);
  ASSERT_TRUE(BitBlt(target.dc, 3, 2, 30, 25, target.dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(target.Equals(expected));
}

TEST_F(GdiTest, BottomUpSectionsKeepTheirFirstRowLast) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info = Describe(kFormats[4], 3, 4);  // positive height: bottom-up
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT top_row{0, 0, 3, 1};
  FillRect(dc, &top_row, brush);
  auto* words = static_cast<uint32_t*>(bits);
  // Three 32-bit pixels fill a row with no padding, so the top row of four starts at word 3 * 3 =
  // 9. Red sits in the high colour byte, hence 0x010203 although RGB() puts red lowest.
  EXPECT_EQ(words[3 * 3], 0x010203u);
  // Word 0 belongs to the bottom row. It is still zero, so the fill missed it and the section
  // started out cleared.
  EXPECT_EQ(words[0], 0u);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiTest, NarrowChannelsWidenByRepeatingTheirTopBits) {
  // 4-bit channels have no pixman format; a 16-bit 4-4-4 source copied to 32 bits.
  const Format four{"rgb444", 16, BI_BITFIELDS, {0xF000, 0x0F00, 0x00F0}, pixman_format_code_t{}};
  // The empty pixman code is harmless only because this test never calls Peer or PeerOf; the
  // expected values are written out instead.
  Section source(four, 1, 1, 7);
  Section target(kFormats[4], 1, 1, 8);
  source.bits[0] = 0x00;
  source.bits[1] = 0x9C;  // red 9, green 12
  BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, SRCCOPY);
  // The bytes read as the word 0x9C00. Repeating the four bits turns 9 into 0x99 and 12 into 0xCC,
  // where a plain shift would give 0x90 and 0xC0. The whole word is compared, so the unused top
  // byte must be written as zero over the noise.
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(target.bits), 0x0099CC00u);
  source.bits[0] = 0x50;  // blue 5
  BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(target.bits), 0x0099CC55u);
}

TEST_F(GdiTest, SectionShapesAreCheckedBeforeAllocation) {
  struct Case {
    const char* what;
    LONG width, height;
    WORD bits;
    DWORD compression;
    DWORD masks[3];
  };
  // The most negative height has no positive counterpart in 32 bits, so it must be caught before
  // the sign is dropped. A 16384 by 16384 section at 32 bits would need 1 GiB.
  const Case refused[] = {
      {"zero width", 0, 4, 32, BI_RGB, {}},
      {"zero height", 4, 0, 32, BI_RGB, {}},
      {"side above the cap", 20000, 1, 16, BI_RGB, {}},
      {"most negative height", 4, INT32_MIN, 32, BI_RGB, {}},
      {"bytes above the cap", 16384, -16384, 32, BI_RGB, {}},
      {"8 bits", 4, 4, 8, BI_RGB, {}},
      {"mask beyond 24 bits", 4, 4, 24, BI_BITFIELDS, {0xFF000000, 0xFF00, 0xFF}},
      {"mask with a hole", 4, 4, 16, BI_BITFIELDS, {0xF801, 0x07E0, 0x001E}},
      {"overlapping masks", 4, 4, 32, BI_BITFIELDS, {0xFF0000, 0xFFFF00, 0xFF}},
      {"mask wider than 8 bits", 4, 4, 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x3FF}},
      {"mask beyond 16 bits", 4, 4, 16, BI_BITFIELDS, {0xF8000, 0x07E0, 0x001F}},
      {"empty mask", 4, 4, 16, BI_BITFIELDS, {0, 0x07E0, 0x001F}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, 0, 0};
    for (int k = 0; k < 3; ++k) info.bmiColors[k] = c.masks[k];
    // Starts as a non-null marker that is never dereferenced, so the check below proves that a
    // refusal writes null instead of leaving the variable alone.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

TEST_F(GdiTest, RegionsCombineIntoTheirKinds) {
  struct Case {
    RECT a, b;
    int mode;
    int kind;
    RECT box;
  };
  // Edges are half-open, so rectangles meeting at 10 share no pixel and leave no gap. The kind
  // follows from the merged result: the overlapping union needs three bands and is complex, while
  // joined neighbours reduce to one rectangle.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {5, 5, 15, 15}, RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, RGN_OR, SIMPLEREGION, {0, 0, 20, 10}},  // side by side join
      {{0, 0, 10, 10}, {0, 10, 10, 20}, RGN_OR, SIMPLEREGION, {0, 0, 10, 20}},  // stacked bands join
      {{0, 0, 10, 10}, {0, 0, 10, 10}, RGN_XOR, NULLREGION, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {-5, -5, 20, 20}, RGN_DIFF, NULLREGION, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {0, 0, 10, 5}, RGN_DIFF, SIMPLEREGION, {0, 5, 10, 10}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, RGN_AND, NULLREGION, {0, 0, 0, 0}},
      {{3, 4, 5, 6}, {0, 0, 0, 0}, RGN_COPY, SIMPLEREGION, {3, 4, 5, 6}},
  };
  // Large enough that no expected box is cut at the surface, so the clip box equals the region's
  // own.
  Section target(kFormats[4], 100, 100, 9);
  for (const Case& c : cases) {
    HRGN a = CreateRectRgn(c.a.left, c.a.top, c.a.right, c.a.bottom);
    HRGN b = CreateRectRgn(c.b.left, c.b.top, c.b.right, c.b.bottom);
    // CombineRgn overwrites an existing region, so an empty one is made to receive the result.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
    EXPECT_EQ(SelectClipRgn(target.dc, out), c.kind);
    RECT box;
    EXPECT_EQ(GetClipBox(target.dc, &box), c.kind);
    EXPECT_EQ(std::make_tuple(box.left, box.top, box.right, box.bottom),
              std::make_tuple(c.box.left, c.box.top, c.box.right, c.box.bottom));
    // The region last selected as the clip can be deleted straight away; unlike a bitmap, it does
    // not count as in use.
    for (HRGN r : {a, b, out}) EXPECT_TRUE(DeleteObject(r));
  }
  // A null region removes the clip, which leaves the whole surface as a single rectangle.
  EXPECT_EQ(SelectClipRgn(target.dc, nullptr), SIMPLEREGION);
}

TEST_F(GdiTest, ObjectsInUseOrGoneAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));  // still drawn on
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);  // one context at a time
  // Selecting returns the object it displaces. From here on the bitmap is in no context, so the
  // next deletion succeeds and later uses of the handle are refused.
  EXPECT_EQ(SelectObject(dc, old), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  // Deleting a stock object reports success but has no effect, as the fill with the same brush
  // just below shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(FillRect(dc, &r, GetStockObject(BLACK_BRUSH)), 1);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiTest, TheScreenFollowsTheControlSurface) {
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 240);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 16);
  ASSERT_TRUE(StandIn::SetScreen(480, 640, 32));
  EXPECT_FALSE(StandIn::SetScreen(0, 640, 32));
  EXPECT_FALSE(StandIn::SetScreen(480, 640, 8));
  HDC screen = GetDC(nullptr);
  // The two refused calls above must leave the accepted 480 by 640 screen in place.
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 480);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 640);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  RECT box;
  EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 480);
  HDC memory = CreateCompatibleDC(screen);
  // A memory context takes its depth from the screen it was made for, and the bitmap created next
  // relies on that.
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 32);
  HBITMAP bitmap = CreateCompatibleBitmap(memory, 4, 4);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT all{0, 0, 4, 4};
  FillRect(memory, &all, GetStockObject(GRAY_BRUSH));
  // Only 2 by 2 of the 4 by 4 pixels fit at (478, 638); a partly cut blit still reports success.
  EXPECT_TRUE(BitBlt(screen, 478, 638, 4, 4, memory, 0, 0, SRCCOPY));  // cut at the screen's corner
  SelectObject(memory, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST_F(GdiTest, InjectedFaultsRefuseContextsAndSections) {
  StandIn::InjectFault(Fault::DC_CREATE, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // The same call now succeeds without a reset: an injected fault is used up by the call it
  // refuses.
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  StandIn::InjectFault(Fault::SECTION_CREATE, ERROR_NOT_ENOUGH_MEMORY);
  BITMAPINFO info = Describe(kFormats[0], 4, -4);
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
}  // namespace wince
