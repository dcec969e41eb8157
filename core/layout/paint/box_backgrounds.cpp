// The box kinds' areas for the box painter: block-level boxes with the
// canvas of the root, table cells with the parts under them, and inline
// fragments.
#include <algorithm>
#include <tuple>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/paint/box_paint_document.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/box_painter.h"
#include "core/layout/paint/table_cell_paint.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Works out, for block boxes, table cells and inline fragments, which colour, image, borders and
// positioning area to paint, and hands them to BoxPainter as a BackgroundPaintRequest in box
// coordinates. Styles come from the current layout cascade by node. The root box paints the canvas
// first and then its own borders; a cell may paint column and row backgrounds under itself before
// its own request. What a cell needs to know of its table comes through this shared host pointer,
// which stays null until Install is called, and cells then paint without their table's parts. Code
// that shifts the view's translation puts it back before returning.
TableCellPaintHost* g_cell_paint_host = nullptr;

// empty-cells: show.
constexpr int16_t EMPTY_CELLS_SHOW = 8;

// Null when no cascade is current or the node is null, so callers must test the result before
// reading it.
const ComputedStyle* StyleOf(CascadeNode* node) {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// Image words 0 and 1 both count as no image; a reference starts at 2. The same test is used
// wherever an image is chosen here.
bool HasBackground(const ComputedStyle* style) {
  return style && (style->backgroundColor != ComputedStyle::NO_COLOR || style->backgroundImage > 1);
}

// The canvas: the larger of the view and the document, with the background
// the root or the body gave it.
int32_t PaintCanvas(const BlockLevelBox* box, MarkupNode* root, BoxPaintDocument* document,
                    BoxPaintView* view, uint32_t paint_flags) {
  BackgroundPaintRequest request;
  // Summed in 64 bits so that a wide document plus its scroll origin cannot overflow before the
  // clamp. With a view of 800, a document of 1000 and an origin of 200, the canvas is 1200 wide.
  const int64_t document_width =
      int64_t{document->GetDocumentWidth()} + document->GetScrollOriginX();
  request.width = static_cast<int32_t>(std::clamp<int64_t>(
      std::max<int64_t>(view->GetVisibleWidth(), document_width), 0, INT32_MAX));
  request.height = std::max(view->GetVisibleHeight(), document->GetDocumentHeight(0));
  request.area_width = request.width;
  request.area_height = request.height;
  request.paint_flags = paint_flags;
  // Horizontal geometry is 16-bit: a limitless left edge fills from as far
  // as a position reaches.
  request.fill_start = -static_cast<int32_t>(std::min<uint32_t>(box->GetOverflowBounds().left, 0xFFFF));

  CanvasBackground canvas;
  MarkupNode* element = root;
  // A canvas background with neither colour nor image is passed over, so the root stays the
  // painted element and the default colour below can apply.
  if (document->RootIsHtmlOrXml() && document->GetCanvasBackground(&canvas) &&
      (canvas.color != ComputedStyle::NO_COLOR || canvas.image > 1)) {
    request.color = canvas.color;
    request.image = canvas.image;
    request.background = canvas.style;
    // The painter gets the element that gave the background rather than the root, since background
    // image loads are kept per element.
    if (canvas.element) element = canvas.element;
    LayoutNode* giver = canvas.element ? canvas.element->GetLayoutBox() : nullptr;
    // The cast below relies on the block container test. For any other giver the image is
    // positioned over the whole canvas.
    if (giver && giver->IsBlockContainer() && canvas.style) {
      // Over the interior of the giver's border box.
      auto* block = static_cast<LayoutBox*>(giver);
      int32_t x = 0, y = 0;
      block->GetOffsetFromAncestor(&x, &y, nullptr, 0);
      const BorderRecord borders = BorderRecord::FromStyle(*canvas.style);
      // The fill still covers the whole canvas; just the positioning area moves. A giver at x 8,
      // 600 wide, with borders taking 2 on each side, gives an origin of 10 and an area width of
      // 596.
      request.origin_x = x + borders.left.Room();
      request.origin_y = y + borders.top.Room();
      request.area_width = block->GetWidth() - borders.left.Room() - borders.right.Room();
      request.area_height = block->GetHeight() - borders.top.Room() - borders.bottom.Room();
    }
  }
  // Reached with an image but no colour too. When the document shows through, the colour stays
  // unset and the document is marked transparent instead of being filled with the default.
  if (request.color == ComputedStyle::NO_COLOR) {
    if (document->ShowsThrough()) {
      document->SetTransparent();
    } else {
      request.color = document->GetDefaultBackgroundColor();
    }
  }
  // No borders are set on this request; the root's own are painted by the caller's second request.
  return BoxPainter::PaintBackgroundAndBorders(document, view, element, nullptr, request);
}

// The style's background over the area, positioned over the positioning
// area.
BackgroundPaintRequest RequestFor(const ComputedStyle* style, int32_t width, int32_t height,
                                  uint32_t paint_flags) {
  // Fill and positioning area both start out as the whole box, and callers then move or resize the
  // area. Without a style the request keeps its default colour and image, with no background
  // record.
  BackgroundPaintRequest request;
  request.width = width;
  request.height = height;
  request.area_width = width;
  request.area_height = height;
  request.paint_flags = paint_flags;
  if (style) {
    request.color = style->backgroundColor;
    request.image = style->backgroundImage;
    request.background = style;
  }
  return request;
}

BorderRecord FromBorderSet(const BorderSet& set) {
  // A negative edge width becomes 0, so it takes no room.
  auto side = [](const BorderEdge& edge) {
    return BorderRecordSide{static_cast<int16_t>(std::max<int16_t>(edge.width, 0)), edge.style,
                            edge.color};
  };
  return BorderRecord{side(set.top), side(set.left), side(set.right), side(set.bottom)};
}

}  // namespace

