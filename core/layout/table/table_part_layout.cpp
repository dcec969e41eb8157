// The table parts' layout in a pass: a row group starts itself in its
// table and lays out its rows; a row joins its group and lets its cells be
// placed column by column, then aligns them; a cell takes its place and
// width from the table's grid, lays out its content like a block and
// makes its row tall enough for it.
#include <algorithm>
#include <cstdint>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/reflow/block_layout_steps.h"
#include "core/layout/reflow/block_reports.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_records.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The record of the pass, made with the node on first use.
template <class Record, class Box>
Record* RecordFor(Box* box, CascadeNode* node) noexcept {
  if (auto* record = static_cast<Record*>(box->GetLayoutRecord())) return record;
  Own<Record> made = MakeOwn<Record>(box->GetElement(), node);
  if (!made) return nullptr;
  Record* record = made.get();
  box->AttachLayoutRecord(std::move(made));
  return record;
}

// A part's pass begins with its record and the base layout; a failed base
// layout lets the record go. Null when either fails.
template <class Record, class Box>
Record* BeginPartPass(Box* box, CascadeNode* node, LayoutContext* context) noexcept {
  Record* record = RecordFor<Record>(box, node);
  if (!record) return nullptr;
  if (BaseLayout(box, node, context) == LAYOUT_ABORT) {
    box->ReleaseLayoutRecord();
    return nullptr;
  }
  return record;
}

// The table whose grid the part belongs to: the content of the nearest
// table box above it, and only while that table is being laid out.
TableContent* TableBeingLaidOut(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    TableContent* table = box ? box->GetTableContent() : nullptr;
    if (table) return table->GetLayoutInfo() ? table : nullptr;
  }
  return nullptr;
}

// The part's parent element's box when it is of the wanted kind.
TableRowGroupBox* GroupAbove(const MarkupNode* element) noexcept {
  MarkupNode* parent = element ? element->ParentNode() : nullptr;
  LayoutNode* box = parent ? parent->GetLayoutBox() : nullptr;
  return box && box->IsTableRowGroup() ? static_cast<TableRowGroupBox*>(box) : nullptr;
}

TableRowBox* RowAbove(const MarkupNode* element) noexcept {
  MarkupNode* parent = element ? element->ParentNode() : nullptr;
  LayoutNode* box = parent ? parent->GetLayoutBox() : nullptr;
  return box && box->IsTableRow() ? static_cast<TableRowBox*>(box) : nullptr;
}

// The width a cell asks of its columns: its style's length or negated
// percentage in table setting "ttt" 2, none otherwise.
int32_t CellCssWidth(const LayoutContext* context, const ComputedStyle& style,
                     const TableCellBox* cell) noexcept {
  if (context->table_setting_ttt != 2) return 0;
  if (style.width < 0) return style.width >= -100 ? style.width : 0;
  if (style.width == 0 || style.boxSizing == CSS_KW_BORDER_BOX) return style.width;
  // The columns hold border boxes; a collapsed cell's borders are the
  // halves inside it, as its last layout resolved them. Before its first,
  // the halves of its own borders, which a neighbour's can only widen: a
  // fixed-layout table keeps the widths its first row asked for.
  auto border = [](int16_t width, int16_t kind) {
    return kind == CSS_KW_NONE || kind == CSS_KW_HIDDEN || kind == 0 || width < 0 ? 0 : width;
  };
  const int32_t own_left = border(style.borderLeftWidth, style.borderLeftStyle);
  const int32_t own_right = border(style.borderRightWidth, style.borderRightStyle);
  int64_t borders = own_left + own_right;
  if (const auto* collapsing = dynamic_cast<const CollapsingTableCellBox*>(cell)) {
    if (collapsing->GetWidth() == TableCellBox::WIDTH_UNSET) {
      borders = (own_left + 1) / 2 + own_right / 2;
    } else {
      int32_t top, left, right, bottom;
      collapsing->GetBorderHalves(&top, &left, &right, &bottom);
      borders = int64_t{left} + right;
    }
  }
  const int64_t extras = int64_t{std::max<int16_t>(style.paddingLeft, 0)} +
                         std::max<int16_t>(style.paddingRight, 0) + borders;
  return static_cast<int32_t>(std::min<int64_t>(style.width + extras, 0x7FFF));
}

// The style's borders as the collapsed model resolves them.
BorderSet BorderSetOf(const ComputedStyle& style) noexcept {
  BorderSet set;
  set.top = {style.borderTopWidth, style.borderTopStyle, style.borderTopColor};
  set.right = {style.borderRightWidth, style.borderRightStyle, style.borderRightColor};
  set.bottom = {style.borderBottomWidth, style.borderBottomStyle, style.borderBottomColor};
  set.left = {style.borderLeftWidth, style.borderLeftStyle, style.borderLeftColor};
  return set;
}

bool HasDrawnBorder(const BorderSet& set) noexcept {
  for (const BorderEdge* edge : {&set.top, &set.right, &set.bottom, &set.left}) {
    if (edge->style != CSS_KW_NONE && edge->style != 0 && edge->width > 0) return true;
  }
  return false;
}

