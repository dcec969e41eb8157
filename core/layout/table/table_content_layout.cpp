// The table content's part of a layout pass: its own sizing before the
// rows, the start of the child walk, the settling of the columns after
// the rows and the end of the pass.
#include <algorithm>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/table/table_content.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

int16_t Positive(int16_t value) noexcept { return value > 0 ? value : 0; }

// A drawn border's width; a border of style none or hidden has none.
int16_t BorderWidth(int16_t width, int16_t style) noexcept {
  // A style of 0 counts as undrawn just as none and hidden do, so a width of 3 with style none
  // gives 0, and a negative width on a drawn style gives 0 too.
  return style == CSS_KW_NONE || style == CSS_KW_HIDDEN || style == 0 ? 0 : Positive(width);
}

}  // namespace

TableWidthStyle TableWidthStyleOf(const ComputedStyle& style) noexcept {
  // Percentages stay negative in css_width: -50 stands for 50%. Auto and every value at or below
  // WIDTH_SKIN_SIZE become 0, the width engine's mark for auto.
  TableWidthStyle out;
  // Content and skin sizes are no widths a table takes.
  out.css_width =
      style.width == ComputedStyle::AUTO_16 || style.width <= ComputedStyle::WIDTH_SKIN_SIZE
          ? 0
          : style.width;
  out.min_width = Positive(style.minWidth);
  // Not clamped like min_width: -1 means no maximum, and Positive would turn it into a limit of 0.
  out.max_width = style.maxWidth;
  out.border_top = BorderWidth(style.borderTopWidth, style.borderTopStyle);
  out.border_left = BorderWidth(style.borderLeftWidth, style.borderLeftStyle);
  out.border_right = BorderWidth(style.borderRightWidth, style.borderRightStyle);
  out.border_bottom = BorderWidth(style.borderBottomWidth, style.borderBottomStyle);
  out.padding_top = Positive(style.paddingTop);
  out.padding_left = Positive(style.paddingLeft);
  out.padding_right = Positive(style.paddingRight);
  out.padding_bottom = Positive(style.paddingBottom);
  // Margins keep their sign, since a negative margin is valid, unlike negative padding or spacing.
  out.margin_left = style.marginLeft;
  out.margin_right = style.marginRight;
  out.horizontal_spacing = Positive(style.borderSpacingH);
  out.vertical_spacing = Positive(style.borderSpacingV);
  out.content_box = style.boxSizing != CSS_KW_BORDER_BOX;
  out.fixed_layout = style.tableLayout == CSS_KW_FIXED;
  out.right_to_left = style.direction == CSS_KW_RTL;
  return out;
}

// Either pointer may be null; the settings it would have supplied then keep their defaults, such
// as ttt 2.
TableWidthSettings TableWidthSettingsOf(const LayoutContext* context,
                                        ContentBoxSide* side) noexcept {
  TableWidthSettings out;
  if (context) {
    out.ttt = context->table_setting_ttt;
    out.tfc = context->table_setting_tfc;
    out.tcs = context->table_setting_tcs;
  }
  if (side) {
    out.quirks = side->IsQuirksMode();
    out.narrow_mode = side->GetLayoutMode() != 0;
  }
  return out;
}

// What a percentage or auto width is taken of: the viewport at the root,
// the containing block of a positioned table, else the room its parent
// container lays it in (the table's own box width already holds its
// percentage).
TableWidthReference TableContent::WidthReferenceOf(ContentBoxSide* side,
                                                   const LayoutContext* context) noexcept {
  TableWidthReference reference;
  if (!side) return reference;
  ContainerContent* parent = side->GetParentContainer();
  // Either the pass itself or the parent container can be measuring; a percentage width then takes
  // 0, as there is no settled width to take it of.
  reference.measuring = (context && context->measuring != 0) || (parent && parent->IsMeasuring());
  if (!parent) {
    reference.viewport_fitting = true;
    reference.available = side->GetViewportWidth();
  } else if (side->IsAbsolutelyPositioned()) {
    reference.available = side->GetContainingBlockWidth();
  } else {
    reference.available = std::max(0, ParentContentWidth(side));
  }
  return reference;
}

