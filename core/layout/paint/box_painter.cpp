/*
 * Paints a box's background and borders in one pass: colour fill first, then the image, then the
 * border sides over both. The request is copied, shifted down if a fieldset's legend cuts into the
 * top border, and handed to the image painter, which works out a positioning area, a scale, a tile
 * position and a painted area before one drawing call. Drawing happens in coordinates relative to
 * the view's translation, which is moved for a legend and put back at the end. One result value is
 * threaded through the steps, so the last drawing call that ran decides the answer.
 */
#include "core/layout/paint/box_painter.h"

#include <algorithm>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The input type code of an image button.
constexpr int32_t INPUT_TYPE_IMAGE = 7;

// Callers add and multiply in 64 bits and narrow here, so an extreme coordinate sticks at the
// 32-bit limit instead of wrapping to the other side.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The horizontal start and end of the gap a fieldset's legend leaves in
// the top border, and how far the border moves down for it.
struct LegendGap {
  bool present = false;
  int32_t start = 0;
  int32_t end = 0;
  int32_t offset = 0;
};

// Decides from the first child that has a layout box. If that child is not a legend the border
// stays whole, even when a legend follows later.
LegendGap FindLegendGap(const MarkupNode* element, const BorderRecord* borders) {
  LegendGap gap;
  if (!element || !element->IsType(HTML_ELEMENT_FIELDSET, XML_NS_TYPE_HTML)) return gap;
  const LayoutNode* legend = nullptr;
  const MarkupNode* child = element->FirstChildNode();
  for (; child; child = child->NextSiblingNode()) {
    // Children without a box, such as undisplayed ones, are passed over and do not stop a legend
    // behind them from counting.
    if (child->GetLayoutBox()) break;
  }
  if (!child || !child->IsType(HTML_ELEMENT_LEGEND, XML_NS_TYPE_HTML)) return gap;
  legend = child->GetLayoutBox();
  // The cast below relies on the block container test. A floated or positioned legend does not
  // open the border.
  if (!legend->IsBlockContainer() || legend->IsFloat() || legend->IsPositioned()) return gap;
  const auto* block = static_cast<const BlockBox*>(legend);
  const int32_t top = borders ? borders->top.Room() : 0;
  gap.present = true;
  gap.start = block->GetHorizontalPosition();
  gap.end = gap.start + block->GetWidth();
  // Half of the legend's height plus the top border's room: a legend 20 high over a 4 pixel border
  // moves the border down by 12, or by 10 when the request has no borders.
  gap.offset = Clamp32((int64_t{block->GetHeight()} + top) / 2);
  return gap;
}

bool IsSvgDocumentRoot(const MarkupNode* element) {
  if (!element || element->GetNamespaceType() != XML_NS_TYPE_SVG) return false;
  const MarkupNode* parent = element->ParentNode();
  return parent && parent->Type() == 0;
}

// The size in pixels a background-size value asks for; -1 for auto.
int64_t RequestedSize(int32_t value, bool auto_value, bool per_cent, bool per_mille, int32_t area) {
  // The answer -1 keeps auto apart from a requested size of 0, which the caller scales like any
  // other size.
  if (auto_value) return -1;
  if (per_mille) return int64_t{value} * area / 1000;
  if (per_cent) return int64_t{value} * area / 100;
  return value;
}

// A scale in per cent of the image's own size, never 0.
int32_t ScaleFor(int32_t zoom, int64_t size, int32_t image_size) {
  // The caller makes sure image_size is above 0. At zoom 100, a size of 50 for an image 200 wide
  // gives 25; a size of 1 for an image 400 wide truncates to 0 and is raised to 1.
  const int32_t scale = Clamp32(int64_t{zoom} * size / image_size);
  return scale == 0 ? 1 : scale;
}

