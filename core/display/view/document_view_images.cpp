// The document view's images and box backgrounds: bitmap parts drawn in the
// best mode the painter offers, background images tiled tile by tile over
// the part of the box that can be seen, image parts scaled into boxes, and
// the operations box painting draws backgrounds and borders through.
#include <algorithm>
#include <cstdint>

#include "core/display/view/background_deferral.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/raster/port_painter.h"
#include "core/layout/paint/box_painter.h"
#include "core/port/port_bitmap.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Painter capabilities.
constexpr int32_t PAINTER_TRANSPARENCY = 1;
constexpr int32_t PAINTER_ALPHA = 2;

// A side that hides what lies under it.
bool IsSolidOpaque(const BorderRecordSide& side) {
  return side.color != static_cast<int32_t>(VIEW_COLOR_INVERT) && side.style == CSS_KW_SOLID;
}

// The offset brought into [0, tile).
int64_t ReduceOffset(int64_t offset, int64_t tile) {
  const int64_t r = offset % tile;
  return r < 0 ? r + tile : r;
}

}  // namespace

int32_t DocumentView::DrawBitmap(PortBitmap* bitmap, const PixelRect& source, const PixelRect& dest,
                                 bool view_relative) {
  const bool alpha = bitmap->HasAlpha();
  const bool transparent = bitmap->IsTransparent();
  PixelRect to = dest;
  if (view_relative) {
    to.x = ClampToInt32(int64_t{to.x} - scaledViewX);
    to.y = ClampToInt32(int64_t{to.y} - scaledViewY);
  }
  to.x = ClampToInt32(int64_t{to.x} + viewOriginX);
  to.y = ClampToInt32(int64_t{to.y} + viewOriginY);
  const bool unscaled = to.width == source.width && to.height == source.height;
  int32_t mode = 0;
  if (alpha && painter->Supports(PAINTER_ALPHA)) {
    mode = 2;
  } else if ((alpha || transparent) && painter->Supports(PAINTER_TRANSPARENCY)) {
    mode = 1;
  }
  if (unscaled) {
    if (mode == 2) {
      painter->DrawBitmapAlpha(bitmap, source, to.x, to.y);
    } else if (mode == 1) {
      painter->DrawBitmapTransparent(bitmap, source, to.x, to.y);
    } else {
      painter->DrawBitmap(bitmap, source, to.x, to.y);
    }
  } else if (mode == 2) {
    painter->StretchBitmapAlpha(bitmap, source, to);
  } else if (mode == 1) {
    painter->StretchBitmapTransparent(bitmap, source, to);
  } else {
    painter->StretchBitmap(bitmap, source, to);
  }
  return 0;
}

Status DocumentView::DrawTiledBitmap(PortBitmap* bitmap, const PixelRect& rect, ViewPoint offset,
                                     int32_t scale_x, int32_t scale_y) {
  const int64_t bitmap_width = bitmap->GetWidth(), bitmap_height = bitmap->GetHeight();
  if (scale_x <= 0 || scale_y <= 0 || rect.IsEmpty()) return STATUS_OK;
  const int64_t tile_width = bitmap_width * scale_x / 100;
  const int64_t tile_height = bitmap_height * scale_y / 100;
  if (tile_width <= 0 || tile_height <= 0) return STATUS_OK;
  // The offset stays in document units, as box painting gives it. No
  // painter offers a tiled draw, so the tiles are drawn one by one.
  const int64_t offset_x = ReduceOffset(offset.x, tile_width);
  const int64_t offset_y = ReduceOffset(offset.y, tile_height);

  // Only tiles that can be seen are visited: a tiny tile over a huge box
  // costs what is visible.
  const PixelRect visible = VisibleTranslatedArea();
  const int64_t left = std::max<int64_t>(rect.x, visible.x);
  const int64_t top = std::max<int64_t>(rect.y, visible.y);
  const int64_t right = std::min<int64_t>(rect.Right(), visible.Right());
  const int64_t bottom = std::min<int64_t>(rect.Bottom(), visible.Bottom());
  if (left >= right || top >= bottom) return STATUS_OK;
  // Below 100 % a slice of a tile that scales to nothing still takes a
  // pixel, which may lie past the rectangle's own image: the rectangle's
  // image bounds the tiles then.
  const bool shrinking = scaleNumerator < scaleDenominator;
  if (shrinking) {
    const Status status = painter->PushClip(MapTranslated(rect.x, rect.y, rect.width, rect.height));
    if (status != STATUS_OK) return status;
  }
  int64_t first_x = int64_t{rect.x} - offset_x;
  int64_t first_y = int64_t{rect.y} - offset_y;
  if (first_x + tile_width <= left) first_x += (left - first_x) / tile_width * tile_width;
  if (first_y + tile_height <= top) first_y += (top - first_y) / tile_height * tile_height;

  for (int64_t ty = first_y; ty < bottom; ty += tile_height) {
    // The rows of the tile inside the rectangle, and the bitmap rows they
    // show.
    const int64_t cut_top = std::max<int64_t>(0, rect.y - ty);
    const int64_t cut_bottom = std::max<int64_t>(0, ty + tile_height - rect.Bottom());
    const int64_t dest_height = tile_height - cut_top - cut_bottom;
    const int64_t source_y = cut_top * 100 / scale_y;
    const int64_t source_height = bitmap_height - source_y - cut_bottom * 100 / scale_y;
    if (dest_height <= 0 || source_height <= 0) continue;
    for (int64_t tx = first_x; tx < right; tx += tile_width) {
      const int64_t cut_left = std::max<int64_t>(0, rect.x - tx);
      const int64_t cut_right = std::max<int64_t>(0, tx + tile_width - rect.Right());
      const int64_t dest_width = tile_width - cut_left - cut_right;
      const int64_t source_x = cut_left * 100 / scale_x;
      const int64_t source_width = bitmap_width - source_x - cut_right * 100 / scale_x;
      if (dest_width <= 0 || source_width <= 0) continue;
      PixelRect screen;
      ScaleRectToScreen(&screen, ClampToInt32(tx + cut_left), ClampToInt32(ty + cut_top), ClampToInt32(dest_width),
                        ClampToInt32(dest_height));
      const PixelRect source{ClampToInt32(source_x), ClampToInt32(source_y), ClampToInt32(source_width),
                             ClampToInt32(source_height)};
      (void)DrawBitmap(bitmap, source, screen, true);
    }
  }
  if (shrinking) painter->PopClip();
  return STATUS_OK;
}