void TableContent::ApplyBorderAttribute() noexcept {
  ContentBoxSide* side = GetBoxSide();
  MarkupNode* element = side ? side->GetElement() : nullptr;
  // The presence test matters because the read below falls back to 0: without it, a table with no
  // border attribute would be handled as if it had border 0.
  if (!element || IsCollapsed() ||
      !element->HasAttribute(HTML_ATTRIBUTE_BORDER, XML_NS_INDEX_HTML, false)) {
    return;
  }
  const auto border = static_cast<intptr_t>(
      element->GetAttribute(HTML_ATTRIBUTE_BORDER, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false));
  if (border != 0) {
    // A nonzero border keeps the frame code the table already has and changes the rules code
    // alone, while a border of 0 sets both.
    SetFrameAndRules(GetFrameCode(), 5);
  } else {
    SetFrameAndRules(1, 1);
  }
}

int32_t TableContent::ResolveCssHeight(ContentBoxSide* side, int32_t value) noexcept {
  if (value > 0) return value;
  // Percentages are stored negated, so they are the negative values above the HEIGHT_SKIN_SIZE
  // keyword. Zero and the keywords fail this test and end as HEIGHT_AUTO.
  const bool percent = value < 0 && value > ComputedStyle::HEIGHT_SKIN_SIZE;
  HeightAncestor ancestor;
  // A percentage of the containing block's height, when that height is
  // given; otherwise the rows decide.
  if (!percent || !side || !side->GetHeightAncestor(0, &ancestor) ||
      ancestor.kind != HeightAncestor::CONTAINER || ancestor.specified_height == INT32_MIN) {
    return TableLayoutInfo::HEIGHT_AUTO;
  }
  const int64_t base = ancestor.specified_height;
  if (base <= 0) return TableLayoutInfo::HEIGHT_AUTO;
  // For example, -50 against a base of 400 gives 400 * 50 / 100 = 200. The product is taken in 64
  // bits so a large base can't overflow before the cap.
  return static_cast<int32_t>(std::min<int64_t>(base * -int64_t{value} / 100, INT32_MAX));
}

int32_t TableContent::Layout(CascadeNode* /*node*/, LayoutContext* context) noexcept {
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  const TableWidthStyle width_style = style ? TableWidthStyleOf(*style) : TableWidthStyle{};
  // The rest of this method uses info_ without testing it, so nothing that touches it may move
  // above this call.
  if (BeginWidthPass(width_style, TableWidthSettingsOf(context, side)) != CONTENT_DONE) {
    return CONTENT_NO_MEMORY;
  }
  info_->layout_state = context ? context->layout_state : nullptr;
  // A reset drops the mark that the rows were laid out to the table's height, so LayoutChildren
  // sets height_ afresh and PlaceItems may share out spare height again.
  if (flags_ & FLAG_RESET_REQUESTED) flags_ &= ~FLAG_ROWS_BY_TABLE;
  const bool height_percent = style && style->height < 0 && style->height > INT32_MIN + 2;
  flags_ = height_percent ? flags_ | FLAG_HEIGHT_PERCENT : flags_ & ~FLAG_HEIGHT_PERCENT;

  // A table inside a container that measures its content (a cell, a
  // float) reports its widths to it once its rows are laid out.
  info_->width_request_flags = 0;
  // The flags stay 0 when there is no parent or it has no reflow state, and AfterChildrenLayout
  // then reports nothing.
  if (ContainerContent* parent = side ? side->GetParentContainer() : nullptr) {
    if (const ContainerReflowState* state = parent->GetReflowState()) {
      info_->width_request_flags = state->width_flags;
    }
  }
  const int32_t preferred = ComputeWidths();
  const bool changed = ResolveWidth(WidthReferenceOf(side, context), preferred);
  int32_t answer = CONTENT_UNCHANGED;
  // Columns are fitted again only when the used width changed or a relayout was asked for;
  // otherwise the answer stays CONTENT_UNCHANGED. LayoutChildren relies on this when it sets
  // FLAG_RELAYOUT before calling back in.
  if (changed || (flags_ & FLAG_RELAYOUT)) answer = FitColumns();

  flags_ &= ~FLAG_RELAYOUT;
  // A reset forgets the collected column widths and totals so the coming rows report from zero.
  // The marker of 0 makes DecideFitState count the columns' classes again, and last keeps
  // FinishLayout from setting FLAG_ROWS_BY_TABLE.
  if (flags_ & FLAG_RESET_REQUESTED) {
    flags_ &= ~(FLAG_RELAYOUT | FLAG_RESET_REQUESTED);
    info_->fit_marker = 0;
    info_->last = true;
    for (int32_t i = 0; i < column_count_; ++i) {
      columns_[i].width_word = 0;
      columns_[i].narrow_minimum_width = 0;
      columns_[i].minimum_width = 0;
    }
    narrow_minimum_ = minimum_ = maximum_ = 0;
  } else {
    info_->fit_marker = GetFitState();
  }
  if (answer == CONTENT_STOP) {
    flags_ &= ~FLAG_ROWS_BY_TABLE;
  } else {
    // The found values start from the known ones, so the floor AfterChildrenLayout applies holds
    // even if no row raises it.
    info_->rows_narrow_found = info_->rows_narrow_known;
    info_->rows_maximum_found = info_->rows_maximum_known;
  }
  return answer;
}