// A percentage shares out the space the tile leaves free: 50% in an area of 300 with a tile of 100
// lands 100 past the origin. A tile larger than the area makes that space negative and moves the
// image the other way.
int32_t PositionAlong(int32_t origin, int32_t position, bool per_cent, bool hundredths,
                      int32_t area, int64_t tile) {
  if (!per_cent) return Clamp32(int64_t{origin} + position);
  // The finer unit matters only for percentages: 2500 hundredths over 10000 is the same quarter as
  // 25 over 100.
  const int64_t divisor = hundredths ? 10000 : 100;
  return Clamp32(origin + int64_t{position} * (area - tile) / divisor);
}

// One image extent that does not repeat: one tile from its position, kept
// inside the painted extent.
void ClampToOneTile(int32_t position, int64_t tile, int32_t painted, int32_t* start,
                    int32_t* length) {
  // A tile of 50 at -10 in an extent of 100 gives start 0 and length 40. One at 120 gives start
  // 100 and length 0, which the caller sees as an empty area.
  const int64_t first = std::max<int64_t>(position, 0);
  const int64_t last = std::min<int64_t>(int64_t{position} + tile, painted);
  *start = static_cast<int32_t>(std::min<int64_t>(first, painted));
  *length = static_cast<int32_t>(std::max<int64_t>(last - first, 0));
}

// Made on the stack for a single image. The request's background style must be set, because
// positioning and scaling read it without a test.
class BackgroundImagePainter {
 public:
  BackgroundImagePainter(BoxPaintDocument* document, BoxPaintView* view, MarkupNode* element,
                         const BackgroundPaintRequest& request)
      : document_(document), view_(view), element_(element), request_(request) {}

  // Answers whether an image was painted; *result takes the last drawing
  // call's answer.
  bool Paint(std::u16string_view text, int32_t* result);

 private:
  bool PaintSkinPart(std::u16string_view name, int32_t* result);
  int32_t Zoom() const;
  void PositioningArea(int32_t* x, int32_t* y, int32_t* width, int32_t* height);

  BoxPaintDocument* document_;
  BoxPaintView* view_;
  MarkupNode* element_;
  // Held by reference, so the request has to outlive this object.
  const BackgroundPaintRequest& request_;
};

// A skin part fills the whole painted area, so size, position and repeat from the style play no
// part. When nothing is painted, *result keeps the value of the earlier fill.
bool BackgroundImagePainter::PaintSkinPart(std::u16string_view name, int32_t* result) {
  const PixelRect rect{0, 0, request_.width, request_.height};
  const bool painted = document_->PaintSkinPart(view_, name, rect);
  *result = painted ? 0 : *result;
  return painted;
}

// Stays at 100 per cent unless the layout mode is non-zero, the document lets backgrounds follow
// the box zoom, and the element has a box to ask.
int32_t BackgroundImagePainter::Zoom() const {
  if (document_->GetLayoutMode() == 0 || !document_->BackgroundsFollowBoxZoom()) return 100;
  const LayoutNode* box = element_ ? element_->GetLayoutBox() : nullptr;
  return box ? box->GetScalePercent() : 100;
}

void BackgroundImagePainter::PositioningArea(int32_t* x, int32_t* y, int32_t* width,
                                             int32_t* height) {
  const ComputedStyle& style = *request_.background;
  // A fixed image is placed against the visible area, ignoring borders and the request's origin.
  // With the view at 500 and the box translated to 700, y becomes -200.
  if (style.backgroundAttachment == BACKGROUND_ATTACHMENT_FIXED) {
    int32_t tx = 0, ty = 0, vx = 0, vy = 0;
    view_->GetTranslation(&tx, &ty);
    view_->GetViewPosition(&vx, &vy);
    // The visible area's corner in the box's coordinates, alike in both
    // directions.
    *x = Clamp32(int64_t{vx} - tx);
    *y = Clamp32(int64_t{vy} - ty);
    *width = view_->GetVisibleWidth();
    *height = view_->GetVisibleHeight();
    document_->SetFixedBackground();
    return;
  }
  // The image is positioned inside the borders: an area 200 wide with 5 of room on each side
  // leaves 190. Taking off continued_offset starts the image further left in a later inline
  // fragment, so it runs on from the fragment before.
  const BorderRecord* borders = request_.borders;
  const int32_t left = borders ? borders->left.Room() : 0;
  const int32_t top = borders ? borders->top.Room() : 0;
  const int32_t right = borders ? borders->right.Room() : 0;
  const int32_t bottom = borders ? borders->bottom.Room() : 0;
  *x = Clamp32(int64_t{request_.origin_x} + left - request_.continued_offset);
  *y = Clamp32(int64_t{request_.origin_y} + top);
  *width = Clamp32(int64_t{request_.area_width} - left - right);
  *height = Clamp32(int64_t{request_.area_height} - top - bottom);
}