TableCellPaintHost::~TableCellPaintHost() = default;
TableCellPaintHost* TableCellPaintHost::Current() noexcept { return g_cell_paint_host; }
// The pointer is kept as given and nothing here deletes the host, so it must stay alive until
// another host or null is installed.
void TableCellPaintHost::Install(TableCellPaintHost* host) noexcept { g_cell_paint_host = host; }

int32_t BlockLevelBox::PaintBackground(CascadeNode* node, BoxPaintDocument* document,
                                       BoxPaintView* view, uint32_t paint_flags) noexcept {
  MarkupNode* element = GetElement();
  const ComputedStyle* style = StyleOf(node);
  int32_t width = GetWidth();
  int32_t height = GetHeight();
  BackgroundPaintRequest request = RequestFor(style, width, height, paint_flags);
  BorderRecord borders;
  if (style) {
    borders = BorderRecord::FromStyle(*style);
    // The request points at a local record, which must live until the painter call at the end of
    // the method.
    request.borders = &borders;
  }

  // The html element's background, and the body's once it went to the
  // canvas, are the canvas's.
  const MarkupDocState* state = document->GetParseState();
  bool own_background = true;
  if (element && element->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML)) own_background = false;
  if (element && element->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML) && state &&
      state->BodyElement() == element && document->BodyBackgroundOnCanvas()) {
    own_background = false;
  }

  int32_t result = 0;
  // The root paints in two passes: the canvas with the background, then this box with its borders
  // alone. The second pass uses the height that also counts what lies below the root box, so the
  // borders enclose that as well.
  if (element && element->Type() == 0) {
    result = PaintCanvas(this, element, document, view, paint_flags);
    own_background = false;
    height = document->GetDocumentHeight(256);
    request.height = height;
    request.area_height = height;
  }
  if (!own_background) {
    // Just the colour and image are dropped; the borders stay in the request and are still
    // painted.
    request.color = ComputedStyle::NO_COLOR;
    request.image = 0;
  }

  // In layout modes 1 and 2 a box without a colour takes that of its parent, if the parent has
  // plain content. The image is not taken over, and a box whose background belongs to the canvas
  // is left out.
  const int32_t mode = document->GetLayoutMode();
  if (own_background && (mode == 1 || mode == 2) && request.color == ComputedStyle::NO_COLOR &&
      node && node->Previous()) {
    const MarkupNode* parent = node->Previous()->Element();
    const LayoutNode* parent_box = parent ? parent->GetLayoutBox() : nullptr;
    const ComputedStyle* parent_style = StyleOf(node->Previous());
    if (parent_box && parent_box->HasPlainContent() && parent_style) {
      request.color = parent_style->backgroundColor;
    }
  }
  // A box without a style can still have its parent's colour to paint, so the missing style alone
  // does not end the method. The value returned here is the canvas's result, or 0.
  if (!style && request.color == ComputedStyle::NO_COLOR) return result;
  return BoxPainter::PaintBackgroundAndBorders(document, view, element, node, request);
}