int32_t NumberAttribute(const MarkupNode* element, int32_t code, int32_t absent) noexcept {
  return static_cast<int32_t>(static_cast<intptr_t>(element->GetAttribute(
      code, ATTR_NUMBER, static_cast<uintptr_t>(static_cast<intptr_t>(absent)), XML_NS_INDEX_HTML,
      false)));
}

}  // namespace

// Cell borders.

namespace {

// The column group a column of the grid belongs to, if any.
const LayoutNode* ColumnGroupOf(const TableContent* table, int32_t column) noexcept {
  const TableColumn* at = table->GetColumn(column);
  const LayoutNode* box = at ? at->element_box : nullptr;
  if (!box || !box->IsTableColumn()) return nullptr;
  if (static_cast<const TableColumnBox*>(box)->IsColumnGroup()) return box;
  MarkupNode* parent = box->GetElement() ? box->GetElement()->ParentNode() : nullptr;
  const LayoutNode* parent_box = parent ? parent->GetLayoutBox() : nullptr;
  return parent_box && parent_box->IsTableColumn() &&
                 static_cast<const TableColumnBox*>(parent_box)->IsColumnGroup()
             ? parent_box
             : nullptr;
}

// While the grid still grows the last column is not known: a cell with
// more cells after it in its row is not on the table's right edge.
bool IsLastCellOfRow(const MarkupNode* cell) noexcept {
  for (MarkupNode* after = cell ? cell->NextSiblingNode() : nullptr; after;
       after = after->NextSiblingNode()) {
    LayoutNode* box = after->GetLayoutBox();
    if (box && box->IsTableCell()) return false;
    // A pass makes boxes as it meets their elements: one still to be made
    // follows in the row all the same.
    if (!box && after->IsElement() && after->HasState(MarkupNode::STATE_BOX_DIRTY)) return false;
  }
  return true;
}

// The row no later row or row group follows (as far as boxes exist).
bool IsLastRow(const TableRowBox* row) noexcept {
  for (MarkupNode* after = row->GetElement() ? row->GetElement()->NextSiblingNode() : nullptr;
       after; after = after->NextSiblingNode()) {
    LayoutNode* box = after->GetLayoutBox();
    if (box && box->IsTableRow()) return false;
    if (!box && after->IsElement() && after->HasState(MarkupNode::STATE_BOX_DIRTY)) return false;
  }
  MarkupNode* group = row->GetElement() ? row->GetElement()->ParentNode() : nullptr;
  LayoutNode* group_box = group ? group->GetLayoutBox() : nullptr;
  if (!group_box || !group_box->IsTableRowGroup()) return true;
  for (MarkupNode* after = group->NextSiblingNode(); after; after = after->NextSiblingNode()) {
    LayoutNode* box = after->GetLayoutBox();
    if (box && box->IsTableRowGroup()) return false;
    if (!box && after->IsElement() && after->HasState(MarkupNode::STATE_BOX_DIRTY)) return false;
  }
  return true;
}

const BorderSet* ColumnBordersOf(const TableContent* table, int32_t column) noexcept {
  const TableColumn* at = table->GetColumn(column);
  const LayoutNode* box = at ? at->element_box : nullptr;
  return box && box->IsTableColumn() ? static_cast<const TableColumnBox*>(box)->GetBorders()
                                     : nullptr;
}

}  // namespace

bool RuledTableCellBox::ResolveBorders(const ComputedStyle& style, TableRowBox* row,
                                       TableContent* table) noexcept {
  const int32_t first = GetFirstColumn();
  const int32_t last = first + GetColspan() - 1;
  CellRulePosition position;
  position.first_row_in_group = row->GetPreviousRow() == nullptr;
  position.first_column = first == 0;
  const LayoutNode* group = ColumnGroupOf(table, first);
  position.group_starts = group && (first == 0 || ColumnGroupOf(table, first - 1) != group);
  const LayoutNode* last_group = ColumnGroupOf(table, last);
  position.group_ends = last_group && ColumnGroupOf(table, last + 1) != last_group;
  ApplyRules(BorderSetOf(style), table->GetFrameCode(), table->GetRulesCode(), position);
  return true;
}