// The steps depend on each other: the positioning area is needed to render an SVG and to resolve
// percentages, the scale gives the tile size, and the tile size gives the position. An early false
// leaves *result alone.
bool BackgroundImagePainter::Paint(std::u16string_view text, int32_t* result) {
  // A reference starting with "s:" names a skin part and goes no further into image loading; the
  // name is what follows the two characters.
  if (text.size() >= 2 && text[0] == u's' && text[1] == u':') {
    return PaintSkinPart(text.substr(2), result);
  }
  BackgroundImageLoad load;
  if (!document_->GetBackgroundImage(element_, text, &load)) return false;

  int32_t x = 0, y = 0, area_width = 0, area_height = 0;
  PositioningArea(&x, &y, &area_width, &area_height);

  ImageHandle image = load.image;
  bool vector = false;
  bool record_changed = false;
  int32_t image_width = 0, image_height = 0;
  if (load.loaded && load.is_svg) {
    ImageHandle rendered;
    if (!document_->RenderSvgBackground(element_, area_width, area_height, &image_width,
                                        &image_height, &rendered)) {
      return false;
    }
    image = rendered;
    vector = true;
  } else {
    // The answer is kept until after the drawing, where it decides whether the box is invalidated.
    record_changed = document_->SwitchBackgroundRecord(element_);
    image_width = image.Width();
    image_height = image.Height();
  }

  const ComputedStyle& style = *request_.background;
  const uint32_t flags = style.backgroundFlags;
  int32_t scale_x = 100, scale_y = 100;
  // ScaleFor divides by the image's size, so both extents must be above 0 here.
  if (image_width > 0 && image_height > 0 && !vector) {
    const int32_t zoom = Zoom();
    const int64_t size_x =
        RequestedSize(style.backgroundSizeX, style.backgroundSizeX == ComputedStyle::AUTO_16,
                      flags & ComputedStyle::BACKGROUND_SIZE_X_PERCENTAGE,
                      flags & ComputedStyle::BACKGROUND_SIZE_X_HUNDREDTHS, area_width);
    const int64_t size_y =
        RequestedSize(style.backgroundSizeY, style.backgroundSizeY == ComputedStyle::AUTO_32,
                      flags & ComputedStyle::BACKGROUND_SIZE_Y_PERCENTAGE,
                      flags & ComputedStyle::BACKGROUND_SIZE_Y_HUNDREDTHS, area_height);
    if (size_x >= 0) scale_x = ScaleFor(zoom, size_x, image_width);
    if (size_y >= 0) scale_y = ScaleFor(zoom, size_y, image_height);
    // With both sizes auto the zoom alone scales the image. With one given, the other axis copies
    // its scale and keeps the proportions: an image of 200 by 100 asked to be 100 wide scales to
    // 50 on both axes, a tile of 100 by 50.
    if (size_x < 0 && size_y < 0) {
      scale_x = scale_y = zoom;
    } else if (size_x < 0) {
      scale_x = scale_y;
    } else if (size_y < 0) {
      scale_y = scale_x;
    }
  } else if (image_width <= 0 || image_height <= 0) {
    // An image without a usable size is taken to be as large as the painted area, so the tile
    // arithmetic below still has an extent to work with.
    image_width = request_.width;
    image_height = request_.height;
  }
  // A vector image is rendered at its screen size and drawn unscaled; its
  // tile in document units is its size.
  const int64_t tile_width = int64_t{image_width} * scale_x / 100;
  const int64_t tile_height = int64_t{image_height} * scale_y / 100;

  const int32_t image_x = PositionAlong(
      x, style.backgroundPositionX, flags & ComputedStyle::BACKGROUND_POSITION_X_PERCENTAGE,
      flags & ComputedStyle::BACKGROUND_POSITION_X_HUNDREDTHS, area_width, tile_width);
  const int32_t image_y = PositionAlong(
      y, style.backgroundPositionY, flags & ComputedStyle::BACKGROUND_POSITION_Y_PERCENTAGE,
      flags & ComputedStyle::BACKGROUND_POSITION_Y_HUNDREDTHS, area_height, tile_height);

  PixelRect area{0, 0, request_.width, request_.height};
  const int32_t repeat = style.backgroundRepeat;
  // Repeating down only means a single tile across, so the horizontal extent is cut here and the
  // vertical one in the next test. No-repeat takes both cuts.
  if (repeat == BACKGROUND_NO_REPEAT || repeat == BACKGROUND_REPEAT_Y) {
    ClampToOneTile(image_x, tile_width, request_.width, &area.x, &area.width);
  }
  if (repeat == BACKGROUND_NO_REPEAT || repeat == BACKGROUND_REPEAT_X) {
    ClampToOneTile(image_y, tile_height, request_.height, &area.y, &area.height);
  }
  const PixelRect clip =
      request_.fragment ? *request_.fragment : PixelRect{0, 0, request_.width, request_.height};

  int32_t tx = 0, ty = 0;
  view_->GetTranslation(&tx, &ty);
  // The document and the view's list of fixed areas get the area with the translation added, while
  // the drawing call below takes it relative to the box.
  const PixelRect visible{Clamp32(int64_t{area.x} + tx), Clamp32(int64_t{area.y} + ty), area.width,
                          area.height};
  document_->NoteInlineImageArea(element_, visible, request_.paint_flags);
  if (load.loaded && load.record_has_url) document_->DecodeNow(element_);
  // Recorded before it is known whether the image can be drawn, so an image still loading has its
  // area listed too.
  if (style.backgroundAttachment == BACKGROUND_ATTACHMENT_FIXED) {
    view_->AddFixedBackgroundArea(visible);
  }

  bool painted = false;
  // A failed image still draws if it has a height, and a rendered SVG draws whatever its decoding
  // state says.
  const bool drawable = image.IsFullyDecoded() || image.IsColorFill() ||
                        (image.IsFailed() && image.Height() > 0) || vector;
  if (drawable && !image.IsEmpty() && !area.IsEmpty()) {
    // How far into the tile the painted area starts. An image at -10 cut to start at 0 gives 10; a
    // repeating image at 30 gives -30, so the view receives negative offsets as well.
    const int32_t offset_x = Clamp32(int64_t{area.x} - image_x);
    const int32_t offset_y = Clamp32(int64_t{area.y} - image_y);
    if (vector) {
      UnscaledPaintState state;
      view_->BeginUnscaledPaint(&state, area);
      *result = view_->DrawBackgroundImage(element_, area, image, clip, offset_x, offset_y,
                                           load.image_state, 100, 100);
      // Closes the unscaled state opened above; leaving it open would carry that state into the
      // borders painted next.
      view_->EndUnscaledPaint(state);
    } else {
      *result = view_->DrawBackgroundImage(element_, area, image, clip, offset_x, offset_y,
                                           load.image_state, scale_x, scale_y);
    }
    painted = true;
  }
  // Asks for another paint of the whole box, even if this pass had nothing to draw.
  if (record_changed) {
    view_->InvalidateRect(PixelRect{tx, ty, request_.width, request_.height}, false);
  }
  return painted;
}

