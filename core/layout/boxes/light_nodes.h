// The layout nodes without a content object: text, line breaks, text
// groups, placeholders, the options of a select, and the table parts that
// only hold cells or rows. A node names its element (table parts through a
// tagged record while they are laid out); deleting it clears the element's
// link when that still names the node.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/strings/uni_char.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/boxes/border_set.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/text/text_box_layout.h"
#include "core/layout/text/text_box_words.h"

class SelectContent;
class TableCellBox;
class TableContent;
class TableRowGroupBox;
class TableRowGroupRecord;
class TableRowRecord;

// Base layout for a node without content.
int32_t BaseLayout(LayoutNode* box, CascadeNode* node, LayoutContext* context) noexcept;

// The layout of a node without geometry of its own: base layout, its dirty
// marks cleared, then its children (a resume at its own element is none).
int32_t LayoutChildrenOnly(LayoutNode* box, CascadeNode* node, LayoutContext* context,
                           MarkupNode* resume, int32_t resume_value) noexcept;

// A node that holds only its element.
class ElementNode : public LayoutNode {
 public:
  explicit ElementNode(MarkupNode* element) noexcept : element_(element) {}
  ~ElementNode() override;

  MarkupNode* GetElement() const noexcept override { return element_; }
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* /*resume*/,
                 int32_t /*resume_value*/) noexcept override {
    return BaseLayout(this, node, context);
  }

 private:
  MarkupNode* element_;
};

// A node whose element field takes a layout record during a pass.
class TaggedElementNode : public LayoutNode {
 public:
  explicit TaggedElementNode(MarkupNode* element) noexcept : element_(element) {}
  ~TaggedElementNode() override;

  void AttachLayoutRecord(Own<LayoutRecord> record) noexcept { element_.Attach(std::move(record)); }
  LayoutRecord* GetLayoutRecord() const noexcept { return element_.GetRecord(); }
  void ReleaseLayoutRecord() noexcept override { element_.Release(); }
  MarkupNode* GetElement() const noexcept override { return element_.GetElement(); }
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* /*resume*/,
                 int32_t /*resume_value*/) noexcept override {
    return BaseLayout(this, node, context);
  }

 private:
  TaggedElement element_;
};

// The words, their space widths and the text's flags are the TextBoxWords
// part.
class TextBox : public ElementNode, public TextBoxWords {
 public:
  using ElementNode::ElementNode;
  bool IsText() const noexcept override { return true; }

  // Cuts the words once, measures each once per mode and hands them to the
  // node's container; resume_value is where in the line an interrupted
  // pass stopped inside the text (its start position plus the width laid
  // out), or TEXT_RESUME_NONE.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  int32_t LayoutRun(const TextBoxRun& run, int32_t resume_value) noexcept;
  // The logical ends of the laid-out text; right_to_left_numbers counts
  // numbers as right to left.
  bool GetTextSelectionStart(TextSelectionPoint* point, bool right_to_left_numbers) const noexcept;
  bool GetTextSelectionEnd(TextSelectionPoint* point) const noexcept;
  // The same ends as the selection code takes them, with the offset in
  // the node's text; a nonzero value counts numbers as right to left.
  bool GetSelectionStart(SelectionPoint* point, int32_t value) noexcept override;
  bool GetSelectionEnd(SelectionPoint* point, int32_t value) noexcept override;
  int32_t GetLaidOutWidth() const noexcept { return width_; }
  int32_t GetStartPosition() const noexcept { return start_; }

 private:
  int32_t CutWords(const TextBoxRun& run, bool line_open) noexcept;
  int32_t PlaceWords(const TextBoxRun& run, bool resuming) noexcept;

  int32_t width_ = 0;
  int32_t start_ = 0;
  uni_char previous_ = 0;
};

class LineBreakBox : public ElementNode {
 public:
  using ElementNode::ElementNode;
  // Ends the line in its container and clears the floats its clear
  // attribute (1 left, 2 right, 3 both) or else its style names.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // A break is not walked within a line.
  int32_t Traverse(BoxTraversal* /*traversal*/, CascadeNode* /*node*/,
                   int32_t /*flags*/) noexcept override {
    return 0;
  }
};

