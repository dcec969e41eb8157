// Test shapes for fills and strokes, built as paths.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/graphics/raster/vector_path.h"

namespace test_shapes {

// Supplies a named set of paths for fill tests, each as a callback that draws its outline onto a
// VectorPath the caller provides. FillShapes builds the list anew on each call, and its
// straight-sided quad and triangle go through Polygon.
struct Shape {
  std::string name;
  std::function<void(VectorPath*)> build;
};

// Closing the figure adds the edge from the last point to the first, so the list must not repeat
// its first point.
inline void Polygon(VectorPath* path, std::initializer_list<std::pair<float, float>> points) {
  bool first = true;
  for (auto [x, y] : points) {
    if (first) {
      (void)path->MoveTo(x, y).IsOk();
    } else {
      (void)path->LineTo(x, y).IsOk();
    }
    first = false;
  }
  (void)path->CloseFigure(false).IsOk();
}

inline std::vector<Shape> FillShapes() {
  return {
      {"circle",
       [](VectorPath* p) {
         (void)p->MoveTo(70, 40).IsOk();
         (void)p->ArcTo(10, 40, 30, 30, 0, false, true, 0.05f).IsOk();
         (void)p->ArcTo(70, 40, 30, 30, 0, false, true, 0.05f).IsOk();
         (void)p->CloseFigure(false).IsOk();
       }},
      {"star",
       [](VectorPath* p) {
         for (int i = 0; i < 5; ++i) {
           // Each step turns 144 degrees, two fifths of a circle, so the lines cross and the
           // middle is wound twice; nonzero and even-odd filling differ there. The first point is
           // (40, 7).
           const double a = -M_PI / 2 + i * 4 * M_PI / 5;
           const float x = float(40 + 33 * std::cos(a)), y = float(40 + 33 * std::sin(a));
           if (i == 0) {
             (void)p->MoveTo(x, y).IsOk();
           } else {
             (void)p->LineTo(x, y).IsOk();
           }
         }
         (void)p->CloseFigure(false).IsOk();
       }},
      {"thin slanted quad",
       [](VectorPath* p) { Polygon(p, {{5.3f, 10.2f}, {70.7f, 52.1f}, {71.9f, 54.6f}, {6.1f, 12.9f}}); }},
      {"large triangle", [](VectorPath* p) { Polygon(p, {{-20.5f, -10.25f}, {95.3f, 30.7f}, {12.2f, 96.6f}}); }},
      {"self-crossing curves",
       [](VectorPath* p) {
         (void)p->MoveTo(10, 10).IsOk();
         (void)p->CubicTo(70, 70, 90, 0, -10, 60, 0.05f).IsOk();
         (void)p->CubicTo(10, 10, 60, 90, 80, -5, 0.05f).IsOk();
         (void)p->CloseFigure(false).IsOk();
       }},
  };
}

}  // namespace test_shapes
