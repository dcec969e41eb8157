// The collapsed borders of a cell as it draws them: strips on the grid
// lines between cells, each shared line drawn once, the wider of two
// borders covering their corner.
#include <algorithm>
#include <cstdint>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/port/pixel_rect.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

int32_t Width(const BorderEdge& edge) noexcept {
  return edge.style == CSS_KW_NONE || edge.style == CSS_KW_HIDDEN || edge.style == 0 ||
                 edge.width < 0
             ? 0
             : edge.width;
}

// Collapsed borders have no inside and outside: the sunken and raised
// styles draw as their grooved and ridged kin.
int32_t DrawnStyle(int32_t style) noexcept {
  if (style == CSS_KW_INSET) return CSS_KW_GROOVE;
  if (style == CSS_KW_OUTSET) return CSS_KW_RIDGE;
  return style;
}

}  // namespace

int32_t TableCellBox::GetCellHeight() const noexcept {
  MarkupNode* element = GetElement();
  MarkupNode* parent = element ? element->ParentNode() : nullptr;
  LayoutNode* box = parent ? parent->GetLayoutBox() : nullptr;
  if (!box || !box->IsTableRow()) return GetContentHeight();
  const auto* row = static_cast<const TableRowBox*>(box);
  if (row->IsWrappedRow()) return row->GetWrappedLineHeight(this);
  const int32_t span = GetRowspan();
  return span > 1 ? row->DistanceToRow(span) : row->GetHeight();
}

int32_t CollapsingTableCellBox::PaintCollapsedBorders(BoxPaintView* view, int32_t x, int32_t y,
                                                      const PixelRect& paint_rect,
                                                      const Neighbours& neighbours) const noexcept {
  const BorderEdge& top = borders_.top;
  const BorderEdge& left = borders_.left;
  const BorderEdge& right = neighbours.right ? neighbours.right->GetBorders().left : borders_.right;
  const BorderEdge& bottom =
      neighbours.below ? neighbours.below->GetBorders().top : borders_.bottom;
  const int32_t t = Width(top);
  const int32_t l = Width(left);
  const int32_t r = Width(right);
  const int32_t b = Width(bottom);
  const int64_t w = GetWidth();
  const int64_t h = GetCellHeight();
  // Where each grid line's strip starts: half of it lies outside the cell.
  const int64_t top_y = int64_t{y} - t / 2;
  const int64_t left_x = int64_t{x} - l / 2;
  const int64_t right_x = int64_t{x} + w - r / 2;
  const int64_t bottom_y = int64_t{y} + h - b / 2;

  int32_t result = b;
  auto draw = [&](const BorderEdge& edge, int32_t width, bool horizontal, int64_t at_x,
                  int64_t at_y, int64_t length) {
    if (width <= 0 || length <= 0) return;
    const int64_t across = width;
    const PixelRect strip{
        static_cast<int32_t>(std::clamp<int64_t>(at_x, INT32_MIN, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(at_y, INT32_MIN, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(horizontal ? length : across, 0, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(horizontal ? across : length, 0, INT32_MAX))};
    if (!PixelRect::OverlapsNonEmpty(strip, paint_rect)) return;
    BorderSideDraw side;
    side.x = strip.x;
    side.y = strip.y;
    side.length = horizontal ? strip.width : strip.height;
    side.width = width;
    side.style = DrawnStyle(edge.style);
    side.color = edge.color;
    side.horizontal = horizontal;
    side.leading = true;
    result = view->DrawBorderSide(side);
  };
  // Each corner goes to the wider of its two borders; a tie to the
  // horizontal one.
  const bool top_left_to_top = t >= l;
  const bool top_right_to_top = t >= r;
  const bool bottom_left_to_bottom = b >= l;
  const bool bottom_right_to_bottom = b >= r;

  const int64_t top_start = top_left_to_top ? left_x : left_x + l;
  // The cell after it owns the corners on the lines they share.
  const int64_t top_end = top_right_to_top && !neighbours.right ? right_x + r : right_x;
  draw(top, t, true, top_start, top_y, top_end - top_start);
  const int64_t left_start = top_left_to_top ? top_y + t : top_y;
  const int64_t left_end = bottom_left_to_bottom || neighbours.below ? bottom_y : bottom_y + b;
  draw(left, l, false, left_x, left_start, left_end - left_start);
  if (!neighbours.right) {
    const int64_t right_start = top_right_to_top ? top_y + t : top_y;
    const int64_t right_end = bottom_right_to_bottom ? bottom_y : bottom_y + b;
    draw(right, r, false, right_x, right_start, right_end - right_start);
  }
  if (!neighbours.below) {
    const int64_t bottom_start = bottom_left_to_bottom ? left_x : left_x + l;
    const int64_t bottom_end = bottom_right_to_bottom ? right_x + r : right_x;
    draw(bottom, b, true, bottom_start, bottom_y, bottom_end - bottom_start);
  }
  return result;
}
