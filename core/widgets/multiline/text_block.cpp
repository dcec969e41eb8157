/*
 * Turns a paragraph's text into measured runs, breaks the runs into lines at the view width, and
 * walks those lines for visitors. Layout does both steps; Rewrap does only the second and reuses
 * the run widths, which is enough when just the view width changes. Rewrap leaves the line table
 * and line count that the line queries and WalkLines read, so these need the layout settings the
 * block was last wrapped with.
 */
#include "core/widgets/multiline/text_block.h"

#include <algorithm>

#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/widget_text.h"

namespace {
constexpr uni_char SOFT_HYPHEN = 0x00AD;
}

Status TextBlock::BuildRuns(const uni_char* chars, int32_t length, const BlockLayout& layout, TextRunArray* out) {
  TextRunArray runs;
  RETURN_IF_ERROR(runs.Layout(chars, length, layout.right_to_left, false, true, layout.font_number,
                              layout.fallback_hint, false));
  TextDrawingView* view = layout.view;
  // x runs from the start of the paragraph, not of a line, so a tab keeps its width when the block
  // is rewrapped.
  int32_t x = 0;
  for (int32_t i = 0; i < runs.Count() && view != nullptr; ++i) {
    TextRun& run = runs.GetRun(i);
    view->SetFont(run.FontNumber(), layout.font_size, layout.font_weight, layout.font_style);
    if (run.Has(TextRun::TAB)) {
      run.SetWidth(GetTabWidth(x, view->GetFontMetrics().average_width));
    } else {
      run.SetWidth(MeasureTextSkippingBreaks(chars + run.start, run.length, view));
    }
    // A soft hyphen keeps its measured width for a line that may show it, but moves nothing after
    // it.
    if (chars[run.start] != SOFT_HYPHEN) x += run.Width();
  }
  out->Swap(runs);
  return STATUS_OK;
}

Status TextBlock::Layout(const BlockLayout& layout) {
  RETURN_IF_ERROR(BuildRuns(text.CStr(), text.Length(), layout, &runs));
  Rewrap(layout);
  return STATUS_OK;
}

int32_t TextBlock::RunWidthOnLine(int32_t run_index, const Line& line, const BlockLayout& layout) const {
  const TextRun& run = runs.GetRun(run_index);
  if (text.CStr()[run.start] != SOFT_HYPHEN) return run.Width();
  const bool ends_wrapped_line =
      layout.wrap && run_index == line.first_run + line.run_count - 1 && run_index < runs.Count() - 1;
  return ends_wrapped_line ? run.Width() : 0;
}

// Takes runs until one no longer fits, then goes back to the last run that allows a break before
// it. With a view of 100 and runs of 40, 50 and 30, the third breakable, 120 exceeds 100 and the
// line keeps two runs, 90 wide. With no such run yet, the line overflows until one comes.
TextBlock::Line TextBlock::BreakLine(int32_t first_run, const BlockLayout& layout) const {
  const int32_t count = runs.Count();
  Line line{first_run, count - first_run, 0};
  if (!layout.wrap) {
    for (int32_t i = first_run; i < count; ++i) {
      if (text.CStr()[runs.GetRun(i).start] != SOFT_HYPHEN) line.width += runs.GetRun(i).Width();
    }
    return line;
  }
  int32_t x = 0;
  int32_t break_run = -1;
  for (int32_t i = first_run; i < count; ++i) {
    const TextRun& run = runs.GetRun(i);
    const bool hidden = text.CStr()[run.start] == SOFT_HYPHEN;
    const int32_t run_width = hidden ? 0 : run.Width();
    if (run.Has(TextRun::BREAK_BEFORE) && i != first_run) break_run = i;
    // Spaces hang at the line end; they never start a line of their own.
    const bool hangs = run.Has(TextRun::WHITE_SPACE) && !run.Has(TextRun::TAB);
    if (!hangs && x + run_width > layout.view_width && break_run > first_run && i != first_run) {
      // The count is set before the widths are summed: RunWidthOnLine finds the line's last run by
      // it, and a soft hyphen there now shows.
      line.run_count = break_run - first_run;
      line.width = 0;
      for (int32_t k = first_run; k < break_run; ++k) {
        line.width += RunWidthOnLine(k, line, layout);
      }
      return line;
    }
    x += run_width;
  }
  line.width = x;
  return line;
}