// Callers fill in the place, the direction and the neighbours' widths and leave zeros for width,
// style and colour, which are taken from the side here.
int32_t DrawSide(BoxPaintView* view, const BorderRecordSide& side, BorderSideDraw draw) {
  draw.width = side.width;
  draw.style = side.style;
  draw.color = side.color;
  draw.default_bevel = side.default_bevel;
  return view->DrawBorderSide(draw);
}

// A transparent side 5 wide takes up room in the layout but counts as 0 here, since there is no
// drawn side to join at the corner.
int32_t Neighbour(const BorderRecordSide& side) { return side.IsDrawn() ? side.width : 0; }

// Draws bottom, right, left and then top, so the top side's answer wins when it is drawn. With no
// drawn side the incoming result passes through.
int32_t PaintBorders(BoxPaintView* view, const BorderRecord& b, int32_t width, int32_t height,
                     const LegendGap& gap, int32_t result) {
  // The bottom and right sides are anchored at the last pixel, 99 in a box 100 high, while the top
  // and left start from 0.
  if (b.bottom.IsDrawn()) {
    result = DrawSide(
        view, b.bottom,
        {0, height - 1, width, 0, 0, 0, true, false, Neighbour(b.left), Neighbour(b.right)});
  }
  if (b.right.IsDrawn()) {
    result = DrawSide(
        view, b.right,
        {width - 1, 0, height, 0, 0, 0, false, false, Neighbour(b.top), Neighbour(b.bottom)});
  }
  if (b.left.IsDrawn()) {
    result = DrawSide(view, b.left,
                      {0, 0, height, 0, 0, 0, false, true, Neighbour(b.top), Neighbour(b.bottom)});
  }
  if (!b.top.IsDrawn()) return result;
  if (!gap.present) {
    return DrawSide(view, b.top,
                    {0, 0, width, 0, 0, 0, true, true, Neighbour(b.left), Neighbour(b.right)});
  }
  // A gap from 10 to 60 in a border 200 wide leaves pieces 0 to 10 and 60 to 200. The ends at the
  // gap get a neighbour width of 0, as no side meets them there. Clamping drops a piece when the
  // legend reaches past that edge of the box.
  const int32_t first = std::clamp(gap.start, 0, width);
  if (first > 0) {
    result = DrawSide(view, b.top, {0, 0, first, 0, 0, 0, true, true, Neighbour(b.left), 0});
  }
  const int32_t second = std::clamp(gap.end, 0, width);
  if (second < width) {
    result = DrawSide(view, b.top,
                      {second, 0, width - second, 0, 0, 0, true, true, 0, Neighbour(b.right)});
  }
  return result;
}

}  // namespace