int32_t TableCellBox::PaintBackground(CascadeNode* node, BoxPaintDocument* document,
                                      BoxPaintView* view, uint32_t paint_flags) noexcept {
  const ComputedStyle* style = StyleOf(node);
  if (!style) return 0;
  const BorderRecord borders = BorderRecord::FromStyle(*style);
  return PaintBackground(node, document, view, paint_flags, &borders, nullptr);
}

int32_t RuledTableCellBox::PaintBackground(CascadeNode* node, BoxPaintDocument* document,
                                           BoxPaintView* view, uint32_t paint_flags) noexcept {
  // The borders come from the cell's own border set, not from its style, and the same record
  // serves the rules drawn into the spacing afterwards.
  const BorderRecord borders = FromBorderSet(borders_);
  int32_t result =
      TableCellBox::PaintBackground(node, document, view, paint_flags, &borders, nullptr);
  TableCellPaintHost* host = TableCellPaintHost::Current();
  CellTableGeometry table;
  if (view->HasPainter() && host && host->GetCellGeometry(this, node, &table)) {
    result = PaintSeparatedRules(view, borders, table);
  }
  return result;
}

int32_t CollapsingTableCellBox::PaintBackground(CascadeNode* node, BoxPaintDocument* document,
                                                BoxPaintView* view, uint32_t paint_flags) noexcept {
  const BorderSet& set = GetBorders();
  // The order is top, left, right, bottom, as the shared overload reads it. Passing null borders
  // keeps the painter from drawing them; the widths serve just to inset the background.
  const int32_t widths[4] = {
      std::max<int32_t>(set.top.width, 0), std::max<int32_t>(set.left.width, 0),
      std::max<int32_t>(set.right.width, 0), std::max<int32_t>(set.bottom.width, 0)};
  return TableCellBox::PaintBackground(node, document, view, paint_flags, nullptr, widths);
}

