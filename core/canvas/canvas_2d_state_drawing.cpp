// The drawing calls of the 2D context: paths, fills and strokes, clearing,
// clipping, hit tests, images, compositing and single pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/canvas/canvas.h"
#include "core/canvas/canvas_2d_state.h"
#include "core/canvas/canvas_colors.h"
#include "core/canvas/canvas_gradient_data.h"
#include "core/canvas/canvas_pattern_data.h"
#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/pattern_paint.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/port/port_bitmap.h"

namespace {

// Flattened arcs lie inside their circles: at a quarter pixel a 2.5-pixel
// round cap falls short by 0.19 pixels, a fifth of a rim pixel lost; a
// tenth keeps every rim within the sampling grid's own error.
constexpr float TOLERANCE = 0.1f;
// Coordinates beyond this cover every canvas a device can hold; clamping
// keeps conversions to integers defined.
constexpr double COORDINATE_LIMIT = 1.0e7;

// Finite also once narrowed to the path's floats.
bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(float(v))) return false;
  }
  return true;
}

double Bounded(double v) { return std::clamp(v, -COORDINATE_LIMIT, COORDINATE_LIMIT); }

// The blend filter kind of each composite id; -1 drawn directly.
int32_t BlendKindOf(int32_t id) {
  static const int32_t kinds[] = {BLEND_ATOP,   BLEND_IN,   BLEND_OUT, -1,
                                  BLEND_ATOP,   BLEND_IN,   BLEND_OUT, BLEND_NORMAL,
                                  BLEND_DARKEN, BLEND_PLUS, -1,        BLEND_XOR};
  return id >= 0 && id <= 11 ? kinds[id] : -1;
}

bool ReadsCanvas(int32_t id) {
  return id >= CANVAS_DESTINATION_ATOP && id <= CANVAS_DESTINATION_OVER;
}

// Modes under which a transparent source leaves the canvas as it was, so
// nothing outside the shape changes.
bool KeepsOutside(int32_t id) {
  return id == CANVAS_SOURCE_ATOP || id == CANVAS_DESTINATION_OUT ||
         id == CANVAS_DESTINATION_OVER || id == CANVAS_DARKER || id == CANVAS_LIGHTER ||
         id == CANVAS_XOR;
}

Status RectanglePath(VectorPath* p, double x, double y, double w, double h) {
  RETURN_IF_ERROR(p->Reset(8));
  RETURN_IF_ERROR(p->MoveTo(float(x), float(y)));
  RETURN_IF_ERROR(p->LineTo(float(x + w), float(y)));
  RETURN_IF_ERROR(p->LineTo(float(x + w), float(y + h)));
  RETURN_IF_ERROR(p->LineTo(float(x), float(y + h)));
  return p->CloseFigure(true);
}

uint32_t* Pixels32(RasterSurface* s) { return reinterpret_cast<uint32_t*>(s->GetPixels()); }

// Mixes two straight-alpha pixels premultiplied: weight w of inside, the
// rest of outside.
uint32_t Mix(uint32_t outside, uint32_t inside, uint32_t w) {
  if (w == 0) return outside;
  if (w >= 255) return inside;
  double acc[4] = {0, 0, 0, 0};
  auto add = [&](uint32_t p, double share) {
    const double a = double(p >> 24) * share;
    acc[0] += a;
    for (int i = 0; i < 3; ++i) acc[i + 1] += double((p >> (16 - 8 * i)) & 255) * a;
  };
  add(outside, (255 - w) / 255.0);
  add(inside, w / 255.0);
  if (acc[0] <= 0) return 0;
  uint32_t out = uint32_t(std::lround(std::min(acc[0], 255.0))) << 24;
  for (int i = 0; i < 3; ++i)
    out |= uint32_t(std::lround(std::min(acc[i + 1] / acc[0], 255.0))) << (16 - 8 * i);
  return out;
}

}  // namespace

// ---- Path building ----

Status Canvas2DState::BeginPath() {
  hasSubpath = 0;
  return path.Reset(128);
}