bool BorderRecordSide::IsDrawn() const noexcept {
  return style != BORDER_STYLE_NONE && width != 0 && color != ComputedStyle::COLOR_TRANSPARENT;
}

// Colour is not looked at: a transparent border still pushes the background's positioning area
// inwards.
int32_t BorderRecordSide::Room() const noexcept {
  return style == BORDER_STYLE_NONE ? 0 : std::max<int32_t>(width, 0);
}

BorderRecord BorderRecord::FromStyle(const ComputedStyle& style) noexcept {
  using CS = ComputedStyle;
  // Tables and cells shade even an unset colour from the text colour, as
  // the bordered tables of old pages were drawn.
  const bool table = style.display == CSS_KW_TABLE || style.display == CSS_KW_INLINE_TABLE ||
                     style.display == CSS_KW_TABLE_CELL;
  // Needs a bevelled style, a box that is not a table or cell, and the flag saying this side's
  // colour was not given.
  auto default_bevel = [&](int16_t side_style, uint32_t flag) {
    const bool bevel = side_style == CSS_KW_GROOVE || side_style == CSS_KW_RIDGE ||
                       side_style == CSS_KW_INSET || side_style == CSS_KW_OUTSET;
    return bevel && !table && (style.styleFlags & flag) != 0;
  };
  BorderRecord record;
  record.top = {style.borderTopWidth, style.borderTopStyle, style.borderTopColor,
                default_bevel(style.borderTopStyle, CS::STYLE_FLAG_BORDER_TOP_UNCOLORED)};
  record.left = {style.borderLeftWidth, style.borderLeftStyle, style.borderLeftColor,
                 default_bevel(style.borderLeftStyle, CS::STYLE_FLAG_BORDER_LEFT_UNCOLORED)};
  record.right = {style.borderRightWidth, style.borderRightStyle, style.borderRightColor,
                  default_bevel(style.borderRightStyle, CS::STYLE_FLAG_BORDER_RIGHT_UNCOLORED)};
  record.bottom = {style.borderBottomWidth, style.borderBottomStyle, style.borderBottomColor,
                   default_bevel(style.borderBottomStyle, CS::STYLE_FLAG_BORDER_BOTTOM_UNCOLORED)};
  return record;
}