Status DocumentView::DrawImageTiled(const ImageHandle& image, const PixelRect& rect,
                                    ViewPoint offset, ImageListener* listener, int32_t scale_x,
                                    int32_t scale_y, bool add_translation) {
  if (rect.width <= 0 || rect.height <= 0) return STATUS_OK;
  PixelRect r = rect;
  if (add_translation) {
    r.x = ClampToInt32(int64_t{r.x} + translationX);
    r.y = ClampToInt32(int64_t{r.y} + translationY);
  }
  // Colour-fill images are never drawn as bitmaps.
  if (image.IsColorFill()) {
    FillWithColorFill(r);
    return STATUS_OK;
  }
  ImageHandle held = image;
  PortBitmap* bitmap = held.GetBitmap(listener);
  if (!bitmap) return STATUS_OK;
  if (bitmap->GetWidth() == 1 && bitmap->GetHeight() == 1) {
    uint32_t pixel = 0;
    const bool read = bitmap->GetLine(&pixel, 0) != 0;
    const uint32_t alpha = pixel >> 24;
    if (read && alpha == 0) {
      held.DecBitmapLock();
      return STATUS_OK;
    }
    if (read && alpha == 255) {
      SetPainterColor((pixel >> 16 & 255) | (pixel & 0xFF00) | (pixel & 255) << 16);
      painter->FillRect(MapTranslated(r.x, r.y, r.width, r.height));
      RestorePainterColor();
      held.DecBitmapLock();
      return STATUS_OK;
    }
  }
  held.DecBitmapLock();
  // The content may hand out a copy holding several tiles, so that a
  // narrow image is not drawn hundreds of times.
  PortBitmap* tiles = held.GetTileBitmap(listener, r.width, r.height);
  if (!tiles) return STATUS_OK;
  const Status status = DrawTiledBitmap(tiles, r, offset, scale_x, scale_y);
  held.ReleaseTileBitmap();
  return status;
}