Status Canvas2DState::ClosePath() { return hasSubpath ? path.CloseFigure(true) : STATUS_OK; }

Status Canvas2DState::MoveTo(double x, double y) {
  if (!Finite({x, y})) return STATUS_OK;
  hasSubpath = 1;
  return path.MoveTo(float(x), float(y));
}

Status Canvas2DState::LineTo(double x, double y) {
  if (!hasSubpath || !Finite({x, y})) return STATUS_OK;
  return path.LineTo(float(x), float(y));
}

Status Canvas2DState::QuadraticCurveTo(double cpx, double cpy, double x, double y) {
  if (!hasSubpath || !Finite({cpx, cpy, x, y})) return STATUS_OK;
  return path.QuadTo(float(x), float(y), float(cpx), float(cpy), TOLERANCE);
}

Status Canvas2DState::BezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x,
                                    double y) {
  if (!hasSubpath || !Finite({cp1x, cp1y, cp2x, cp2y, x, y})) return STATUS_OK;
  return path.CubicTo(float(x), float(y), float(cp1x), float(cp1y), float(cp2x), float(cp2y),
                      TOLERANCE);
}

Status Canvas2DState::ArcTo(double x1, double y1, double x2, double y2, double radius) {
  if (!hasSubpath || !Finite({x1, y1, x2, y2, radius})) return STATUS_OK;
  RETURN_IF_ERROR(path.MoveTo(float(x1), float(y1)));
  return path.ArcTo(float(x2), float(y2), float(radius), float(radius), 0, false, false, TOLERANCE);
}

Status Canvas2DState::Rect(double x, double y, double w, double h) {
  if (!Finite({x, y, w, h, x + w, y + h})) return STATUS_OK;
  RETURN_IF_ERROR(path.MoveTo(float(x), float(y)));
  RETURN_IF_ERROR(path.LineTo(float(x + w), float(y)));
  RETURN_IF_ERROR(path.LineTo(float(x + w), float(y + h)));
  RETURN_IF_ERROR(path.LineTo(float(x), float(y + h)));
  RETURN_IF_ERROR(path.CloseFigure(true));
  hasSubpath = 1;
  return STATUS_OK;
}

Status Canvas2DState::Arc(double x, double y, double radius, double start, double end,
                          bool anticlockwise) {
  if (!Finite({x, y, radius, start, end})) return STATUS_OK;
  const float s = float(start * 57.29747), e = float(end * 57.29747);
  // Angles whose degrees no float holds place no point.
  if (!std::isfinite(s) || !std::isfinite(e)) return STATUS_OK;
  // Whole turns are taken off the sweep at once: angles of any size cost the
  // same. The angles themselves are never reduced: 360 of these degrees are
  // a little short of a turn, so each turn taken off would turn the points.
  float d = e - s;
  const float raw = d;
  if (d < 0) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360;
  }
  if (anticlockwise && d >= 0) d = std::fmod(d, 360.0f) - 360;
  float end_degrees = e;
  // A sweep of a whole turn or more is the whole circle, ending at its
  // start. A turn is a little over 360 of these degrees: reduced by 360, an
  // anticlockwise turn would be a sliver, and a clockwise sweep past a turn,
  // halved as it stands, two long arcs between points less than a half turn
  // apart, bulging off the circle.
  const float turn = float(2 * M_PI * 57.29747);
  if (!anticlockwise && d > turn) {
    d = turn;
    end_degrees = s + turn;
  } else if (anticlockwise && raw <= -turn) {
    d = -turn;
    end_degrees = s - turn;
  }
  const float r = float(radius);
  // A point of the circle at an angle in degrees, turned back with pi as 3.1415.
  auto at = [&](float degrees, float* px, float* py) {
    const float radians = degrees * 0.017452778f;
    *px = float(x) + r * std::cos(radians);
    *py = float(y) + r * std::sin(radians);
  };
  float px, py;
  at(s, &px, &py);
  RETURN_IF_ERROR(hasSubpath ? path.LineTo(px, py) : path.MoveTo(px, py));
  hasSubpath = 1;
  // More than three quarters of a turn goes in two halves, through the middle.
  if (d > 270 || d < -270) {
    d /= 2;
    at(s + d, &px, &py);
    RETURN_IF_ERROR(path.ArcTo(px, py, r, r, 0, d > 180 || d<-180, d> 0, TOLERANCE));
  }
  at(end_degrees, &px, &py);
  return path.ArcTo(px, py, r, r, 0, d > 180 || d<-180, d> 0, TOLERANCE);
}