void TextBlock::Rewrap(const BlockLayout& layout) {
  runs.ResetVisualOrder();
  line_table_.reset();
  // Kept, so walks start at any line; a block has at most one line a run.
  line_table_ = MakeOwnArray<Line>(static_cast<size_t>(runs.Count()) + 1);
  int32_t lines = 0;
  // An empty block has no runs and still gets one line, so line_count is at least 1.
  for (int32_t first = 0; first < runs.Count() || lines == 0;) {
    const Line line = BreakLine(first, layout);
    if (line_table_ != nullptr) line_table_[lines] = line;
    ++lines;
    first += line.run_count;
    if (line.run_count == 0) break;
  }
  // Set before the walk, which reads it. The walk takes runs in logical order because it is what
  // builds the display order.
  line_count = lines;
  LineReorderVisitor reorder;
  WalkLines(layout, &reorder, 0, false);
  width = reorder.widest;
  if (layout.wrap && line_table_ != nullptr) {
    // Spaces hanging past the view at a line's end overflow nothing: a
    // wrapped block is as wide as its lines without them, or the view.
    int32_t widest = 0;
    for (int32_t i = 0; i < lines; ++i) {
      const Line& line = line_table_[i];
      // In a view of 100, a word of 90 with 30 of spaces gives a line of 120 and kept 90, so the
      // block counts as 100 wide; an unbreakable word of 130 stays 130.
      int32_t kept = line.width;
      for (int32_t k = line.first_run + line.run_count - 1; k >= line.first_run; --k) {
        const TextRun& run = runs.GetRun(k);
        if (!run.Has(TextRun::WHITE_SPACE) || run.Has(TextRun::TAB)) break;
        kept -= run.Width();
      }
      widest = std::max(widest, std::max(kept, std::min(line.width, layout.view_width)));
    }
    width = std::min(width, widest);
  }
  height = lines * layout.line_height;
}

TextBlock::Line TextBlock::GetLine(int32_t index, const BlockLayout& layout) const {
  if (index < 0) index = 0;
  if (index >= line_count) index = line_count - 1;
  if (line_table_ != nullptr) return line_table_[index];
  Line line = BreakLine(0, layout);
  // Without a table, lines are broken again from the start of the block on each call.
  for (int32_t i = 0; i < index; ++i) line = BreakLine(line.first_run + line.run_count, layout);
  return line;
}

void TextBlock::LineRange(const Line& line, int32_t* start, int32_t* end) const {
  if (line.run_count == 0) {
    *start = *end = runs.Count() > 0 ? Length() : 0;
    return;
  }
  *start = runs.GetRun(line.first_run).start;
  *end = runs.GetRun(line.first_run + line.run_count - 1).End();
}

int32_t TextBlock::LineOfOffset(int32_t offset, bool affinity, const BlockLayout& layout) const {
  for (int32_t i = 0; i < line_count; ++i) {
    int32_t start = 0, end = 0;
    LineRange(GetLine(i, layout), &start, &end);
    const bool last = i == line_count - 1;
    if (offset < end || last || (offset == end && !affinity)) return i;
  }
  return line_count - 1;
}

int32_t TextBlock::LineAtY(int32_t y, int32_t line_height) const {
  if (line_height <= 0) return 0;
  const int32_t line = (y - Top()) / line_height;
  return std::clamp(line, 0, line_count - 1);
}

// A line of 150 in a view of 200 shifts by 25 when centred and by 49 at the right, one pixel short
// of the edge. A line wider than the view starts at 0.
int32_t TextBlock::LineShift(const Line& line, const BlockLayout& layout) const {
  int32_t shift = 0;
  if (layout.alignment == 1) shift = (layout.view_width - line.width) / 2;
  if (layout.alignment == 2) shift = layout.view_width - line.width - 1;
  return shift < 0 ? 0 : shift;
}

// STOP returns at once, skips OnLineEnd and leaves the visitor's x, y and line at that run;
// END_LINE drops the rest of the line but still reaches OnLineEnd. The widest and total_height
// fields build on what the visitor already holds.
void TextBlock::WalkLines(const BlockLayout& layout, BlockLineVisitor* visitor, int32_t from_line, bool visual) {
  visitor->block = this;
  visitor->y = Top() + from_line * layout.line_height;
  for (int32_t index = from_line; index < line_count; ++index) {
    const Line line = GetLine(index, layout);
    visitor->line = index;
    visitor->x = LineShift(line, layout);
    for (int32_t k = 0; k < line.run_count; ++k) {
      const int32_t position = line.first_run + k;
      const int32_t run_index = visual ? runs.GetRun(position).visual : position;
      const int32_t run_width = RunWidthOnLine(run_index, line, layout);
      const int answer = visitor->OnRun(run_index, visitor->x, run_width);
      if (answer == BlockLineVisitor::STOP) return;
      visitor->x += run_width;
      if (answer == BlockLineVisitor::END_LINE) break;
    }
    visitor->widest = std::max(visitor->widest, line.width);
    visitor->total_height += layout.line_height;
    if (!visitor->OnLineEnd(line.first_run, line.run_count)) return;
    visitor->y += layout.line_height;
  }
}

bool LineReorderVisitor::OnLineEnd(int32_t first_run, int32_t run_count) {
  block->runs.Reorder(first_run, run_count);
  ++lines;
  return true;
}
