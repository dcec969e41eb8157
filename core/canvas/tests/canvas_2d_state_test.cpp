/*
 * Drives the 2D drawing state directly through its setters and getters and checks what reads back,
 * with hardly any look at pixels. Most tests make a small canvas with Sized and work on its
 * context; the gradient test uses bare gradient data, and the last one keeps a context after its
 * canvas is gone. Two tests also make allocations fail, to check that a failed call reports
 * STATUS_NO_MEMORY and leaves depth or stop count as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/canvas/canvas_gradient_data.h"
#include "core/canvas/tests/canvas_test_support.h"

namespace {

using canvas_test::Sized;

TEST(Canvas2DStateTest, StartsFromTheInitialValues) {
  Sized s(4, 4);
  Canvas2DState* c = s.ctx;
  EXPECT_EQ(c->GetGlobalAlpha(), 1.0);
  EXPECT_EQ(c->GetCompositeMode(), CANVAS_SOURCE_OVER);
  EXPECT_EQ(c->GetFillColor(), 0xFF000000u);
  EXPECT_EQ(c->GetStrokeColor(), 0xFF000000u);
  EXPECT_EQ(c->GetLineWidth(), 1.0);
  EXPECT_EQ(c->GetLineCap(), 2);   // butt
  EXPECT_EQ(c->GetLineJoin(), 2);  // miter
  EXPECT_EQ(c->GetMiterLimit(), 10.0);
  EXPECT_EQ(c->GetShadowBlur(), 0.0);
  EXPECT_EQ(c->GetShadowColor(), 0u);
  EXPECT_EQ(c->GetStateDepth(), 1);
  EXPECT_EQ(c->GetCanvas(), &s.canvas);
}

// What each setter accepts, and what it ignores (out of range, not finite).
TEST(Canvas2DStateTest, SettersKeepTheirRanges) {
  Sized s(4, 4);
  Canvas2DState* c = s.ctx;
  c->SetGlobalAlpha(0.5);
  // Alpha is kept in steps of 1/255 and cut down, not rounded: 0.5 * 255 = 127.5 reads back as 127
  // / 255.
  EXPECT_NEAR(c->GetGlobalAlpha(), 127 / 255.0, 1e-12);
  for (double ignored : {1.5, -0.1, double(NAN), double(INFINITY)}) c->SetGlobalAlpha(ignored);
  EXPECT_NEAR(c->GetGlobalAlpha(), 127 / 255.0, 1e-12);
  for (double ignored : {0.0, -2.0, double(NAN), double(INFINITY)}) {
    c->SetLineWidth(ignored);
    c->SetMiterLimit(ignored);
  }
  EXPECT_EQ(c->GetLineWidth(), 1.0);
  EXPECT_EQ(c->GetMiterLimit(), 10.0);
  c->SetShadowBlur(0);
  c->SetShadowBlur(-1);
  c->SetShadowOffsetX(NAN);
  c->SetShadowOffsetY(-3);
  EXPECT_EQ(c->GetShadowBlur(), 0.0);
  EXPECT_EQ(c->GetShadowOffsetX(), 0.0);
  EXPECT_EQ(c->GetShadowOffsetY(), -3.0);
  // Pairs of code given and code read back: an unknown code such as 7 ends as 2, even though 2 was
  // already set just before it.
  const int32_t caps[][2] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}};
  for (const auto& cap : caps) {
    c->SetLineCap(cap[0]);
    EXPECT_EQ(c->GetLineCap(), cap[1]) << cap[0];
    c->SetLineJoin(cap[0]);
    EXPECT_EQ(c->GetLineJoin(), cap[1]) << cap[0];
  }
  c->SetCompositeMode(CANVAS_XOR);
  // The modes run from 0 to 11, so 12 and -1 are the nearest values outside and must leave XOR in
  // place.
  c->SetCompositeMode(12);
  c->SetCompositeMode(-1);
  EXPECT_EQ(c->GetCompositeMode(), CANVAS_XOR);
  // Colours arrive as 0xAABBGGRR and are held the rasterizer's way round.
  c->SetFillColor(0x80112233);
  EXPECT_EQ(c->GetFillColor(), 0x80112233u);
  c->SetShadowColor(0x01020304);
  EXPECT_EQ(c->GetShadowColor(), 0x01020304u);
}

TEST(Canvas2DStateTest, SaveAndRestoreTheDrawingState) {
  Sized s(8, 8);
  Canvas2DState* c = s.ctx;
  c->Restore();  // nothing to restore: nothing changes
  EXPECT_EQ(c->GetStateDepth(), 1);
  CanvasGradientData gradient;
  c->SetFillGradient(&gradient);
  ASSERT_EQ(c->Save(), STATUS_OK);
  c->SetFillColor(0xFF0000FF);
  c->SetLineWidth(4);
  c->Translate(3, 0);
  ASSERT_EQ(c->Rect(0, 0, 2, 2), STATUS_OK);
  ASSERT_EQ(c->Clip(), STATUS_OK);
  EXPECT_NE(c->GetClipMask(), nullptr);
  EXPECT_EQ(c->GetStateDepth(), 2);
  // The index counts down from the current state: 0 is the current one, whose gradient
  // SetFillColor replaced, 1 is the saved one, and 2 lies below the bottom and gives null.
  EXPECT_EQ(c->GetFillGradient(0), nullptr);
  EXPECT_EQ(c->GetFillGradient(1), &gradient);
  EXPECT_EQ(c->GetFillGradient(2), nullptr);
  c->Restore();
  EXPECT_EQ(c->GetClipMask(), nullptr);
  EXPECT_EQ(c->GetLineWidth(), 1.0);
  EXPECT_EQ(c->GetFillGradient(0), &gradient);
  EXPECT_EQ(c->GetTransform().e, 0.0f);
  // The path is not part of the state.
  EXPECT_GT(c->GetPath().GetPointCount(), 0u);

  // Both outcomes must end at depth 1: a Save that succeeds is undone by Restore, and one that
  // fails must not have pushed a state.
  const uint64_t failures = SweepAllocationFailures([&] {
    const Status status = c->Save();
    if (status.IsOk()) {
      c->Restore();
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
    EXPECT_EQ(c->GetStateDepth(), 1);
  });
  EXPECT_EQ(failures, 1u);
}

TEST(Canvas2DStateTest, TransformsApplyNewestFirst) {
  Sized s(4, 4);
  Canvas2DState* c = s.ctx;
  c->Rotate(M_PI / 2);
  float x = 1, y = 0;
  c->GetTransform().TransformPoint(&x, &y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 1, 1e-6);
  c->SetTransform(1, 0, 0, 1, 0, 0);
  c->Translate(10, 0);
  c->Scale(2, 3);
  c->Rotate(NAN);
  c->Transform(1, 0, 0, 1, INFINITY, 0);
  // The scale reaches the point first: (1, 1) becomes (2, 3), then the move gives (12, 3). The
  // other order would give x = 22. The NaN rotation and infinite move must have been dropped
  // whole.
  x = 1, y = 1;
  c->GetTransform().TransformPoint(&x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 3);
}

TEST(Canvas2DStateTest, RadialGradientsWithTheLargerRadiusFirstAreMirrored) {
  CanvasGradientData g;
  g.SetRadial(5, 5, 20, 5, 5, 10);
  EXPECT_EQ(g.isReversed, 1);
  EXPECT_EQ(g.coords[2], 10);
  EXPECT_EQ(g.coords[5], 20);
  ASSERT_EQ(g.AddColorStop(0.25, 0xFF0000FF), STATUS_OK);
  // Swapping the circles turns the offsets round too, so 0.25 is stored as 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(g.stopOffsets[0], 0.75f);
  EXPECT_EQ(g.stopColors[0], 0xFFFF0000u);
  EXPECT_EQ(g.AddColorStop(1.5, 0), STATUS_ERROR);
  EXPECT_EQ(g.AddColorStop(NAN, 0), STATUS_ERROR);

  CanvasGradientData linear;
  linear.SetLinear(0, 0, 10, 0);
  for (uint32_t colour : {0xFF000001u, 0xFF000002u, 0xFF000003u}) ASSERT_EQ(linear.AddColorStop(0.5, colour), STATUS_OK);
  ASSERT_EQ(linear.AddColorStop(0.2, 0xFF000004), STATUS_OK);
  // Stops are sorted by offset, and equal offsets keep the order they were added in; red and blue
  // are swapped in storage, so 0xFF000004 is held as 0xFF040000.
  const uint32_t order[] = {0xFF040000, 0xFF010000, 0xFF020000, 0xFF030000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(linear.stopColors[size_t(i)], order[i]) << i;
  const uint64_t failures = SweepAllocationFailures([&] {
    const int32_t before = linear.stopCount;
    const Status status = linear.AddColorStop(0.1, 0xFF000005);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(linear.stopCount, before);
    }
  });
  EXPECT_EQ(failures, 2u);
}

TEST(Canvas2DStateTest, AStateOutlivingItsCanvasDoesNothing) {
  MemoryBitmap::Install();
  Canvas2DState* kept = nullptr;
  {
    canvas_test::HostDouble host;
    Canvas canvas(nullptr, &host);
    ASSERT_EQ(canvas.SetSize(4, 4), STATUS_OK);
    kept = canvas.GetContext2D();
    ASSERT_NE(kept, nullptr);
    // This reference keeps the context alive past the block that destroys the canvas; the Release
    // at the end balances it.
    kept->AddRef();
  }
  EXPECT_EQ(kept->GetCanvas(), nullptr);
  EXPECT_EQ(kept->FillRect(0, 0, 4, 4), STATUS_OK);
  EXPECT_EQ(kept->Fill(), STATUS_OK);
  EXPECT_EQ(kept->ClearRect(0, 0, 4, 4), STATUS_OK);
  // Starts at 1 so that the zero below proves GetPixel wrote its answer.
  uint32_t pixel = 1;
  EXPECT_EQ(kept->GetPixel(0, 0, &pixel), STATUS_OK);
  EXPECT_EQ(pixel, 0u);
  kept->Release();
}

}  // namespace