Status DocumentView::DrawImagePart(const ImageHandle& image, const PixelRect& source,
                                   const PixelRect& dest, ImageListener* listener) {
  if (dest.width <= 0 || dest.height <= 0 || source.width <= 0 || source.height <= 0) {
    return STATUS_OK;
  }
  if (image.IsColorFill()) {
    const PixelRect r = Translated(dest);
    PrepareToDrawOver(r);
    FillWithColorFill(r);
    return STATUS_OK;
  }
  ImageHandle held = image;
  PortBitmap* bitmap = held.GetBitmap(listener);
  if (!bitmap) return STATUS_OK;
  // A frame of an animation may lie inside a larger image.
  int32_t ox = 0, oy = 0;
  held.GetOffset(&ox, &oy);
  int64_t x = int64_t{dest.x} + translationX + int64_t{ox} * dest.width / source.width;
  int64_t y = int64_t{dest.y} + translationY + int64_t{oy} * dest.height / source.height;
  PixelRect from = source;
  int64_t width = dest.width, height = dest.height;
  const int64_t bitmap_width = bitmap->GetWidth(), bitmap_height = bitmap->GetHeight();
  if (bitmap_height < int64_t{source.y} + source.height) {
    const int64_t cut = int64_t{source.y} + source.height - bitmap_height;
    from.height = ClampToInt32(bitmap_height - source.y);
    height -= int64_t{dest.height} * cut / source.height;
  }
  if (bitmap_width < int64_t{source.x} + source.width) {
    const int64_t cut = int64_t{source.x} + source.width - bitmap_width;
    from.width = ClampToInt32(bitmap_width - source.x);
    width -= int64_t{dest.width} * cut / source.width;
  }
  if (from.width > 0 && from.height > 0 && width > 0 && height > 0) {
    // What the bitmap covers hides the queued backgrounds there, unless
    // some of its pixels let them through.
    const PixelRect drawn{ClampToInt32(x), ClampToInt32(y), ClampToInt32(width), ClampToInt32(height)};
    if (backgroundDeferral && backgroundDeferral->HasPending() && MeetsPaintArea(drawn)) {
      const bool opaque = !bitmap->HasAlpha() && !bitmap->IsTransparent();
      backgroundDeferral->Cover(drawn, !opaque);
      if (!opaque) backgroundDeferral->FlushUnder(drawn);
    }
    PixelRect screen;
    ScaleRectToScreen(&screen, ClampToInt32(x), ClampToInt32(y), ClampToInt32(width), ClampToInt32(height));
    (void)DrawBitmap(bitmap, from, screen, true);
  }
  held.ReleaseBitmap();
  return STATUS_OK;
}

void DocumentView::FillWithColorFill(const PixelRect& rect) {
  if (!colorFill) return;
  uint8_t rgba[4] = {0, 0, 0, 0};
  colorFill->GetColor(rgba);
  painter->SetColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  painter->FillRect(MapTranslated(rect.x, rect.y, rect.width, rect.height));
  RestorePainterColor();
}

bool DocumentView::IsDeferrableImage(const ImageHandle& image, ImageListener*) const {
  return image.IsColorFill() || (!image.IsEmpty() && !image.IsTransparent());
}

PixelRect DocumentView::Translated(const PixelRect& rect) const {
  return PixelRect{ClampToInt32(int64_t{rect.x} + translationX), ClampToInt32(int64_t{rect.y} + translationY),
                   rect.width, rect.height};
}

bool DocumentView::MeetsPaintArea(const PixelRect& rect) const {
  return PixelRect::Intersects(rect, paintArea);
}

void DocumentView::FlushTranslatedUnder(const PixelRect& rect) {
  if (backgroundDeferral && backgroundDeferral->HasPending() && MeetsPaintArea(rect)) {
    backgroundDeferral->FlushUnder(rect);
  }
}

void DocumentView::PrepareToDrawOver(const PixelRect& rect) {
  if (!backgroundDeferral || !backgroundDeferral->HasPending() || !MeetsPaintArea(rect)) return;
  backgroundDeferral->Cover(rect, true);
  backgroundDeferral->FlushUnder(rect);
}

void DocumentView::FlushBackgroundsUnder(const PixelRect& rect) {
  FlushTranslatedUnder(Translated(rect));
}

void DocumentView::CoverBackgrounds(const PixelRect& rect, bool opaque) {
  const PixelRect r = Translated(rect);
  if (!backgroundDeferral || !backgroundDeferral->HasPending() || !MeetsPaintArea(r)) return;
  backgroundDeferral->Cover(r, !opaque);
}

void DocumentView::FlushElementBackgrounds(MarkupNode* element) {
  if (backgroundDeferral && backgroundDeferral->HasPending()) {
    backgroundDeferral->FlushElement(element);
  }
}

void DocumentView::DrawBackgroundColor(MarkupNode* element, uint32_t color, const PixelRect& rect) {
  if (!painter || rect.IsEmpty()) return;
  SetBackgroundColor(color);
  const PixelRect r = Translated(rect);
  if (!deferring || !backgroundDeferral) {
    ClearRect(rect);
    return;
  }
  if (!MeetsPaintArea(r)) return;
  const uint32_t used =
      noBackgroundSet ? (settings ? settings->GetBackgroundColor() : 0x00FFFFFFu) : backgroundColor;
  backgroundDeferral->AddColorBackground(element, used, r);
}