int32_t TableCellBox::PaintBackground(CascadeNode* node, BoxPaintDocument* document,
                                      BoxPaintView* view, uint32_t paint_flags,
                                      const BorderRecord* borders,
                                      const int32_t* collapsed) noexcept {
  const ComputedStyle* style = StyleOf(node);
  if (!style) return 0;
  TableCellPaintHost* host = TableCellPaintHost::Current();
  CellTableGeometry table;
  const bool known = host && host->GetCellGeometry(this, node, &table);
  // Leaves before any column or row background is painted, so a hidden empty cell shows nothing of
  // its own or of the parts under it. Without known geometry a cell is never treated as empty.
  if (known && table.empty && style->emptyCells != EMPTY_CELLS_SHOW) return 0;
  // An empty cell of a quirks document draws its background alone.
  if (known && table.empty && (style->styleFlags & ComputedStyle::STYLE_FLAG_QUIRKS_EMPTY_CELLS))
    borders = nullptr;

  BackgroundPaintRequest request = RequestFor(style, GetWidth(), GetHeight(), paint_flags);
  request.borders = borders;
  const MarkupDocState* state = document->GetParseState();
  const bool standards = state && state->StandardsMode();
  int32_t result = 0;
  // Parts are painted from the bottom up: column group, column, row group, row, then the cell,
  // each over the one before. A cell with a colour would cover them, so they are skipped; one with
  // just an image still gets them.
  if (known && standards && request.color == ComputedStyle::NO_COLOR) {
    if (HasBackground(table.column_group.style)) {
      result = PaintColumnBackground(document, view, table.column_group, table, paint_flags);
    }
    if (HasBackground(table.column.style)) {
      result = PaintColumnBackground(document, view, table.column, table, paint_flags);
    }
    if (HasBackground(table.row_group.style)) {
      result = PaintRowBackground(document, view, table.row_group, table, paint_flags);
    }
    if (HasBackground(table.row.style)) {
      result = PaintRowBackground(document, view, table.row, table, paint_flags);
    }
  } else if (known && !standards) {
    // Quirks: what the cell lacks comes from the row, the column, then the
    // column group.
    for (const TablePartBackground* part : {&table.row, &table.column, &table.column_group}) {
      if (!part->style) continue;
      // Colour and image are filled in separately, and the first part that has one wins. A row
      // with a colour and a column with an image give the cell both.
      if (request.color == ComputedStyle::NO_COLOR) request.color = part->style->backgroundColor;
      if (request.image <= 1 && part->style->backgroundImage > 1) {
        request.image = part->style->backgroundImage;
        // The record must come from the same style as the image, because it positions that image.
        request.background = part->style;
      }
    }
  }
  if (collapsed) {
    const int32_t top = collapsed[0], left = collapsed[1], right = collapsed[2],
                  bottom = collapsed[3];
    // Half of each collapsed border lies inside the cell. With left 3, right 2 and a width of 100,
    // the origin is 2 and the width loses 3, leaving 97, so 1 unit is left out on the right.
    request.origin_x = (left + 1) / 2;
    request.origin_y = (top + 1) / 2;
    request.width -= (left + right + 1) / 2;
    request.height -= (top + bottom + 1) / 2;
    request.area_width = request.width;
    request.area_height = request.height;
    // The fill and the image start at the inner corner too.
    int32_t tx = 0, ty = 0;
    view->GetTranslation(&tx, &ty);
    view->SetTranslation(tx + request.origin_x, ty + request.origin_y);
    // The translation now carries the inset; keeping the origin as well would shift the image
    // twice.
    request.origin_x = 0;
    request.origin_y = 0;
    result = BoxPainter::PaintBackgroundAndBorders(document, view, GetElement(), node, request);
    view->SetTranslation(tx, ty);
    return result;
  }
  return BoxPainter::PaintBackgroundAndBorders(document, view, GetElement(), node, request);
}

int32_t TableCellBox::PaintColumnBackground(BoxPaintDocument* document, BoxPaintView* view,
                                            const TablePartBackground& part,
                                            const CellTableGeometry& table,
                                            uint32_t paint_flags) noexcept {
  BackgroundPaintRequest request = RequestFor(part.style, GetWidth(), GetHeight(), paint_flags);
  const int32_t spacing = table.collapsed ? 0 : table.spacing_h;
  // Turns the column's place in the table into cell coordinates, so that neighbouring cells show
  // adjoining pieces of one image. With a start of 100, spacing 2 and a cell at 150, the area
  // begins at -48, left of the cell.
  request.origin_x = part.start + spacing - table.cell_x;
  request.origin_y = -table.cell_y - table.wrap_offset;
  request.area_width = part.extent;
  request.area_height = table.table_height;
  return BoxPainter::PaintBackgroundAndBorders(document, view, part.element, nullptr, request);
}

int32_t TableCellBox::PaintRowBackground(BoxPaintDocument* document, BoxPaintView* view,
                                         const TablePartBackground& part,
                                         const CellTableGeometry& table,
                                         uint32_t paint_flags) noexcept {
  BackgroundPaintRequest request = RequestFor(part.style, GetWidth(), GetHeight(), paint_flags);
  const int32_t spacing = table.collapsed ? 0 : table.spacing_h;
  const int32_t left = table.collapsed ? 0 : table.table_border_left;
  const int32_t right = table.collapsed ? 0 : table.table_border_right;
  // The row's area spans the table inside its borders and outer spacing. For a table 300 wide with
  // spacing 2 and borders of 1, it is 294 wide, and for a cell at 53 it begins at -50. Collapsed
  // tables use the full width.
  request.origin_x = spacing + left - table.cell_x;
  request.origin_y = part.start - table.cell_y;
  request.area_width = table.table_width - 2 * spacing - left - right;
  request.area_height = part.extent;
  return BoxPainter::PaintBackgroundAndBorders(document, view, part.element, nullptr, request);
}

