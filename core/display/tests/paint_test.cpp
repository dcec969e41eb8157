/*
 * Runs the view's paint cycle against a stub document, window and screen. The tests then check the
 * pixels in the buffer, the arguments and view state the document saw, and what was raised on the
 * window. PaintTest connects the stubs to the view before each test and removes the painter,
 * because Paint takes one as an argument. The node places the view at (4, 2), so view coordinates
 * land in the buffer shifted by that much. Background, document fill and untouched pixels have
 * different values, so counting one value tells who painted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/port/port_screen_info.h"

namespace {

class PaintSettings : public ViewSettings {
 public:
  int32_t GetUpdateDelay() override { return 2000; }
  int32_t GetFirstUpdateDelay() override { return 2000; }
  uint32_t GetBackgroundColor() override { return 0x00C0B0A0u; }
};

class PositionedNode : public DocumentViewNode {
 public:
  bool IsShownInTree() override { return true; }
  void Invalidate(const PixelRect&) override {}
  void LockUpdates(bool) override {}
  void GetContainerPosition(int32_t* x, int32_t* y) override {
    *x = 4;
    *y = 2;
  }
};

// Fills its whole area in a colour through the view and records what the
// view looked like when asked.
class FillingDocument : public ViewPageDocument {
 public:
  struct Call {
    int32_t left, top, right, bottom;
    uint32_t color;
    int32_t translation_x, letter_spacing;
  };
  // The edges are inclusive: a 20 wide area arrives as 0 to 19, and the fill adds 1 to get the
  // size back. The call is recorded before the answer is checked, so a refused paint still shows
  // in calls but draws nothing.
  Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                 DocumentView* view) override {
    calls.push_back(Call{left, top, right, bottom, view->GetColor(), view->GetTranslationX(),
                         view->GetLetterSpacing()});
    if (answer != STATUS_OK) return answer;
    view->FillRectColored(left, top, right - left + 1, bottom - top + 1, 0x000000FFu);
    return STATUS_OK;
  }
  void ClearFixedContentFlags() override { ++fixed_cleared; }
  std::vector<Call> calls;
  Status answer = STATUS_OK;
  int32_t fixed_cleared = 0;
};

class PaintTest : public ViewPaintTest {
 protected:
  // The base class has to set up first, since its painter is then taken out of the view again. The
  // size of 40 by 30 decides which rectangles count as a full repaint.
  void SetUp() override {
    ViewPaintTest::SetUp();
    view_.ClearPainter();
    view_.SetSettings(&settings_);
    view_.SetViewNode(&node_);
    view_.SetViewSize(40, 30);
    manager_.window = &window_;
    manager_.document = &document_;
  }
  // Compares whole buffer words, so callers pass a colour through Word() first; 0 counts the
  // pixels not written since Clear().
  int64_t Count(uint32_t word) const { return std::count(pixels_.begin(), pixels_.end(), word); }

  PaintSettings settings_;
  PositionedNode node_;
  FillingDocument document_;
};

TEST_F(PaintTest, WithoutADocumentTheBackgroundColourFills) {
  manager_.document = nullptr;
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 10, 5}, &painter_), STATUS_OK);
  EXPECT_EQ(Count(Word(0x00C0B0A0u)), 50);
  EXPECT_EQ(At(4, 2), Word(0x00C0B0A0u));  // at the view origin
  EXPECT_EQ(At(3, 2), 0u);
  Clear();
  // With own_content set the background fill is left out: Paint still succeeds but writes no
  // pixel.
  window_.own_content = true;
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 10, 5}, &painter_), STATUS_OK);
  EXPECT_EQ(Count(0u), W * H);
}

TEST_F(PaintTest, TheDocumentPaintsTheAreaCoveringTheRectangle) {
  (void)view_.SetScalePercent(150);
  view_.SetViewPosition(10, 4);  // scaled (15, 6)
  // Translation, spacing and colour are set to non-zero values, so the zeros expected in the
  // recorded call show that Paint resets them before it asks the document.
  view_.SetTranslation(7, 7);
  view_.SetLetterSpacing(3);
  view_.SetColorRgb(9, 9, 9);
  const int64_t flushes = deferral_.flushes;
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 30, 20}, &painter_), STATUS_OK);
  ASSERT_EQ(document_.calls.size(), 1u);
  const FillingDocument::Call& call = document_.calls[0];
  // ScaleToDoc of 30 and 20 at 3/2: 20 by 14 units from the view position.
  EXPECT_EQ(call.left, 0);
  EXPECT_EQ(call.top, 0);
  EXPECT_EQ(call.right, 19);
  EXPECT_EQ(call.bottom, 13);
  EXPECT_EQ(call.color, 0u);
  EXPECT_EQ(call.translation_x, 0);
  EXPECT_EQ(call.letter_spacing, 0);
  // The paint area is in document coordinates, so it starts at the view position (10, 4), while
  // the edges handed to the document count from that position and start at 0.
  EXPECT_TRUE(Same(view_.GetPaintArea(), PixelRect{10, 4, 20, 14}));
  EXPECT_EQ(view_.GetPainter(), nullptr);
  EXPECT_EQ(deferral_.flushes, flushes + 1);
}

TEST_F(PaintTest, FullRepaintsForgetTheFixedContent) {
  view_.AddFixedContentArea(PixelRect{1, 1, 5, 5});
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 40, 29}, &painter_), STATUS_OK);
  EXPECT_EQ(view_.GetFixedContentArea().held, 1);
  EXPECT_EQ(document_.fixed_cleared, 0);
  // This rectangle reaches past the 40 by 30 view on the left and still covers all of it, so it is
  // a full repaint; the one above stops one row short and keeps the fixed area.
  EXPECT_EQ(view_.Paint(PixelRect{-1, 0, 41, 30}, &painter_), STATUS_OK);
  EXPECT_EQ(view_.GetFixedContentArea().held, 0);
  EXPECT_EQ(document_.fixed_cleared, 1);
}

TEST_F(PaintTest, InvalidationsDuringPaintJoinTheNextPaint) {
  view_.InvalidateDuringPaint(PixelRect{30, 20, 5, 5});
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 4, 4}, &painter_), STATUS_OK);
  ASSERT_EQ(document_.calls.size(), 1u);
  // The union of (0, 0, 4, 4) and (30, 20, 5, 5) is 35 by 25, which gives the inclusive edges 34
  // and 24. The waiting rectangle is used up by this paint, so the next one ends at 3 again.
  EXPECT_EQ(document_.calls[0].right, 34);
  EXPECT_EQ(document_.calls[0].bottom, 24);
  EXPECT_TRUE(view_.GetInvalidatedDuringPaint().IsEmpty());
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 4, 4}, &painter_), STATUS_OK);
  EXPECT_EQ(document_.calls[1].right, 3);
}

TEST_F(PaintTest, AFailedPaintLeavesTheBackgroundAndTellsTheWindow) {
  document_.answer = STATUS_NO_MEMORY;
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 10, 10}, &painter_), STATUS_OK);
  EXPECT_EQ(Count(Word(0x00C0B0A0u)), 100);
  // Paint itself answers STATUS_OK; running out of memory is only visible in the background fill
  // and in the -2 raised on the window.
  EXPECT_EQ(window_.raised, std::vector<int32_t>{-2});

  // Another failure of the document is its own business.
  Clear();
  document_.answer = STATUS_ERROR;
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 10, 10}, &painter_), STATUS_OK);
  EXPECT_EQ(Count(Word(0x00C0B0A0u)), 0);

  // Slots that cannot be had: the document is not asked.
  document_.answer = STATUS_OK;
  deferral_.fail_allocation = true;
  const size_t calls = document_.calls.size();
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, 10, 10}, &painter_), STATUS_OK);
  EXPECT_EQ(document_.calls.size(), calls);
  EXPECT_EQ(Count(Word(0x00C0B0A0u)), 100);
  // The list is not cleared between the steps: one entry is from the first failure and one from
  // this, so STATUS_ERROR raised nothing.
  EXPECT_EQ(window_.raised.size(), 2u);
  EXPECT_EQ(view_.GetPainter(), nullptr);
}

TEST_F(PaintTest, ThePaintedPixelsLandAtTheViewOrigin) {
  EXPECT_EQ(view_.Paint(PixelRect{2, 3, 6, 4}, &painter_), STATUS_OK);
  EXPECT_EQ(Count(Word(0xFFu)), 24);
  EXPECT_EQ(At(4 + 2, 2 + 3), Word(0xFFu));
  // The area runs from x 2 to 7 and y 3 to 6, so this is its last pixel and the next one to the
  // right stays untouched.
  EXPECT_EQ(At(4 + 7, 2 + 6), Word(0xFFu));
  EXPECT_EQ(At(4 + 8, 2 + 6), 0u);
}

// A document that clips while it paints, as boxes with overflow do.
class ClippingDocument : public ViewPageDocument {
 public:
  Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                 DocumentView* view) override {
    // The clip's status is returned only after the fill and EndClipping, so a failed clip still
    // reaches Paint as a failure and the depth is balanced either way.
    const Status clip = view->BeginClipping(PixelRect{left + 2, top + 2, 4, 4});
    view->FillRectColored(left, top, right - left + 1, bottom - top + 1, 0x000000FFu);
    view->EndClipping(0);
    return clip;
  }
  void ClearFixedContentFlags() override {}
};

TEST_F(PaintTest, PaintsHoldThroughEveryAllocationFailure) {
  ClippingDocument document;
  manager_.document = &document;
  // The body can run several times, so it clears the pixels and the raised list first; otherwise
  // an earlier run's results would be counted again.
  const uint64_t runs = SweepAllocationFailures([&] {
    Clear();
    window_.raised.clear();
    EXPECT_EQ(view_.Paint(PixelRect{0, 0, 10, 10}, &painter_), STATUS_OK);
    EXPECT_EQ(painter_.clip_depth, 0);
    EXPECT_EQ(deferral_.depth, 0);
    EXPECT_EQ(view_.GetPainter(), nullptr);
    // Either the clipped fill or the background with the failure told.
    if (window_.raised.empty()) {
      EXPECT_EQ(Count(Word(0xFFu)), 16);
    } else {
      EXPECT_EQ(window_.raised.size(), 2u);  // by the clip and by the paint
      // The background has to cover the whole 10 by 10 area, including anything the document drew
      // before it failed.
      EXPECT_EQ(Count(Word(0x00C0B0A0u)), 100);
    }
  });
  EXPECT_GE(runs, 1u);
}

class FixedScreen : public PortScreenInfo {
 public:
  int32_t GetWidth(PortWindow*) override { return 480; }
  int32_t GetHeight(PortWindow*) override { return 640; }
  void GetScreenRect(PixelRect* out) override { *out = PixelRect{0, 0, 480, 640}; }
  int32_t GetColorDepth() override { return 16; }
  int32_t Reserved() override { return 1; }
  void GetDpi(int32_t* dpi) override { *dpi = 192; }
  // Differs from the 192 of GetDpi, so the test can tell which of the two the view asked.
  void GetLogicalDpi(int32_t* x, int32_t* y) override { *x = *y = 120; }
  int32_t GetBitmapSize(int32_t width, int32_t height) override { return width * height * 2; }
  void GetWindowRect(PixelRect* out, PortWindow*) override { *out = PixelRect{0, 0, 480, 640}; }
  void GetWindowRectAgain(PixelRect* out, PortWindow*) override {
    *out = PixelRect{0, 0, 480, 640};
  }
};

TEST_F(PaintTest, TheDisplayIsAskedOfThePainterWhilePainting) {
  FixedScreen screen;
  view_.SetScreenInfo(&screen);
  int32_t x = 0, y = 0;
  view_.GetDisplayProperty(&x, &y);
  EXPECT_EQ(x, 120);
  view_.SetPainter(&painter_);
  // With a painter set, the resolution comes from the painter's device and no longer from the
  // screen.
  view_.GetDisplayProperty(&x, &y);
  int32_t px = 0, py = 0;
  software_.GetResolution(&px, &py);
  EXPECT_EQ(x, px);
  EXPECT_EQ(y, py);
  view_.ClearPainter();
  EXPECT_EQ(view_.GetScreenWidth(), 480);
  EXPECT_EQ(view_.GetScreenHeight(), 640);
  EXPECT_EQ(view_.GetScreenPixelDepth(), 16);
  EXPECT_EQ(view_.GetScreenColorDepth(), 16);
}

TEST_F(PaintTest, ClearingUsesTheBackgroundOnceOneIsSet) {
  view_.SetPainter(&painter_);
  // Takes inclusive edges, so 0 to 3 by 0 to 1 is 4 by 2, or 8 pixels; ClearRect below takes a
  // width and a height.
  view_.ClearRectEdges(0, 0, 3, 1);
  EXPECT_EQ(Count(Word(0x00C0B0A0u)), 8);
  view_.SetBackgroundColor(0x00112233u);
  view_.ClearRect(PixelRect{0, 0, 2, 2});
  EXPECT_EQ(Count(Word(0x00112233u)), 4);
  view_.ResetBackgroundColor();
  view_.ClearRect(PixelRect{0, 0, 2, 2});
  // The second clear took 4 of the first 8 pixels; clearing them again after the reset brings the
  // count back to 8.
  EXPECT_EQ(Count(Word(0x00C0B0A0u)), 8);
  // Neither background colour is left behind as the painter's own colour.
  EXPECT_EQ(painter_.GetColor(), 0xFF302010u);
  view_.ClearPainter();
}

}  // namespace
