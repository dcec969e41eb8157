// Boxes painted by the box painter through a real document view onto a real
// pixel buffer: background colours, border styles and tiled background
// images, at 100 % and zoomed.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/display/tests/view_paint_fixture.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr uint32_t REFERENCE = 2;

// A document that shows images and has one background image, loaded.
class ImageDocument : public NullPaintDocument {
 public:
  uint32_t GetFlags() override { return DOCUMENT_FLAG_SHOWS_IMAGES; }
  std::u16string_view GetReferenceText(uint32_t reference) override {
    return reference == REFERENCE ? u"tile.png" : u"";
  }
  // Element and name are ignored: whatever background is asked for, the answer is the handle last
  // put in image, so a test sets it before painting.
  bool GetBackgroundImage(MarkupNode*, std::u16string_view, BackgroundImageLoad* out) override {
    out->image = image;
    out->loaded = true;
    return true;
  }

  ImageHandle image;
};

// 0xAARRGGBB colours an RGB565 bitmap keeps exactly.
constexpr uint32_t TILE[2][3] = {{0xFFF80000u, 0xFF00FC00u, 0xFF0000F8u},
                                 {0xFFF8FCF8u, 0xFFF800F8u, 0xFF00FCF8u}};
constexpr uint32_t MARK = 0xFFF80000u, PLAIN = 0xFF0000F8u;

// SetUp builds an image manager and a background style that tiles from the box corner. A test that
// needs a picture fills document_.image, and PaintBox sends document, view and style to the
// painter together.
class BoxPaintTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    // The software painter itself, whose bitmap slots are all real.
    view_.SetPainter(&software_);
    // An empty owner, so the manager is made without a decode scheduler. MakeImage hands it
    // finished bitmaps, which need no decoding.
    Own<ImageDecodeScheduler> none;
    manager_.reset(ImageManagerImpl::Create(none));
    ASSERT_NE(manager_, nullptr);
    background_.Reset(nullptr, nullptr, false);
    // Automatic sizes keep a tile at the image's own size, which is why the expected patterns
    // repeat every 3 columns and 2 rows for TILE.
    background_.backgroundSizeX = ComputedStyle::AUTO_16;
    background_.backgroundSizeY = ComputedStyle::AUTO_32;
    background_.backgroundRepeat = BACKGROUND_REPEAT;
    background_.backgroundAttachment = 2;
    background_.backgroundFlags = 0;
    background_.backgroundPositionX = 0;
    background_.backgroundPositionY = 0;
  }
  void TearDown() override {
    // The handle refers to an image the manager made, so it is emptied first. Left to the
    // destructors the order would be the other way round, since manager_ is declared after
    // document_ and is destroyed before it.
    document_.image = ImageHandle();
    manager_.reset();
    ViewPaintTest::TearDown();
  }

  // rows holds width * height words with no padding between rows: for a 3 x 2 image row 1 starts
  // at word 3.
  ImageHandle MakeImage(int32_t width, int32_t height, bool alpha, const uint32_t* rows) {
    Own<PortBitmap> bitmap(MemoryBitmap::Make(width, height, alpha, false, 0, false).release());
    for (int32_t y = 0; y < height; ++y) (void)bitmap->SetLine(rows + y * width, y);
    return manager_->CreateImageFromBitmap(bitmap);
  }

  // The box at (x, y) in the document, size w x h.
  int32_t PaintBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t color,
                   const BorderRecord* borders, uint32_t image = 0) {
    BackgroundPaintRequest request;
    request.color = color;
    request.image = image;
    request.width = request.area_width = w;
    request.height = request.area_height = h;
    request.borders = borders;
    request.background = &background_;
    // The request carries sizes but no position. The view's translation places the box, so it has
    // to be set before the painter is called.
    view_.SetTranslation(x, y);
    return BoxPainter::PaintBackgroundAndBorders(&document_, &view_, nullptr, nullptr, request);
  }

  ImageDocument document_;
  Own<ImageManagerImpl> manager_;
  ComputedStyle background_;
};

// Style colours are 0x00BBGGRR, with red in the low byte, the reverse of the bitmap words above.
// Word() turns them into what At() reads from the buffer.
constexpr uint32_t GREEN = 0x0000FF00u, BLUE = 0x00FF0000u, RED = 0x000000FFu;

