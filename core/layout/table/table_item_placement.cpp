// Where the table's items stand once its rows are laid out: top captions
// above the table's borders, the row groups inside them one spacing apart,
// the other captions below; a table taller than its rows shares the rest
// of its height among them. The parts answer their places from here.
#include <algorithm>
#include <cstdint>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"

namespace {

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

TableRowGroupBox* AsGroup(ListItem* item) noexcept {
  return dynamic_cast<TableRowGroupBox*>(item);
}

TableCaptionBox* AsCaption(ListItem* item) noexcept {
  return dynamic_cast<TableCaptionBox*>(item);
}

// The rows of a group stand one spacing apart from its top.
void StackRows(TableRowGroupBox* group, int32_t spacing) noexcept {
  int64_t top = 0;
  for (ListItem* item = group->Rows()->First(); item; item = item->Next()) {
    auto* row = static_cast<TableRowBox*>(item);
    row->SetTop(Clamp32(top));
    top += int64_t{row->GetHeight()} + spacing;
  }
}

// The part's parent element's box when it is of the wanted kind.
LayoutNode* ParentBox(const LayoutNode* box) noexcept {
  MarkupNode* element = box->GetElement();
  MarkupNode* parent = element ? element->ParentNode() : nullptr;
  return parent ? parent->GetLayoutBox() : nullptr;
}

const TableRowGroupBox* GroupOfRow(const LayoutNode* row) noexcept {
  LayoutNode* box = ParentBox(row);
  return box && box->IsTableRowGroup() ? static_cast<const TableRowGroupBox*>(box) : nullptr;
}

}  // namespace

void TableRowGroupBox::SetPlacement(int32_t x, int32_t y, int32_t width) noexcept {
  x_ = x;
  y_ = y;
  width_ = std::max(width, 0);
}

int32_t TableRowBox::GetWidth() const noexcept {
  const TableRowGroupBox* group = GroupOfRow(this);
  return group ? group->GetWidth() : 0;
}

void TableContent::PlaceItems() noexcept {
  if (!info_) return;
  const int32_t spacing = info_->vertical_spacing;
  vertical_spacing_ = spacing;
  row_area_x_ = GetRowAreaStart();
  row_area_width_ = std::max(0, GetRowAreaEnd() - row_area_x_);
  int32_t top, left, right, bottom;
  GetBorderWidths(&top, &left, &right, &bottom);
  const bool separate = !IsCollapsed();
  const int64_t inside_top = int64_t{top} + (separate ? style_.padding_top : 0);
  const int64_t inside_bottom = int64_t{bottom} + (separate ? style_.padding_bottom : 0);

  // The rows first take what the table's own height asks beyond them.
  int32_t groups = 0;
  int64_t rows_extent = 0;
  int32_t row_count = 0;
  int32_t first_item_rows = -1;
  for (ListItem* item = items_.First(); item; item = item->Next()) {
    TableRowGroupBox* group = AsGroup(item);
    if (!group) continue;
    ++groups;
    rows_extent += group->GetHeight() + int64_t{spacing};
    int32_t rows = 0;
    for (ListItem* row = group->Rows()->First(); row; row = row->Next()) ++rows;
    if (first_item_rows < 0 && rows > 0) first_item_rows = rows;
    row_count += rows;
  }
  const int64_t wanted = info_->height > 0 ? info_->height : 0;
  const int64_t rows_box = inside_top + inside_bottom + (groups > 0 ? rows_extent + spacing : 0);
  if (row_count > 0 && wanted > rows_box && !(flags_ & FLAG_ROWS_BY_TABLE)) {
    void* block = CoreAlloc(sizeof(TableRowHeight) * static_cast<size_t>(row_count));
    // Without room for the shares the rows keep their heights.
    if (block) {
      auto* heights = static_cast<TableRowHeight*>(block);
      int32_t at = 0;
      for (ListItem* item = items_.First(); item; item = item->Next()) {
        TableRowGroupBox* group = AsGroup(item);
        if (!group) continue;
        for (ListItem* row = group->Rows()->First(); row; row = row->Next()) {
          auto* table_row = static_cast<TableRowBox*>(row);
          heights[at++] =
              TableRowHeight{table_row->GetHeight(), 0, table_row->HasStyleHeight()};
        }
      }
      // The spacing between groups is the spacing between their rows.
      DistributeRowHeights(heights, row_count, std::max(first_item_rows, 0), Clamp32(wanted));
      at = 0;
      for (ListItem* item = items_.First(); item; item = item->Next()) {
        TableRowGroupBox* group = AsGroup(item);
        if (!group) continue;
        for (ListItem* row = group->Rows()->First(); row; row = row->Next()) {
          static_cast<TableRowBox*>(row)->SetHeight(heights[at++].height);
        }
        StackRows(group, spacing);
        for (ListItem* row = group->Rows()->First(); row; row = row->Next()) {
          auto* table_row = static_cast<TableRowBox*>(row);
          table_row->AlignCells(this);
        }
      }
      CoreFree(block);
    }
  }

  int64_t y = 0;
  ListItem* item = items_.First();
  // Top captions, each between its margins.
  for (; item; item = item->Next()) {
    TableCaptionBox* caption = AsCaption(item);
    if (!caption || !caption->IsTopCaption()) break;
    y += caption->GetMarginTop();
    caption->SetY(Clamp32(y));
    y += int64_t{caption->GetHeight()} + caption->GetMarginBottom();
  }
  const int64_t box_top = y;
  y += inside_top;
  bool any_group = false;
  for (; item; item = item->Next()) {
    TableRowGroupBox* group = AsGroup(item);
    if (!group) break;
    any_group = true;
    y += spacing;
    group->SetPlacement(row_area_x_, Clamp32(y), row_area_width_);
    y += group->GetHeight();
  }
  if (any_group) y += spacing;
  y += inside_bottom;
  // A height asked of the table is the least its box has.
  y = std::max(y, box_top + wanted);
  for (; item; item = item->Next()) {
    TableCaptionBox* caption = AsCaption(item);
    if (!caption) continue;
    y += caption->GetMarginTop();
    caption->SetY(Clamp32(y));
    y += int64_t{caption->GetHeight()} + caption->GetMarginBottom();
  }
  height_ = Clamp32(std::max<int64_t>(y, 0));
}