class TextGroupBox : public ElementNode {
 public:
  using ElementNode::ElementNode;
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override {
    return LayoutChildrenOnly(this, node, context, resume, resume_value);
  }
  bool IsPassThrough() const noexcept override { return true; }
};

class PlaceholderBox : public ElementNode {
 public:
  using ElementNode::ElementNode;
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override {
    return LayoutChildrenOnly(this, node, context, resume, resume_value);
  }
  bool IsPassThrough() const noexcept override { return true; }
  bool IsPlaceholder() const noexcept override { return true; }
};

class OptGroupBox : public ElementNode {
 public:
  using ElementNode::ElementNode;
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override {
    return LayoutChildrenOnly(this, node, context, resume, resume_value);
  }
};

// An option of a select control: it keeps the index the control's content
// gave it.
class OptionBox : public ElementNode {
 public:
  // The select content adds the option; a negative index (out of memory)
  // is recorded in the document's parse state. The containing element's
  // box is told the index.
  // The colours are the option's style words (-1 for none).
  OptionBox(MarkupNode* element, SelectContent* select, LayoutPageDocument* document,
            int32_t text_colour = -1, int32_t background_colour = -1) noexcept;

  bool IsOption() const noexcept override { return true; }
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override {
    return LayoutChildrenOnly(this, node, context, resume, resume_value);
  }
  // Tells the containing element's box the stored index again.
  int32_t RegisterWithWml(LayoutPageDocument* document) noexcept override;
  void SetIndex(int32_t index) noexcept { index_ = index; }
  int32_t GetIndex() const noexcept { return index_; }
  int32_t GetTextColour() const noexcept { return text_colour_; }
  int32_t GetBackgroundColour() const noexcept { return background_colour_; }

 private:
  int32_t NotifyContainer(LayoutPageDocument* document) noexcept;

  int32_t text_colour_;
  int32_t background_colour_;
  int32_t index_;
};

// A table row: the item of its group's list of rows (deleting it through
// that item deletes the row), and the head of its cells.
class TableRowBox : public TaggedElementNode, public ListItem {
 public:
  static constexpr uint32_t ROW_SPAN_MASK = 0x1FF;
  static constexpr uint32_t ROW_SPANNED_INTO = 1u << 9;
  static constexpr uint32_t ROW_FIXED_HEIGHT = 0x400;
  static constexpr uint32_t ROW_REPAINT = 0x800;
  static constexpr uint32_t ROW_BREAK_BEFORE_AUTO = 1u << 12;
  static constexpr uint32_t ROW_BREAK_AFTER_AUTO = 1u << 13;
  static constexpr uint32_t ROW_BREAK_BEFORE = 1u << 14;
  static constexpr uint32_t ROW_NEW_PAGE = 1u << 15;
  static constexpr uint32_t ROW_SPLIT = 1u << 16;
  static constexpr int ROW_BASELINE_SHIFT = 17;
  // Bit 31 of the position word: the row's cells stand on several lines.
  static constexpr uint32_t ROW_WRAPPED = 1u << 31;
  // Bit 31 of the height word: the cells' overflow changed.
  static constexpr uint32_t ROW_OVERFLOW_CHANGED = 1u << 31;

  explicit TableRowBox(MarkupNode* element) noexcept : TaggedElementNode(element) {}
  ~TableRowBox() override;

  bool IsTableOrPart() const noexcept override { return true; }
  bool IsTableRow() const noexcept override { return true; }
  // The 31-bit height.
  int32_t GetHeight() const noexcept override { return static_cast<int32_t>(height_ & 0x7FFFFFFF); }
  void ClearRowMarks() noexcept override { flags_ &= ~(ROW_BREAK_BEFORE | ROW_NEW_PAGE); }
  uint32_t GetRowFlags() const noexcept { return flags_; }
  void SetRowFlags(uint32_t flags) noexcept { flags_ = flags; }
  ListHead* Cells() noexcept { return &cells_; }
  // The columns the row's cells took so far, which the factory limits.
  int32_t GetColumnCount() const noexcept { return column_count_; }
  void AddColumns(int32_t count) noexcept { column_count_ += count; }