int32_t TableCellBox::PaintSeparatedRules(BoxPaintView* view, const BorderRecord& borders,
                                          const CellTableGeometry& table) noexcept {
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  int32_t result = 0;
  // The callers give place, length and direction; width, style and colour are filled in here from
  // the side, replacing the zeros in the lists below.
  auto draw = [&](const BorderRecordSide& side, BorderSideDraw piece) {
    if (!side.IsDrawn() || piece.length <= 0) return;
    piece.width = side.width;
    piece.style = side.style;
    piece.color = side.color;
    result = view->DrawBorderSide(piece);
  };
  const int32_t h = table.spacing_h;
  if (h > 0) {
    for (const auto& [side, y, leading] :
         {std::tuple{borders.top, 0, true}, std::tuple{borders.bottom, height - 1, false}}) {
      // Carries the cell's top and bottom lines on through the spacing where the neighbour has no
      // border. A cell 50 wide with spacing 4 gets strips from -4 to 0 and from 50 to 54. The
      // bottom one starts at the last row because a side that is not leading grows back from
      // there.
      if (!table.left_neighbour_bordered) draw(side, {-h, y, h, 0, 0, 0, true, leading, 0, 0});
      if (!table.right_neighbour_bordered) {
        draw(side, {width, y, h, 0, 0, 0, true, leading, 0, 0});
      }
    }
  }
  const int32_t v = table.spacing_v;
  if (v > 0) {
    for (const auto& [side, x, leading] :
         {std::tuple{borders.left, 0, true}, std::tuple{borders.right, width - 1, false}}) {
      // The same for the left and right lines, carried up and down through the vertical spacing.
      if (!table.top_neighbour_bordered) draw(side, {x, -v, v, 0, 0, 0, false, leading, 0, 0});
      if (!table.bottom_neighbour_bordered) {
        draw(side, {x, height, v, 0, 0, 0, false, leading, 0, 0});
      }
    }
  }
  return result;
}

int32_t InlineBox::PaintFragmentBackground(BoxPaintDocument* document, CascadeNode* node,
                                           BoxPaintView* view, const PixelRect& fragment,
                                           int32_t offset, bool first, bool last,
                                           uint32_t paint_flags) noexcept {
  const ComputedStyle* style = StyleOf(node);
  if (!style) return 0;
  BorderRecord borders = BorderRecord::FromStyle(*style);
  // A box broken over several lines stays open at the breaks: the left border belongs to the first
  // fragment and the right one to the last.
  if (!first) borders.left.width = 0;
  if (!last) borders.right.width = 0;
  BackgroundPaintRequest request = RequestFor(style, fragment.width, fragment.height, paint_flags);
  request.borders = &borders;
  const PixelRect clip{0, 0, fragment.width, fragment.height};
  request.fragment = &clip;
  const int32_t whole = ChildrenWidth();
  // The image is positioned over the whole unbroken box, so it runs on from line to line. If the
  // children are 300 wide and the second fragment has offset 120, it continues from 120 instead of
  // starting again.
  request.area_width = std::max(whole, fragment.width);
  request.continued_offset = first ? 0 : offset;
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  // Makes the fragment's corner the origin, which is why the clip starts at 0, 0. The old
  // translation must come back afterwards, or later painting would be shifted.
  view->SetTranslation(tx + fragment.x, ty + fragment.y);
  const int32_t result =
      BoxPainter::PaintBackgroundAndBorders(document, view, GetElement(), node, request);
  view->SetTranslation(tx, ty);
  return result;
}