// ---- Styles ----

void Canvas2DState::ApplyStyle(CanvasGradientData* gradient, CanvasPatternData* pattern,
                               uint32_t colour) {
  if (!canvas) return;
  PaintServer* paint = nullptr;
  if (gradient) {
    paint = gradient->GetPaint(*rasterizer, current.transform);
  } else if (pattern) {
    paint = pattern->GetPaint(*rasterizer, current.transform);
  } else {
    if (current.globalAlpha != 255) {
      colour =
          (colour & 0x00FFFFFFu) | ((((colour >> 24) * uint32_t(current.globalAlpha)) >> 8) << 24);
    }
    rasterizer->SetColor(colour);
    return;
  }
  if (!paint) {
    rasterizer->SetColor(0);
    return;
  }
  paint->opacity = uint8_t(current.globalAlpha);
  rasterizer->SetPaint(paint);
}

void Canvas2DState::ApplyFillStyle() {
  ApplyStyle(current.fillGradient, current.fillPattern, current.fillColor);
}

void Canvas2DState::ApplyStrokeStyle() {
  ApplyStyle(current.strokeGradient, current.strokePattern, current.strokeColor);
}

// ---- Drawing ----

Status Canvas2DState::DrawTransformed(VectorPath* shape, bool stroke_style) {
  RETURN_IF_ERROR(shape->Transform(current.transform));
  if (stroke_style) {
    ApplyStrokeStyle();
  } else {
    ApplyFillStyle();
  }
  const Status status = CompositeFill(shape);
  rasterizer->SetColor(0);
  return status;
}

Status Canvas2DState::Fill() {
  if (!canvas || !targetSurface) return STATUS_OK;
  VectorPath copy;
  RETURN_IF_ERROR(copy.CopyFrom(path));
  const Status status = DrawTransformed(&copy, false);
  copy.FreeBlocks();
  return status;
}

Status Canvas2DState::StrokeOutline(VectorPath* source, bool stroke_style) {
  source->lineWidth = current.lineWidth;
  source->lineJoin = current.lineJoin;
  source->lineCap = current.lineCap;
  source->miterLimit = current.miterLimit;
  VectorPath outline;
  Status status = outline.Reset(128);
  if (status.IsOk()) status = source->StrokeToOutline(&outline, TOLERANCE, 0);
  if (status.IsOk()) status = DrawTransformed(&outline, stroke_style);
  outline.FreeBlocks();
  return status;
}

Status Canvas2DState::Stroke() {
  if (!canvas || !targetSurface) return STATUS_OK;
  const uint32_t points = path.GetPointCount();
  const Status status = StrokeOutline(&path, true);
  // Stroking closes the last figure; the path keeps it open.
  while (path.GetPointCount() > points) {
    if (path.RemoveLastPoint() == 0) break;
  }
  return status;
}

Status Canvas2DState::FillRect(double x, double y, double w, double h) {
  if (!canvas || !targetSurface || !Finite({x, y, w, h, x + w, y + h})) return STATUS_OK;
  VectorPath rect;
  Status status = RectanglePath(&rect, x, y, w, h);
  if (status.IsOk()) status = DrawTransformed(&rect, false);
  rect.FreeBlocks();
  return status;
}

