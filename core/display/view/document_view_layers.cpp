// Offscreen layers: painting redirected into a 32-bit bitmap while a layer
// is open, composed into what lay under it with the layer's opacity, or
// blurred first for a text shadow.
#include <algorithm>
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/graphics/raster/filters/blur_filter.h"
#include "core/graphics/raster/port_painter.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/graphics/raster/vector_rasterizer.h"

namespace {

constexpr int32_t MAX_BLUR_RADIUS = 100;
constexpr int32_t BLUR_QUALITY = 4;

void CopyColor(PortPainter* to, PortPainter* from) {
  const uint32_t c = from->GetColor();  // 0xAABBGGRR
  // The colour is carried over with full alpha: 0x80112233 becomes red 0x33, green 0x22, blue 0x11
  // and alpha 0xFF.
  to->SetColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0xFF);
}

// Adds the margin on all four sides: 10, 10, 20, 20 grown by 3 is 7, 7, 26, 26.
PixelRect Grown(const PixelRect& rect, int32_t by) {
  return PixelRect{ClampToInt32(int64_t{rect.x} - by), ClampToInt32(int64_t{rect.y} - by),
                   ClampToInt32(int64_t{rect.width} + 2 * int64_t{by}),
                   ClampToInt32(int64_t{rect.height} + 2 * int64_t{by})};
}

}  // namespace

LayerRecord* DocumentView::GetNewestLayer() const {
  return static_cast<LayerRecord*>(layers.Last());
}

// Answers 0 when a layer was opened, -2 when memory ran out or the clip could not be pushed, and
// -1 otherwise. Only a 0 may be matched by a close, since CloseLayer takes whichever layer is
// newest.
int32_t DocumentView::BeginLayer(const PixelRect& rect, int32_t opacity, bool clip_to_painter,
                                 bool copy_background, LayerRecord** out) {
  if (out != nullptr) *out = nullptr;
  if (painter == nullptr) return -1;
  Own<LayerRecord> record = MakeOwn<LayerRecord>();
  if (record == nullptr) return -1;
  const PixelRect translated = Translated(rect);
  // Runs while the old painter is still current, so what it flushes lands under the layer and not
  // in it.
  FlushTranslatedUnder(translated);
  record->documentRect = translated;
  PixelRect area = MapRect(rect);
  // From here on each failing exit must pop this clip again. On success it stays until CloseLayer
  // pops it.
  if (backgroundDeferral->PushClip(translated).IsError()) return -2;
  // Nothing past what the painter shows, grown by what a blur reaches,
  // needs a pixel of the bitmap.
  PixelRect shown;
  painter->GetClip(&shown);
  PixelRect::Intersection(&area, area, clip_to_painter ? shown : Grown(shown, layerBlurReach));
  if (area.IsEmpty()) {
    backgroundDeferral->PopClip();
    return -1;
  }
  record->opacity = opacity;
  // A painter with layers of its own needs no bitmap: painting goes on
  // through it, and it blends the layer itself when the layer ends.
  if (opacity != 255 && painter->BeginOpacityLayer(area, opacity) == 0) {
    record->layerRect =
        PixelRect{ClampToInt32(int64_t{area.x} - viewOriginX),
                  ClampToInt32(int64_t{area.y} - viewOriginY), area.width, area.height};
    // The record keeps no bitmap, which is how CloseLayer knows that the painter blends the layer.
    // The painter stays the same, so the origins are not shifted.
    record->previousPainter = painter;
    if (out != nullptr) *out = record.get();
    record.release()->AppendTo(&layers);  // the list owns it until CloseLayer
    return 0;
  }
  const Status made = record->CreateBitmap(area, painter, opacity, copy_background);
  if (made.IsError()) {
    backgroundDeferral->PopClip();
    return made == STATUS_NO_MEMORY ? -2 : -1;
  }
  PortPainter* layer_painter = record->bitmap->GetPainter();
  if (layer_painter == nullptr) {
    backgroundDeferral->PopClip();
    return -1;
  }
  // Kept relative to the origin before the shift: an area at 40 with an origin of 10 is stored as
  // 30, and CloseLayer adds the restored origin to get 40 again.
  record->layerRect =
      PixelRect{ClampToInt32(int64_t{area.x} - viewOriginX),
                ClampToInt32(int64_t{area.y} - viewOriginY), area.width, area.height};
  record->previousPainter = painter;
  CopyColor(layer_painter, painter);
  // The layer's top-left corner becomes the bitmap's (0, 0).
  record->originShiftX = -area.x;
  record->originShiftY = -area.y;
  // With an area at 40 and an origin of 10 the shift is -40 and the new origin -30, so position 30
  // falls on bitmap column 0.
  viewOriginX = ClampToInt32(int64_t{viewOriginX} + record->originShiftX);
  viewOriginY = ClampToInt32(int64_t{viewOriginY} + record->originShiftY);
  originOffsetX = ClampToInt32(int64_t{originOffsetX} + record->originShiftX);
  originOffsetY = ClampToInt32(int64_t{originOffsetY} + record->originShiftY);
  painter = layer_painter;
  // The current painter is now another one, so the font counts as changed.
  fontSpec.changed = 1;
  // Set before the release below, which empties the local owner.
  if (out != nullptr) *out = record.get();
  record.release()->AppendTo(&layers);  // the list owns it until CloseLayer
  return 0;
}

