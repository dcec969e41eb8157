// Sharing a width out among columns: from the narrow minimums toward the
// minimums, then percentages, fixed widths, and what the growable columns
// take, each stage only while width is left. Every share is rounded
// cumulatively so the columns add up to the amount.
#include <algorithm>

#include "core/layout/table/table_content.h"
#include "core/layout/table/table_shares.h"

namespace {

// Works on the share field of the entries in info_->column_layout: each column starts at the width
// StartValue picks for the kind, and the stages of DistributeWidth then raise the shares. Their
// order matters, since a stage that uses up the amount leaves nothing to the later ones. When the
// starting widths already reach or exceed the amount, no stage runs and the columns keep them, so
// the sum can be larger than the amount. FitColumns copies the shares into the columns afterwards.
int32_t StartValue(const TableColumn& column, TableWidthKind kind) noexcept {
  switch (kind) {
    case TableWidthKind::NARROW:
      return std::max<int32_t>(0, column.narrow_minimum_width);
    case TableWidthKind::MINIMUM:
      return std::max<int32_t>(0, column.minimum_width);
    case TableWidthKind::MAXIMUM:
      return std::clamp(column.maximum_width, 0, 0xFFFF);
  }
  return 0;
}

}  // namespace

void TableContent::DistributeWidth(int32_t amount, int32_t start, int32_t end, TableWidthKind kind,
                                   bool for_cell) noexcept {
  if (!info_ || !info_->column_layout || column_count_ == 0) return;
  // Both ends are inclusive and are cut to the existing columns; layout entries outside the range
  // keep their old values.
  start = std::max(start, 0);
  end = std::min(end, column_count_ - 1);
  if (start > end) return;
  TableColumnLayout* layout = info_->column_layout;

  int64_t percent_total = 0;
  for (int32_t i = start; i <= end; ++i) {
    const TableColumn& column = columns_[i];
    TableColumnLayout& at = layout[i];
    at.start = at.share = StartValue(column, kind);
    at.flags = 0;
    at.percent = 0;
    if (!column.HasPercent()) continue;
    int32_t percent = column.Percent();
    if (!for_cell) {
      // Past 100 the later percentages count as none.
      if (percent_total >= 100) continue;
      // 60, 50 and 10 percent become 60, 40 and none; the third column then lacks the percent flag
      // and is handled like one without a percentage.
      percent = static_cast<int32_t>(std::min<int64_t>(percent, 100 - percent_total));
    }
    percent_total += percent;
    at.percent = static_cast<int16_t>(percent);
    at.flags |= TableColumnLayout::PERCENT_COLUMN;
  }
  auto left = [&]() {
    // Summed afresh on each call, so the result follows the shares; it is negative when they
    // exceed the amount.
    int64_t sum = 0;
    for (int32_t i = start; i <= end; ++i) sum += layout[i].share;
    return amount - sum;
  };
  auto is_percent = [&](int32_t i) {
    return (layout[i].flags & TableColumnLayout::PERCENT_COLUMN) != 0;
  };

  // Narrow minimums grow toward the minimums.
  if (kind == TableWidthKind::NARROW && left() > 0) {
    int64_t shortfall = 0;
    for (int32_t i = start; i <= end; ++i) {
      shortfall += std::max<int64_t>(0, columns_[i].minimum_width - layout[i].share);
    }
    const int64_t spare = left();
    if (shortfall > 0) {
      // Capped at the shortfall, so no column passes its minimum. With 100 for narrow minimums 20
      // and 30 and minimums 60 and 70, 50 is spare against a shortfall of 80: both get 25 and end
      // at 45 and 55.
      CumulativeShares shares(std::min(spare, shortfall), shortfall);
      for (int32_t i = start; i <= end; ++i) {
        layout[i].share +=
            shares.Next(std::max<int64_t>(0, columns_[i].minimum_width - layout[i].share));
      }
    }
  }

  // Percentages; a column whose share would shrink it keeps its width and
  // the others share again.
  if (kind != TableWidthKind::MAXIMUM && percent_total > 0 && left() > 0) {
    for (;;) {
      int64_t others = 0;
      int64_t percents = 0;
      int32_t open = 0;
      bool all_percent = true;
      for (int32_t i = start; i <= end; ++i) {
        const bool open_percent =
            is_percent(i) && !(layout[i].flags & TableColumnLayout::PERCENT_SETTLED);
        if (open_percent) {
          percents += layout[i].percent;
          ++open;
        } else {
          others += layout[i].share;
        }
        if (!is_percent(i) && HasAnyWidth(columns_[i])) all_percent = false;
      }
      if (open == 0) break;
      const int64_t room = std::max<int64_t>(0, amount - others);
      // Otherwise a percentage is taken of the whole amount; here the open columns divide the room
      // instead. With an amount of 300 and one column of 50 percent, a fixed neighbour holding 100
      // leaves room for the full 150, while one holding 200 leaves just 100.
      const bool proportional =
          all_percent || room < int64_t{amount} * percents / 100 || percent_total > 100;
      CumulativeShares shares(proportional ? room : amount,
                              proportional ? (percents > 0 ? percents : open) : 100);
      bool settled = false;
      // A dry run finds the columns the shares would shrink.
      CumulativeShares probe = shares;
      for (int32_t i = start; i <= end; ++i) {
        if (!is_percent(i) || (layout[i].flags & TableColumnLayout::PERCENT_SETTLED)) continue;
        const int32_t target = probe.Next(proportional && percents == 0 ? 1 : layout[i].percent);
        if (target < layout[i].share) {
          layout[i].flags |= TableColumnLayout::PERCENT_SETTLED;
          settled = true;
        }
      }
      // Each repeat has settled at least one column, so the loop ends. With 100 for a column
      // holding 30 at 10 percent and one holding 10 at 90 percent, the first would drop to 10, so
      // it keeps 30 and the second gets 70.
      if (settled) continue;
      for (int32_t i = start; i <= end; ++i) {
        if (!is_percent(i) || (layout[i].flags & TableColumnLayout::PERCENT_SETTLED)) continue;
        // Assigned, not added: the percentage stands for the column's whole width.
        layout[i].share = shares.Next(proportional && percents == 0 ? 1 : layout[i].percent);
      }
      break;
    }
  }

  // Fixed widths grow toward their lengths.
  if (kind != TableWidthKind::MAXIMUM && left() > 0) {
    int64_t shortfall = 0;
    for (int32_t i = start; i <= end; ++i) {
      if (is_percent(i)) continue;
      shortfall += std::max<int64_t>(0, columns_[i].FixedWidth() - layout[i].share);
    }
    if (shortfall > 0) {
      // When less is left than the columns lack, each gets the same fraction of its own shortfall.
      CumulativeShares shares(std::min(left(), shortfall), shortfall);
      for (int32_t i = start; i <= end; ++i) {
        if (is_percent(i)) continue;
        layout[i].share +=
            shares.Next(std::max<int64_t>(0, columns_[i].FixedWidth() - layout[i].share));
      }
    }
  }

  // In fixed layout the columns nothing gave a width share what is left
  // evenly before the others grow.
  if (info_->layout_mode != TableLayoutInfo::MODE_AUTO && left() > 0) {
    int32_t open = 0;
    for (int32_t i = start; i <= end; ++i) open += HasAnyWidth(columns_[i]) ? 0 : 1;
    if (open > 0) {
      CumulativeShares shares(left(), open);
      for (int32_t i = start; i <= end; ++i) {
        if (HasAnyWidth(columns_[i])) continue;
        layout[i].share += shares.Next(1);
        layout[i].flags |= TableColumnLayout::GREW_IN_AUTO;
      }
      // Everything left has been handed out, so the columns that have a width stay as the earlier
      // stages left them.
      return;
    }
  }

  auto growable = [&](int32_t i) { return !is_percent(i) && TakesExtraWidth(columns_[i]); };
  auto growth = [&](int32_t i) {
    return std::max<int64_t>(0, std::min(columns_[i].maximum_width, 0xFFFF) - layout[i].share);
  };
  int32_t growable_count = 0;
  int64_t total_growth = 0;
  for (int32_t i = start; i <= end; ++i) {
    if (!growable(i)) continue;
    ++growable_count;
    total_growth += growth(i);
  }
  // Growable columns reach their maximums when the width covers them all.
  if (growable_count > 0 && total_growth > 0 && left() >= total_growth) {
    for (int32_t i = start; i <= end; ++i) {
      if (!growable(i) || growth(i) == 0) continue;
      layout[i].share += static_cast<int32_t>(growth(i));
      layout[i].flags |= TableColumnLayout::GREW_IN_AUTO;
    }
    // Zeroed so that a surplus is weighed by the maximum widths below; the growth of these columns
    // is now 0 and could not serve as a weight.
    total_growth = 0;
  }

  const int64_t rest = left();
  if (rest <= 0) return;
  // Who takes the rest, and by what weight.
  enum class Weight { MAXIMUM, GROWTH, PERCENT, SHARE_OR_FIXED, EVEN };
  auto give = [&](auto takes, Weight weight) {
    auto weigh = [&](int32_t i) -> int64_t {
      switch (weight) {
        case Weight::MAXIMUM:
          return std::clamp(columns_[i].maximum_width, 0, 0xFFFF);
        case Weight::GROWTH:
          return growth(i);
        case Weight::PERCENT:
          return layout[i].percent;
        case Weight::SHARE_OR_FIXED:
          return std::max<int64_t>(layout[i].share, columns_[i].FixedWidth());
        case Weight::EVEN:
          return 1;
      }
      return 0;
    };
    int64_t total = 0;
    int32_t takers = 0;
    for (int32_t i = start; i <= end; ++i) {
      if (!takes(i)) continue;
      ++takers;
      total += weigh(i);
    }
    if (takers == 0) return false;
    // Weights that are all 0 would hand out nothing, so the takers then share evenly.
    const bool even = total == 0;
    CumulativeShares shares(rest, even ? takers : total);
    for (int32_t i = start; i <= end; ++i) {
      if (!takes(i)) continue;
      layout[i].share += shares.Next(even ? 1 : weigh(i));
      layout[i].flags |= TableColumnLayout::GREW_IN_AUTO;
    }
    return true;
  };

  // While growth remains, the rest is smaller than the total growth, so no column passes its
  // maximum: 60 over growths of 30 and 90 gives 15 and 45.
  if (growable_count > 0) {
    (void)give(growable, total_growth == 0 ? Weight::MAXIMUM : Weight::GROWTH);
    return;
  }
  bool any_width = false;
  bool any_fixed = false;
  bool any_percent = false;
  for (int32_t i = start; i <= end; ++i) {
    any_width = any_width || layout[i].share > 0;
    any_fixed = any_fixed || columns_[i].FixedWidth() > 0;
    any_percent = any_percent || is_percent(i);
  }
  if (any_width) {
    if (!any_fixed && any_percent) {
      (void)give(is_percent, Weight::PERCENT);
      return;
    }
    // give returns false when every column in the range has a percentage; the choice then falls
    // through to the maximum widths.
    if (any_fixed && give([&](int32_t i) { return !is_percent(i); }, Weight::SHARE_OR_FIXED)) {
      return;
    }
  }
  bool any_maximum = false;
  for (int32_t i = start; i <= end; ++i) any_maximum = any_maximum || columns_[i].maximum_width > 0;
  if (any_maximum) {
    (void)give([](int32_t) { return true; }, Weight::MAXIMUM);
  } else if (any_percent) {
    (void)give(is_percent, Weight::EVEN);
  } else {
    (void)give([](int32_t) { return true; }, Weight::EVEN);
  }
}
