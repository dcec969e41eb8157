// The document view's paint entry: the view tree hands it a screen
// rectangle and a painter, and the current document paints the document
// area that covers it.
#include "core/display/view/background_deferral.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/raster/port_painter.h"
#include "core/style/fonts/element_font_setting.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/fonts/fonts_module.h"

namespace {

// The registry's base setting as a request: its record's weight, size and
// style, in the face the setting names.
FontSpec DefaultFontRequest(FontFaceRegistry* registry) {
  FontSpec spec = FontSpec::Initial();
  spec.changed = 0;
  if (!registry && FontsModule::Active()) registry = FontsModule::Active()->Registry();
  const ElementFontSetting* setting = registry ? registry->GetElementFontSetting(0) : nullptr;
  if (!setting) return spec;
  spec.record = setting->Request().record;
  spec.face = setting->Face();
  if (const FontSetting* record = setting->Record()) {
    spec.weight = record->weight;
    spec.size = record->size;
    spec.italic = record->italic;
    spec.smallCaps = record->small_caps;
  }
  return spec;
}

}  // namespace

void DocumentView::UpdateViewOrigin() {
  int32_t x = 0, y = 0;
  if (viewNode) viewNode->GetContainerPosition(&x, &y);
  viewOriginX = ClampToInt32(int64_t{x} + originOffsetX);
  viewOriginY = ClampToInt32(int64_t{y} + originOffsetY);
}

void DocumentView::ResetPaintState() {
  fontSpec.AssignIfChanged(DefaultFontRequest(faceRegistry));
  requestedFontNumber = fontSpec.face;
  SetColorRgb(0, 0, 0);
  letterSpacing = 0;
  ResetTranslation();
}

Status DocumentView::Paint(const PixelRect& rect, PortPainter* paint_painter) {
  if (!navigationManager) return STATUS_OK;
  ViewPageDocument* document = navigationManager->GetCurrentDocument();
  UpdateViewOrigin();
  ViewWindow* window = navigationManager->GetWindow();
  const uint32_t background = settings ? settings->GetBackgroundColor() : 0x00FFFFFFu;
  const PixelRect on_painter{ClampToInt32(int64_t{rect.x} + viewOriginX),
                             ClampToInt32(int64_t{rect.y} + viewOriginY), rect.width, rect.height};
  auto fill_background = [&] {
    paint_painter->SetColor(background & 255, background >> 8 & 255, background >> 16 & 255, 255);
    paint_painter->FillRect(on_painter);
  };
  if (!document) {
    if (!window || !window->HasContentOfItsOwn()) fill_background();
    return STATUS_OK;
  }

  painter = paint_painter;
  fontSpec.changed = 1;
  ResetPaintState();
  if (rect.x <= 0 && rect.y <= 0 && rect.width >= GetVisibleScreenWidth() &&
      rect.height >= GetVisibleScreenHeight()) {
    fixedContentArea.Clear();
    partialBlit = 0;
    document->ClearFixedContentFlags();
  }
  GetEnclosingDocRect(&paintArea, rect);
  paintArea.x = ClampToInt32(int64_t{paintArea.x} + viewX);
  paintArea.y = ClampToInt32(int64_t{paintArea.y} + viewY);
  paintAreaCopy = paintArea;
  if (!invalidatedDuringPaint.IsEmpty()) {
    paintArea.UnionWith(invalidatedDuringPaint);
    invalidatedDuringPaint = PixelRect{};
  }
  // Outlines the area touches are drawn whole: the area grows to them,
  // and those inside it are made again by the traversal.
  const bool whole = rect.x <= 0 && rect.y <= 0 && rect.width >= GetVisibleScreenWidth() &&
                     rect.height >= GetVisibleScreenHeight();
  if (whole) outlines.Clear();
  outlines.RemoveByRect(PixelRect{viewX, viewY, GetVisibleWidth(), GetVisibleHeight()}, false);
  while (outlines.ExpandToOutlines(&paintArea)) {
  }
  outlines.RemoveByRect(paintArea, true);

  Status status = backgroundDeferral ? backgroundDeferral->AllocateRecords() : STATUS_OK;
  if (status == STATUS_OK) {
    const int64_t left = int64_t{paintArea.x} - viewX, top = int64_t{paintArea.y} - viewY;
    deferring = 1;
    LayerRecord* const outer_layer = GetNewestLayer();
    status = document->Display(ClampToInt32(left), ClampToInt32(top),
                               ClampToInt32(left + paintArea.width - 1),
                               ClampToInt32(top + paintArea.height - 1), this);
    // A content that stopped inside a layer leaves it open: left so, the
    // next paint would start at the layer bitmap's shifted origin, and a
    // painter holding the layer would never blend it.
    CloseLayersAfter(outer_layer);
    if (backgroundDeferral) backgroundDeferral->FlushAll();
    deferring = 0;
    // Outlines that cannot be drawn leave the painted page as it is.
    if (status == STATUS_OK && outlines.PaintAll(this, paintArea) == STATUS_NO_MEMORY) {
      RecordOutOfMemory();
    }
  }
  if (status == STATUS_NO_MEMORY) {
    fill_background();
    RecordOutOfMemory();
  }
  // Outlines that scrolled on in pieces are drawn whole by the next paint.
  if (keptScrollAreaSet) outlines.InvalidateAfterScroll(this, keptScrollArea);
  // The next scroll keeps what this paint showed.
  keptScrollAreaSet = 0;
  painter = nullptr;
  return STATUS_OK;
}

void DocumentView::ClearRect(const PixelRect& rect) {
  const uint32_t color =
      noBackgroundSet ? (settings ? settings->GetBackgroundColor() : 0x00FFFFFFu) : backgroundColor;
  SetPainterColor(color);
  painter->FillRect(MapRect(rect));
  RestorePainterColor();
}

void DocumentView::ClearRectEdges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ClearRect(PixelRect{left, top, ClampToInt32(int64_t{right} - left + 1),
                      ClampToInt32(int64_t{bottom} - top + 1)});
}

Status DocumentView::BeginOutline(int32_t width, uint32_t color, int32_t style,
                                  MarkupNode* element) {
  return outlines.Begin(width, color, style, element);
}

Status DocumentView::AddOutlineRect(const PixelRect& rect) {
  PixelRect clip;
  const bool clipped = backgroundDeferral && backgroundDeferral->GetClip(&clip);
  return outlines.AddRect(Translated(rect), clipped ? &clip : nullptr);
}