void DocumentView::PaintBackgroundPiece(const PixelRect& piece, const BackgroundRecord& record) {
  if (!painter) return;
  if (record.isImage) {
    const ViewPoint offset{ClampToInt32(int64_t{record.originX} + piece.x - record.rectangle.x),
                           ClampToInt32(int64_t{record.originY} + piece.y - record.rectangle.y)};
    (void)DrawImageTiled(record.image, piece, offset, record.listener, record.scaleX, record.scaleY,
                         false);
    return;
  }
  SetPainterColor(record.color);
  painter->FillRect(MapTranslated(piece.x, piece.y, piece.width, piece.height));
  RestorePainterColor();
}

int32_t DocumentView::FillBackground(const BackgroundPaintRequest& request, const PixelRect& rect,
                                     int32_t color) {
  if (!painter || rect.IsEmpty()) return 0;
  // The solid sides paint over their strips, so the fill leaves them out.
  int64_t left = rect.x, top = rect.y, right = rect.Right(), bottom = rect.Bottom();
  bool all_opaque = true;
  if (const BorderRecord* b = request.borders) {
    const BorderRecordSide* sides[4] = {&b->left, &b->top, &b->right, &b->bottom};
    for (const BorderRecordSide* side : sides) {
      if (side->IsDrawn() && !IsSolidOpaque(*side)) all_opaque = false;
    }
    if (b->left.IsDrawn() && IsSolidOpaque(b->left)) left += std::max<int32_t>(b->left.width, 0);
    if (b->top.IsDrawn() && IsSolidOpaque(b->top)) top += std::max<int32_t>(b->top.width, 0);
    if (b->right.IsDrawn() && IsSolidOpaque(b->right)) {
      right -= std::max<int32_t>(b->right.width, 0);
    }
    if (b->bottom.IsDrawn() && IsSolidOpaque(b->bottom)) {
      bottom -= std::max<int32_t>(b->bottom.width, 0);
    }
  }
  if (left >= right || top >= bottom) return 0;
  const PixelRect area{ClampToInt32(left), ClampToInt32(top), ClampToInt32(right - left), ClampToInt32(bottom - top)};
  if (all_opaque) {
    // The box hides whatever older backgrounds lie under it.
    CoverBackgrounds(rect, true);
    DrawBackgroundColor(request.element, static_cast<uint32_t>(color), area);
    return 0;
  }
  PrepareToDrawOver(Translated(area));
  SetBackgroundColor(static_cast<uint32_t>(color));
  ClearRect(area);
  return 0;
}

int32_t DocumentView::DrawBorderSide(const BorderSideDraw& side) {
  if (!painter) return 0;
  // The edge paints what is queued under it first.
  DrawBorderEdge(side.x, side.y, side.length, side.width, side.style,
                 side.default_bevel ? VIEW_COLOR_DEFAULT_BEVEL : static_cast<uint32_t>(side.color),
                 side.horizontal, side.leading, side.start_neighbour, side.end_neighbour);
  return 0;
}

int32_t DocumentView::DrawBackgroundImage(MarkupNode* element, const PixelRect& area,
                                          const ImageHandle& image, const PixelRect& clip,
                                          int32_t offset_x, int32_t offset_y, int32_t,
                                          int32_t scale_x, int32_t scale_y) {
  if (!painter) return 0;
  PixelRect cut;
  PixelRect::Intersection(&cut, area, clip);
  if (cut.IsEmpty()) return 0;
  // The tiling origin stays where it was for the whole area.
  const ViewPoint offset{ClampToInt32(int64_t{offset_x} + cut.x - area.x),
                         ClampToInt32(int64_t{offset_y} + cut.y - area.y)};
  const PixelRect r = Translated(cut);
  // An opaque image at its own size waits like a colour: it hides the
  // older backgrounds under it, and may itself be hidden.
  if (deferring && backgroundDeferral && scale_x == 100 && scale_y == 100 &&
      IsDeferrableImage(image, nullptr)) {
    if (!MeetsPaintArea(r)) return 0;
    CoverBackgrounds(cut, true);
    backgroundDeferral->AddImageBackground(element, image, r, offset.x, offset.y, nullptr, scale_x,
                                           scale_y);
    return 0;
  }
  PrepareToDrawOver(r);
  return DrawImageTiled(image, cut, offset, nullptr, scale_x, scale_y, true).Value();
}

// Drawn at once, backgrounds leave nothing queued that an empty one could
// uncover.
void DocumentView::NoteEmptyBackground(const BackgroundPaintRequest&, const PixelRect&) {}

void DocumentView::AddFixedBackgroundArea(const PixelRect& area) { fixedBackgroundArea.Add(area); }

void DocumentView::InvalidateRect(const PixelRect& rect, bool now) {
  Invalidate(rect.x, rect.y, rect.width, rect.height, !now);
}
