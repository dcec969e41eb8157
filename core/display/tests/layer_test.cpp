// Offscreen layers of the document view over a real 32-bit buffer: opacity
// against cairo's paint with alpha, transparent and copied layers, clips,
// blur radii, nesting and allocation failures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/testing/paintable_bitmap.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/display/view/layer_record.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BLACK = 0xFF000000u;

class LayerTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    PaintableBitmap::Install();
    view_.SetPainter(&software_);
    std::fill(pixels_.begin(), pixels_.end(), WHITE);
  }
  void TearDown() override {
    PortBitmap::SetMaker(nullptr);
    ViewPaintTest::TearDown();
  }
  void FillBlack(const PixelRect& rect) {
    view_.SetColorRgb(0, 0, 0);
    view_.FillRect(rect);
  }
  static int Channel(uint32_t word, int shift) { return static_cast<int>((word >> shift) & 0xFF); }
  static bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(Channel(a, shift) - Channel(b, shift)) > 1) return false;
    }
    return true;
  }
};

TEST_F(LayerTest, AnOpacityLayerOfBlackOverWhiteEqualsCairosPaintWithAlpha) {
  const PixelRect square{10, 8, 20, 16};
  ASSERT_EQ(view_.BeginOpacityLayer(PixelRect{0, 0, W, H}, 128), 0);
  FillBlack(square);
  view_.EndLayer();
  EXPECT_EQ(view_.GetPainter(), &software_);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_push_group(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, square.x, square.y, square.width, square.height);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 128 / 255.0);
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int differing = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint32_t expected;
      std::memcpy(&expected, data + y * stride + x * 4, 4);
      if (!Near(At(x, y), expected)) ++differing;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(differing, 0);
  EXPECT_NEAR(Channel(At(15, 15), 0), 127, 1);  // mid-grey, not black
  EXPECT_EQ(MemoryBitmap::Live(), 0);
}

TEST_F(LayerTest, UnpaintedPixelsOfAFreshLayerStayTransparent) {
  LayerRecord* record = nullptr;
  ASSERT_EQ(view_.BeginLayer(PixelRect{0, 0, W, H}, 128, true, false, &record), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->backgroundCopied);
  FillBlack(PixelRect{4, 4, 4, 4});
  view_.CloseLayer(true);
  EXPECT_EQ(At(40, 30), WHITE);
  EXPECT_NEAR(Channel(At(5, 5), 16), 127, 1);
}

TEST_F(LayerTest, ALayerOutsideThePaintersClipPaintsNothingAndLeavesNoClip) {
  ASSERT_EQ(software_.PushClip(PixelRect{0, 0, 10, 10}), STATUS_OK);
  EXPECT_EQ(view_.BeginOpacityLayer(PixelRect{20, 20, 10, 10}, 100), -1);
  EXPECT_EQ(deferral_.depth, 0);
  EXPECT_EQ(view_.GetNewestLayer(), nullptr);
  // Inside it, the layer covers only the clipped part.
  LayerRecord* record = nullptr;
  ASSERT_EQ(view_.BeginLayer(PixelRect{5, 5, 20, 20}, 100, true, true, &record), 0);
  EXPECT_TRUE(Same(record->layerRect, PixelRect{5, 5, 5, 5})) << Text(record->layerRect);
  EXPECT_EQ(deferral_.depth, 1);
  view_.CloseLayer(false);
  EXPECT_EQ(deferral_.depth, 0);
  software_.PopClip();
}

TEST_F(LayerTest, BlurRadiiAreClampedAndGrowTheLayer) {
  struct Case {
    int32_t radius, kept;
  } cases[] = {{0, 1}, {-5, 1}, {3, 3}, {250, 100}};
  for (const Case& c : cases) {
    ASSERT_EQ(view_.BeginBlurLayer(PixelRect{20, 20, 4, 4}, c.radius), 0);
    LayerRecord* record = view_.GetNewestLayer();
    EXPECT_EQ(record->blurRadius, c.kept);
    EXPECT_TRUE(Same(record->layerRect,
                     PixelRect{20 - c.kept, 20 - c.kept, 4 + 2 * c.kept, 4 + 2 * c.kept}))
        << Text(record->layerRect);
    view_.EndBlurLayer();
    EXPECT_EQ(view_.GetNewestLayer(), nullptr);
  }
  EXPECT_EQ(MemoryBitmap::Live(), 0);
}

TEST_F(LayerTest, ABlurLayerSpreadsWhatWasPaintedInIt) {
  ASSERT_EQ(view_.BeginBlurLayer(PixelRect{20, 20, 6, 6}, 3), 0);
  FillBlack(PixelRect{20, 20, 6, 6});
  view_.EndBlurLayer();
  EXPECT_LT(Channel(At(22, 22), 0), 128);  // the middle stays dark
  EXPECT_LT(Channel(At(18, 22), 0), 255);  // the edge spreads out
  EXPECT_GT(Channel(At(18, 22), 0), 0);
  EXPECT_EQ(At(5, 5), WHITE);  // beyond the radius, untouched
  EXPECT_EQ(At(22, 22) >> 24, 0xFFu);
}