bool CollapsingTableCellBox::ResolveBorders(const ComputedStyle& style, TableRowBox* row,
                                            TableContent* table) noexcept {
  const int32_t first = GetFirstColumn();
  const int32_t last = first + GetColspan() - 1;
  CollapsedBorderSources sources;
  // The grid runs from its start side, the left or in a right-to-left
  // table the right; a cell's sides are where they are seen.
  const bool rtl = (table->GetFlags() & TableContent::FLAG_RIGHT_TO_LEFT) != 0;
  auto leading = [rtl](const BorderSet& set) { return rtl ? &set.right : &set.left; };
  auto trailing = [rtl](const BorderSet& set) { return rtl ? &set.left : &set.right; };
  const BorderEdge** start = rtl ? sources.right : sources.left;
  const BorderEdge** end = rtl ? sources.left : sources.right;
  // The cell before it in the row, when it ends where this one starts.
  CollapsingTableCellBox* neighbour = nullptr;
  if (auto* before = static_cast<TableCellBox*>(ListItem::Previous())) {
    if (before->GetFirstColumn() + before->GetColspan() == first) {
      if (auto* ruled = dynamic_cast<RuledTableCellBox*>(before)) {
        start[0] = trailing(ruled->GetBorders());
      }
      neighbour = dynamic_cast<CollapsingTableCellBox*>(before);
    }
  }
  // The cell after it, as its last layout resolved it: the edge they
  // share is the wider of their borders on both sides.
  for (MarkupNode* after = GetElement() ? GetElement()->NextSiblingNode() : nullptr; after;
       after = after->NextSiblingNode()) {
    LayoutNode* box = after->GetLayoutBox();
    if (!box || !box->IsTableCell()) continue;
    if (auto* next = dynamic_cast<CollapsingTableCellBox*>(box)) {
      if (next->GetWidth() != WIDTH_UNSET) end[0] = leading(next->GetBorders());
    }
    break;
  }
  TableRowBox* above_row = row->GetPreviousRow();
  if (TableCellBox* above = above_row ? above_row->FindCell(first) : nullptr) {
    if (auto* ruled = dynamic_cast<RuledTableCellBox*>(above)) {
      sources.top[0] = &ruled->GetBorders().bottom;
    }
  }
  const BorderSet* first_column = ColumnBordersOf(table, first);
  const BorderSet* last_column = ColumnBordersOf(table, last);
  if (first_column) {
    sources.top[1] = above_row ? nullptr : &first_column->top;
    start[1] = leading(*first_column);
    sources.bottom[1] = &first_column->bottom;
  }
  if (last_column) end[1] = trailing(*last_column);
  // What the cells below asked for in the last pass; asked afresh in this
  // one.
  const BorderEdge line_below = TakeLineBelow();
  if (line_below.style != 0) sources.bottom[0] = &line_below;
  if (auto* collapsing_row = dynamic_cast<CollapsingTableRowBox*>(row)) {
    const BorderSet& row_borders = collapsing_row->GetBorders();
    sources.top[2] = &row_borders.top;
    sources.bottom[2] = &row_borders.bottom;
    if (first == 0) start[2] = leading(row_borders);
    if (last + 1 >= table->GetColumnCount() && IsLastCellOfRow(GetElement())) {
      end[2] = trailing(row_borders);
    }
  }
  if (table->IsCollapsed()) {
    // The table's own edges: once a wide cell widened them, a thin cell
    // would take that cell's border.
    const BorderSet& edges = static_cast<CollapsedTableContent*>(table)->GetOwnBorders();
    TableRowGroupBox* group = GroupAbove(row->GetElement());
    bool first_group = group != nullptr;
    for (ListItem* item = group ? group->ListItem::Previous() : nullptr; item && first_group;
         item = item->Previous()) {
      if (dynamic_cast<TableRowGroupBox*>(item)) first_group = false;
    }
    if (!above_row && first_group) sources.top[3] = &edges.top;
    if (first == 0) start[3] = leading(edges);
    if (last + 1 >= table->GetColumnCount() && IsLastCellOfRow(GetElement())) {
      end[3] = trailing(edges);
    }
    if (IsLastRow(row)) sources.bottom[3] = &edges.bottom;
  }
  ResolveCollapsedBorders(BorderSetOf(style), sources);
  // The cell before asked its column for the half of its own border: in a
  // fixed-layout first row the wider shared edge widens that column.
  if (neighbour && first > 0) {
    BorderEdge& shared = rtl ? neighbour->borders_.left : neighbour->borders_.right;
    const BorderEdge& resolved = *leading(borders_);
    // The part inside the cell before, as its halves round.
    auto inside = [rtl](const BorderEdge& edge) {
      const int32_t width = edge.width > 0 ? edge.width : 0;
      return rtl ? (width + 1) / 2 : width / 2;
    };
    const int32_t grown = inside(resolved) - inside(shared);
    if (grown > 0 && table->WidenFirstRowColumn(first - 1, grown)) shared = resolved;
  }
  // A cell on the table's edge widens the table's outer border there.
  if (table->IsCollapsed()) {
    auto* collapsed = static_cast<CollapsedTableContent*>(table);
    if (sources.top[3]) (void)collapsed->MergeOuterBorder(0, borders_.top);
    if (sources.left[3]) (void)collapsed->MergeOuterBorder(1, borders_.left);
    if (sources.right[3]) (void)collapsed->MergeOuterBorder(2, borders_.right);
    if (sources.bottom[3]) (void)collapsed->MergeOuterBorder(3, borders_.bottom);
  }
  return true;
}

void CollapsingTableCellBox::WidenForResolvedEdges(const ComputedStyle& style,
                                                   TableContent* table) noexcept {
  auto width = [](int16_t value, int16_t kind) -> int32_t {
    return kind == CSS_KW_NONE || kind == CSS_KW_HIDDEN || kind == 0 || value < 0 ? 0 : value;
  };
  auto resolved = [](const BorderEdge& edge) -> int32_t { return edge.width > 0 ? edge.width : 0; };
  const int32_t own_left = (width(style.borderLeftWidth, style.borderLeftStyle) + 1) / 2;
  const int32_t own_right = width(style.borderRightWidth, style.borderRightStyle) / 2;
  const int32_t grown = std::max(0, (resolved(borders_.left) + 1) / 2 - own_left) +
                        std::max(0, resolved(borders_.right) / 2 - own_right);
  if (grown > 0) (void)table->WidenFirstRowColumn(GetFirstColumn() + GetColspan() - 1, grown);
}