void DocumentView::CloseLayer(bool draw) {
  LayerRecord* newest = GetNewestLayer();
  if (newest == nullptr) return;
  // Taken off the list before the local owner takes over, so the record is freed on every way out
  // and the list is not left pointing at it.
  newest->Unlink();
  Own<LayerRecord> record(newest);
  // Still into the layer: its painter is current.
  FlushTranslatedUnder(record->documentRect);
  if (record->bitmap == nullptr) {
    static_cast<void>(record->previousPainter->EndOpacityLayer());
    backgroundDeferral->PopClip();
    return;
  }
  // The last colour set inside the layer goes back to the outer painter. This needs the layer's
  // painter, so it comes before that is released.
  CopyColor(record->previousPainter, painter);
  record->bitmap->ReleasePainter();
  viewOriginX = ClampToInt32(int64_t{viewOriginX} - record->originShiftX);
  viewOriginY = ClampToInt32(int64_t{viewOriginY} - record->originShiftY);
  originOffsetX = ClampToInt32(int64_t{originOffsetX} - record->originShiftX);
  originOffsetY = ClampToInt32(int64_t{originOffsetY} - record->originShiftY);
  painter = record->previousPainter;
  fontSpec.changed = 1;
  const int32_t x = ClampToInt32(int64_t{record->layerRect.x} + viewOriginX);
  const int32_t y = ClampToInt32(int64_t{record->layerRect.y} + viewOriginY);
  PortBitmap* bitmap = record->bitmap.get();
  const PixelRect whole{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  bool drawn = false;
  // The painter is asked to blend the bitmap by itself first. If it cannot, the opacity is worked
  // into the bitmap, which is then drawn the ordinary way below.
  if (record->opacity != 255) {
    drawn = painter->DrawBitmapWithOpacity(bitmap, whole, x, y,
                                           static_cast<uint8_t>(record->opacity)) != 0;
    if (!drawn) record->ApplyOpacity();
  }
  if (draw && !drawn)
    DrawBitmap(bitmap, whole,
               PixelRect{record->layerRect.x, record->layerRect.y, whole.width, whole.height},
               false);
  backgroundDeferral->PopClip();
}

// Closes from the newest inward until the kept layer is the newest. A null argument, or a layer
// that is not in the list, closes them all.
void DocumentView::CloseLayersAfter(LayerRecord* kept) {
  while (GetNewestLayer() != nullptr && GetNewestLayer() != kept) CloseLayer(true);
}

int32_t DocumentView::BeginOpacityLayer(const PixelRect& rect, int32_t opacity) {
  return BeginLayer(rect, opacity, true, true, nullptr);
}

void DocumentView::EndLayer() { CloseLayer(true); }

int32_t DocumentView::BeginBlurLayer(const PixelRect& rect, int32_t radius) {
  const int32_t r = std::clamp(radius, 1, MAX_BLUR_RADIUS);
  // The radius is in document units, held to 1 to 100, while the reach is in screen units because
  // BeginLayer grows the painter's clip by it. It is set for this one call only.
  layerBlurReach = ScaleToScreen(r);
  LayerRecord* record = nullptr;
  // Full opacity rules out the painter's own layers, so success means there is a bitmap, which
  // EndBlurLayer needs in order to blur.
  const int32_t answer = BeginLayer(Grown(rect, r), 255, false, false, &record);
  layerBlurReach = 0;
  if (answer == 0) record->blurRadius = r;
  return answer;
}

void DocumentView::EndBlurLayer() {
  LayerRecord* record = GetNewestLayer();
  // Call only after BeginBlurLayer answered 0 and any layer opened since has been closed, as the
  // newest bitmap layer is blurred whatever it was opened for.
  if (record == nullptr || record->bitmap == nullptr) return;
  PortBitmap* bitmap = record->bitmap.get();
  const float radius = static_cast<float>(ScaleToScreen(record->blurRadius));
  // A screen radius of 6 gives a sigma of about 2.25.
  const float sigma = radius * 0.33333334f + 0.25f;
  const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  // Any step that cannot be made leaves the shadow sharp; the layer
  // closes all the same.
  VectorRasterizer rasterizer;
  Own<BitmapSurface> surface;
  Own<BlurFilter> filter;
  if (rasterizer.Init(uint32_t(width), uint32_t(height), BLUR_QUALITY).IsOk() &&
      rasterizer.CreateBitmapSurface(&surface, bitmap).IsOk() &&
      rasterizer.CreateBlurFilter(&filter, sigma, sigma, 0).IsOk()) {
    rasterizer.SetTarget(surface.get());
    // The surface is both input and target, so the result ends up in the layer's own bitmap, which
    // CloseLayer then draws.
    filter->SetInput(surface.get(), false);
    static_cast<void>(rasterizer.ApplyFilter(filter.get(), 0, 0, width, height));
    rasterizer.SetTarget(nullptr);
  }
  // The filter goes before the surface it has as input, and both go before CloseLayer, which frees
  // the bitmap under them.
  filter.reset();
  surface.reset();
  CloseLayer(true);
}