TEST_F(BoxPaintTest, ColourAndSolidBordersAtOneAndTwoTimes) {
  struct Case {
    int32_t percent;
  } cases[] = {{100}, {200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    Clear();
    (void)view_.SetScalePercent(c.percent);
    BorderRecord borders;
    borders.top = borders.left = borders.right = borders.bottom = {2, CSS_KW_SOLID, int32_t(BLUE)};
    PaintBox(3, 2, 20, 12, int32_t(GREEN), &borders);
    const int k = c.percent / 100;
    // Border k*2 pixels wide all round, green inside, nothing outside.
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // At 200 % k is 2, so the box covers x 6 to 45 and y 4 to 27, and the part inside the
        // border x 10 to 41 and y 8 to 23.
        const bool in = x >= 3 * k && x < 23 * k && y >= 2 * k && y < 14 * k;
        const bool inner = x >= 5 * k && x < 21 * k && y >= 4 * k && y < 12 * k;
        const uint32_t want = !in ? 0u : inner ? Word(GREEN) : Word(BLUE);
        ASSERT_EQ(At(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST_F(BoxPaintTest, ScrolledZoomedBoxLandsAtItsScreenPlace) {
  (void)view_.SetScalePercent(200);
  // The scroll position equals the box's place in the document, so the two cancel and the box
  // starts at screen pixel (0, 0).
  view_.SetViewPosition(3, 2);
  BorderRecord borders;
  borders.right = {1, CSS_KW_SOLID, int32_t(BLUE)};
  PaintBox(3, 2, 10, 6, int32_t(GREEN), &borders);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Ten by six units become 20 x 12 pixels, and the right border of one unit takes the last
      // two columns, 18 and 19.
      const uint32_t want = x >= 20 || y >= 12 ? 0u : x >= 18 ? Word(BLUE) : Word(GREEN);
      ASSERT_EQ(At(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(BoxPaintTest, SidesMeetOnTheCornersDiagonal) {
  BorderRecord borders;
  borders.top = {3, CSS_KW_SOLID, int32_t(BLUE)};
  borders.left = {3, CSS_KW_SOLID, int32_t(RED)};
  PaintBox(4, 4, 16, 10, int32_t(GREEN), &borders);
  // Row by row the top side starts one further in, the left side shows
  // before it.
  EXPECT_EQ(RunsOf(4, Word(BLUE)), (Spans{{4, 20}}));
  // Spans are half open: {4, 5} is the single pixel 4. Row 5 is the second row of the 3-unit top
  // border, so one red pixel comes before the blue.
  EXPECT_EQ(RunsOf(5, Word(RED)), (Spans{{4, 5}}));
  EXPECT_EQ(RunsOf(5, Word(BLUE)), (Spans{{5, 20}}));
  EXPECT_EQ(RunsOf(6, Word(RED)), (Spans{{4, 6}}));
  EXPECT_EQ(RunsOf(6, Word(BLUE)), (Spans{{6, 20}}));
  EXPECT_EQ(RunsOf(7, Word(RED)), (Spans{{4, 7}}));
  EXPECT_EQ(RunsOf(7, Word(GREEN)), (Spans{{7, 20}}));
}

TEST_F(BoxPaintTest, DashedTopShowsTheBackgroundInItsGaps) {
  BorderRecord borders;
  borders.top = {1, CSS_KW_DASHED, int32_t(BLUE)};
  PaintBox(2, 2, 32, 10, int32_t(GREEN), &borders);
  // Dashes of three with gaps of two, fitted to the length; the gaps are
  // the background's, not the empty buffer's.
  const Spans blue = RunsOf(2, Word(BLUE));
  const Spans green = RunsOf(2, Word(GREEN));
  // Seven dashes of 3 and six gaps of 2 would need 33 units where the side has 32, so the dashes
  // cannot all keep their length. Only lower bounds are checked, which leaves the exact count to
  // the fitting.
  ASSERT_GE(blue.size(), 5u);
  ASSERT_GE(green.size(), 4u);
  EXPECT_EQ(blue.front().first, 2);
  EXPECT_EQ(blue.back().second, 34);
  for (const auto& gap : green) EXPECT_EQ(gap.second - gap.first, 2);
  EXPECT_EQ(RunsOf(3, Word(GREEN)), (Spans{{2, 34}}));
}

TEST_F(BoxPaintTest, DoubleAndGrooveSplitTheirWidth) {
  uint32_t shadow, highlight;
  GetBevelColors(BLUE, &shadow, &highlight);
  BorderRecord borders;
  borders.left = {3, CSS_KW_DOUBLE, int32_t(BLUE)};
  borders.bottom = {2, CSS_KW_GROOVE, int32_t(BLUE)};
  // The box spans x 4 to 23 and y 4 to 15, which puts the bottom border on rows 14 and 15. The
  // samples along row 8 and down column 12 stay clear of the corner where the two sides meet.
  PaintBox(4, 4, 20, 12, int32_t(RED), &borders);
  // Double: outer and inner lines, the background between them.
  EXPECT_EQ(At(4, 8), Word(BLUE));
  EXPECT_EQ(At(5, 8), Word(RED));
  EXPECT_EQ(At(6, 8), Word(BLUE));
  EXPECT_EQ(At(7, 8), Word(RED));
  // Groove at the bottom: its outer half lit, the inner half in shadow.
  EXPECT_EQ(At(12, 15), Word(highlight));
  EXPECT_EQ(At(12, 14), Word(shadow));
  EXPECT_EQ(At(12, 13), Word(RED));
  EXPECT_EQ(At(12, 16), 0u);
}

TEST_F(BoxPaintTest, TiledImageRepeatsFromItsPositionAtOneAndTwoTimes) {
  document_.image = MakeImage(3, 2, false, &TILE[0][0]);
  // The box is painted at (2, 3), so a position of (1, 1) puts a tile's first pixel at (3, 4), and
  // the row and column before it show the end of the previous tile.
  background_.backgroundPositionX = 1;
  background_.backgroundPositionY = 1;
  struct Case {
    int32_t percent;
  } cases[] = {{100}, {200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    Clear();
    (void)view_.SetScalePercent(c.percent);
    PaintBox(2, 3, 13, 9, ComputedStyle::NO_COLOR, nullptr, REFERENCE);
    const int k = c.percent / 100;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // The division maps a pixel back to its document unit: at 200 % pixels 4 and 5 both belong
        // to unit 2. For unit 2 the column index below is ((2 - 3) % 3 + 3) % 3 = 2; the added 3
        // is needed because the remainder of -1 is negative in C++.
        const int dx = x / k, dy = y / k;
        const bool in = dx >= 2 && dx < 15 && dy >= 3 && dy < 12;
        // The tiling origin is the box corner moved by the position.
        const uint32_t want = in ? TILE[((dy - 4) % 2 + 2) % 2][((dx - 3) % 3 + 3) % 3] : 0u;
        ASSERT_EQ(At(x, y), want) << x << "," << y;
      }
    }
  }
  // Each lock taken on the image while tiling must have been given back.
  EXPECT_EQ(document_.image.Rep()->LockCount(), 0);
}

TEST_F(BoxPaintTest, ScrolledViewTilesOnlyWhatIsVisible) {
  document_.image = MakeImage(3, 2, false, &TILE[0][0]);
  view_.SetViewPosition(0, 1000);
  CountingPainter counting(&software_);
  view_.SetPainter(&counting);
  // A box a million units tall, of which rows 1000 to 1047 show.
  PaintBox(0, 0, 6, 1000000, ComputedStyle::NO_COLOR, nullptr, REFERENCE);
  for (int y = 0; y < H; ++y) {
    // Row 1000 is even, so the first visible row shows tile row 0, and the rows alternate from
    // there. Column 4 is 4 % 3 = 1 of the tile.
    ASSERT_EQ(At(0, y), TILE[(1000 + y) % 2][0]) << y;
    ASSERT_EQ(At(4, y), TILE[(1000 + y) % 2][1]) << y;
  }
  EXPECT_EQ(At(6, 0), 0u);
}

TEST_F(BoxPaintTest, InvertedSolidBorderInvertsTheBackgroundUnderIt) {
  // An inverting side hides nothing, so the fill runs under it.
  BorderRecord borders;
  borders.top = {2, CSS_KW_SOLID, int32_t(VIEW_COLOR_INVERT)};
  borders.left = {2, CSS_KW_SOLID, int32_t(BLUE)};
  PaintBox(2, 2, 12, 8, int32_t(GREEN), &borders);
  // Only the 24 colour bits are flipped; the top byte of the buffer word stays as it is.
  const uint32_t inverted = Word(GREEN) ^ 0x00FFFFFFu;
  EXPECT_EQ(At(8, 2), inverted);
  EXPECT_EQ(At(8, 3), inverted);
  EXPECT_EQ(At(8, 4), Word(GREEN));
  EXPECT_EQ(At(2, 6), Word(BLUE));
  EXPECT_EQ(At(4, 6), Word(GREEN));
}

TEST_F(BoxPaintTest, ZoomedTilesTouchWithoutGaps) {
  document_.image = MakeImage(3, 2, false, &TILE[0][0]);
  // At 150 % a 3 x 2 tile would be 4.5 x 3 pixels and at 75 % 2.25 x 1.5. Stepping by a rounded
  // tile size would drift from the true places and leave gaps or overlaps.
  struct Case {
    int32_t percent;
  } cases[] = {{150}, {75}, {300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    Clear();
    (void)view_.SetScalePercent(c.percent);
    PaintBox(0, 0, 14, 12, ComputedStyle::NO_COLOR, nullptr, REFERENCE);
    PixelRect box;
    view_.ScaleRectToScreen(&box, 0, 0, 14, 12);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const bool in = x < box.Right() && y < box.Bottom();
        // No TILE colour is 0, so a non-zero pixel means some tile covered it. Which colour it
        // shows is not checked.
        ASSERT_EQ(At(x, y) != 0u, in) << x << "," << y;
      }
    }
  }
}

TEST_F(BoxPaintTest, ShrunkTilesStayInsideTheRectanglesImage) {
  // At 20 % the last tile of a rectangle 11 units wide scales to nothing
  // and would take the pixel past the rectangle's two.
  const uint32_t pixels[2] = {MARK, PLAIN};
  Own<PortBitmap> bitmap(MemoryBitmap::Make(2, 1, false, false, 0, false).release());
  (void)bitmap->SetLine(pixels, 0);
  (void)view_.SetScalePercent(20);
  view_.SetTranslation(0, 0);
  // 11 x 5 units at 20 % are 2.2 x 1 pixels, which leaves a strip of 2 x 1. The tile is 2 units
  // wide, so the last one begins at unit 10 with a single unit left.
  ASSERT_EQ(view_.DrawTiledBitmap(bitmap.get(), PixelRect{0, 0, 11, 5}, ViewPoint{}, 100, 100),
            STATUS_OK);
  EXPECT_NE(At(0, 0), 0u);
  EXPECT_NE(At(1, 0), 0u);
  EXPECT_EQ(At(2, 0), 0u);
  EXPECT_EQ(At(0, 1), 0u);
}

TEST_F(BoxPaintTest, FragmentClipKeepsTheTilingOrigin) {
  document_.image = MakeImage(3, 2, false, &TILE[0][0]);
  BackgroundPaintRequest request;
  request.color = ComputedStyle::NO_COLOR;
  request.image = REFERENCE;
  request.width = request.area_width = 12;
  request.height = request.area_height = 6;
  request.background = &background_;
  const PixelRect fragment{4, 0, 5, 6};
  request.fragment = &fragment;
  view_.SetTranslation(0, 0);
  BoxPainter::PaintBackgroundAndBorders(&document_, &view_, nullptr, nullptr, request);
  for (int x = 0; x < 14; ++x) {
    // The fragment shows x 4 to 8, but the column still counts from the box's left edge: x 4 shows
    // column 1. Tiling from the fragment's edge would show column 0 there.
    const uint32_t want = x >= 4 && x < 9 ? TILE[1][x % 3] : 0u;
    EXPECT_EQ(At(x, 1), want) << x;
  }
}

TEST_F(BoxPaintTest, ImagePartIsScaledAndCutToTheBitmap) {
  const uint32_t pixels[4] = {TILE[0][0], TILE[0][1], TILE[1][0], TILE[1][1]};
  ImageHandle image = MakeImage(2, 2, false, pixels);
  view_.SetTranslation(10, 10);
  // The whole bitmap doubled into 4 x 4.
  ASSERT_EQ(view_.DrawImagePart(image, PixelRect{0, 0, 2, 2}, PixelRect{0, 0, 4, 4}, nullptr),
            STATUS_OK);
  EXPECT_EQ(At(10, 10), TILE[0][0]);
  // Each source pixel fills a 2 x 2 block. Pixel (13, 11) is (3, 1) in the destination, which
  // halves to source pixel (1, 0).
  EXPECT_EQ(At(13, 11), TILE[0][1]);
  EXPECT_EQ(At(11, 13), TILE[1][0]);
  EXPECT_EQ(At(14, 10), 0u);
  // A source reaching past the bitmap loses the part it cannot show.
  Clear();
  // The source spans columns 1 and 2 of a bitmap that ends at column 1. The scale stays at two, so
  // the one real column fills two pixels and the other half of the destination stays empty.
  ASSERT_EQ(view_.DrawImagePart(image, PixelRect{1, 0, 2, 2}, PixelRect{0, 0, 4, 4}, nullptr),
            STATUS_OK);
  EXPECT_EQ(RunsOf(10, TILE[0][1]), (Spans{{10, 12}}));
  EXPECT_EQ(At(12, 10), 0u);
  EXPECT_EQ(image.Rep()->LockCount(), 0);
}

class FixedColorFill : public ViewColorFill {
 public:
  void GetColor(uint8_t out[4]) override {
    // The bytes go red, green, blue, alpha, which the tests read back as 0xFF123456.
    out[0] = 0x12;
    out[1] = 0x34;
    out[2] = 0x56;
    out[3] = 255;
  }
};

TEST_F(BoxPaintTest, ColorFillImagesTakeTheTargetsColour) {
  ImageHandle fill = manager_->GetColorFillImage();
  ASSERT_TRUE(fill.IsColorFill());
  EXPECT_TRUE(view_.IsDeferrableImage(fill, nullptr));
  EXPECT_FALSE(view_.IsDeferrableImage(ImageHandle(), nullptr));
  view_.SetTranslation(1, 1);
  // Without a target nothing is drawn, and never the image's bitmap.
  ASSERT_EQ(view_.DrawImageTiled(fill, PixelRect{0, 0, 4, 3}, ViewPoint{}, nullptr, 100, 100, true),
            STATUS_OK);
  EXPECT_EQ(At(2, 2), 0u);
  FixedColorFill target;
  view_.SetColorFill(&target);
  ASSERT_EQ(view_.DrawImageTiled(fill, PixelRect{0, 0, 4, 3}, ViewPoint{}, nullptr, 100, 100, true),
            STATUS_OK);
  EXPECT_EQ(RunsOf(2, 0xFF123456u), (Spans{{1, 5}}));
  EXPECT_EQ(At(1, 4), 0u);
  Clear();
  ASSERT_EQ(view_.DrawImagePart(fill, PixelRect{0, 0, 1, 1}, PixelRect{2, 0, 2, 2}, nullptr),
            STATUS_OK);
  EXPECT_EQ(RunsOf(1, 0xFF123456u), (Spans{{3, 5}}));
  // The view was given the address of a local object, so it is taken back before target goes out
  // of scope.
  view_.SetColorFill(nullptr);
}

TEST_F(BoxPaintTest, OnePixelImagesFillOrDrawNothing) {
  struct Case {
    uint32_t pixel;
    // The second pixel has zero alpha but non-zero colour bits, so drawing it without regard to
    // alpha would change the buffer and be noticed.
    uint32_t want;
  } cases[] = {{0xFF102030u, 0xFF102030u}, {0x00102030u, 0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    Clear();
    ImageHandle image = MakeImage(1, 1, true, &c.pixel);
    view_.SetTranslation(0, 0);
    EXPECT_EQ(
        view_.DrawImageTiled(image, PixelRect{2, 2, 5, 4}, ViewPoint{}, nullptr, 100, 100, true),
        STATUS_OK);
    EXPECT_EQ(At(2, 2), c.want);
    EXPECT_EQ(At(6, 5), c.want);
    EXPECT_EQ(At(7, 5), 0u);
    EXPECT_EQ(image.Rep()->LockCount(), 0);
  }
}

TEST_F(BoxPaintTest, TileOffsetsAreBroughtIntoTheTile) {
  // A 10-wide tile: an offset of -3 starts the tiling 7 before the
  // rectangle, one of 25 starts it 5 before.
  uint32_t row[10];
  for (int i = 0; i < 10; ++i) row[i] = i == 0 ? MARK : PLAIN;
  ImageHandle image = MakeImage(10, 1, false, row);
  struct Case {
    int32_t offset;
    // Where the first MARK shows. For -3 the tiling starts at 10 - 7 = 3, out of sight, and the
    // next tile begins at 13. For 25 it starts at 10 - 5 = 5 and the next begins at 15.
    int first_red;
  } cases[] = {{-3, 13}, {25, 15}, {0, 10}, {10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Clear();
    view_.SetTranslation(0, 0);
    ASSERT_EQ(view_.DrawImageTiled(image, PixelRect{10, 0, 20, 1}, ViewPoint{c.offset, 0}, nullptr,
                                   100, 100, true),
              STATUS_OK);
    EXPECT_EQ(RunsOf(0, MARK),
              (Spans{{c.first_red, c.first_red + 1}, {c.first_red + 10, c.first_red + 11}}));
  }
}

TEST_F(BoxPaintTest, HalfScaleImageHasHalfSizeTiles) {
  // 20 image pixels at 50 % make a tile of 10 document units.
  uint32_t row[20];
  // Two marked pixels in a row, so that at half size they shrink to one that is MARK whichever of
  // the pair is sampled.
  for (int i = 0; i < 20; ++i) row[i] = i < 2 ? MARK : PLAIN;
  ImageHandle image = MakeImage(20, 1, false, row);
  view_.SetTranslation(0, 0);
  ASSERT_EQ(
      view_.DrawImageTiled(image, PixelRect{0, 0, 30, 1}, ViewPoint{}, nullptr, 50, 100, true),
      STATUS_OK);
  EXPECT_EQ(RunsOf(0, MARK), (Spans{{0, 1}, {10, 11}, {20, 21}}));
  EXPECT_EQ(At(30, 0), 0u);
}

TEST_F(BoxPaintTest, AlphaBitmapOnAPainterWithoutAlphaUsesItsKey) {
  // A painter that offers transparency only: the alpha bitmap goes through
  // the colour-key draw.
  class KeyOnly : public CountingPainter {
   public:
    using CountingPainter::CountingPainter;
    // One feature is granted and all others refused, which steers the view away from the alpha
    // draw.
    bool Supports(int32_t feature) override { return feature == 1; }
    void DrawBitmapTransparent(PortBitmap*, const PixelRect&, int32_t, int32_t) override {
      ++keyed;
    }
    void DrawBitmapAlpha(PortBitmap*, const PixelRect&, int32_t, int32_t) override { ++alpha; }
    int keyed = 0, alpha = 0;
  } painter(&software_);
  view_.SetPainter(&painter);
  const uint32_t pixels[4] = {0x80FF0000u, 0xFF00FF00u, 0xFF0000FFu, 0u};
  Own<PortBitmap> bitmap(MemoryBitmap::Make(2, 2, true, false, 0, false).release());
  for (int y = 0; y < 2; ++y) (void)bitmap->SetLine(pixels + 2 * y, y);
  EXPECT_EQ(view_.DrawBitmap(bitmap.get(), PixelRect{0, 0, 2, 2}, PixelRect{1, 1, 2, 2}, true), 0);
  EXPECT_EQ(painter.keyed, 1);
  EXPECT_EQ(painter.alpha, 0);
}

TEST_F(BoxPaintTest, UnscaledPaintIsTheBoxPaintersState) {
  (void)view_.SetScalePercent(200);
  view_.SetTranslation(5, 6);
  // The same view through the interface of the box painter. The begin call switches it to 100 %
  // and puts the old scale and translation in state, and the end call sets them back from there.
  BoxPaintView* boxes = &view_;
  UnscaledPaintState state;
  boxes->BeginUnscaledPaint(&state, PixelRect{1, 1, 4, 4});
  EXPECT_EQ(view_.GetScalePercent(), 100);
  EXPECT_EQ(state.scale, 200);
  EXPECT_EQ(state.translation_x, 5);
  boxes->EndUnscaledPaint(state);
  EXPECT_EQ(view_.GetScalePercent(), 200);
  EXPECT_EQ(view_.GetTranslationY(), 6);
  // Box painting reads the visible size in document units.
  EXPECT_EQ(boxes->GetVisibleWidth(), W / 2);
  EXPECT_EQ(boxes->GetVisibleHeight(), H / 2);
}

}  // namespace