TEST_F(LayerTest, ClosingANestedLayerRestoresTheOuterPainterAndOrigin) {
  LayerRecord* outer = nullptr;
  LayerRecord* inner = nullptr;
  ASSERT_EQ(view_.BeginLayer(PixelRect{10, 10, 30, 30}, 255, true, true, &outer), 0);
  PortPainter* outer_painter = view_.GetPainter();
  ASSERT_EQ(view_.BeginLayer(PixelRect{20, 20, 10, 10}, 255, true, true, &inner), 0);
  EXPECT_NE(view_.GetPainter(), outer_painter);
  FillBlack(PixelRect{20, 20, 2, 2});
  view_.CloseLayer(true);
  EXPECT_EQ(view_.GetPainter(), outer_painter);
  FillBlack(PixelRect{30, 30, 2, 2});  // at the outer layer's origin again
  view_.CloseLayer(true);
  EXPECT_EQ(view_.GetPainter(), &software_);
  EXPECT_EQ(At(20, 20), BLACK);
  EXPECT_EQ(At(31, 31), BLACK);
  EXPECT_EQ(At(25, 25), WHITE);
  EXPECT_EQ(At(12, 12), WHITE);
}

TEST_F(LayerTest, WithoutAPainterOrABitmapThereIsNoLayer) {
  view_.ClearPainter();
  EXPECT_EQ(view_.BeginOpacityLayer(PixelRect{0, 0, 8, 8}, 100), -1);
  view_.SetPainter(&software_);
  deferral_.fail_pushes = true;
  EXPECT_EQ(view_.BeginOpacityLayer(PixelRect{0, 0, 8, 8}, 100), -2);
  deferral_.fail_pushes = false;
  PaintableBitmap::FailNthCreate(1);
  EXPECT_EQ(view_.BeginLayer(PixelRect{0, 0, 8, 8}, 100, true, false, nullptr), -2);
  EXPECT_EQ(deferral_.depth, 0);
  view_.EndLayer();  // nothing open: nothing happens
  EXPECT_EQ(view_.GetPainter(), &software_);
}

// A painter with opacity layers of its own: it records what it was asked
// and paints straight on, as such a painter would until it blends.
class HoldingPainter : public BitmapPainter {
 public:
  using BitmapPainter::BitmapPainter;
  int32_t BeginOpacityLayer(const PixelRect& area, int32_t opacity) override {
    ++begun;
    last_area = area;
    last_opacity = opacity;
    return 0;
  }
  int32_t EndOpacityLayer() override {
    ++ended;
    return 0;
  }
  int begun = 0, ended = 0;
  PixelRect last_area;
  int32_t last_opacity = -1;
};

TEST_F(LayerTest, APainterWithLayersOfItsOwnHoldsOpacityLayersWithoutABitmap) {
  HoldingPainter holder{&fonts_};
  holder.Attach(&buffer_);
  view_.SetPainter(&holder);
  ASSERT_EQ(holder.PushClip(PixelRect{0, 0, 40, 30}), STATUS_OK);

  LayerRecord* record = nullptr;
  ASSERT_EQ(view_.BeginLayer(PixelRect{20, 20, 40, 40}, 128, true, true, &record), 0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->bitmap, nullptr);
  EXPECT_EQ(holder.begun, 1);
  EXPECT_TRUE(Same(holder.last_area, PixelRect{20, 20, 20, 10})) << Text(holder.last_area);
  EXPECT_EQ(holder.last_opacity, 128);
  EXPECT_EQ(view_.GetPainter(), &holder);
  EXPECT_EQ(deferral_.depth, 1);
  EXPECT_EQ(MemoryBitmap::Live(), 0);
  FillBlack(PixelRect{22, 22, 2, 2});
  EXPECT_EQ(At(22, 22), BLACK);  // painted through, at the view's own origin

  // A layer opened inside goes to a bitmap of its own and closes back to
  // the holding painter, which keeps its layer open.
  ASSERT_EQ(view_.BeginLayer(PixelRect{24, 24, 4, 4}, 255, true, false, nullptr), 0);
  EXPECT_NE(view_.GetPainter(), &holder);
  EXPECT_EQ(holder.begun, 1);
  FillBlack(PixelRect{24, 24, 2, 2});
  view_.CloseLayer(true);
  EXPECT_EQ(view_.GetPainter(), &holder);
  EXPECT_EQ(At(24, 24), BLACK);
  EXPECT_EQ(holder.ended, 0);

  view_.EndLayer();
  EXPECT_EQ(holder.ended, 1);
  EXPECT_EQ(view_.GetNewestLayer(), nullptr);
  EXPECT_EQ(deferral_.depth, 0);
  EXPECT_EQ(MemoryBitmap::Live(), 0);

  // Opaque layers are never the painter's.
  ASSERT_EQ(view_.BeginOpacityLayer(PixelRect{0, 0, 8, 8}, 255), 0);
  EXPECT_EQ(holder.begun, 1);
  EXPECT_NE(view_.GetNewestLayer()->bitmap, nullptr);
  view_.EndLayer();
  EXPECT_EQ(holder.ended, 1);
  holder.PopClip();
  view_.SetPainter(&software_);
  holder.Detach();
}

