// The table's own widths: its narrow minimum, minimum, maximum and
// preferred width from the columns, the used width from its style and
// its container, and the columns' final widths inside it.
#include <algorithm>

#include "core/layout/table/table_content.h"

namespace {

// Turns column widths into table widths and back. ComputeWidths sums the columns into
// narrow_minimum_, minimum_ and maximum_ and returns the preferred width; ResolveWidth needs those
// minimums and that result to set used_width_, which FitColumns then divides among the columns.
// SettleColumns compares the columns with the values kept from the last layout, requests a new one
// if they differ, and may run the first two steps again with the stored reference. Sums are kept
// in 64 bits and capped when they are stored.
constexpr int64_t kUnlimited = TableContent::UNLIMITED;

int32_t CapUnlimited(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kUnlimited));
}

// A negative value and 32767 both stand for no upper limit.
bool NoMaximum(int32_t value) noexcept { return value < 0 || value == 32767; }

}  // namespace

// Adds the existing columns of the span and the spacing between them; the part past the last
// column is cut off. With spacing 2, a span of 3 that finds two columns with cells, 50 and 30
// wide, gives 82.
int32_t TableContent::GetSpanWidth(int32_t first, int32_t span, bool used) const noexcept {
  const int32_t spacing = HorizontalSpacing();
  const bool auto_layout = !info_ || info_->layout_mode == TableLayoutInfo::MODE_AUTO;
  int64_t sum = 0;
  int32_t existing = 0;
  for (int32_t i = std::max(first, 0); i < first + span && i < column_count_; ++i) {
    sum += used ? columns_[i].used_width : columns_[i].FixedWidth();
    if (!auto_layout || i < columns_with_cells_) ++existing;
  }
  sum += int64_t{std::max(existing - 1, 0)} * spacing;
  // A span is at least as wide as its inner gaps, even when none of its columns exists.
  sum = std::max(sum, int64_t{spacing} * std::max(span - 1, 0));
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

// Builds on the minimum and fixed widths, not on the used ones, so it does not depend on
// FitColumns. With spacing 2 and columns of 40 and 30, column 2 starts at 2 + 42 + 32 = 76.
int32_t TableContent::GetColumnX(int32_t column) const noexcept {
  const int64_t spacing = IsCollapsed() ? 0 : HorizontalSpacing();
  int64_t x = spacing;
  for (int32_t i = 0; i < column && i < column_count_; ++i) {
    x += std::max<int64_t>(columns_[i].minimum_width, columns_[i].FixedWidth()) + spacing;
  }
  return static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX));
}

