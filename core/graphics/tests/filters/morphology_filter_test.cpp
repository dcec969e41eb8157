/*
 * Runs erode and dilate over tiny images whose results can be worked out by hand, with the window
 * clipped at the edges or wrapped around. Morph builds a filter through the factory and returns
 * the whole target; the last test sets up a MorphologyFilter directly, to reach an operation code
 * that is neither of the two and to make Apply run out of memory.
 */
#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/filters/morphology_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::TestImage;

// The target's fill differs from the expected pixels, so a pixel left unwritten fails the
// comparison.
std::vector<uint32_t> Morph(int32_t op, int32_t rx, int32_t ry, bool wrap, int32_t w, int32_t h,
                            const std::vector<uint32_t>& pixels, bool alpha_only = false) {
  VectorRasterizer factory;
  Own<MorphologyFilter> filter;
  EXPECT_EQ(factory.CreateMorphologyFilter(&filter, op, rx, ry, wrap), STATUS_OK);
  TestImage input(w, h, pixels), target(w, h, 0x12345678);
  filter->SetInput(&input.surface, alpha_only);
  EXPECT_EQ(filter->Apply(target.Bytes(), w, h, target.Line(), 0, 0, w, h), STATUS_OK);
  return target.Pixels();
}

// Puts one value in all four channels, so 10 becomes 0x0A0A0A0A; values up to 255 do not carry
// into the next channel.
std::vector<uint32_t> Grey(std::initializer_list<uint32_t> alphas) {
  std::vector<uint32_t> out;
  for (uint32_t a : alphas) out.push_back(a * 0x01010101u);
  return out;
}

// One row, the window i - r .. i + r - 1.
TEST(MorphologyFilterTest, WindowsOfOneRow) {
  // With r = 1 a pixel sees its left neighbour and itself, so eroding gives 10, min(10, 50) = 10,
  // min(50, 30) = 30, min(30, 80) = 30 and min(80, 20) = 20.
  const std::vector<uint32_t> row = Grey({10, 50, 30, 80, 20});
  struct Case {
    int32_t op, r;
    bool wrap;
    // Wrapping lets pixel 0 see pixel 4, which turns its dilated 10 into 20. A radius far beyond
    // the row takes in the whole row. Radii of 0 or less leave an empty window, giving 255 for
    // erode and 0 for dilate.
    std::vector<uint32_t> expected;
  } const cases[] = {
      {MORPHOLOGY_ERODE, 1, false, Grey({10, 10, 30, 30, 20})},
      {MORPHOLOGY_DILATE, 1, false, Grey({10, 50, 50, 80, 80})},
      {MORPHOLOGY_ERODE, 1, true, Grey({10, 10, 30, 30, 20})},
      {MORPHOLOGY_DILATE, 1, true, Grey({20, 50, 50, 80, 80})},
      {MORPHOLOGY_DILATE, 2, false, Grey({50, 50, 80, 80, 80})},
      {MORPHOLOGY_ERODE, 2, true, Grey({10, 10, 10, 20, 10})},
      {MORPHOLOGY_ERODE, 1000000000, false, Grey({10, 10, 10, 10, 10})},
      {MORPHOLOGY_DILATE, 1000000000, true, Grey({80, 80, 80, 80, 80})},
      {MORPHOLOGY_ERODE, 0, false, Grey({255, 255, 255, 255, 255})},
      {MORPHOLOGY_DILATE, -4, false, Grey({0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Morph(c.op, c.r, 1, c.wrap, 5, 1, row), c.expected) << "op " << c.op << " r " << c.r << " wrap " << c.wrap;
  }
}

TEST(MorphologyFilterTest, ChannelsAreTakenApartAndAxesInTurn) {
  // Pixel 1 takes its alpha and green from pixel 0 and its red from itself, a yellow that neither
  // input holds.
  EXPECT_EQ(Morph(MORPHOLOGY_DILATE, 1, 1, false, 2, 1, {0xFF00FF00, 0x80FF0000}),
            (std::vector<uint32_t>{0xFF00FF00, 0xFFFFFF00}));
  std::vector<uint32_t> dot(16, 0);
  dot[5] = 0xFF000000;  // (1, 1)
  const std::vector<uint32_t> grown = Morph(MORPHOLOGY_DILATE, 1, 1, false, 4, 4, dot);
  for (int i = 0; i < 16; ++i) {
    // The window looks back by one and not ahead, so the dot grows right and down, to (2, 1), (1,
    // 2) and (2, 2).
    const bool lit = i == 5 || i == 6 || i == 9 || i == 10;
    EXPECT_EQ(grown[size_t(i)], lit ? 0xFF000000u : 0u) << i;
  }
  for (uint32_t p : Morph(MORPHOLOGY_DILATE, 1, 0, false, 3, 1, {0x80FFFFFF, 0x40FFFFFF, 0}, true)) {
    EXPECT_EQ(p & 0x00FFFFFFu, 0u);
  }
}

TEST(MorphologyFilterTest, OtherOperationsAndFailuresWriteNothing) {
  TestImage input(3, 3, 0xFF000000), target(3, 3, 0x12345678);
  MorphologyFilter filter;
  // An unknown operation is not an error: Apply reports STATUS_OK and leaves the target as it was.
  filter.morphOp = 5;
  filter.radiusX = filter.radiusY = 1;
  filter.SetInput(&input.surface, false);
  EXPECT_EQ(filter.Apply(target.Bytes(), 3, 3, target.Line(), 0, 0, 3, 3), STATUS_OK);
  for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0x12345678u);
  filter.morphOp = MORPHOLOGY_ERODE;
  const uint64_t failures = SweepAllocationFailures([&] {
    const Status status = filter.Apply(target.Bytes(), 3, 3, target.Line(), 0, 0, 3, 3);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      // The fill survives until the first successful run, so this also needs the failing run to
      // come before it.
      for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0x12345678u);
    }
  });
  EXPECT_EQ(failures, 1u);
}

}  // namespace
