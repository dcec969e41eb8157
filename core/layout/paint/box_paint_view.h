// BoxPaintView: what box painting asks of the view a document is painted
// in, beyond what layout measures through: the translation boxes move as
// they are entered, the visible area, and the drawing of background fills,
// background images and border sides. The display's document view
// implements it; tests read a recording double.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/text/layout_view.h"
#include "core/port/pixel_rect.h"

class ImageHandle;
class MarkupNode;
struct BackgroundPaintRequest;

// One border side as the painter hands it to the view: the strip starts at
// (x, y) in the translated box and runs length along its direction.
struct BorderSideDraw {
  int32_t x = 0;
  int32_t y = 0;
  int32_t length = 0;
  int32_t width = 0;
  int32_t style = 0;
  int32_t color = 0;
  bool horizontal = false;
  // The side lies on the box's left or top edge and grows inward from
  // there; a bottom or right side grows back from its last row or column.
  bool leading = false;
  // The widths of the sides met at the strip's start and end, for the
  // corners; 0 where no side is drawn.
  int32_t start_neighbour = 0;
  int32_t end_neighbour = 0;

  bool operator==(const BorderSideDraw&) const noexcept = default;
};

// What BeginUnscaledPaint saves for EndUnscaledPaint; rect is the area to
// paint in painter pixels relative to the view origin.
struct UnscaledPaintState {
  PixelRect rect;
  int32_t scale = 100;
  int32_t view_x = 0;
  int32_t view_y = 0;
  int32_t translation_x = 0;
  int32_t translation_y = 0;
};

class BoxPaintView : public LayoutView {
 public:
  ~BoxPaintView() override;

  // False while the view is not painting; nothing is drawn then.
  virtual bool HasPainter() = 0;
  virtual void GetTranslation(int32_t* x, int32_t* y) = 0;
  virtual void SetTranslation(int32_t x, int32_t y) = 0;
  // The scroll position, in document units.
  virtual void GetViewPosition(int32_t* x, int32_t* y) = 0;
  // The visible size, in document units.
  virtual int32_t GetVisibleWidth() = 0;
  virtual int32_t GetVisibleHeight() = 0;

  // Fills the rectangle (box coordinates) with the colour, leaving out what
  // solid borders of the request will cover.
  virtual int32_t FillBackground(const BackgroundPaintRequest& request, const PixelRect& rect,
                                 int32_t color) = 0;
  virtual int32_t DrawBorderSide(const BorderSideDraw& side) = 0;
  // Tiles the image over the area, cut to the clip; the first tile starts
  // at the area's corner minus the offset. Scales in per cent.
  virtual int32_t DrawBackgroundImage(MarkupNode* element, const PixelRect& area,
                                      const ImageHandle& image, const PixelRect& clip,
                                      int32_t offset_x, int32_t offset_y, int32_t image_state,
                                      int32_t scale_x, int32_t scale_y) = 0;
  // Switches to 100 % without translation for the rectangle; the state
  // brings the scale, position and translation back.
  virtual void BeginUnscaledPaint(UnscaledPaintState* state, const PixelRect& rect) = 0;
  virtual void EndUnscaledPaint(const UnscaledPaintState& state) = 0;
  // A background area that drew nothing.
  virtual void NoteEmptyBackground(const BackgroundPaintRequest& request,
                                   const PixelRect& area) = 0;
  // The area of a fixed background, painted again when the view scrolls.
  virtual void AddFixedBackgroundArea(const PixelRect& area) = 0;
  virtual void InvalidateRect(const PixelRect& rect, bool now) = 0;
};