bool CollapsingTableCellBox::TakeHalfBorders(const ComputedStyle& style) noexcept {
  auto* record = static_cast<TableCellRecord*>(GetLayoutRecord());
  if (!record) return false;
  if (!record->half_border_style) {
    record->half_border_style = MakeOwn<ComputedStyle>();
    if (!record->half_border_style) return false;
  }
  ComputedStyle* half = record->half_border_style.get();
  if (!half->CopyFrom(style)) return false;
  int32_t top, left, right, bottom;
  GetBorderHalves(&top, &left, &right, &bottom);
  auto side = [](int16_t* width, int16_t* kind, int32_t value, const BorderEdge& edge) {
    *width = static_cast<int16_t>(value);
    *kind = value > 0 ? edge.style : static_cast<int16_t>(CSS_KW_NONE);
  };
  side(&half->borderTopWidth, &half->borderTopStyle, top, borders_.top);
  side(&half->borderLeftWidth, &half->borderLeftStyle, left, borders_.left);
  side(&half->borderRightWidth, &half->borderRightStyle, right, borders_.right);
  side(&half->borderBottomWidth, &half->borderBottomStyle, bottom, borders_.bottom);
  return true;
}

ComputedStyle* CollapsingTableCellBox::GetLayoutStyle() const noexcept {
  const auto* record = static_cast<const TableCellRecord*>(GetLayoutRecord());
  if (record && record->half_border_style) return record->half_border_style.get();
  return TableCellBox::GetLayoutStyle();
}

// Columns.

int32_t TableColumnBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                               int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  if (!element || !context) return LAYOUT_ABORT;
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  TableContent* table = TableBeingLaidOut(element);
  if (!table) return LAYOUT_CONTINUE;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  if (!style) return LAYOUT_ABORT;
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  SetColumnGroup(style->display == CSS_KW_TABLE_COLUMN_GROUP);
  column_flags_ &= ~COLUMN_CHILDREN;
  if (table->IsCollapsed()) {
    const BorderSet borders = BorderSetOf(*style);
    if (HasDrawnBorder(borders)) {
      Own<BorderSet> made = MakeOwn<BorderSet>(borders);
      if (!made) return LAYOUT_ABORT;
      SetBorders(std::move(made));
    } else {
      SetBorders(nullptr);
    }
  }
  background_.image = style->backgroundImage;
  background_.color = style->backgroundColor;
  background_.y_position = style->backgroundPositionY;
  background_.y_size = style->backgroundSizeY;
  background_.x_position = style->backgroundPositionX;
  background_.x_size = style->backgroundSizeX;
  background_.repeat = style->backgroundRepeat;
  background_.attachment = style->backgroundAttachment;
  background_.flags = style->backgroundFlags;
  width_ = context->table_setting_ttt == 2 && style->width != ComputedStyle::AUTO_16 ? style->width
                                                                                     : WIDTH_AUTO;
  if (resume == element) resume = nullptr;
  const int32_t status = LayoutBox::ReflowChildren(this, node, context, resume, resume_value);
  if (status != LAYOUT_CONTINUE) return status;
  return FinishLayout(context, 0);
}

int32_t TableColumnBox::FinishLayout(LayoutContext* /*context*/, int32_t /*value*/) noexcept {
  MarkupNode* element = GetElement();
  TableContent* table = TableBeingLaidOut(element);
  if (!element || !table) return LAYOUT_CONTINUE;
  MarkupNode* parent = element->ParentNode();
  LayoutNode* parent_box = parent ? parent->GetLayoutBox() : nullptr;
  auto* group = parent_box && parent_box->IsTableColumn() ? static_cast<TableColumnBox*>(parent_box)
                                                          : nullptr;
  if (group && group->IsColumnGroup()) group->column_flags_ |= COLUMN_CHILDREN;
  if (column_flags_ & COLUMN_CHILDREN) return LAYOUT_CONTINUE;
  const int32_t type = element->Type();
  int32_t span = 1;
  if (type == HTML_ELEMENT_COL || type == HTML_ELEMENT_COLGROUP) {
    span = NumberAttribute(element, HTML_ATTRIBUTE_SPAN, 1);
    if (span <= 0) span = 1;
  }
  const int32_t css_width = width_ == WIDTH_AUTO ? 0 : width_;
  return table->AddColumnElements(this, span, css_width) ? LAYOUT_CONTINUE : LAYOUT_ABORT;
}

// Row groups.

int32_t TableRowGroupBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                 int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  if (!element || !context) return LAYOUT_ABORT;
  TableContent* table = TableBeingLaidOut(element);
  if (!table) return BaseLayout(this, node, context);
  if (resume && resume != element && FindGroupRecord()) {
    const int32_t status = LayoutBox::ReflowChildren(this, node, context, resume, resume_value);
    if (status != LAYOUT_CONTINUE) return status;
    return FinishLayout(context, 0);
  }
  TableRowGroupRecord* record = BeginPartPass<TableRowGroupRecord>(this, node, context);
  if (!record) return LAYOUT_ABORT;
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  record->collapsed = table->IsCollapsed();
  const TableLayoutInfo* info = table->GetLayoutInfo();
  record->spacing = record->collapsed || !info ? 0 : info->vertical_spacing;
  record->position = 0;
  record->saved_height = GetHeight();
  // Header groups stand above the other rows and footer groups below,
  // wherever they stand in the source.
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  const int32_t display = style ? style->display : 0;
  table->BeginRowGroup(this,
                       display == CSS_KW_TABLE_HEADER_GROUP   ? TableContent::RowGroupKind::HEADER
                       : display == CSS_KW_TABLE_FOOTER_GROUP ? TableContent::RowGroupKind::FOOTER
                                                              : TableContent::RowGroupKind::BODY);
  rows_.UnlinkAll();
  const int32_t status = LayoutBox::ReflowChildren(this, node, context, nullptr, 0);
  if (status != LAYOUT_CONTINUE) {
    if (status == LAYOUT_ABORT) ReleaseLayoutRecord();
    return status;
  }
  return FinishLayout(context, 0);
}

