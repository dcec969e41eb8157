#include "core/layout/paint/box_paint_view.h"

#include <algorithm>
#include <cmath>

#include "core/layout/paint/box_paint_document.h"

BoxPaintView::~BoxPaintView() = default;
BoxPaintDocument::~BoxPaintDocument() = default;

namespace {

// Half the width of the ellipse of radii rx, ry at dy from its middle;
// negative outside it.
double HalfChord(double rx, double ry, double dy) noexcept {
  if (rx <= 0 || ry <= 0) return -1;
  const double t = 1 - (dy * dy) / (ry * ry);
  return t > 0 ? rx * std::sqrt(t) : -1;
}

// The ellipse row by row, each row the chord at its middle; an outline
// leaves out the chord of the ellipse one unit inside.
void EllipseRows(BoxPaintView* view, int32_t x, int32_t y, int32_t width, int32_t height,
                 bool outline) noexcept {
  if (width <= 0 || height <= 0) return;
  const double rx = width / 2.0;
  const double ry = height / 2.0;
  for (int32_t row = 0; row < height; ++row) {
    const double dy = row + 0.5 - ry;
    const double outer = HalfChord(rx, ry, dy);
    if (outer < 0) continue;
    const auto left = static_cast<int32_t>(std::lround(rx - outer));
    const auto right = static_cast<int32_t>(std::lround(rx + outer));
    if (right <= left) continue;
    const double inner = outline ? HalfChord(rx - 1, ry - 1, dy) : -1;
    const auto inner_left = static_cast<int32_t>(std::lround(rx - inner));
    const auto inner_right = static_cast<int32_t>(std::lround(rx + inner));
    if (inner < 0 || inner_right <= inner_left) {
      view->FillRect(PixelRect{x + left, y + row, right - left, 1});
      continue;
    }
    view->FillRect(PixelRect{x + left, y + row, std::max(inner_left - left, 1), 1});
    view->FillRect(PixelRect{x + inner_right, y + row, std::max(right - inner_right, 1), 1});
  }
}

}  // namespace

void BoxPaintView::FillEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) {
  EllipseRows(this, x, y, width, height, false);
}

void BoxPaintView::DrawEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height) {
  EllipseRows(this, x, y, width, height, true);
}

void BoxPaintView::DrawBorderBox(int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t /*style*/) {
  // One unit wide, every style looks solid.
  if (width <= 0 || height <= 0) return;
  FillRect(PixelRect{x, y, width, 1});
  FillRect(PixelRect{x, y + height - 1, width, 1});
  FillRect(PixelRect{x, y, 1, height});
  FillRect(PixelRect{x + width - 1, y, 1, height});
}