  // The row's position in its group (31 bits) and its height, each kept
  // apart from its flag bit.
  int32_t GetTop() const noexcept { return static_cast<int32_t>(top_ & 0x7FFFFFFF); }
  void SetTop(int32_t top) noexcept;
  void SetHeight(int32_t height) noexcept;
  bool IsWrappedRow() const noexcept { return (top_ & ROW_WRAPPED) != 0; }
  void SetWrappedRow(bool wrapped) noexcept;
  // The baseline the row keeps in its flag word.
  int32_t GetStoredBaseline() const noexcept {
    return static_cast<int32_t>(flags_ >> ROW_BASELINE_SHIFT);
  }
  void SetStoredBaseline(int32_t baseline) noexcept;
  // The largest content baseline of the row's baseline-aligned cells;
  // without any, the lowest aligned content bottom; at most 32767.
  int32_t GetBaseline() const noexcept;
  // In a wrapped row: the tallest content on the cell's line of cells,
  // and the sum of the tallest contents of the lines above it.
  int32_t GetWrappedLineHeight(const TableCellBox* cell) const noexcept;
  int32_t GetWrapOffset(const TableCellBox* cell) const noexcept;
  // The row's record of the pass, made on first use; null when out of
  // memory.
  TableRowRecord* GetRowRecord() noexcept;
  TableRowRecord* FindRowRecord() const noexcept;
  // The row's cells wrap: its own mark, or the table's fitted columns.
  bool IsWrapped(const TableContent* table) const noexcept;

  // Places a cell at the row's next free column: its position and width
  // from the table's grid, the cell's CSS width handed to its columns, and
  // in wrap mode a new line when it does not fit. False when the grid
  // could not grow.
  bool PlaceCell(LayoutContext* context, TableContent* table, TableCellBox* cell, int32_t colspan,
                 int32_t rowspan, int32_t cell_width, int32_t* x, int32_t* width) noexcept;
  // Grows the row and moves the later rows of the group down with it.
  void GrowHeight(TableRowGroupBox* group, int32_t amount) noexcept;
  // What spanning cells need of the row: a negative height counts the rows
  // a cell spans, a positive one marks the row as spanned into; with above
  // (the part over the baseline, -1 for none) the extents grow. The row
  // grows to the height unless its height is fixed.
  void ExtendForSpans(TableRowGroupBox* group, int32_t height, int32_t above,
                      bool count_spans) noexcept;
  // From this row's top to the bottom of the n-th row counting this one,
  // stopping at the group's last row.
  int32_t DistanceToRow(int32_t n) const noexcept;
  // The cell covering the column among the row's own cells.
  TableCellBox* FindCell(int32_t column) const noexcept;
  TableRowBox* GetPreviousRow() const noexcept;

  // Joins its group at the group's position, starts its cells at the
  // table's row start and lays them out; the finish aligns them.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // The row's baseline, its cells aligned in it, the view told what moved,
  // and the table told the row is complete.
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;
  // Each cell's content moves down by its alignment in the row (or in the
  // rows it spans).
  void AlignCells(const TableContent* table) noexcept;
  // The row or one of its own cells asked for a height: a table taller
  // than its rows gives such a row nothing while others can grow.
  bool HasStyleHeight() const noexcept { return style_height_; }
  void SetStyleHeight(bool on) noexcept { style_height_ = on; }
  // As wide as its group; placed at its top in the group.
  int32_t GetWidth() const noexcept override;
  bool GetRect(PageDocumentHost* document, int32_t kind, LayoutRect* out, int32_t first,
               int32_t second) noexcept override;
  // Walked at its top in its group: its cells, each at its place.
  using LayoutNode::Traverse;
  void Traverse(BoxTraversal* traversal, CascadeNode* node, TableContent* table,
                bool last) noexcept;

 private:
  int32_t column_count_ = 0;
  bool style_height_ = false;
  uint32_t flags_ = 0;
  uint32_t top_ = 0;
  uint32_t height_ = 0;
  ListHead cells_;
};

class CollapsingTableRowBox : public TableRowBox {
 public:
  using TableRowBox::TableRowBox;
  const BorderSet& GetBorders() const noexcept { return borders_; }
  BorderSet* MutableBorders() noexcept { return &borders_; }
  // The parts of the row's collapsed borders inside it: the top and left
  // round up, the right and bottom down.
  void GetBorderHalves(int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) const noexcept;