int32_t TableRowGroupBox::FinishLayout(LayoutContext* /*context*/, int32_t /*value*/) noexcept {
  if (TableRowGroupRecord* record = FindGroupRecord()) record->saved_height = GetHeight();
  ReleaseLayoutRecord();
  return LAYOUT_CONTINUE;
}

// Rows.

int32_t TableRowBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                            int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  if (!element || !context) return LAYOUT_ABORT;
  TableContent* table = TableBeingLaidOut(element);
  if (!table) return BaseLayout(this, node, context);
  if (resume && resume != element && FindRowRecord()) {
    const int32_t status = LayoutBox::ReflowChildren(this, node, context, resume, resume_value);
    if (status != LAYOUT_CONTINUE) return status;
    return FinishLayout(context, 0);
  }
  TableRowRecord* record = BeginPartPass<TableRowRecord>(this, node, context);
  if (!record) return LAYOUT_ABORT;
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  record->saved_top = GetTop();
  record->saved_height = GetHeight();
  record->saved_baseline = GetStoredBaseline();
  // Only paged media keep marks in the flag word from one pass to the next.
  flags_ = context->paged_medium != PAGED_NONE ? flags_ & (ROW_BREAK_BEFORE | ROW_NEW_PAGE) : 0;
  SetHeight(0);
  cells_.UnlinkAll();
  column_count_ = 0;
  SetWrappedRow(false);

  TableRowGroupBox* group = GroupAbove(element);
  record->column = 0;
  record->x = table->GetRowAreaStart();
  record->row_start = record->x;
  if (group) group->AddRow(this);
  if (table->GetFlags() & TableContent::FLAG_ROWS_BY_TABLE) {
    // The table placed its rows itself: the row keeps the height it got.
    GrowHeight(group, record->saved_height);
    record->fixed_height = 1;
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  // Rows of collapsed tables keep their borders for their cells to meet.
  if (auto* collapsing = dynamic_cast<CollapsingTableRowBox*>(this); collapsing && style) {
    *collapsing->MutableBorders() = BorderSetOf(*style);
  }
  SetStyleHeight(style && style->height > 0);
  // A row's height is the least it has: taller cells still grow it.
  if (style && style->height > 0 && !record->fixed_height) {
    ExtendForSpans(group, style->height, -1, false);
  }
  const int32_t status = LayoutBox::ReflowChildren(this, node, context, nullptr, 0);
  if (status != LAYOUT_CONTINUE) {
    if (status == LAYOUT_ABORT) ReleaseLayoutRecord();
    return status;
  }
  return FinishLayout(context, 0);
}

void TableRowBox::AlignCells(const TableContent* table) noexcept {
  const bool wrapped = IsWrapped(table);
  const int32_t baseline = GetStoredBaseline();
  for (ListItem* item = cells_.First(); item; item = item->Next()) {
    auto* cell = static_cast<TableCellBox*>(item);
    const int32_t span = wrapped ? 1 : cell->GetRowspan();
    int32_t available = span > 1 ? DistanceToRow(span) : GetHeight();
    int32_t wrap_offset = 0;
    if (wrapped) {
      available = GetWrappedLineHeight(cell);
      wrap_offset = GetWrapOffset(cell);
    }
    const int32_t offset =
        TableCellBox::AlignOffset(cell->GetAlignment(), available, cell->GetContentHeight(),
                                  baseline, cell->GetContentBaseline());
    cell->SetAlignOffset(Clamp32(int64_t{offset} + wrap_offset));
  }
}

