// The collapsed borders of a cell as it draws them: strips on the grid
// lines between cells, each shared line drawn once, each corner covered
// by the sides of the cell its table gave it to.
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

}  // namespace

int32_t CollapsingTableCellBox::DrawnStyle(int32_t style, bool outer) noexcept {
  // Lines inside the grid have no inside and outside: the sunken and
  // raised styles draw as their grooved and ridged kin. The table's outer
  // edge has an inside, and its grooved and ridged sides sink and rise.
  if (outer) {
    if (style == CSS_KW_GROOVE) return CSS_KW_INSET;
    if (style == CSS_KW_RIDGE) return CSS_KW_OUTSET;
    return style;
  }
  if (style == CSS_KW_INSET) return CSS_KW_GROOVE;
  if (style == CSS_KW_OUTSET) return CSS_KW_RIDGE;
  return style;
}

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

namespace {

using Meeting = CollapsingTableCellBox::GridPiece::Meeting;

// A side reaches over the corner when it is a line of the corner's cell
// (which is one of the two it parts) at least as wide as its other one.
bool Reaches(const Meeting& corner, int32_t one, int32_t other, bool horizontal) noexcept {
  if (corner.code != one && corner.code != other) return false;
  return horizontal ? corner.owner_horizontal >= corner.owner_vertical
                    : corner.owner_vertical >= corner.owner_horizontal;
}

// Where a side that ends at a corner stops: over the lines crossing there
// when the corner is its own, short of them otherwise. across is the
// widest of those lines.
int64_t EndAt(int64_t grid, int32_t across, bool reaches_over, bool after) noexcept {
  const int64_t near_edge = grid - across / 2;
  const int64_t far_edge = near_edge + across;
  if (after) return reaches_over ? far_edge : near_edge;
  return reaches_over ? near_edge : far_edge;
}

}  // namespace

int32_t CollapsingTableCellBox::PaintCollapsedBorders(BoxPaintView* view, const GridPiece& piece,
                                                      const PixelRect& paint_rect) noexcept {
  const BorderSet& lines = piece.lines;
  const int32_t t = Width(lines.top);
  const int32_t l = Width(lines.left);
  const int32_t r = Width(lines.right);
  const int32_t b = Width(lines.bottom);
  const int64_t x = piece.x;
  const int64_t y = piece.y;
  const int64_t x_end = x + piece.width;
  const int64_t y_end = y + piece.height;
  const GridPiece::Meeting& tl = piece.corners[CORNER_TOP_LEFT];
  const GridPiece::Meeting& tr = piece.corners[CORNER_TOP_RIGHT];
  const GridPiece::Meeting& bl = piece.corners[CORNER_BOTTOM_LEFT];
  const GridPiece::Meeting& br = piece.corners[CORNER_BOTTOM_RIGHT];

  int32_t result = b;
  auto draw = [&](const BorderEdge& edge, int32_t width, bool horizontal, int64_t at_x,
                  int64_t at_y, int64_t length, uint32_t side_bit) {
    if (width <= 0 || length <= 0) return;
    const int64_t across = width;
    const PixelRect strip{
        static_cast<int32_t>(std::clamp<int64_t>(at_x, INT32_MIN, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(at_y, INT32_MIN, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(horizontal ? length : across, 0, INT32_MAX)),
        static_cast<int32_t>(std::clamp<int64_t>(horizontal ? across : length, 0, INT32_MAX))};
    if (!PixelRect::Intersects(strip, paint_rect)) return;
    BorderSideDraw side;
    side.x = strip.x;
    side.y = strip.y;
    side.length = horizontal ? strip.width : strip.height;
    side.width = width;
    side.style = DrawnStyle(edge.style, (piece.outer & side_bit) != 0);
    side.color = edge.color;
    side.horizontal = horizontal;
    side.leading = true;
    result = view->DrawBorderSide(side);
  };
  // A side between two cells reaches over a corner that either of them
  // covers; seen from each corner this cell stands in another place.
  if (piece.top) {
    const int64_t start =
        EndAt(x, tl.vertical, Reaches(tl, CORNER_ABOVE_RIGHT, CORNER_BELOW_RIGHT, true), false);
    const int64_t end =
        EndAt(x_end, tr.vertical, Reaches(tr, CORNER_ABOVE_LEFT, CORNER_BELOW_LEFT, true), true);
    draw(lines.top, t, true, start, y - t / 2, end - start, OUTER_TOP);
  }
  if (piece.left) {
    const int64_t start =
        EndAt(y, tl.horizontal, Reaches(tl, CORNER_BELOW_LEFT, CORNER_BELOW_RIGHT, false), false);
    const int64_t end = EndAt(y_end, bl.horizontal,
                              Reaches(bl, CORNER_ABOVE_LEFT, CORNER_ABOVE_RIGHT, false), true);
    draw(lines.left, l, false, x - l / 2, start, end - start, OUTER_LEFT);
  }
  if (piece.right) {
    const int64_t start =
        EndAt(y, tr.horizontal, Reaches(tr, CORNER_BELOW_LEFT, CORNER_BELOW_RIGHT, false), false);
    const int64_t end = EndAt(y_end, br.horizontal,
                              Reaches(br, CORNER_ABOVE_LEFT, CORNER_ABOVE_RIGHT, false), true);
    draw(lines.right, r, false, x_end - r / 2, start, end - start, OUTER_RIGHT);
  }
  if (piece.bottom) {
    const int64_t start =
        EndAt(x, bl.vertical, Reaches(bl, CORNER_ABOVE_RIGHT, CORNER_BELOW_RIGHT, true), false);
    const int64_t end =
        EndAt(x_end, br.vertical, Reaches(br, CORNER_ABOVE_LEFT, CORNER_BELOW_LEFT, true), true);
    draw(lines.bottom, b, true, start, y_end - b / 2, end - start, OUTER_BOTTOM);
  }
  return result;
}
