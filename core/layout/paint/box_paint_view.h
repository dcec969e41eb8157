// BoxPaintView: what box painting asks of the view a document is painted
// in, beyond what layout measures through: the translation boxes move as
// they are entered, the visible area, and the drawing of background fills,
// background images and border sides. The display's document view
// implements it; tests read a recording double.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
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
  // A groove, ridge, inset or outset side whose colour was not given:
  // its shades are the default greys, not the colour's.
  bool default_bevel = false;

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

  // What the painting walk asks beyond box backgrounds: text, colour,
  // clips, layers and the repaint of what spills out of a paint. Every
  // rectangle is in document units before the translation is added.

  // Colours as the view keeps them (0x00BBGGRR once resolved).
  virtual void SetColor(uint32_t value) = 0;
  virtual uint32_t GetColor() const = 0;
  // A run in the current font and colour with its top left corner at the
  // point (TEXT_MEASURE_* flags).
  virtual void DrawTextRun(int32_t x, int32_t y, const uni_char* text, int32_t length,
                           int32_t flags) = 0;
  // In the current colour.
  virtual void FillRect(const PixelRect& rect) = 0;
  // A clip that cannot begin is still matched by its end, which then does
  // nothing; a non-zero skip ends nothing.
  virtual Status BeginClipping(const PixelRect& rect) = 0;
  virtual void EndClipping(int32_t skip) = 0;
  // 0 when painting now goes to a layer that EndLayer composites with the
  // opacity (0 to 255); -1 when the caller paints without a layer; -2 when
  // memory ran out.
  virtual int32_t BeginOpacityLayer(const PixelRect& rect, int32_t opacity) = 0;
  virtual void EndLayer() = 0;
  // A layer over the rectangle grown by the radius (1 to 100), blurred as
  // it ends; the same answers as BeginOpacityLayer.
  virtual int32_t BeginBlurLayer(const PixelRect& rect, int32_t radius) = 0;
  virtual void EndBlurLayer() = 0;
  // The deferred backgrounds of the element are painted now: the walk
  // leaves it.
  virtual void FlushElementBackgrounds(MarkupNode* element) = 0;
  // A fixed-position box was painted over the rectangle.
  virtual void RegisterFixedArea(const PixelRect& rect) = 0;
  // Repaints the rectangle (view coordinates) after this paint.
  virtual void InvalidateDuringPaint(const PixelRect& rect) = 0;

  // Outlines: an element's outline begins, collects the rectangles of its
  // boxes (box coordinates, each already grown by the outline offset) and
  // ends; the view draws it round their union over everything else once
  // the paint is done. Begin and end nest with the elements. -2 when
  // memory runs out; AddOutlineRect answers -1 without a begun outline.
  virtual Status BeginOutline(int32_t width, uint32_t color, int32_t style,
                              MarkupNode* element) = 0;
  virtual Status AddOutlineRect(const PixelRect& rect) = 0;
  // Kind 1 an image inside the outlined element, 0 anything else.
  virtual void NoteOutlineContent(int32_t kind) = 0;
  virtual void EndOutline() = 0;

  // The shapes of list bullets, in the current colour: an ellipse filled
  // or outlined one unit wide inside the rectangle, and a rectangle of
  // four one-unit edges in the border style. A view without shapes of its
  // own has them drawn as rows of FillRect.
  virtual void FillEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height);
  virtual void DrawEllipseValues(int32_t x, int32_t y, int32_t width, int32_t height);
  virtual void DrawBorderBox(int32_t x, int32_t y, int32_t width, int32_t height, int32_t style);
};