namespace {

// The cells of earlier rows whose spans reach down into the row align
// again over the rows they now span.
void AlignSpanningCells(TableRowBox* row, const TableContent* table, int32_t widest) noexcept {
  int32_t distance = 2;
  for (TableRowBox* earlier = row->GetPreviousRow(); earlier && distance <= widest;
       earlier = earlier->GetPreviousRow(), ++distance) {
    if (earlier->IsWrapped(table)) continue;
    for (ListItem* item = earlier->Cells()->First(); item; item = item->Next()) {
      auto* cell = static_cast<TableCellBox*>(item);
      const int32_t span = cell->GetRowspan();
      if (span < distance) continue;
      const int32_t offset = TableCellBox::AlignOffset(
          cell->GetAlignment(), earlier->DistanceToRow(span), cell->GetContentHeight(),
          earlier->GetStoredBaseline(), cell->GetContentBaseline());
      cell->SetAlignOffset(offset);
    }
  }
}

// Cells of earlier rows whose spans end in the row (or reach past it at
// the end of the group) and need more height than their rows give make the
// row taller.
void GrowForSpanningCells(TableRowBox* row, TableRowGroupBox* group, int32_t widest,
                          bool group_end) noexcept {
  TableRowRecord* record = row->FindRowRecord();
  const bool fixed =
      (row->GetRowFlags() & TableRowBox::ROW_FIXED_HEIGHT) || (record && record->fixed_height != 0);
  if (fixed) return;
  int32_t distance = 2;
  for (TableRowBox* earlier = row->GetPreviousRow(); earlier && distance <= widest;
       earlier = earlier->GetPreviousRow(), ++distance) {
    for (ListItem* item = earlier->Cells()->First(); item; item = item->Next()) {
      auto* cell = static_cast<TableCellBox*>(item);
      const int32_t span = cell->GetRowspan();
      if (span != distance && !(group_end && span > distance)) continue;
      const int64_t needed = int64_t{cell->GetContentHeight()} - earlier->DistanceToRow(distance);
      if (needed > 0) row->GrowHeight(group, Clamp32(needed));
    }
  }
}

// The cells of the row above that end on the row's top line learn of it,
// each from the cells of the row over its own columns: both rows hold
// their cells in column order, so one walk along each does.
void AskCellsAbove(TableRowBox* row, TableContent* table) noexcept {
  TableRowBox* above_row = row->GetPreviousRow();
  if (!above_row || !table || !table->IsCollapsed()) return;
  auto ends_before = [](ListItem* at, int32_t column) {
    auto* cell = static_cast<TableCellBox*>(at);
    return cell->GetFirstColumn() + cell->GetColspan() <= column;
  };
  ListItem* up = above_row->Cells()->First();
  bool again = false;
  for (ListItem* item = row->Cells()->First(); item; item = item->Next()) {
    auto* cell = dynamic_cast<CollapsingTableCellBox*>(static_cast<TableCellBox*>(item));
    if (!cell) continue;
    const int32_t first = cell->GetFirstColumn();
    const int32_t end = first + cell->GetColspan();
    while (up && ends_before(up, first)) up = up->Next();
    for (ListItem* at = up; at; at = at->Next()) {
      auto* above = dynamic_cast<CollapsingTableCellBox*>(static_cast<TableCellBox*>(at));
      if (!above) continue;
      if (above->GetFirstColumn() >= end) break;
      if (above->GetRowspan() == 1 && above->AskLineBelow(cell->GetOwnTop())) again = true;
    }
  }
  // A wider line under the row above makes that row taller.
  if (again) table->RequestRelayout();
}

}  // namespace

int32_t TableRowBox::FinishLayout(LayoutContext* context, int32_t /*value*/) noexcept {
  TableRowRecord* record = FindRowRecord();
  TableContent* table = TableBeingLaidOut(GetElement());
  TableRowGroupBox* group = GroupAbove(GetElement());
  TableRowGroupRecord* group_record = group ? group->FindGroupRecord() : nullptr;
  bool last_row = true;
  for (MarkupNode* after = GetElement() ? GetElement()->NextSiblingNode() : nullptr;
       after && last_row; after = after->NextSiblingNode()) {
    if (after->IsElement()) last_row = false;
  }
  if (group_record && !IsWrapped(table)) {
    GrowForSpanningCells(this, group, group_record->widest_span, last_row);
  }
  AskCellsAbove(this, table);
  SetStoredBaseline(GetBaseline());
  AlignCells(table);
  if (group_record) AlignSpanningCells(this, table, group_record->widest_span);
  if (record && (GetTop() != record->saved_top || GetHeight() != record->saved_height)) {
    // The lines after a row that moved or changed size are laid out again.
    if (context && context->resume_offset == 0) context->resume_offset = 1;
    if (InvalidationTarget* target = InvalidationTarget::Current()) {
      int32_t tx = 0;
      int32_t ty = 0;
      target->GetViewTranslation(&tx, &ty);
      const int64_t top = std::min(GetTop(), record->saved_top);
      const int64_t bottom = std::max(int64_t{GetTop()} + GetHeight(),
                                      int64_t{record->saved_top} + record->saved_height);
      BoxRect strip;
      strip.x = static_cast<int16_t>(std::clamp<int32_t>(tx, INT16_MIN, INT16_MAX));
      strip.width = static_cast<uint16_t>(
          std::clamp<int32_t>(table ? table->GetWidth() : 0, 0, BoxRect::UNLIMITED_WIDTH));
      strip.y = Clamp32(ty + top);
      strip.height = Clamp32(bottom - top);
      target->Invalidate(strip, InvalidationTarget::LAYOUT_CHANGE);
    }
  }
  if (table) table->EndRow();
  ReleaseLayoutRecord();
  return LAYOUT_CONTINUE;
}

// Cells.

int32_t TableCellBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                             int32_t resume_value) noexcept {
  const int32_t status = LayOutCell(node, context, resume, resume_value);
  // A failed pass leaves no record behind; the document lays out again.
  if (status == LAYOUT_ABORT) DropLayoutRecords();
  return status;
}