Status Canvas2DState::StrokeRect(double x, double y, double w, double h) {
  if (!canvas || !targetSurface || !Finite({x, y, w, h, x + w, y + h})) return STATUS_OK;
  if (w == 0 && h == 0) return STATUS_OK;
  VectorPath rect;
  Status status;
  if (w == 0 || h == 0) {
    status = rect.Reset(8);
    if (status.IsOk()) status = rect.MoveTo(float(x), float(y));
    if (status.IsOk()) status = rect.LineTo(float(x + w), float(y + h));
  } else {
    status = RectanglePath(&rect, x, y, w, h);
  }
  if (status.IsOk()) status = StrokeOutline(&rect, true);
  rect.FreeBlocks();
  return status;
}

Status Canvas2DState::ClearDeviceRect(double x0, double y0, double x1, double y1,
                                      const AffineTransform* transform) {
  // A transform that overflows makes corners of no number: nothing to clear.
  if (!Finite({x0, y0, x1, y1})) return STATUS_OK;
  // Flipping transforms swap the corners.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const int32_t left = int32_t(std::floor(Bounded(x0)) + 0.5),
                top = int32_t(std::floor(Bounded(y0)) + 0.5);
  const int32_t right = int32_t(std::ceil(Bounded(x1)) + 0.5),
                bottom = int32_t(std::ceil(Bounded(y1)) + 0.5);
  rasterizer->SetTarget(targetSurface);
  return rasterizer->ClearRect(float(left), float(top), float(right - left), float(bottom - top), 0,
                               transform);
}

Status Canvas2DState::ReplaceInsideClip(const uint32_t* layer, int32_t layer_line) {
  RasterSurface* mask = current.clipMask;
  const int32_t w = targetSurface->GetWidth(), h = targetSurface->GetHeight();
  const int32_t line = targetSurface->GetBytesPerLine() / 4;
  uint32_t* pixels = Pixels32(targetSurface);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* weights = mask->GetPixels() + int64_t{y} * mask->GetBytesPerLine();
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& pixel = pixels[int64_t{y} * line + x];
      pixel = Mix(pixel, layer[int64_t{y} * layer_line + x], weights[x]);
    }
  }
  return STATUS_OK;
}

Status Canvas2DState::ClearRect(double x, double y, double w, double h) {
  if (!canvas || !targetSurface || !Finite({x, y, w, h})) return STATUS_OK;
  double x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  const AffineTransform* transform = &current.transform;
  if (current.transform.IsAxisAligned()) {
    float fx0 = float(Bounded(x0)), fy0 = float(Bounded(y0)), fx1 = float(Bounded(x1)),
          fy1 = float(Bounded(y1));
    current.transform.TransformPoint(&fx0, &fy0);
    current.transform.TransformPoint(&fx1, &fy1);
    x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
    transform = nullptr;
  }
  if (!current.clipMask) return ClearDeviceRect(x0, y0, x1, y1, transform);
  // Under a clip only the part inside it clears: the rectangle is cleared
  // on the canvas, then everything outside the clip takes its old pixels
  // back, mixed by the clip's coverage along its edge.
  const int32_t cw = targetSurface->GetWidth(), ch = targetSurface->GetHeight();
  Own<uint32_t[]> before = MakeOwnArray<uint32_t>(size_t(cw) * size_t(ch));
  if (!before) return STATUS_NO_MEMORY;
  const int32_t line = targetSurface->GetBytesPerLine() / 4;
  for (int32_t row = 0; row < ch; ++row) {
    std::memcpy(&before[size_t(row) * cw], Pixels32(targetSurface) + int64_t{row} * line,
                size_t(cw) * 4);
  }
  RETURN_IF_ERROR(ClearDeviceRect(x0, y0, x1, y1, transform));
  Own<uint32_t[]> cleared = MakeOwnArray<uint32_t>(size_t(cw) * size_t(ch));
  if (!cleared) {
    for (int32_t row = 0; row < ch; ++row) {
      std::memcpy(Pixels32(targetSurface) + int64_t{row} * line, &before[size_t(row) * cw],
                  size_t(cw) * 4);
    }
    return STATUS_NO_MEMORY;
  }
  for (int32_t row = 0; row < ch; ++row) {
    std::memcpy(&cleared[size_t(row) * cw], Pixels32(targetSurface) + int64_t{row} * line,
                size_t(cw) * 4);
    std::memcpy(Pixels32(targetSurface) + int64_t{row} * line, &before[size_t(row) * cw],
                size_t(cw) * 4);
  }
  return ReplaceInsideClip(cleared.get(), cw);
}

