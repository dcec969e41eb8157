// The rims of round caps, arcs, circles and clips against their exact area,
// which numpy measures on a fine grid from the shapes' own definitions
// (distance to a polyline, a ring between two angles, a disc): where
// chromium's rims depart from it, this shows whether ours do. A pixel may
// differ by the anti-aliasing tolerance of the fills, 40 (four sample rows
// leave up to an eighth of a pixel unseen along an edge, and flattening
// adds a little); edge pixels reach 9 on average and the area stays within
// one percent.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/canvas/tests/canvas_test_support.h"
#include "testing/one_shot_oracle.h"

namespace {

using canvas_test::Sized;

constexpr int32_t W = 40, H = 32;

void Expect(Status s) { EXPECT_EQ(s, STATUS_OK); }

struct Shape {
  std::string name;
  std::function<void(Canvas2DState*)> ours;
  std::string inside;  // numpy: which points (X, Y) lie in the shape
};

std::vector<Shape> Shapes() {
  return {
      {"round caps and joins",
       [](Canvas2DState* c) {
         c->SetLineWidth(5);
         c->SetLineCap(0);
         c->SetLineJoin(0);
         Expect(c->MoveTo(6, 26));
         Expect(c->LineTo(16, 6));
         Expect(c->LineTo(24, 24));
         Expect(c->LineTo(34, 10));
         Expect(c->Stroke());
       },
       "polyline([(6, 26), (16, 6), (24, 24), (34, 10)]) <= 2.5"},
      {"arc with butt ends",
       [](Canvas2DState* c) {
         c->SetLineWidth(2);
         Expect(c->Arc(28, 18, 9, 0.3, 4.5, true));
         Expect(c->Stroke());
       },
       "(abs(np.hypot(X - 28, Y - 18) - 9) <= 1) & (np.arctan2(Y - 18, X - 28) <= 0.3) & "
       "(np.arctan2(Y - 18, X - 28) >= 4.5 - 2 * np.pi)"},
      {"circle",
       [](Canvas2DState* c) {
         Expect(c->Arc(24, 18, 10, 0, 2 * M_PI, false));
         Expect(c->Fill());
       },
       "np.hypot(X - 24, Y - 18) <= 10"},
      {"rectangle clipped by a circle",
       [](Canvas2DState* c) {
         Expect(c->Arc(20, 16, 12, 0, 2 * M_PI, false));
         Expect(c->Clip());
         Expect(c->FillRect(0, 0, 30, 20));
       },
       "(np.hypot(X - 20, Y - 16) <= 12) & (X <= 30) & (Y <= 20)"},
      {"thin stroke",
       [](Canvas2DState* c) {
         c->SetLineWidth(1.5);
         c->SetLineCap(0);
         c->SetLineJoin(0);
         Expect(c->MoveTo(3, 4));
         Expect(c->LineTo(37, 13));
         Expect(c->LineTo(8, 29));
         Expect(c->Stroke());
       },
       "polyline([(3, 4), (37, 13), (8, 29)]) <= 0.75"},
  };
}

std::string Script(const std::vector<Shape>& shapes) {
  std::ostringstream script;
  script << "import numpy as np\n"
         << "W, H, N = " << W << ", " << H << ", 32\n"
         << "s = (np.arange(N) + 0.5) / N\n"
         << "X, Y = np.meshgrid((np.arange(W)[:, None] + s).ravel(), (np.arange(H)[:, None] + "
            "s).ravel())\n"
         << "def polyline(points):\n"
         << "    d = np.full(X.shape, np.inf)\n"
         << "    for (ax, ay), (bx, by) in zip(points, points[1:]):\n"
         << "        dx, dy = bx - ax, by - ay\n"
         << "        t = np.clip(((X - ax) * dx + (Y - ay) * dy) / (dx * dx + dy * dy), 0, 1)\n"
         << "        d = np.minimum(d, np.hypot(X - ax - t * dx, Y - ay - t * dy))\n"
         << "    return d\n";
  for (const Shape& shape : shapes) {
    script << "inside = " << shape.inside << "\n"
           << "area = inside.reshape(H, N, W, N).mean(axis=(1, 3)) * 255\n"
           << "print(' '.join('%.2f' % v for v in area.ravel()))\n";
  }
  return script.str();
}

TEST(CanvasCoverageTest, RimsCoverTheirExactAreaWithinTheSampleGrid) {
  const std::vector<Shape> shapes = Shapes();
  nimbo_testing::OneShotOracle numpy;
  ASSERT_TRUE(numpy.RunPython(Script(shapes), {})) << numpy.Error();
  std::istringstream lines(numpy.Output());
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Sized s(W, H);
    s.ctx->SetFillColor(0xFF000000);
    s.ctx->SetStrokeColor(0xFF000000);
    shape.ours(s.ctx);
    double edge_sum = 0, our_area = 0, exact_area = 0;
    int edges = 0;
    for (int32_t i = 0; i < W * H; ++i) {
      double exact = 0;
      ASSERT_TRUE(lines >> exact);
      const int ours = int(s.At(i % W, i / W) >> 24);
      our_area += ours;
      exact_area += exact;
      if (exact < 0.5 || exact > 254.5) {
        // Away from the rim the grid has no say.
        EXPECT_EQ(ours, exact < 0.5 ? 0 : 255) << "at " << i % W << "," << i / W;
        continue;
      }
      ++edges;
      edge_sum += std::fabs(ours - exact);
      EXPECT_LE(std::fabs(ours - exact), 40) << "at " << i % W << "," << i / W;
    }
    // Rims flattened a quarter unit inside their circles reach about 11.
    EXPECT_LT(edge_sum / edges, 10);
    EXPECT_LT(std::fabs(our_area - exact_area), 0.01 * exact_area);
  }
}

}  // namespace