// The translation set by the caller is the box's corner and is the same again on return. Without a
// painter nothing is drawn and the answer is 0.
int32_t BoxPainter::PaintBackgroundAndBorders(BoxPaintDocument* document, BoxPaintView* view,
                                              MarkupNode* element, CascadeNode* /*node*/,
                                              const BackgroundPaintRequest& request) noexcept {
  const LegendGap gap = FindLegendGap(element, request.borders);
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  BackgroundPaintRequest shifted = request;
  shifted.element = element;
  // Moves the painted area down and shortens it by the same amount, so its bottom edge stays put:
  // a height of 100 with an offset of 12 becomes 88. An offset larger than the height stops at 0.
  if (gap.present) {
    view->SetTranslation(tx, Clamp32(int64_t{ty} + gap.offset));
    shifted.height = std::max(0, request.height - gap.offset);
    shifted.area_height = std::max(0, request.area_height - gap.offset);
  }
  int32_t result = 0;
  if (view->HasPainter()) {
    int32_t color = shifted.color;
    // Input elements other than image buttons get no colour fill from here; their background image
    // is still considered.
    if (element && element->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML) &&
        element->GetInputType() != INPUT_TYPE_IMAGE) {
      color = ComputedStyle::NO_COLOR;
    }
    const bool svg_root = IsSvgDocumentRoot(element);
    // Text stays empty without a background style, which is what lets the image painter read that
    // style freely.
    const std::u16string_view text = shifted.image > 1 && shifted.background
                                         ? document->GetReferenceText(shifted.image)
                                         : std::u16string_view();
    bool painted = false;
    // An SVG document's root skips fill and image but still goes on to the empty-background note
    // and its borders.
    if (!svg_root && (color != ComputedStyle::NO_COLOR || !text.empty()) && shifted.width > 0 &&
        shifted.height > 0) {
      if (color != ComputedStyle::NO_COLOR) {
        const PixelRect fill{shifted.fill_start, 0,
                             Clamp32(int64_t{shifted.width} - shifted.fill_start), shifted.height};
        result = view->FillBackground(shifted, fill, color);
        painted = true;
      }
      if (!text.empty() && (document->GetFlags() & DOCUMENT_FLAG_SHOWS_IMAGES)) {
        BackgroundImagePainter images(document, view, element, shifted);
        // Paint stands before the || because a colour fill has usually set painted already, and
        // the other order would then skip the image.
        painted = images.Paint(text, &result) || painted;
      }
    }
    if (!painted) {
      view->NoteEmptyBackground(shifted, PixelRect{0, 0, shifted.width, shifted.height});
    }
    // Borders come after the background, which extends under them from (0, 0).
    if (shifted.borders) {
      result = PaintBorders(view, *shifted.borders, shifted.width, shifted.height, gap, result);
    }
  }
  view->SetTranslation(tx, ty);
  return result;
}