int32_t TableContent::LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                     int32_t position) noexcept {
  ContentBoxSide* side = GetBoxSide();
  // Only a walk from the very beginning prepares the table. A resumed walk skips this block, as
  // unlinking the items or zeroing the counts would lose what was already laid out.
  if (!start && position == CONTENT_FROM_START) {
    if (!info_) {
      info_ = MakeOwn<TableLayoutInfo>();
      if (!info_) return CONTENT_NO_MEMORY;
    }
    const ComputedStyle* style = side ? side->GetStyle() : nullptr;
    if (style) {
      const TableWidthStyle width_style = TableWidthStyleOf(*style);
      style_.border_top = width_style.border_top;
      style_.border_bottom = width_style.border_bottom;
      style_.padding_top = width_style.padding_top;
      style_.padding_bottom = width_style.padding_bottom;
      style_.right_to_left = width_style.right_to_left;
      // The downcasts below rest on this test. The borders are set up here, ahead of the
      // GetBorderWidths call that gives the first row its position.
      if (IsCollapsed()) {
        BorderSet computed;
        computed.top = {width_style.border_top, style->borderTopStyle, style->borderTopColor};
        computed.left = {width_style.border_left, style->borderLeftStyle, style->borderLeftColor};
        computed.right = {width_style.border_right, style->borderRightStyle,
                          style->borderRightColor};
        computed.bottom = {width_style.border_bottom, style->borderBottomStyle,
                           style->borderBottomColor};
        static_cast<CollapsedTableContent*>(this)->InitCollapsedBorders(computed);
        static_cast<CollapsedTableContent*>(this)->BeginBorderPass();
      }
      info_->height = ResolveCssHeight(side, style->height);
      info_->widths_changed = true;
    }
    flags_ = style_.right_to_left ? flags_ | FLAG_RIGHT_TO_LEFT : flags_ & ~FLAG_RIGHT_TO_LEFT;
    ApplyBorderAttribute();
    // When the rows were laid out to the table's height, height_ keeps the value of the earlier
    // pass for them to use.
    if (!(flags_ & FLAG_ROWS_BY_TABLE)) {
      height_ = info_->height > 0 ? info_->height : 0;
    }
    // Captions and groups join the items again as they are laid out.
    items_.UnlinkAll();
    // These point at items just unlinked, so they must be cleared along with the list.
    last_top_caption_ = first_bottom_caption_ = nullptr;
    last_header_ = first_footer_ = nullptr;
    info_->last_top_caption = info_->further_item = nullptr;
    info_->last_row_item = info_->placing_item = nullptr;
    int32_t top, left, right, bottom;
    GetBorderWidths(&top, &left, &right, &bottom);
    // Collapsed tables have no padding of their own, so their rows start right below the top
    // border.
    info_->row_position = top + (IsCollapsed() ? 0 : style_.padding_top);
    const int16_t margin_bottom = style ? style->marginBottom : 0;
    // The bottom margin is split by sign into two magnitudes: 8 gives 8 and 0, -12 gives 0 and 12.
    info_->margin_positive = static_cast<int16_t>(std::max<int16_t>(margin_bottom, 0));
    info_->margin_negative = static_cast<int16_t>(std::max<int32_t>(-int32_t{margin_bottom}, 0));
    cell_count_ = 0;
    info_->element_columns = 0;
    for (int32_t i = 0; i < column_count_; ++i) {
      columns_[i].element_box = nullptr;
      columns_[i].SetRowSpan(0);
    }
  }
  if (!side) return CONTENT_DONE;
  const int32_t status = side->ReflowChildren(node, context, start, position);
  // A failed, stopped or resumed walk leaves here, before the columns are settled.
  if (status != CONTENT_DONE || start || position != CONTENT_FROM_START || !info_) return status;
  AfterChildrenLayout(context, side->GetElement());
  if (IsCollapsed()) (void)static_cast<CollapsedTableContent*>(this)->SettleRightEdge();
  // Rows laid out against columns their cells then changed are laid out
  // again at once, so the pass ends with the table's real widths (a run
  // can change the borders collapsed cells share, so twice); what is still
  // changing then waits for the follow-up reflow.
  if (!IsRelayoutRequested() || relaying_ >= MAX_RELAYOUTS_IN_PASS) return status;
  // The relayout happens here, so the pending marks and the element's entry for a follow-up reflow
  // are withdrawn first. FLAG_RELAYOUT is then set again to make Layout fit the columns even if
  // the width is unchanged.
  flags_ &= ~(FLAG_RELAYOUT | FLAG_REFLOW_PENDING);
  if (info_->layout_state) info_->layout_state->RemoveElementReference(side->GetElement());
  flags_ |= FLAG_RELAYOUT;
  if (Layout(node, context) == CONTENT_NO_MEMORY) return CONTENT_NO_MEMORY;
  // Counts nested runs: the outer walk sees 0, the first repeat 1, and so on up to the limit. It
  // is raised after the early return above, so it is balanced on every path.
  ++relaying_;
  const int32_t again = LayoutChildren(node, context, nullptr, CONTENT_FROM_START);
  --relaying_;
  return again;
}