int32_t TableCellBox::LayOutCell(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                 int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  BoxContent* content = GetContent();
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!element || !content || !cascade || !context) return LAYOUT_ABORT;
  TableContent* table = TableBeingLaidOut(element);
  TableRowBox* row = RowAbove(element);
  if (!table || !row) return BaseLayout(this, node, context);
  if (resume && resume != element && GetLayoutRecord()) {
    const int32_t status =
        AsLayoutStatus(content->LayoutChildren(node, context, resume, resume_value));
    if (status != LAYOUT_CONTINUE) return status;
    return FinishLayout(context, 0);
  }
  TableCellRecord* record = RecordFor<TableCellRecord>(this, node);
  if (!record) return LAYOUT_ABORT;
  const bool was_dirty = element->HasState(LAYOUT_WAS_DIRTY_MARKS);
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  const ComputedStyle* style = cascade->GetStyle(node);
  if (!style) return LAYOUT_ABORT;
  TableRowGroupBox* group = GroupAbove(row->GetElement());

  const bool laid_out_before = width_ != WIDTH_UNSET;
  record->saved_x = x_;
  record->saved_width = width_;
  record->offset = context->resume_offset;
  context->resume_offset = 0;

  int32_t x = 0;
  int32_t width = 0;
  const bool halves_unknown = GetWidth() == WIDTH_UNSET;
  if (!row->PlaceCell(context, table, this, GetColspan(), GetRowspan(),
                      CellCssWidth(context, *style, this), &x, &width)) {
    return LAYOUT_ABORT;
  }
  if (!ResolveBorders(*style, row, table)) return LAYOUT_ABORT;
  if (auto* collapsing = dynamic_cast<CollapsingTableCellBox*>(this)) {
    if (halves_unknown && style->width > 0 && style->boxSizing != CSS_KW_BORDER_BOX &&
        CellCssWidth(context, *style, this) > 0) {
      collapsing->WidenForResolvedEdges(*style, table);
    }
    if (!collapsing->TakeHalfBorders(*style)) return LAYOUT_ABORT;
  }
  // A row split across pages keeps its cells at the top of each part.
  SetAlignment((row->GetRowFlags() & TableRowBox::ROW_SPLIT) ? ALIGN_TOP
                                                             : AlignmentFor(style->verticalAlign));
  if (table->GetFlags() & TableContent::FLAG_RIGHT_TO_LEFT) {
    SetPlacement(std::max(0, table->GetWidth() - x - width), width);
  }
  // A cell's height is the least its row (or its last spanned row) has.
  if (style->height > 0 && (GetRowspan() == 1 || row->IsWrapped(table))) {
    row->SetStyleHeight(true);
    const int32_t wrap = row->IsWrapped(table) ? row->GetWrapOffset(this) : 0;
    // The height is the content's: the padding and the borders (their
    // halves when collapsed) come on top unless the box sizing says not.
    const ComputedStyle* laid = GetLayoutStyle();
    const int32_t extras = laid && style->boxSizing != CSS_KW_BORDER_BOX
                               ? content_extras::Top(laid) + content_extras::Bottom(laid)
                               : 0;
    row->ExtendForSpans(group, Clamp32(int64_t{style->height} + extras + wrap), -1, false);
  }
  if (InvalidationTarget* target = InvalidationTarget::Current()) {
    record->translated_x = x_;
    record->translated_y = row->GetTop();
    record->translated = true;
    target->Translate(record->translated_x, record->translated_y);
  }

  // Unchanged, only its row learns its height again.
  const bool must_lay_out = was_dirty || !laid_out_before || record->saved_width != width_;
  return LayOutContentOrKeep(node, context, must_lay_out, false);
}

