// Backgrounds painted by the box painter during a real paint of a document
// view: queued backgrounds leave what opaque content covers unfilled, and
// the picture equals painting everything at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/display/tests/view_paint_fixture.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/layout/paint/box_painter.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Paints small scenes twice through a document view, once with backgrounds queued and once with
// them filled at once. PaintBothWays stores a scene in the document, Paint calls back into
// Display, and the scene draws with Box and the view's own primitives. The painter's count of
// filled pixels then shows how much the queue saved. The deferral state has to be set on the view
// before each Paint.
class SceneDocument : public ViewPageDocument {
 public:
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
    scene(view);
    return STATUS_OK;
  }
  void ClearFixedContentFlags() override {}
  std::function<void(DocumentView*)> scene;
};

class ViewDeferralTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    view_.ClearPainter();
    manager_.window = &window_;
    manager_.document = &document_;
    Own<ImageDecodeScheduler> none;
    images_.reset(ImageManagerImpl::Create(none));
    ASSERT_NE(images_, nullptr);
  }
  void TearDown() override {
    // The handle is let go before the manager that made its image.
    image_ = ImageHandle();
    images_.reset();
    ViewPaintTest::TearDown();
  }
  void MakeOpaqueImage(int32_t width, int32_t height, uint32_t word) {
    Own<PortBitmap> bitmap(MemoryBitmap::Make(width, height, false, false, 0, false).release());
    // One row serves for every line, since the image has a single colour. The word passed in needs
    // a full alpha byte for the image to count as opaque.
    std::vector<uint32_t> row(size_t(width), word);
    for (int32_t y = 0; y < height; ++y) (void)bitmap->SetLine(row.data(), y);
    image_ = images_->CreateImageFromBitmap(bitmap);
  }
  // A box of the colour at (x, y), as the traversal paints one.
  static void Box(DocumentView* view, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color,
                  const BorderRecord* borders = nullptr) {
    BackgroundPaintRequest request;
    request.color = int32_t(color);
    request.width = request.area_width = w;
    request.height = request.area_height = h;
    request.borders = borders;
    // The request carries only a size, so the translation alone places the box. It goes back to
    // zero afterwards so that later primitives in the scene use page coordinates.
    view->SetTranslation(x, y);
    (void)BoxPainter::PaintBackgroundAndBorders(nullptr, view, nullptr, nullptr, request);
    view->SetTranslation(0, 0);
  }
  // Paints the scene queued, then at once, and answers the pixels filled
  // each way; the two pictures must be the same.
  std::pair<int64_t, int64_t> PaintBothWays(const std::function<void(DocumentView*)>& scene) {
    document_.scene = scene;
    view_.SetBackgroundDeferral(view_.GetDeferredPaintState());
    Clear();
    painter_.filled_area = 0;
    EXPECT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &painter_), STATUS_OK);
    // A copy, because the second pass clears and repaints the same buffer.
    const std::vector<uint32_t> queued = pixels_;
    const int64_t queued_fills = painter_.filled_area;
    view_.SetBackgroundDeferral(nullptr);
    Clear();
    // The count is reset for each pass; otherwise the second number would include the first.
    painter_.filled_area = 0;
    EXPECT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &painter_), STATUS_OK);
    EXPECT_EQ(queued, pixels_);
    return {queued_fills, painter_.filled_area};
  }

  SceneDocument document_;
  Own<ImageManagerImpl> images_;
  ImageHandle image_;
};

TEST_F(ViewDeferralTest, APageBackgroundIsNotFilledUnderAnOpaqueImage) {
  MakeOpaqueImage(20, 16, 0xFF0000F8u);
  const auto fills = PaintBothWays([this](DocumentView* view) {
    Box(view, 0, 0, W, H, 0x00FFFFFFu);
    Box(view, 4, 4, 40, 30, 0x0000FF00u);
    (void)view->DrawImagePart(image_, PixelRect{0, 0, 20, 16}, PixelRect{10, 10, 20, 16}, nullptr);
  });
  EXPECT_EQ(fills.second, W * H + 40 * 30);
  // The box takes 40 * 30 = 1200 pixels from the page fill and the image takes 20 * 16 = 320 from
  // the box: (W * H - 1200) + (1200 - 320) = W * H - 320.
  EXPECT_EQ(fills.first, W * H - 20 * 16);
  EXPECT_EQ(At(10, 10), 0xFF0000F8u);
}

TEST_F(ViewDeferralTest, TextAndPatternedBordersShowTheBackgroundsUnderThem) {
  BorderRecord dashed;
  dashed.top = dashed.left = dashed.right = dashed.bottom = {3, CSS_KW_DASHED, 0x000000FF};
  const auto fills = PaintBothWays([&](DocumentView* view) {
    Box(view, 0, 0, W, H, 0x00FFFFFFu);
    Box(view, 30, 16, 30, 24, 0x0000FF00u);
    Box(view, 6, 6, 30, 30, 0x00FF0000u, &dashed);
    view->SetFontSize(10);
    view->SetColorRgb(0, 0, 0);
    view->DrawString(22, 22, u"ab", 2);
    // Primitives drawn straight onto the page stay over what was queued.
    view->FillRectColored(40, 30, 10, 10, 0x000000FFu);
    view->DrawLine(ViewPoint{2, 44}, ViewPoint{60, 46}, 1);
  });
  EXPECT_LT(fills.first, fills.second);
}

TEST_F(ViewDeferralTest, AtTwiceTheSizeThePictureIsTheSame) {
  (void)view_.SetScalePercent(200);
  BorderRecord dotted;
  dotted.top = dotted.left = dotted.right = dotted.bottom = {1, CSS_KW_DOTTED, 0x000000FF};
  const auto fills = PaintBothWays([&](DocumentView* view) {
    Box(view, 0, 0, 32, 24, 0x00C0C0C0u);
    Box(view, 2, 3, 25, 21, 0x0000FF00u);
    // Spans 5 to 13 both ways, inside the box before it, so the queue has covered area to save at
    // this scale too.
    Box(view, 5, 5, 8, 8, 0x00FF0000u, &dotted);
  });
  EXPECT_LT(fills.first, fills.second);
}

}  // namespace