int32_t TableContent::GetFirstRowTop() const noexcept {
  for (const ListItem* item = items_.First(); item; item = item->Next()) {
    if (auto* group = dynamic_cast<const TableRowGroupBox*>(item)) return group->GetY();
  }
  return 0;
}

int32_t TableContent::GetRowsBottom() const noexcept {
  for (const ListItem* item = items_.Last(); item; item = item->Previous()) {
    if (auto* group = dynamic_cast<const TableRowGroupBox*>(item)) {
      return Clamp32(int64_t{group->GetY()} + group->GetHeight());
    }
  }
  return 0;
}

int32_t TableContent::GetFirstRowBaseline() const noexcept {
  for (const ListItem* item = items_.First(); item; item = item->Next()) {
    auto* group = dynamic_cast<const TableRowGroupBox*>(item);
    if (!group) continue;
    const auto* row = static_cast<const TableRowBox*>(
        const_cast<TableRowGroupBox*>(group)->Rows()->First());
    if (!row) continue;
    return Clamp32(std::min<int64_t>(
        int64_t{group->GetY()} + row->GetTop() + row->GetStoredBaseline(), 32766));
  }
  return -32768;
}

int32_t TableContent::GetBaseline() noexcept {
  const int32_t baseline = GetFirstRowBaseline();
  if (baseline != -32768) return baseline;
  // Without rows: the bottom of the table's box.
  return std::min(height_, 32767);
}

bool TablePartOffset(const LayoutNode* box, bool inside, int32_t* x, int32_t* y) noexcept {
  *x = 0;
  *y = 0;
  if (box->IsTableCell()) {
    const auto* cell = static_cast<const TableCellBox*>(box);
    const LayoutNode* row = ParentBox(box);
    const TableRowGroupBox* group = row && row->IsTableRow() ? GroupOfRow(row) : nullptr;
    *x = cell->GetX() - (group ? group->GetX() : 0);
    // A cell of a wrapped row stands on its line of cells; what lies
    // inside it stands where the alignment moved it in the row.
    const auto* table_row =
        row && row->IsTableRow() ? static_cast<const TableRowBox*>(row) : nullptr;
    const int32_t line = table_row && table_row->IsWrappedRow() ? table_row->GetWrapOffset(cell) : 0;
    *y = inside ? std::max(cell->GetAlignOffset(), line) : line;
    return true;
  }
  if (box->IsTableRow()) {
    *y = static_cast<const TableRowBox*>(box)->GetTop();
    return true;
  }
  if (box->IsTableRowGroup()) {
    const auto* group = static_cast<const TableRowGroupBox*>(box);
    *x = group->GetX();
    *y = group->GetY();
    return true;
  }
  if (box->IsTableCaption()) {
    const auto* caption = static_cast<const TableCaptionBox*>(box);
    *x = caption->GetMarginLeft();
    *y = caption->GetY();
    return true;
  }
  return false;
}

namespace {

// A row's or group's rectangle: its own size at its place in the table,
// then the table's place in the document.
bool PartRect(LayoutNode* part, int32_t kind, LayoutRect* out) noexcept {
  *out = LayoutRect{};
  if (kind < BOX_RECT_BOUNDING || kind > BOX_RECT_BORDER) return false;
  int64_t dx = 0, dy = 0;
  for (LayoutNode* at = part; at;) {
    int32_t px = 0, py = 0;
    if (!TablePartOffset(at, false, &px, &py)) break;
    dx += px;
    dy += py;
    at = ParentBox(at);
    if (at && at->GetTableContent()) {
      auto* table = dynamic_cast<LayoutBox*>(at);
      if (!table) return false;
      int32_t tx = 0, ty = 0;
      (void)table->GetOffsetFromAncestor(&tx, &ty, nullptr, 0);
      dx += tx;
      dy += ty;
      *out = LayoutRect{Clamp32(dx), Clamp32(dy), Clamp32(dx + part->GetWidth()),
                        Clamp32(dy + part->GetHeight())};
      return true;
    }
  }
  return false;
}

}  // namespace

bool TableRowBox::GetRect(PageDocumentHost* /*document*/, int32_t kind, LayoutRect* out,
                          int32_t /*first*/, int32_t /*second*/) noexcept {
  return PartRect(this, kind, out);
}

bool TableRowGroupBox::GetRect(PageDocumentHost* /*document*/, int32_t kind, LayoutRect* out,
                               int32_t /*first*/, int32_t /*second*/) noexcept {
  return PartRect(this, kind, out);
}