 private:
  BorderSet borders_;
  // The collapsed row's two widths, kept in the record though nothing
  // reads them yet.
  [[maybe_unused]] int16_t first_width_ = 0;
  [[maybe_unused]] int16_t second_width_ = 0;
};

// A row group: its link to its table, and the head of its rows.
class TableRowGroupBox : public TaggedElementNode, public ListItem {
 public:
  explicit TableRowGroupBox(MarkupNode* element) noexcept : TaggedElementNode(element) {}
  ~TableRowGroupBox() override;

  bool IsTableOrPart() const noexcept override { return true; }
  bool IsTableRowGroup() const noexcept override { return true; }
  // The last row's bottom; 0 without rows.
  int32_t GetHeight() const noexcept override;
  ListHead* Rows() noexcept { return &rows_; }
  // The group's record of the pass, made on first use; null when out of
  // memory.
  TableRowGroupRecord* GetGroupRecord() noexcept;
  TableRowGroupRecord* FindGroupRecord() const noexcept;
  // Appends the row at the group's current position, which moves on by
  // the group's spacing.
  void AddRow(TableRowBox* row) noexcept;
  // A row of the group grew: the rows after it and the position move.
  void GrowFrom(TableRowBox* row, int32_t amount) noexcept;

  // Starts the group in its table, empties its rows and lays them out
  // again, spaced by the table's vertical spacing.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // The group keeps its height in its record, which then goes.
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;

  // Where the table placed the group: its rows' area across the table.
  void SetPlacement(int32_t x, int32_t y, int32_t width) noexcept;
  int32_t GetX() const noexcept { return x_; }
  int32_t GetY() const noexcept { return y_; }
  int32_t GetWidth() const noexcept override { return width_; }
  bool GetRect(PageDocumentHost* document, int32_t kind, LayoutRect* out, int32_t first,
               int32_t second) noexcept override;
  // Walked at its place in the table: its rows in order.
  void TraverseRows(BoxTraversal* traversal, CascadeNode* node, TableContent* table) noexcept;

 private:
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t width_ = 0;
  ListHead rows_;
};

// The background a column copies from its style.
struct ColumnBackground {
  uint32_t image = 0;
  int32_t color = -1;
  int32_t y_position = 0;
  int32_t y_size = INT32_MIN;
  int16_t x_position = 0;
  int16_t x_size = INT16_MIN;
  int16_t repeat = 140;
  int16_t attachment = 2;
  uint32_t flags = 0;
};

class TableColumnBox : public TaggedElementNode {
 public:
  static constexpr uint16_t COLUMN_GROUP = 1u << 1;
  // A column group whose col children gave its columns.
  static constexpr uint16_t COLUMN_CHILDREN = 1u << 2;
  static constexpr int16_t WIDTH_AUTO = -32768;

  explicit TableColumnBox(MarkupNode* element) noexcept : TaggedElementNode(element) {}
  ~TableColumnBox() override;

  bool IsTableOrPart() const noexcept override { return true; }
  bool IsTableColumn() const noexcept override { return true; }
  const ColumnBackground& GetBackground() const noexcept { return background_; }
  bool IsColumnGroup() const noexcept { return (column_flags_ & COLUMN_GROUP) != 0; }
  void SetColumnGroup(bool on) noexcept {
    column_flags_ = on ? column_flags_ | COLUMN_GROUP : column_flags_ & ~COLUMN_GROUP;
  }
  // Made when the table collapses its borders; owned.
  BorderSet* GetBorders() const noexcept { return borders_; }
  void SetBorders(Own<BorderSet> borders) noexcept;
  // The style width in table setting "ttt" 2, else WIDTH_AUTO.
  int16_t GetColumnWidth() const noexcept { return width_; }

  // Takes its group mark, borders (collapsed tables), background and
  // width from its style, then lays out its col children.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // Gives the table its columns (its span of them), unless col children
  // gave them already; false from the table's grid aborts.
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;

 private:
  BorderSet* borders_ = nullptr;
  ColumnBackground background_;
  int16_t width_ = 0;
  uint16_t column_flags_ = 0;
};