int32_t TableContent::ComputeWidths() noexcept {
  if (!info_) return 0;
  const TableWidthStyle& style = style_;
  const TableWidthSettings& settings = settings_;
  const int64_t spacing = info_->horizontal_spacing;
  const bool auto_layout = info_->layout_mode == TableLayoutInfo::MODE_AUTO;
  const int32_t count = auto_layout ? std::min(columns_with_cells_, column_count_) : column_count_;

  int64_t maximum = 0, minimum = 0, narrow = 0;
  int64_t preferred = 0;
  // Without columns the widths known for the rows are taken as they are; no borders, padding or
  // gaps are added.
  if (count == 0) {
    narrow = minimum = info_->rows_narrow_known;
    maximum = preferred = info_->rows_maximum_known;
  } else {
    bool unlimited = false;
    int64_t f = 0, d = 0, e = 0;
    int64_t widest_narrow = 0;
    for (int32_t i = 0; i < count; ++i) {
      const TableColumn& column = columns_[i];
      const int32_t fixed = column.FixedWidth();
      // A fixed width replaces the maximum when the maximum is smaller or the column has an
      // element width; the minimum is the floor in both cases.
      const bool use_maximum =
          fixed == 0 || (column.maximum_width >= fixed && !(column.element_width > 0));
      const int64_t contribution =
          std::max<int64_t>(column.minimum_width, use_maximum ? column.maximum_width : fixed);
      maximum += contribution;
      minimum += column.minimum_width;
      narrow += column.narrow_minimum_width;
      widest_narrow = std::max<int64_t>(widest_narrow, column.narrow_minimum_width);
      if (!column.HasPercent()) {
        e += contribution;
      } else if (column.Percent() == 0) {
        unlimited = true;
      } else {
        const bool reached = f >= 100;
        f += column.Percent();
        if (f >= 100 && !reached) d = contribution;
      }
    }
    // Each gap between columns and the two at the edges hold one spacing.
    const int64_t gaps = spacing * (count + 1);
    if (settings.tfc) {
      // Columns may stand on lines of their own: the widest one decides.
      narrow = std::max<int64_t>(widest_narrow, info_->spanning_narrow_minimum) + 2 * spacing;
    } else {
      narrow += gaps;
    }
    minimum += gaps;
    preferred = maximum;
    if (style.css_width == 0 && f > 0) {
      if (e > 0) {
        // Columns without a percentage must fit into the percents that remain: 120 beside 40
        // percent needs 120 * 100 / 60 = 200. From 100 percent on nothing remains for them, so the
        // width is unlimited.
        preferred = f <= 99 ? std::max(preferred, e * 100 / (100 - f)) : kUnlimited;
      } else {
        preferred = std::max(preferred, d * 100);
      }
      int64_t taken = 0;
      for (int32_t i = 0; i < count && taken < 100; ++i) {
        const TableColumn& column = columns_[i];
        if (!column.HasPercent() || column.Percent() == 0) continue;
        const int64_t p = std::min<int64_t>(column.Percent(), 100 - taken);
        taken += p;
        const int64_t m = std::max<int64_t>(column.minimum_width, column.maximum_width);
        // Rounded up so that the percentage covers the column: 50 at 30 percent needs 167.
        preferred = std::max(preferred, (m * 100 + p - 1) / p);
      }
    }
    if (unlimited) maximum = kUnlimited;
    int32_t top, left, right, bottom;
    GetBorderWidths(&top, &left, &right, &bottom);
    int64_t edges = int64_t{left} + right;
    if (!IsCollapsed()) edges += int64_t{style.padding_left} + style.padding_right;
    // An unlimited width gets nothing added, so it stays equal to the limit.
    if (maximum < kUnlimited) maximum += gaps + edges;
    if (preferred < kUnlimited) preferred += gaps + edges;
    minimum += edges;
    narrow += edges;
  }

  if (style.css_width > 0) {
    int32_t top, left, right, bottom;
    GetBorderWidths(&top, &left, &right, &bottom);
    // The CSS width is the content's for content-box: compare border boxes.
    int64_t w = style.css_width;
    if (style.content_box) {
      w += int64_t{left} + right;
      if (!IsCollapsed()) w += int64_t{style.padding_left} + style.padding_right;
    }
    // A CSS width raises the minimum but cannot lower it: with a minimum of 180, a width of 200
    // gives 200 and one of 150 leaves 180. In narrow mode the narrow minimum keeps its own, lower
    // value.
    if (minimum < w) {
      minimum = w;
      if (settings.ttt == 2) maximum = preferred = w;
      if (!settings.narrow_mode) narrow = minimum;
    } else if (settings.ttt == 2) {
      maximum = preferred = minimum;
    }
  }
  narrow_minimum_ = CapUnlimited(narrow);
  minimum_ = CapUnlimited(minimum);
  maximum_ = CapUnlimited(maximum);
  return CapUnlimited(preferred);
}

