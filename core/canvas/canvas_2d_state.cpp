/*
 * Holds the drawing state that scripts change, a linked stack of saved copies, and the path's
 * binding to a surface. Setters check their input and write to the current state; Save pushes a
 * copy of it and Restore pops one back. Clip masks are shared by pointer between those copies, so
 * a mask is freed through DropMask, which first looks for other holders. Gradients and patterns
 * are plain pointers that are not freed here.
 */
#include "core/canvas/canvas_2d_state.h"

#include <cmath>
#include <new>

#include "core/canvas/canvas_colors.h"
#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/raster_surface.h"

namespace {

// Also rejects NaN, so one bad argument makes the whole call a no-op and the transform is not
// partly changed.
bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

Canvas2DState::Canvas2DState(Canvas* owner, VectorRasterizer* raster) : canvas(owner), rasterizer(raster) {}

Status Canvas2DState::Create(Canvas* canvas, VectorRasterizer* rasterizer, Canvas2DState** out) {
  // Counted: the last Release deletes the state.
  *out = new (std::nothrow) Canvas2DState(canvas, rasterizer);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// Each holder lets go of its mask before DropMask runs, because DropMask spares a mask that is
// still referenced. A mask shared by the current state and two saved ones is thus freed once, with
// the last of them.
Canvas2DState::~Canvas2DState() {
  RasterSurface* mask = current.clipMask;
  current.clipMask = nullptr;
  DropMask(mask);
  while (savedStates) {
    CanvasDrawingState* entry = savedStates;
    savedStates = entry->next;
    mask = entry->clipMask;
    entry->clipMask = nullptr;
    DropMask(mask);
    Own<CanvasDrawingState> gone(entry);
  }
  path.FreeBlocks();
}

void Canvas2DState::Release() {
  // The count is tested before it drops: at 1 the state is deleted, at 2 it lives on with 1. No
  // member may be touched after this.
  if (refCount-- <= 1) delete this;  // the state deletes itself with its last reference
}

// The surface is borrowed, not owned, and has to outlive its use here. A null surface leaves the
// saved clips alone.
Status Canvas2DState::BindSurface(RasterSurface* surface) {
  scratchSurface.reset();
  hasSubpath = 0;
  targetSurface = surface;
  // Saved clips of another size cannot mask the new surface: they go.
  for (CanvasDrawingState* entry = savedStates; entry; entry = entry->next) {
    RasterSurface* mask = entry->clipMask;
    if (!mask || !surface || (mask->GetWidth() == surface->GetWidth() && mask->GetHeight() == surface->GetHeight())) {
      continue;
    }
    // Several levels may share the mask, so it is cleared from each of them before it is dropped;
    // otherwise they would keep a dangling pointer.
    for (CanvasDrawingState* other = savedStates; other; other = other->next) {
      if (other->clipMask == mask) other->clipMask = nullptr;
    }
    DropMask(mask);
  }
  return path.Reset(128);
}

bool Canvas2DState::MaskHeldBySaved(const RasterSurface* mask) const {
  for (const CanvasDrawingState* entry = savedStates; entry; entry = entry->next) {
    if (entry->clipMask == mask) return true;
  }
  return false;
}

// Callers clear or replace their own pointer first; a mask still held by the current or a saved
// state is left alone.
void Canvas2DState::DropMask(RasterSurface* mask) {
  if (!mask || mask == current.clipMask || MaskHeldBySaved(mask)) return;
  Own<RasterSurface> gone(mask);
}

// The mask is remembered before the overwrite and dropped after it, since DropMask would spare it
// while current still points to it. Saved states stay on the stack.
void Canvas2DState::ResetStyles() {
  RasterSurface* mask = current.clipMask;
  current = CanvasDrawingState{};
  DropMask(mask);
  blendFilter.reset();
}

// The copy shares the clip mask pointer with the current state. When memory runs out, the stack is
// unchanged.
Status Canvas2DState::Save() {
  Own<CanvasDrawingState> entry = MakeOwn<CanvasDrawingState>(current);
  if (!entry) return STATUS_NO_MEMORY;
  entry->next = savedStates;
  savedStates = entry.release();
  return STATUS_OK;
}

// With nothing saved the call has no effect.
void Canvas2DState::Restore() {
  if (!savedStates) return;
  Own<CanvasDrawingState> entry(savedStates);
  // The entry leaves the stack before DropMask searches it, and its mask now belongs to the
  // current state.
  savedStates = entry->next;
  RasterSurface* dropped = current.clipMask;
  current = *entry;
  current.next = nullptr;
  entry->clipMask = nullptr;
  if (dropped != current.clipMask) DropMask(dropped);
  // The restored state may have another composite mode, so the blend filter is not kept.
  blendFilter.reset();
}

// Counts the current state too: 1 with nothing saved, 3 after two saves.
int32_t Canvas2DState::GetStateDepth() const {
  int32_t depth = 1;
  for (const CanvasDrawingState* entry = savedStates; entry; entry = entry->next) ++depth;
  return depth;
}

// Depth 1 is the top of the stack; with two saved states, depth 3 walks off the end and gives
// null.
CanvasDrawingState* Canvas2DState::SavedAt(int32_t depth) const {
  CanvasDrawingState* entry = savedStates;
  for (int32_t i = 1; entry && i < depth; ++i) entry = entry->next;
  return entry;
}

void Canvas2DState::Scale(double sx, double sy) {
  if (!Finite({sx, sy})) return;
  AffineTransform m;
  m.SetScale(float(sx), float(sy));
  current.transform.Multiply(m);
}

void Canvas2DState::Rotate(double radians) {
  if (!Finite({radians})) return;
  AffineTransform m;
  m.SetRotation(float(radians * 57.29746943134569));
  current.transform.Multiply(m);
}

void Canvas2DState::Translate(double tx, double ty) {
  if (!Finite({tx, ty})) return;
  AffineTransform m;
  m.SetTranslation(float(tx), float(ty));
  current.transform.Multiply(m);
}

void Canvas2DState::Transform(double m11, double m12, double m21, double m22, double dx, double dy) {
  if (!Finite({m11, m12, m21, m22, dx, dy})) return;
  current.transform.Multiply(
      AffineTransform{float(m11), float(m21), float(dx), float(m12), float(m22), float(dy)});
}

// Replaces the transform, where Transform multiplies into it; both reorder the arguments in the
// same way.
void Canvas2DState::SetTransform(double m11, double m12, double m21, double m22, double dx, double dy) {
  if (!Finite({m11, m12, m21, m22, dx, dy})) return;
  current.transform = AffineTransform{float(m11), float(m21), float(dx), float(m12), float(m22), float(dy)};
}

void Canvas2DState::SetGlobalAlpha(double alpha) {
  // NaN fails both comparisons and is ignored. The value is cut to a whole step: 0.5 gives 127,
  // which GetGlobalAlpha reports as about 0.498.
  if (alpha >= 0 && alpha <= 1) current.globalAlpha = int32_t(alpha * 255.0);
}

void Canvas2DState::SetCompositeMode(int32_t id) {
  // No keyword maps outside the table; such an id would clear like copy.
  if (id < CANVAS_SOURCE_ATOP || id > CANVAS_XOR) return;
  current.compositeMode = id;
  blendFilter.reset();
}

// Colours are stored with red and blue swapped and swapped back by the getters: opaque red arrives
// as 0xFF0000FF and is kept as 0xFFFF0000. Setting a colour removes the gradient and pattern.
void Canvas2DState::SetFillColor(uint32_t colour) {
  current.fillColor = SwapRedBlue(colour);
  current.fillGradient = nullptr;
  current.fillPattern = nullptr;
}

// At most one of gradient and pattern is set. The colour stays stored, so GetFillColor still
// reports the last one.
void Canvas2DState::SetFillGradient(CanvasGradientData* gradient) {
  current.fillPattern = nullptr;
  current.fillGradient = gradient;
}

void Canvas2DState::SetFillPattern(CanvasPatternData* pattern) {
  current.fillGradient = nullptr;
  current.fillPattern = pattern;
}

void Canvas2DState::SetStrokeColor(uint32_t colour) {
  current.strokeColor = SwapRedBlue(colour);
  current.strokeGradient = nullptr;
  current.strokePattern = nullptr;
}

void Canvas2DState::SetStrokeGradient(CanvasGradientData* gradient) {
  current.strokePattern = nullptr;
  current.strokeGradient = gradient;
}

void Canvas2DState::SetStrokePattern(CanvasPatternData* pattern) {
  current.strokeGradient = nullptr;
  current.strokePattern = pattern;
}

void Canvas2DState::SetLineWidth(double width) {
  // Zero, negative, NaN and infinite widths are ignored and the old width stays.
  if (width > 0 && std::isfinite(width)) current.lineWidth = float(width);
}

void Canvas2DState::SetLineCap(int32_t code) {
  // The table turns script codes into rasterizer constants, and GetLineCap maps them back, so its
  // order must match there. Other codes are ignored.
  static const int32_t caps[] = {LINE_CAP_ROUND, LINE_CAP_SQUARE, LINE_CAP_BUTT};
  if (code >= 0 && code <= 2) current.lineCap = caps[code];
}

void Canvas2DState::SetLineJoin(int32_t code) {
  static const int32_t joins[] = {LINE_JOIN_ROUND, LINE_JOIN_BEVEL, LINE_JOIN_MITER};
  if (code >= 0 && code <= 2) current.lineJoin = joins[code];
}

void Canvas2DState::SetMiterLimit(double limit) {
  if (limit > 0 && std::isfinite(limit)) current.miterLimit = float(limit);
}

void Canvas2DState::SetShadowOffsetX(double x) {
  if (std::isfinite(x)) current.shadowOffsetX = float(x);
}

void Canvas2DState::SetShadowOffsetY(double y) {
  if (std::isfinite(y)) current.shadowOffsetY = float(y);
}

void Canvas2DState::SetShadowBlur(double blur) {
  // Unlike the line width, a blur of 0 is accepted.
  if (blur >= 0 && std::isfinite(blur)) current.shadowBlur = float(blur);
}

void Canvas2DState::SetShadowColor(uint32_t colour) { current.shadowColor = SwapRedBlue(colour); }

uint32_t Canvas2DState::GetFillColor() const { return SwapRedBlue(current.fillColor); }
uint32_t Canvas2DState::GetStrokeColor() const { return SwapRedBlue(current.strokeColor); }
uint32_t Canvas2DState::GetShadowColor() const { return SwapRedBlue(current.shadowColor); }

int32_t Canvas2DState::GetLineCap() const {
  return current.lineCap == LINE_CAP_ROUND ? 0 : current.lineCap == LINE_CAP_SQUARE ? 1 : 2;
}

int32_t Canvas2DState::GetLineJoin() const {
  // Whatever is neither round nor bevel reports 2, the script code for miter.
  return current.lineJoin == LINE_JOIN_ROUND ? 0 : current.lineJoin == LINE_JOIN_BEVEL ? 1 : 2;
}

// A null answer can mean that the level has no gradient or that the stack is not that deep.
CanvasGradientData* Canvas2DState::GetFillGradient(int32_t depth) const {
  if (depth <= 0) return current.fillGradient;
  const CanvasDrawingState* entry = SavedAt(depth);
  return entry ? entry->fillGradient : nullptr;
}

CanvasPatternData* Canvas2DState::GetFillPattern(int32_t depth) const {
  if (depth <= 0) return current.fillPattern;
  const CanvasDrawingState* entry = SavedAt(depth);
  return entry ? entry->fillPattern : nullptr;
}

CanvasGradientData* Canvas2DState::GetStrokeGradient(int32_t depth) const {
  if (depth <= 0) return current.strokeGradient;
  const CanvasDrawingState* entry = SavedAt(depth);
  return entry ? entry->strokeGradient : nullptr;
}

CanvasPatternData* Canvas2DState::GetStrokePattern(int32_t depth) const {
  if (depth <= 0) return current.strokePattern;
  const CanvasDrawingState* entry = SavedAt(depth);
  return entry ? entry->strokePattern : nullptr;
}