// Content that returns with its layers open: an opaque one in a bitmap
// and, inside it, one the painter holds.
class LayerLeavingDocument : public ScriptedDocument {
 public:
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
    view->SetColorRgb(0, 0, 0);
    if (!open_layers) {
      view->FillRect(PixelRect{30, 30, 2, 2});
      return STATUS_OK;
    }
    open_layers = false;
    if (view->BeginLayer(PixelRect{10, 10, 20, 20}, 255, true, false, nullptr) != 0) {
      return STATUS_ERROR;
    }
    view->FillRect(PixelRect{10, 10, 4, 4});
    if (view->BeginOpacityLayer(PixelRect{20, 20, 8, 8}, 128) != 0) return STATUS_ERROR;
    opened = view->GetNewestLayer()->bitmap != nullptr ? 2 : 1;
    return STATUS_NO_MEMORY;
  }
  bool open_layers = true;
  int opened = 0;
};

TEST_F(LayerTest, APaintClosesTheLayersItsContentLeftOpen) {
  HoldingPainter holder{&fonts_};
  holder.Attach(&buffer_);
  LayerLeavingDocument document;
  manager_.document = &document;
  // The bitmap layer's own painter holds no layers: the inner one is a
  // bitmap too, so that both kinds are left open once.
  ASSERT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &holder), STATUS_OK);
  EXPECT_EQ(document.opened, 2);
  EXPECT_EQ(view_.GetNewestLayer(), nullptr);
  EXPECT_EQ(deferral_.depth, 0);
  EXPECT_EQ(MemoryBitmap::Live(), 0);
  EXPECT_EQ(view_.GetPainter(), nullptr);

  // A painter-held layer left open is ended on its painter.
  holder.begun = holder.ended = 0;
  class HeldOnly : public ScriptedDocument {
   public:
    Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
      return view->BeginOpacityLayer(PixelRect{4, 4, 8, 8}, 100) == 0 ? STATUS_NO_MEMORY
                                                                      : STATUS_ERROR;
    }
  } held;
  manager_.document = &held;
  ASSERT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &holder), STATUS_OK);
  EXPECT_EQ(holder.begun, 1);
  EXPECT_EQ(holder.ended, 1);
  EXPECT_EQ(view_.GetNewestLayer(), nullptr);

  // The next paint draws where its content says, not at a layer's origin.
  manager_.document = &document;
  document.open_layers = false;
  std::fill(pixels_.begin(), pixels_.end(), WHITE);
  ASSERT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &software_), STATUS_OK);
  EXPECT_EQ(At(30, 30), BLACK);
  EXPECT_EQ(At(20, 20), WHITE);
  manager_.document = nullptr;
  holder.Detach();
}

TEST_F(LayerTest, OutOfMemoryLeavesNoLayerClipOrBitmapBehind) {
  const uint64_t failures = SweepAllocationFailures([&] {
    const int32_t answer = view_.BeginOpacityLayer(PixelRect{0, 0, 16, 16}, 100);
    if (answer == 0) {
      FillBlack(PixelRect{2, 2, 4, 4});
      view_.EndLayer();
    } else {
      EXPECT_TRUE(answer == -1 || answer == -2);
    }
    EXPECT_EQ(deferral_.depth, 0);
    EXPECT_EQ(view_.GetNewestLayer(), nullptr);
    EXPECT_EQ(view_.GetPainter(), &software_);
    EXPECT_EQ(MemoryBitmap::Live(), 0);
  });
  EXPECT_GT(failures, 0u);
}

// A layer's bitmap that cannot fill itself is cleared row by row: through
// its pixels where it gives them, else a line at a time; every row ends at
// zero whatever it held.
TEST_F(LayerTest, ABitmapClearedWithoutItsOwnFillHasEveryRowZero) {
  struct Case {
    const char* what;
    bool direct;  // 32-bit pixels the fill may write itself
  } cases[] = {{"through its pixels", true}, {"a line at a time", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Own<MemoryBitmap> bitmap = MemoryBitmap::Make(7, 5, c.direct, false, 0, false);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Supports(0), c.direct);
    std::memset(bitmap->GetPixels(), 0xA5, size_t(bitmap->GetStride()) * 5);
    ASSERT_EQ(FillBitmap32(bitmap.get()), STATUS_OK);
    for (int32_t y = 0; y < 5; ++y) {
      const uint8_t* row = bitmap->GetPixels() + size_t(bitmap->GetStride()) * size_t(y);
      const size_t bytes = size_t(7) * (c.direct ? 4 : 2);
      for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(row[i], 0) << "row " << y << " byte " << i;
    }
  }
  Own<MemoryBitmap> empty = MemoryBitmap::Make(0, 0, true, false, 0, false);
  if (empty) {
    EXPECT_EQ(FillBitmap32(empty.get()), STATUS_OK);
  }
}

}  // namespace