void TableContent::AfterChildrenLayout(LayoutContext* context, MarkupNode* /*element*/) noexcept {
  if (!info_) return;
  // Settling comes first so that the totals reported below include what the rows found.
  SettleColumns();
  ContentBoxSide* side = GetBoxSide();
  if (side && info_->width_request_flags != 0) {
    // No reported width may be below what the rows need: with a floor of 120, a narrow minimum of
    // 80 goes out as 120 while a maximum of 300 stays.
    const int32_t floor = info_->rows_narrow_found;
    side->ReceiveWidths(context, info_->width_request_flags, std::max(narrow_minimum_, floor),
                        std::max(minimum_, floor), std::max(maximum_, floor),
                        std::max(GetWidth(), floor));
  }
}

int32_t TableContent::FinishLayout(LayoutContext* context) noexcept {
  ContentBoxSide* side = GetBoxSide();
  if (!info_) {
    if (side) {
      side->ReceiveWidths(context, 0, narrow_minimum_, minimum_, maximum_, GetWidth());
    }
    return CONTENT_DONE;
  }
  // Placement reads the height and spacing in info_, so it must run before ClearLayoutState. It
  // also precedes the flag update below, because FLAG_ROWS_BY_TABLE would stop it from sharing
  // spare height among the rows.
  PlaceItems();
  if ((flags_ & FLAG_CELL_WAITS_FOR_HEIGHT) && !info_->last) flags_ |= FLAG_ROWS_BY_TABLE;
  if (settings_.ttt == 1) DecideFitState(info_->reference.available);
  ClearLayoutState();
  return CONTENT_DONE;
}

// Picks the fit state and asks for a relayout only when it crosses between FIT_WIDER or
// FIT_UNKNOWN on one side and FIT_BY_CLASSES or FIT_FITS on the other. Going from FIT_UNKNOWN to
// FIT_WIDER asks for none.
void TableContent::DecideFitState(int32_t available) noexcept {
  const int32_t before = GetFitState();
  const int32_t marker = info_ ? info_->fit_marker : 0;
  int32_t state = before;
  bool decided = false;
  if (marker == 0) {
    int32_t fewer = 0, more = 0;
    for (int32_t i = 0; i < column_count_; ++i) {
      const uint32_t word = columns_[i].span_word;
      const uint32_t class1 = (word & TableColumn::CLASS1_MASK) >> TableColumn::CLASS1_SHIFT;
      const uint32_t class2 = (word & TableColumn::CLASS2_MASK) >> TableColumn::CLASS2_SHIFT;
      if (class2 < class1) ++fewer;
      if (class2 > class1) ++more;
    }
    // Some columns may go the other way: with 4 fewer, up to 4 / 2 + 1 = 3 more are accepted; with
    // 1 fewer, 1 more. With none fewer, the widths decide below.
    if (fewer > 0 && more <= fewer / 2 + 1) {
      state = FIT_BY_CLASSES;
      decided = true;
    }
  } else if (marker == FIT_BY_CLASSES) {
    // Once a pass began with this state it is kept without counting again, so the choice can't
    // flip from pass to pass.
    state = FIT_BY_CLASSES;
    decided = true;
  }
  if (!decided) {
    if (available < maximum_) {
      state = FIT_WIDER;
      if (before == FIT_BY_CLASSES || before == FIT_FITS) RequestRelayout();
    } else {
      state = FIT_FITS;
    }
  }
  if ((state == FIT_BY_CLASSES || state == FIT_FITS) &&
      (before == FIT_UNKNOWN || before == FIT_WIDER)) {
    RequestRelayout();
  }
  SetFitState(state);
}