Status Canvas2DState::Clip() {
  if (!canvas || !targetSurface) return STATUS_OK;
  Own<MemorySurface> mask;
  RETURN_IF_ERROR(rasterizer->CreateClearedSurface(&mask, false, targetSurface->GetWidth(),
                                                   targetSurface->GetHeight()));
  VectorPath copy;
  Status status = copy.CopyFrom(path);
  if (status.IsOk()) status = copy.Transform(current.transform);
  if (status.IsOk()) {
    rasterizer->SetColor(0);
    rasterizer->SetTarget(mask.get());
    status = rasterizer->FillPath(&copy, current.clipMask);
    rasterizer->SetTarget(targetSurface);
  }
  copy.FreeBlocks();
  RETURN_IF_ERROR(status);
  RasterSurface* old = current.clipMask;
  current.clipMask = mask.release();
  DropMask(old);
  return STATUS_OK;
}

bool Canvas2DState::IsPointInPath(double x, double y) {
  if (!Finite({x, y})) return false;
  VectorPath copy;
  bool inside = false;
  if (copy.CopyFrom(path).IsOk() && copy.Transform(current.transform).IsOk()) {
    inside = copy.ContainsPoint(float(x), float(y), false);
  }
  copy.FreeBlocks();
  return inside;
}

Status Canvas2DState::DrawImage(PortBitmap* image, bool other_origin, double sx, double sy,
                                double sw, double sh, double dx, double dy, double dw, double dh) {
  if (!canvas || !targetSurface || !image ||
      !Finite({sx, sy, sw, sh, dx, dy, dw, dh, dx + dw, dy + dh})) {
    return STATUS_OK;
  }
  if (other_origin) canvas->ClearOriginClean();
  if (sw == 0 || sh == 0) return STATUS_OK;
  sx = Bounded(sx), sy = Bounded(sy), sw = Bounded(sw), sh = Bounded(sh);
  VectorPath rect;
  Status status = RectanglePath(&rect, dx, dy, dw, dh);
  if (status.IsOk()) status = rect.Transform(current.transform);
  Own<PatternPaint> paint;
  if (status.IsOk()) status = rasterizer->CreatePattern(&paint, image, false);
  if (status.IsOk()) {
    status = paint->PremultiplyRect(int32_t(sx), int32_t(sy), int32_t(std::ceil(sx + sw)) - 1,
                                    int32_t(std::ceil(sy + sh)) - 1);
  }
  if (status.IsOk()) {
    AffineTransform to_device = current.transform, step;
    step.SetTranslation(float(dx), float(dy));
    to_device.Multiply(step);
    step.SetScale(float(dw / sw), float(dh / sh));
    to_device.Multiply(step);
    step.SetTranslation(float(-sx), float(-sy));
    to_device.Multiply(step);
    AffineTransform from_device = to_device;
    if (from_device.Invert()) {
      paint->spreadX = paint->spreadY = SPREAD_PAD;
      paint->SetTransforms(to_device, from_device);
      paint->opacity = uint8_t(current.globalAlpha);
      rasterizer->SetPaint(paint.get());
      status = CompositeFill(&rect);
      rasterizer->SetColor(0);
    }
  }
  rect.FreeBlocks();
  return status;
}

