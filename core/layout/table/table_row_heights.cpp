// A table taller than its rows shares the extra height: percentage rows
// first, then the flexible rows, and what is still left goes to the rows
// of the first row item.
#include <algorithm>

#include "core/layout/table/table_content.h"
#include "core/layout/table/table_shares.h"

namespace {

// Rewrites the heights in the caller's array in place, and leaves them alone when the rows and
// their spacing already fill the table. In e, the inner height less one spacing, each row uses up
// its height plus one spacing; h is what the rows without a percentage leave over. Divisor gives
// the number percentages are divided by: with l 50, e 200, h 80 and a flexible row, 100 grows to
// 125, so the row gets 80 instead of 100.
int64_t Divisor(int64_t l, int64_t e, int64_t h, int32_t flexible) noexcept {
  int64_t o = flexible > 0 && l < 100 ? 100 : l;
  if (h > 0 && l * e > h * o) o = l * e / h;
  return std::max<int64_t>(o, 1);
}

}  // namespace

void TableContent::DistributeRowHeights(TableRowHeight* rows, int32_t count,
                                        int32_t first_item_rows,
                                        int32_t table_height) const noexcept {
  if (!rows || count <= 0 || table_height <= 0) return;
  int32_t top, left, right, bottom;
  GetBorderWidths(&top, &left, &right, &bottom);
  const int64_t d = info_ ? info_->vertical_spacing : 0;
  int64_t e = int64_t{table_height} - top - bottom - d;
  if (!IsCollapsed()) e -= int64_t{style_.padding_top} + style_.padding_bottom;

  // A fixed row of height 0 counts as flexible, so it can still take a share.
  auto is_fixed = [](const TableRowHeight& row) {
    return row.percent == 0 && row.fixed && row.height != 0;
  };
  auto is_flexible = [&](const TableRowHeight& row) { return row.percent == 0 && !is_fixed(row); };
  int64_t m = e, l = 0, h = e;
  int32_t flexible = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TableRowHeight& row = rows[i];
    m -= row.height + d;
    if (row.percent > 0) {
      l += row.percent;
    } else {
      h -= row.height + d;
    }
    if (is_flexible(row)) ++flexible;
  }
  if (m <= 0) return;

  if (l > 0) {
    int64_t o = Divisor(l, e, h, flexible);
    // Rows already taller than their percentage become fixed rows.
    for (bool turned = true; turned;) {
      turned = false;
      for (int32_t i = 0; i < count; ++i) {
        TableRowHeight& row = rows[i];
        if (row.percent <= 0 || row.height < e * row.percent / o) continue;
        // Each repeat has turned at least one row, so the loop ends; the divisor is renewed
        // between passes because l and h shrink here.
        l -= row.percent;
        h -= row.height + d;
        row.percent = 0;
        row.fixed = true;
        turned = true;
      }
      if (!turned || h == 0 || l <= 0) break;
      o = Divisor(l, e, h, flexible);
    }
    for (int32_t i = 0; i < count; ++i) {
      TableRowHeight& row = rows[i];
      if (row.percent <= 0) continue;
      // The share covers the row and its spacing: 25 percent of 200 with a spacing of 2 gives a
      // height of 48.
      const int64_t height = std::max<int64_t>(0, std::min(e * row.percent / o, h) - d);
      row.height = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
      h -= height + d;
    }
  }

  if (h > 0) {
    int64_t total = 0;
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (!is_flexible(rows[i])) continue;
      total += rows[i].height;
      last = i;
    }
    if (last >= 0) {
      CumulativeShares shares(h, total > 0 ? total : flexible);
      int64_t given = 0;
      for (int32_t i = 0; i < last; ++i) {
        if (!is_flexible(rows[i])) continue;
        const int32_t share = shares.Next(total > 0 ? rows[i].height : 1);
        rows[i].height += share;
        given += share;
      }
      // The last flexible row takes the remainder: 10 over three rows of height 1 gives 3, 3 and
      // 4.
      rows[last].height += static_cast<int32_t>(h - given);
      h = 0;
    }
  }

  const int32_t first = std::min(first_item_rows, count);
  if (h > 0 && first > 0) {
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += rows[i].height;
    if (total == 0 && flexible == 0) return;
    int64_t given = 0;
    for (int32_t i = 0; i + 1 < first; ++i) {
      const int64_t share = total > 0 ? h * rows[i].height / total : h / flexible;
      rows[i].height += static_cast<int32_t>(share);
      given += share;
    }
    // Shares are weighed against all rows, and this row also takes those of the rows after it: 30
    // over heights 10, 20 and 30 with two first rows gives 5 and 25.
    rows[first - 1].height += static_cast<int32_t>(h - given);
  }
}