bool TableContent::ResolveWidth(const TableWidthReference& reference, int32_t preferred) noexcept {
  if (!info_) return false;
  // Kept so that SettleColumns can resolve the width again with the same reference.
  info_->reference = reference;
  const TableWidthStyle& style = style_;
  const TableWidthSettings& settings = settings_;
  const int64_t box_extra =
      int64_t{style.border_left} + style.border_right + style.padding_left + style.padding_right;
  // Here 0 means automatic, a positive value is a length and a negative one a percentage: -50 with
  // 600 available gives 300.
  int32_t css = style.css_width;
  if (css == 0 || settings.tcs == 1) css = 0;
  const bool is_auto = css == 0;

  int64_t width;
  if (css <= 0) {
    const int64_t base = css < 0 && reference.measuring ? 0 : reference.available;
    if (is_auto) {
      // For content-box the extra is taken off here because it is added back after the limits.
      width = base - style.margin_left - style.margin_right - (style.content_box ? box_extra : 0);
    } else {
      const int64_t percent = -int64_t{css};
      width = base * percent / 100;
      // In narrow mode a percentage below 100 is raised to the minimum, but not past the base.
      if (settings.narrow_mode && percent < 100 && width < minimum_)
        width = std::min<int64_t>(minimum_, base);
    }
  } else {
    width = css;
    int64_t floor = minimum_;
    if (settings.narrow_mode && settings.image_scale > 0) {
      const int64_t scale_reference =
          settings.image_scale_reference > 0 ? settings.image_scale_reference : 100;
      // With image_scale 50 and no scale reference, a length of 400 becomes 200, and the floor is
      // halved with it.
      width = std::max<int64_t>(1, width * settings.image_scale / scale_reference);
      floor = floor * settings.image_scale / scale_reference;
    }
    // The minimum is a border box; the length is the content's for
    // content-box.
    if (style.content_box) floor -= box_extra;
    width = std::max(width, floor);
  }
  // The style's limits apply to the same box as its width, so they must come before box_extra is
  // added.
  width = std::max<int64_t>(width, style.min_width);
  if (!NoMaximum(style.max_width)) width = std::min<int64_t>(width, style.max_width);
  width = std::max<int64_t>(width, 0);
  if (style.content_box) {
    width = std::min(width + box_extra, kUnlimited);
  } else {
    width = std::max(width, box_extra);
  }

  if (width < narrow_minimum_ &&
      (settings.ttt == 2 || GetFitState() == FIT_BY_CLASSES || GetFitState() == FIT_FITS)) {
    width = narrow_minimum_;
  } else if (settings.tcs != 1 && (is_auto || settings.narrow_mode)) {
    // An automatic table shrinks to its preferred width, such as 250 in a container of 600. A
    // float room of 200 without margins brings it down to 200, and a narrow minimum of 220 lifts
    // that to 220.
    int64_t target = preferred;
    if (reference.block_family && !reference.viewport_fitting && reference.float_room >= 0) {
      const int64_t room = int64_t{reference.float_room} - style.margin_left - style.margin_right;
      if (preferred >= room || (settings.narrow_mode && !is_auto)) target = room;
      if (room < narrow_minimum_) target = narrow_minimum_;
    }
    if (target < width) {
      const int64_t least = style.min_width + (style.content_box ? box_extra : 0);
      width = std::max(target, least);
    }
  }
  const int32_t before = used_width_;
  SetUsedWidth(CapUnlimited(width));
  return used_width_ != before;
}

// Fills lines greedily by narrow minimums. With width 100, spacing 2 and three columns of 40, two
// columns need 80 of the 94 beside their gaps, and the third starts a new line.
void TableContent::FitIntoLines(int32_t width, int32_t count) noexcept {
  const int64_t spacing = HorizontalSpacing();
  auto room = [&](int32_t columns) { return width - spacing * (columns + 1); };
  for (int32_t i = 0; i < count; ++i) columns_[i].used_width = columns_[i].narrow_minimum_width;
  auto spare = [&](int32_t i) {
    return std::max<int64_t>(0, columns_[i].minimum_width - columns_[i].narrow_minimum_width);
  };
  int32_t line_start = 0;
  while (line_start < count) {
    // The first column is taken without a test, so one wider than the line still moves the loop
    // on.
    int64_t narrow = columns_[line_start].narrow_minimum_width;
    int32_t line_end = line_start + 1;
    if (narrow <= room(1)) {
      while (line_end < count &&
             narrow + columns_[line_end].narrow_minimum_width <= room(line_end - line_start + 1)) {
        narrow += columns_[line_end].narrow_minimum_width;
        ++line_end;
      }
    }
    const int32_t k = line_end - line_start;
    const int64_t r = room(k);
    int64_t g = 0;
    for (int32_t i = line_start; i < line_end; ++i) g += spare(i);
    int64_t t = narrow;
    const bool last_line = line_end == count;
    if (!last_line) {
      for (int32_t i = line_start; i < line_end; ++i) {
        int64_t share;
        if (r - t < g) {
          share = g > 0 ? spare(i) * (r - t) / g : 0;
        } else {
          // As t grows, each share is worked out from what is still left: two columns of 40
          // without spare in a room of 94 get 7 and 3, then the last one adds the final 4, and
          // both end at 47.
          share = (r - g - t) / k + spare(i);
        }
        t += share;
        columns_[i].used_width =
            static_cast<int16_t>(std::clamp<int64_t>(columns_[i].used_width + share, 0, 0x7FFF));
      }
      TableColumn& last = columns_[line_end - 1];
      last.used_width =
          static_cast<int16_t>(std::clamp<int64_t>(last.used_width + (r - t), 0, 0x7FFF));
    } else if (g > 0) {
      const int64_t l = r - t;
      // The last line is not stretched to the full width; its columns grow no further than their
      // minimums. With 20 left for spares of 10 and 30, they gain 5 and 15.
      for (int32_t i = line_start; i < line_end; ++i) {
        const int64_t w = g <= l ? columns_[i].minimum_width
                                 : columns_[i].narrow_minimum_width + spare(i) * l / g;
        columns_[i].used_width = static_cast<int16_t>(std::clamp<int64_t>(w, 0, 0x7FFF));
      }
    }
    line_start = line_end;
  }
}