Status Canvas2DState::CompositeFill(VectorPath* shape) {
  if (!canvas || !targetSurface) return STATUS_OK;
  const int32_t m = current.compositeMode;
  const int32_t kind = BlendKindOf(m);
  const int32_t w = targetSurface->GetWidth(), h = targetSurface->GetHeight();
  // Where the shape leaves the canvas alone outside itself, the layer is only
  // worked within the shape's pixels: on a large canvas the whole layer would
  // cost each small drawing its full size.
  // A layer put back through a clip is read whole, so it is made whole.
  int32_t x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (KeepsOutside(m) && !(ReadsCanvas(m) && current.clipMask)) {
    float bx, by, bw, bh;
    shape->GetBounds(&bx, &by, &bw, &bh);
    if (!(bw >= 0) || !(bh >= 0)) return STATUS_OK;
    // Bounds past the floats (points at infinity) keep the whole layer.
    if (std::isfinite(bx) && std::isfinite(by) && std::isfinite(bw) && std::isfinite(bh)) {
      x0 = int32_t(std::clamp(std::floor(bx) - 1, 0.0f, float(w)));
      y0 = int32_t(std::clamp(std::floor(by) - 1, 0.0f, float(h)));
      x1 = int32_t(std::clamp(std::ceil(bx + bw) + 1, 0.0f, float(w)));
      y1 = int32_t(std::clamp(std::ceil(by + bh) + 1, 0.0f, float(h)));
      if (x0 >= x1 || y0 >= y1) return STATUS_OK;
    }
  }
  RasterSurface* fill_target = targetSurface;
  if (kind >= 0) {
    if (!scratchSurface) RETURN_IF_ERROR(rasterizer->CreateMemorySurface(&scratchSurface, w, h));
    if (!blendFilter) RETURN_IF_ERROR(rasterizer->CreateBlendFilter(&blendFilter, kind));
    blendFilter->SetInput(ReadsCanvas(m) ? targetSurface : scratchSurface.get(), false);
    fill_target = scratchSurface.get();
  }
  if (m != CANVAS_SOURCE_OVER) {
    rasterizer->SetTarget(fill_target);
    // A copy empties the whole canvas, inside the clip or not.
    RETURN_IF_ERROR(
        rasterizer->ClearRect(float(x0), float(y0), float(x1 - x0), float(y1 - y0), 0, nullptr));
  }
  rasterizer->SetTarget(fill_target);
  RETURN_IF_ERROR(rasterizer->FillPath(shape, current.clipMask));
  rasterizer->SetTarget(ReadsCanvas(m) ? scratchSurface.get() : targetSurface);
  if (kind >= 0)
    RETURN_IF_ERROR(rasterizer->ApplyFilter(blendFilter.get(), x0, y0, x1 - x0, y1 - y0));
  rasterizer->SetTarget(targetSurface);
  if (!ReadsCanvas(m)) return STATUS_OK;
  // The result is in the layer: back onto the canvas, inside the clip only.
  if (!current.clipMask) {
    BlendFilter copy(BLEND_COPY);
    copy.SetInput(scratchSurface.get(), false);
    copy.SetInputOffset(0, 0);
    return rasterizer->ApplyFilter(&copy, x0, y0, x1 - x0, y1 - y0);
  }
  return ReplaceInsideClip(Pixels32(scratchSurface.get()), scratchSurface->GetBytesPerLine() / 4);
}

// ---- Pixels ----

void Canvas2DState::SetPixel(int32_t x, int32_t y, uint32_t colour) {
  if (!canvas || !targetSurface || !targetSurface->GetPixels()) return;
  if (x < 0 || y < 0 || x >= targetSurface->GetWidth() || y >= targetSurface->GetHeight()) return;
  const uint32_t v = SwapRedBlue(colour);
  std::memcpy(
      targetSurface->GetPixels() + int64_t{y} * targetSurface->GetBytesPerLine() + 4 * int64_t{x},
      &v, 4);
}

Status Canvas2DState::GetPixel(int32_t x, int32_t y, uint32_t* colour) {
  *colour = 0;
  if (!canvas || !targetSurface || !targetSurface->GetPixels()) return STATUS_OK;
  if (!canvas->IsOriginClean()) return STATUS_NOT_ALLOWED;
  if (x < 0 || y < 0 || x >= targetSurface->GetWidth() || y >= targetSurface->GetHeight())
    return STATUS_OK;
  uint32_t v;
  std::memcpy(
      &v,
      targetSurface->GetPixels() + int64_t{y} * targetSurface->GetBytesPerLine() + 4 * int64_t{x},
      4);
  *colour = SwapRedBlue(v);
  return STATUS_OK;
}