int32_t TableCellBox::FinishLayout(LayoutContext* context, int32_t /*value*/) noexcept {
  auto* record = static_cast<TableCellRecord*>(GetLayoutRecord());
  BoxContent* content = GetContent();
  if (!record || !content) return LAYOUT_CONTINUE;
  const int32_t status = content->FinishLayout(context);
  if (status == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  if (status != CONTENT_DONE && status != CONTENT_UNCHANGED) return status;
  TableContent* table = TableBeingLaidOut(GetElement());
  if (table && context && context->table_setting_ttt == 1 && GetColspan() == 1) {
    table->SetColumnContentWidth(GetFirstColumn(), *content);
  }
  if (TableRowBox* row = RowAbove(GetElement())) {
    TableRowGroupBox* group = GroupAbove(row->GetElement());
    const int32_t span = GetRowspan();
    if (span == 1 || row->IsWrapped(table)) {
      const int32_t wrap = row->IsWrapped(table) ? row->GetWrapOffset(this) : 0;
      // A baseline-aligned cell needs its part above the baseline over the
      // row's baseline and its part below under it.
      const int32_t above = GetAlignment() == ALIGN_BASELINE && wrap == 0
                                ? std::clamp(GetContentBaseline(), 0, GetContentHeight())
                                : -1;
      row->ExtendForSpans(group, Clamp32(int64_t{GetContentHeight()} + wrap), above, false);
    } else {
      row->ExtendForSpans(group, -span, -1, true);
      if (TableRowGroupRecord* group_record = group ? group->FindGroupRecord() : nullptr) {
        group_record->widest_span = std::max(group_record->widest_span, span);
      }
    }
  }
  if (record->translated) {
    if (InvalidationTarget* target = InvalidationTarget::Current()) {
      target->Translate(-record->translated_x, -record->translated_y);
    }
  }
  if (context && context->resume_offset == 0) {
    context->resume_offset =
        record->saved_x == x_ && record->saved_width == width_ ? record->offset : 1;
  }
  DropLayoutRecords();
  return LAYOUT_CONTINUE;
}

void TableCellBox::ReportContentWidths(LayoutContext* context, int32_t which, int32_t minimum,
                                       int32_t maximum, int32_t /*offset*/,
                                       int32_t /*extra*/) noexcept {
  if (!(which & 1) || !context) return;
  TableContent* table = TableBeingLaidOut(GetElement());
  LayoutCascade* cascade = LayoutCascade::Current();
  const LayoutRecord* record = GetLayoutRecord();
  const ComputedStyle* style =
      cascade && record ? cascade->GetStyle(record->GetCascadeNode()) : nullptr;
  if (!table || !style) return;
  // A cell whose widths could not be kept leaves the table to lay out
  // again; nothing half-made stays.
  (void)table->AddCellWidths(GetFirstColumn(), GetColspan(), CellCssWidth(context, *style, this),
                             minimum, minimum, maximum);
}

// Captions.

namespace {

int32_t Positive(int32_t value) noexcept { return value > 0 ? value : 0; }

int32_t CaptionExtras(const ComputedStyle& style) noexcept {
  auto border = [](int16_t width, int16_t kind) {
    return kind == CSS_KW_NONE || kind == CSS_KW_HIDDEN || kind == 0 ? 0 : Positive(width);
  };
  return Positive(style.paddingLeft) + Positive(style.paddingRight) +
         border(style.borderLeftWidth, style.borderLeftStyle) +
         border(style.borderRightWidth, style.borderRightStyle);
}

// The caption's border-box width across a table of the width.
int32_t CaptionWidth(const ComputedStyle& style, int32_t table_width) noexcept {
  const int64_t extras = CaptionExtras(style);
  const bool content_box = style.boxSizing != CSS_KW_BORDER_BOX;
  int64_t width;
  if (style.width == ComputedStyle::AUTO_16 || style.width < -100) {
    width = int64_t{table_width} - style.marginLeft - style.marginRight;
  } else if (style.width < 0) {
    width = int64_t{table_width} * -style.width / 100 + (content_box ? extras : 0);
  } else {
    width = int64_t{style.width} + (content_box ? extras : 0);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(width, 0, 0x7FFF));
}

}  // namespace

int32_t TableCaptionBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                int32_t resume_value) noexcept {
  const int32_t status = LayOutCaption(node, context, resume, resume_value);
  // A failed pass leaves no record behind; the document lays out again.
  if (status == LAYOUT_ABORT) DropLayoutRecords();
  return status;
}

int32_t TableCaptionBox::LayOutCaption(CascadeNode* node, LayoutContext* context,
                                       MarkupNode* resume, int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  BoxContent* content = GetContent();
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!element || !content || !cascade || !context) return LAYOUT_ABORT;
  TableContent* table = TableBeingLaidOut(element);
  if (!table) return BaseLayout(this, node, context);
  if (resume && resume != element && GetLayoutRecord()) {
    const int32_t status =
        AsLayoutStatus(content->LayoutChildren(node, context, resume, resume_value));
    if (status != LAYOUT_CONTINUE) return status;
    return FinishLayout(context, 0);
  }
  TableCaptionRecord* record = RecordFor<TableCaptionRecord>(this, node);
  if (!record) return LAYOUT_ABORT;
  const bool was_dirty = element->HasState(LAYOUT_WAS_DIRTY_MARKS);
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  const ComputedStyle* style = cascade->GetStyle(node);
  if (!style) return LAYOUT_ABORT;
  const bool laid_out_before = width_word_ != 0xFFFF;
  record->saved_width = GetWidth();
  record->saved_height = GetHeight();
  record->offset = context->resume_offset;
  context->resume_offset = 0;

  const int32_t width = CaptionWidth(*style, table->GetWidth());
  SetPlacement(width, style->marginLeft, style->captionSide);
  margin_top_ = static_cast<int16_t>(std::clamp<int32_t>(style->marginTop, INT16_MIN, INT16_MAX));
  margin_bottom_ =
      static_cast<int16_t>(std::clamp<int32_t>(style->marginBottom, INT16_MIN, INT16_MAX));
  GetBoxSide()->SetBoxWidth(width);
  table->BeginCaption(this, IsTopCaption());

  const bool must_lay_out = was_dirty || !laid_out_before || record->saved_width != width;
  return LayOutContentOrKeep(node, context, must_lay_out, true);
}

int32_t TableCaptionBox::FinishLayout(LayoutContext* context, int32_t /*value*/) noexcept {
  auto* record = static_cast<TableCaptionRecord*>(GetLayoutRecord());
  BoxContent* content = GetContent();
  if (!record || !content) return LAYOUT_CONTINUE;
  const int32_t status = content->FinishLayout(context);
  if (status == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  if (status != CONTENT_DONE && status != CONTENT_UNCHANGED) return status;
  if (context && context->resume_offset == 0) {
    context->resume_offset =
        record->saved_width == GetWidth() && record->saved_height == GetHeight() ? record->offset
                                                                                 : 1;
  }
  DropLayoutRecords();
  return LAYOUT_CONTINUE;
}