int32_t TableContent::FitColumns() noexcept {
  if (column_count_ == 0 || !info_) return CONTENT_STOP;
  const TableWidthSettings& settings = settings_;
  int32_t top, left, right, bottom;
  GetBorderWidths(&top, &left, &right, &bottom);
  int64_t width = int64_t{used_width_} - left - right;
  if (!IsCollapsed()) width -= int64_t{style_.padding_left} + style_.padding_right;
  width = std::max<int64_t>(width, 0);
  // Borders and padding have been taken off above, so the unlimited width must be restored.
  if (used_width_ >= UNLIMITED) width = UNLIMITED;
  const bool auto_layout = info_->layout_mode == TableLayoutInfo::MODE_AUTO;
  const int32_t n = auto_layout ? std::min(columns_with_cells_, column_count_) : column_count_;
  const int64_t spacing = info_->horizontal_spacing;
  const int64_t all_spacing = spacing * (n + 1);
  const int32_t fit = GetFitState();

  if (settings.ttt == 0 || (settings.ttt == 1 && (fit == FIT_UNKNOWN || fit == FIT_WIDER))) {
    // Every column gets the whole inner width less one spacing on each side: 296 of 300 with
    // spacing 2.
    const int16_t each = static_cast<int16_t>(std::clamp<int64_t>(width - 2 * spacing, 0, 0x7FFF));
    for (int32_t i = 0; i < column_count_; ++i) columns_[i].used_width = each;
    flags_ |= FLAG_FITTED;
    return CONTENT_STOP;
  }
  if (settings.tfc && !(settings.ttt == 1 && fit == FIT_FITS)) {
    int64_t narrow = 0;
    for (int32_t i = 0; i < n; ++i) narrow += columns_[i].narrow_minimum_width;
    // Columns go onto several lines only when their narrow minimums do not fit side by side.
    if (narrow > width - all_spacing) {
      FitIntoLines(static_cast<int32_t>(width), n);
      flags_ |= FLAG_FITTED;
      return CONTENT_STOP;
    }
  }
  flags_ &= ~FLAG_FITTED;
  int64_t amount = width >= UNLIMITED ? UNLIMITED : std::max<int64_t>(0, width - all_spacing);
  DistributeWidth(static_cast<int32_t>(amount), 0, column_count_ - 1, TableWidthKind::NARROW,
                  false);
  bool changed = false;
  for (int32_t i = 0; i < column_count_; ++i) {
    const int16_t used = static_cast<int16_t>(std::clamp(info_->column_layout[i].share, 0, 0x7FFF));
    if (columns_[i].used_width != used) changed = true;
    columns_[i].used_width = used;
  }
  return changed ? CONTENT_STOP : CONTENT_UNCHANGED;
}

void TableContent::SettleColumns() noexcept {
  if (!info_) return;
  bool relayout = false;
  if (info_->widths_changed) {
    // Columns past the highest one used are dropped first, so they are neither compared below nor
    // counted by ComputeWidths.
    column_count_ = std::min(column_count_, std::max(info_->highest_column_used, 0));
    columns_with_cells_ = std::min(columns_with_cells_, column_count_);
    if (info_->layout_mode == TableLayoutInfo::MODE_AUTO && info_->widest_cell_span > 1) {
      ApplySpanningCells();
    }
    for (int32_t i = 0; i < column_count_ && info_->column_layout && !relayout; ++i) {
      const TableColumn& column = columns_[i];
      const TableColumnLayout& last = info_->column_layout[i];
      const uint16_t percent = column.HasPercent() ? static_cast<uint16_t>(column.Percent())
                                                   : TableColumnLayout::NO_PERCENT;
      relayout = last.last_maximum != column.maximum_width ||
                 last.last_narrow_minimum != column.narrow_minimum_width ||
                 last.last_percent != percent || last.last_fixed != column.FixedWidth();
    }
  }
  if (!relayout) {
    relayout = info_->rows_narrow_found != info_->rows_narrow_known ||
               info_->rows_maximum_found != info_->rows_maximum_known;
  }
  if (relayout) RequestRelayout();
  if (info_->widths_changed) {
    // Stored after the comparison above, which would otherwise find no difference, and before
    // ComputeWidths, which reads these values for a table without columns.
    info_->rows_narrow_known = info_->rows_narrow_found;
    info_->rows_maximum_known = info_->rows_maximum_found;
  }
  if (info_->width_request_flags != 0 || settings_.ttt == 1) {
    const int32_t preferred = ComputeWidths();
    if (info_->width_request_flags & 2) (void)ResolveWidth(info_->reference, preferred);
  }
}
