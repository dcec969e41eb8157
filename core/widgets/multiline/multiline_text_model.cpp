/*
 * Holds a text as a linked list of paragraph blocks without their line breaks, and edits,
 * measures, walks and paints it. Blocks are gathered in groups that carry running tops and text
 * offsets, so an edit refreshes the blocks of the groups it touches and then shifts the later
 * groups as wholes. Text offsets count two characters, CR LF, between paragraphs. Insertions and
 * deletions go through ReplaceRange, which does everything that can fail before it changes a
 * block; callers then refresh the caret geometry and report a changed content size. Layout
 * settings are fetched from the listener, which also receives the areas to repaint.
 */
#include "core/widgets/multiline/multiline_text_model.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/widgets/edit/edit_text_rules.h"
#include "core/widgets/text/ime_composition.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/widget_text.h"

namespace {

bool IsBreak(uni_char c) { return c == u'\r' || c == u'\n'; }

// Characters of text up to the end of its first break; *line_length is the
// part before the break.
int32_t NextLine(const uni_char* text, int32_t count, int32_t* line_length) {
  int32_t i = 0;
  while (i < count && !IsBreak(text[i])) ++i;
  *line_length = i;
  // With no break the two results are equal, which is how BuildBlocks tells that the text did not
  // end in a break.
  if (i == count) return count;
  // CR LF is one break: "ab\r\ncd" gives a line length of 2 and 4 characters used, while "ab\rcd"
  // gives 2 and 3.
  if (text[i] == u'\r' && i + 1 < count && text[i + 1] == u'\n') return i + 2;
  return i + 1;
}

// Copies characters out, skipping the first ones and stopping at the
// buffer's end; counts them all.
struct CopySink {
  uni_char* buffer;
  // A negative value sets no limit, and without a buffer the limit is not looked at.
  int32_t max_count;
  int32_t skip;
  int32_t count = 0;
  // Skipped characters are not counted, and a full buffer ends the count too. With skip 2 and
  // max_count 3, "abcdef" writes "cde" and count is 3. No terminator is written.
  void Emit(const uni_char* chars, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (skip > 0) {
        --skip;
        continue;
      }
      if (buffer != nullptr) {
        if (max_count >= 0 && count >= max_count) return;
        buffer[count] = chars[i];
      }
      ++count;
    }
  }
};

constexpr uni_char CR_LF[2] = {u'\r', u'\n'};

// Copies each visual line, with CR LF at soft line ends when asked.
class TextCopyVisitor : public BlockLineVisitor {
 public:
  TextCopyVisitor(CopySink* sink, bool hard_wrap) : sink_(sink), hard_wrap_(hard_wrap) {}
  int OnRun(int32_t, int32_t, int32_t) override { return CONTINUE; }
  bool OnLineEnd(int32_t first_run, int32_t run_count) override {
    if (run_count == 0) return true;
    const TextRun& first = block->runs.GetRun(first_run);
    // The runs arrive in logical order here, so the line's text is one stretch from the first
    // run's start to the last run's end, whatever order it is displayed in.
    const TextRun& last = block->runs.GetRun(first_run + run_count - 1);
    sink_->Emit(block->Chars() + first.start, last.End() - first.start);
    // The paragraph's last line gets no break here because CopyText puts one between blocks: a
    // paragraph wrapped to three lines gets two breaks from this line.
    if (hard_wrap_ && line < block->LineCount() - 1) sink_->Emit(CR_LF, 2);
    return true;
  }

 private:
  CopySink* sink_;
  bool hard_wrap_;
};

// Finds the character under a point on one line.
class PointHitVisitor : public BlockLineVisitor {
 public:
  PointHitVisitor(int32_t point_x, TextDrawingView* view) : point_x_(point_x), view_(view) {}
  int OnRun(int32_t run_index, int32_t run_x, int32_t run_width) override {
    const TextRun& run = block->runs.GetRun(run_index);
    // The outermost runs are kept so that HitTest can choose a line edge when the point lies on no
    // run.
    if (first_visual < 0) first_visual = run_index;
    last_visual = run_index;
    if (point_x_ >= run_x && point_x_ < run_x + run_width) {
      offset = HitTestRun(point_x_ - run_x, run, block->Chars(), view_);
      // An offset shared by two runs needs a side: true ties it to the run that starts there,
      // false to the one that ends there. CaretLocateVisitor reads the flag the same way.
      affinity = offset == run.start;
      found = true;
      return STOP;
    }
    return CONTINUE;
  }
  bool OnLineEnd(int32_t, int32_t) override {
    // Needs start_x, which HitTest sets to the line's shift before the walk; a line without runs
    // does not count as missed on the left.
    left_of_line = first_visual >= 0 && point_x_ < start_x;
    // False ends the walk, so just the line it started on is examined.
    return false;
  }

  int32_t start_x = 0;
  int32_t first_visual = -1;
  int32_t last_visual = -1;
  int32_t offset = 0;
  bool affinity = false;
  bool found = false;
  bool left_of_line = false;

 private:
  int32_t point_x_;
  TextDrawingView* view_;
};

// Finds the x of a position on its line.
class CaretLocateVisitor : public BlockLineVisitor {
 public:
  CaretLocateVisitor(int32_t offset, bool affinity, TextDrawingView* view)
      : offset_(offset), affinity_(affinity), view_(view) {}
  int OnRun(int32_t run_index, int32_t run_x, int32_t) override {
    const TextRun& run = block->runs.GetRun(run_index);
    // With runs 0 to 5 and 5 to 9 and affinity true, offset 5 is refused by the first run and
    // taken by the second. With affinity false the first run walked that touches the offset takes
    // it. At the block's end no run starts, so the run ending there must claim it even with
    // affinity true.
    const bool owns_end = !affinity_ || offset_ == block->Length();
    if (run.start <= offset_ && (offset_ < run.End() || (owns_end && offset_ == run.End()))) {
      caret_x = run_x + GetRunCaretOffset(offset_, run, block->Chars(), view_);
      found = true;
      return STOP;
    }
    return CONTINUE;
  }
  bool OnLineEnd(int32_t, int32_t) override { return false; }

  int32_t caret_x = 0;
  // Stays false on a line with no matching run, such as that of an empty paragraph;
  // UpdateCaretGeometry then uses the line's left edge.
  bool found = false;

 private:
  int32_t offset_;
  bool affinity_;
  TextDrawingView* view_;
};

// The runs of one visual line, in logical and in display order.
class LineRunsVisitor : public BlockLineVisitor {
 public:
  int OnRun(int32_t run_index, int32_t, int32_t) override {
    if (first_visual < 0) first_visual = run_index;
    last_visual = run_index;
    return CONTINUE;
  }
  bool OnLineEnd(int32_t first, int32_t count) override {
    first_run = first;
    run_count = count;
    return false;
  }
  // These two describe the line in text order, the next two in display order; all four are used
  // with the block's run array, and the visual ones stay -1 on a line without runs.
  int32_t first_run = 0;
  int32_t run_count = 0;
  int32_t first_visual = -1;
  int32_t last_visual = -1;
};

// Paints the runs of the lines inside the clip.
class BlockPaintVisitor : public BlockLineVisitor {
 public:
  int OnRun(int32_t run_index, int32_t run_x, int32_t run_width) override {
    const TextRun& run = block->runs.GetRun(run_index);
    // A soft hyphen (U+00AD) that takes no width is not showing, so no glyph may be drawn for it.
    if (run_width == 0 && block->Chars()[run.start] == 0x00AD) return CONTINUE;
    // Past the right edge of the clip. When wrapping, lower lines can still reach into the clip,
    // so just this line is given up; without wrapping the whole walk ends.
    if (run_x > clip.Right()) return wrap ? END_LINE : STOP;
    if (run_x + run_width < clip.x) return CONTINUE;
    view->SetFont(run.FontNumber(), layout->font_size, layout->font_weight, layout->font_style);
    PaintTextRun(view, run_x, y, selection_start, selection_end, underline_start, underline_end, block->Chars(), run,
                 colours, layout->line_height);
    return CONTINUE;
  }
  bool OnLineEnd(int32_t, int32_t) override {
    last_line_end_x = x;
    // y is the top of the line just finished, so this asks whether the next line starts above the
    // clip's bottom. With a bottom of 40 and lines of 16, the line at 16 goes on (32) and the line
    // at 32 ends the walk (48).
    return y + layout->line_height < clip.Bottom();
  }

  TextDrawingView* view = nullptr;
  const BlockLayout* layout = nullptr;
  PixelRect clip;
  bool wrap = true;
  RunPaintColours colours;
  // Both ranges are in offsets of the block being painted, not of the whole text; equal ends mean
  // an empty range.
  int32_t selection_start = 0, selection_end = 0;
  int32_t underline_start = 0, underline_end = 0;
  int32_t last_line_end_x = 0;
};

}  // namespace

// Length of text once each LF without a CR before it is written as CR LF: "a\nb" gives 4, and so
// does "a\r\nb". Paint needs this to turn a composition's length into text offsets.
int32_t CrLfLength(const uni_char* text, int32_t count) {
  int32_t length = count;
  for (int32_t i = 0; i < count; ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++length;
  }
  return length;
}

MultilineTextModel::MultilineTextModel(TextModelListener* listener) : listener_(listener) {}

MultilineTextModel::~MultilineTextModel() {
  blocks_.DeleteAll();
  groups_.DeleteAll();
  spare_groups_.DeleteAll();
}

// Allocates ahead of an edit so that TakeGroup cannot run dry in the part that must not fail.
// Groups made before a failure stay as spares for the next call.
Status MultilineTextModel::ReserveGroups(int32_t count) {
  while (spare_count_ < count) {
    BlockGroup* group = MakeOwn<BlockGroup>().release();
    if (group == nullptr) return STATUS_NO_MEMORY;
    group->AppendTo(&spare_groups_);
    ++spare_count_;
  }
  return STATUS_OK;
}

// Null without a spare. RegroupAll and ReplaceRange use the result unchecked and depend on an
// earlier ReserveGroups; BalanceGroup looks at spare_count_ first.
BlockGroup* MultilineTextModel::TakeGroup() {
  auto* group = static_cast<BlockGroup*>(spare_groups_.First());
  if (group == nullptr) return nullptr;
  group->Unlink();
  --spare_count_;
  group->first = nullptr;
  // A released group keeps its old numbers, so they are reset on reuse rather than on release.
  group->count = group->top = group->start = group->height = group->length = group->widest = 0;
  return group;
}

void MultilineTextModel::ReleaseGroup(BlockGroup* group) {
  group->Unlink();
  // Caps what releases can pile up. ReserveGroups may go above this number, and such spares stay
  // until they are taken.
  if (spare_count_ >= 8) {
    delete group;
    return;
  }
  group->AppendTo(&spare_groups_);
  ++spare_count_;
}

// Needs first and count to be right, and derives the rest from the blocks. Tops and starts are
// relative to the group, so moving the group leaves them valid; the group's own top and start are
// left to PlaceGroupsFrom.
void MultilineTextModel::RefreshGroup(BlockGroup* group) {
  int32_t top = 0, start = 0, widest = 0;
  TextBlock* block = group->first;
  for (int32_t i = 0; i < group->count; ++i, block = block->NextBlock()) {
    block->group = group;
    block->group_top = top;
    block->group_start = start;
    top += block->height;
    // Two characters for the CR LF after each block, the text's last one included, although
    // total_length_ has none there. Blocks "abc", "" and "de" start at 0, 5 and 7 and give a
    // length of 11, while the text itself is 9 long.
    start += block->Length() + 2;
    widest = std::max(widest, block->width);
  }
  group->height = top;
  group->length = start;
  group->widest = widest;
}

// Running sums over groups alone, continued from the previous group, whose own numbers must
// already be right. Null, for an empty list, does nothing.
void MultilineTextModel::PlaceGroupsFrom(BlockGroup* group) {
  if (group == nullptr) return;
  BlockGroup* previous = group->PreviousGroup();
  int32_t top = previous != nullptr ? previous->top + previous->height : 0;
  int32_t start = previous != nullptr ? previous->start + previous->length : 0;
  for (; group != nullptr; group = group->NextGroup()) {
    group->top = top;
    group->start = start;
    top += group->height;
    start += group->length;
  }
}

// Keeps groups from becoming very small or large after an edit. Returns the first group that was
// changed, which may be the previous one after a merge; the caller must run PlaceGroupsFrom from
// there, since tops and starts are not updated here.
BlockGroup* MultilineTextModel::BalanceGroup(BlockGroup* group) {
  if (group->count < GROUP_SIZE / 2) {
    BlockGroup* previous = group->PreviousGroup();
    BlockGroup* next = group->NextGroup();
    if (previous != nullptr && previous->count + group->count <= 2 * GROUP_SIZE) {
      // The blocks lie next to each other in the block list, so a larger count is enough to take
      // them over; their group pointers still name the released group until RefreshGroup runs
      // below.
      previous->count += group->count;
      ReleaseGroup(group);
      group = previous;
    } else if (next != nullptr && group->count + next->count <= 2 * GROUP_SIZE) {
      group->count += next->count;
      ReleaseGroup(next);
    }
  }
  // Cut into groups of GROUP_SIZE while spares last; the last piece takes
  // the rest.
  BlockGroup* current = group;
  TextBlock* block = group->first;
  // Zero, and so no cutting, up to twice GROUP_SIZE. The slack between merging and cutting keeps a
  // group from flipping between the two on small edits.
  const int32_t total = group->count > 2 * GROUP_SIZE ? group->count : 0;
  for (int32_t i = 0; i < total; ++i, block = block->NextBlock()) {
    // No cut is made when half a group or less would remain. With a GROUP_SIZE of 100, 330 blocks
    // would be cut at 100 and 200 but not at 300, giving 100, 100 and 130.
    if (i > 0 && i % GROUP_SIZE == 0 && total - i > GROUP_SIZE / 2 && spare_count_ > 0) {
      BlockGroup* piece = TakeGroup();
      piece->InsertAfter(current);
      piece->first = block;
      current = piece;
    }
    if (current != group) {
      --group->count;
      ++current->count;
    }
  }
  for (BlockGroup* refreshed = group;; refreshed = refreshed->NextGroup()) {
    RefreshGroup(refreshed);
    if (refreshed == current) break;
  }
  return group;
}

// Throws away the grouping and builds it again from the block list. Released groups are not asked
// about their blocks, so this also works after the old blocks have been deleted. Enough spares
// must have been reserved for one group per GROUP_SIZE blocks, rounded up.
void MultilineTextModel::RegroupAll() {
  while (!groups_.IsEmpty()) ReleaseGroup(FirstGroup());
  BlockGroup* group = nullptr;
  for (TextBlock* block = FirstBlock(); block != nullptr; block = block->NextBlock()) {
    if (group == nullptr || group->count == GROUP_SIZE) {
      group = TakeGroup();
      group->AppendTo(&groups_);
      group->first = block;
    }
    ++group->count;
  }
  for (BlockGroup* each = FirstGroup(); each != nullptr; each = each->NextGroup()) RefreshGroup(each);
  PlaceGroupsFrom(FirstGroup());
}

// field is top or start, both of which grow along the list. Values before the first group give the
// first, values past the end the last. With starts 0, 900 and 2000, value 950 is nearer the front,
// so the search goes forward and stops at the second group.
BlockGroup* MultilineTextModel::FindGroup(int32_t value, int32_t BlockGroup::*field) const {
  BlockGroup* last = static_cast<BlockGroup*>(groups_.Last());
  if (last == nullptr) return nullptr;
  // From the nearer end: the last group starting at or before value.
  if (value - FirstGroup()->*field < last->*field - value) {
    BlockGroup* group = FirstGroup();
    while (group->NextGroup() != nullptr && value >= group->NextGroup()->*field) group = group->NextGroup();
    return group;
  }
  BlockGroup* group = last;
  while (group->PreviousGroup() != nullptr && value < group->*field) group = group->PreviousGroup();
  return group;
}

// A block's bottom belongs to the next block. Positions above the text give the first block,
// positions below it the last; null comes back only for an empty model.
TextBlock* MultilineTextModel::BlockAtY(int32_t y) const {
  BlockGroup* group = FindGroup(y, &BlockGroup::top);
  if (group == nullptr) return nullptr;
  TextBlock* block = group->first;
  while (block->NextBlock() != nullptr && y >= block->Bottom()) block = block->NextBlock();
  return block;
}

// A snapshot, taken once per operation so that its steps agree on one set of values. When the
// listener has no parameters, the defaults of BlockLayout stand and only the width and line height
// are filled in.
BlockLayout MultilineTextModel::GetBlockLayout() {
  BlockLayout layout;
  TextLayoutParams* params = listener_->GetLayoutParams();
  if (params != nullptr) {
    layout.view = params->view;
    layout.wrap = params->wrap;
    layout.right_to_left = params->right_to_left;
    layout.alignment = params->alignment;
    layout.font_number = params->font_number;
    layout.font_size = params->font_size;
    layout.font_weight = params->font_weight;
    layout.font_style = params->italic ? 2 : 1;
    layout.fallback_hint = params->fallback_hint;
  }
  layout.view_width = view_width_;
  layout.line_height = line_height_;
  return layout;
}

// How far a font taller than the line height sticks out below the last line: 4 for a font of 20 on
// lines of 16, 0 for the reverse. Content height and repaint areas add it so that the overhang is
// covered.
int32_t MultilineTextModel::ExtraHeight(const BlockLayout&) const {
  TextLayoutParams* params = listener_->GetLayoutParams();
  const int32_t font_height = params != nullptr ? params->font_height : 0;
  return std::max(line_height_, font_height) - line_height_;
}

int32_t MultilineTextModel::ToTextOffset(const TextPosition& position) const {
  return position.block != nullptr ? position.block->Start() + position.offset : position.offset;
}

// Reverse of ToTextOffset. With "abc" followed by "de", offset 4 lies between CR and LF and is
// pulled back to the end of "abc"; offset 5 is the start of "de". Negative offsets give the start
// of the text and those past the end its last position.
TextPosition MultilineTextModel::FromTextOffset(int32_t offset) const {
  BlockGroup* group = FindGroup(offset, &BlockGroup::start);
  if (group == nullptr) return TextPosition{};
  TextBlock* block = group->first;
  for (int32_t i = 0; i < group->count; ++i, block = block->NextBlock()) {
    const int32_t start = block->Start();
    const int32_t length = block->Length();
    if (offset < start + length + 2) return TextPosition{block, std::clamp(offset - start, 0, length)};
  }
  TextBlock* last = LastBlock();
  return TextPosition{last, last->Length()};
}

int32_t MultilineTextModel::TotalLength() const { return total_length_; }

// Blocks for every line of text (at least one), laid out; on -2 none.
static Status BuildBlocks(const uni_char* text, int32_t count, const BlockLayout& layout, ListHead* out) {
  int32_t at = 0;
  // The body runs once even for a count of 0, which gives an empty text its single empty block.
  do {
    int32_t line_length = 0;
    const int32_t used = NextLine(text + at, count - at, &line_length);
    Own<TextBlock> block = MakeOwn<TextBlock>();
    Status status = block != nullptr ? block->text.Set(text + at, line_length) : STATUS_NO_MEMORY;
    // A copy that came out short is treated as lack of memory, so no text is lost silently.
    if (status.IsOk() && line_length > 0 && block->text.Length() != line_length) status = STATUS_NO_MEMORY;
    // This makes the runs, the step that can fail. Callers still have to call Rewrap on each block
    // before they use its height or width.
    if (status.IsOk()) status = TextBlock::BuildRuns(block->Chars(), block->Length(), layout, &block->runs);
    if (status.IsError()) {
      out->DeleteAll();
      return status;
    }
    block.release()->AppendTo(out);
    // A text ending in a break has an empty line after it.
    if (used == count - at && used > line_length) {
      // For "a\n" two characters are used of two and the line is 1 long, so an empty block follows
      // "a" and the loop ends.
      Own<TextBlock> empty = MakeOwn<TextBlock>();
      if (empty == nullptr) {
        out->DeleteAll();
        return STATUS_NO_MEMORY;
      }
      empty.release()->AppendTo(out);
    }
    at += used;
  } while (at < count);
  return STATUS_OK;
}

// Replaces from..to by text, rebuilding the blocks at both ends. With "hello" and "world",
// replacing from offset 2 of the first to offset 3 of the second by "X" joins "he", "X" and "ld"
// into one block "heXld", with the caret at 3. from must not lie after to; both are unset when the
// model has no blocks. Callers must run UpdateCaretGeometry afterwards, since only the caret's
// position is set here.
template <class Record>
Status MultilineTextModel::ReplaceRange(const TextPosition& from, const TextPosition& to, const uni_char* text,
                                        int32_t count, const BlockLayout& layout, Record&& record) {
  const int32_t from_offset = from.IsSet() ? ToTextOffset(from) : 0;
  UniString joined;
  if (from.IsSet()) RETURN_IF_ERROR(joined.Set(from.block->Chars(), from.offset));
  if (count > 0) RETURN_IF_ERROR(joined.Append(text, count));
  if (to.IsSet()) RETURN_IF_ERROR(joined.Append(to.block->Chars() + to.offset, to.block->Length() - to.offset));
  const int32_t expected = (from.IsSet() ? from.offset : 0) + count + (to.IsSet() ? to.block->Length() - to.offset : 0);
  if (joined.Length() != expected) return STATUS_NO_MEMORY;
  ListHead staged;
  RETURN_IF_ERROR(BuildBlocks(joined.CStr(), joined.Length(), layout, &staged));
  // The new blocks join the first replaced block's group, which may then be cut.
  BlockGroup* group = from.IsSet() ? from.block->group : nullptr;
  // Sized for the blocks that can gather in the receiving group. Should balancing want more, it
  // leaves a group larger instead of failing.
  Status status = ReserveGroups((staged.Count() + (group != nullptr ? group->count : 0)) / GROUP_SIZE + 2);
  // Recorded after the other steps that can fail and before the text changes, so a failed edit
  // leaves neither a changed text nor a stray undo entry.
  if (status.IsOk()) status = record();
  if (status.IsError()) {
    staged.DeleteAll();
    return status;
  }

  // Nothing below can fail.
  const int32_t to_offset = to.IsSet() ? ToTextOffset(to) : 0;
  const int32_t tail_length = to.IsSet() ? to.block->Length() - to.offset : 0;
  // Removed characters are measured in text offsets, CR LF included, so count must come from text
  // whose breaks are already CR LF. In the "hello", "world" example the total goes from 12 to 12 +
  // 1 - (10 - 2) = 5.
  total_length_ += count - (to_offset - from_offset);
  // The old bottoms must be read now, while the blocks still exist and their groups still have the
  // old tops.
  const int32_t old_bottom = LastBlock() != nullptr ? LastBlock()->Bottom() : 0;
  const int32_t old_range_bottom = to.IsSet() ? to.block->Bottom() : 0;
  TextBlock* before = from.IsSet() ? from.block->PreviousBlock() : nullptr;
  if (group == nullptr) {
    group = TakeGroup();
    group->PrependTo(&groups_);
  }
  // Must be decided before the loop below, which moves group->first on as it deletes blocks.
  const bool group_starts_here = group->first == nullptr || group->first == from.block;
  BlockGroup* end_group = to.IsSet() ? to.block->group : nullptr;
  int32_t removed_widest = 0;
  if (from.IsSet()) {
    TextBlock* block = from.block;
    while (block != nullptr) {
      TextBlock* next = block->NextBlock();
      const bool last = block == to.block;
      removed_widest = std::max(removed_widest, block->width);
      BlockGroup* owner = block->group;
      // A group's first block may go only if its successor in the same group takes over; a
      // successor in another group leaves this one without a first block.
      if (owner->first == block) owner->first = next != nullptr && next->group == owner ? next : nullptr;
      --owner->count;
      delete block;
      // The group that receives the new blocks is kept even when it is empty for the moment.
      // end_group is cleared together with its group, or it would be balanced after its release.
      if (owner->count == 0 && owner != group) {
        if (owner == end_group) end_group = nullptr;
        ReleaseGroup(owner);
      }
      if (last) break;
      block = next;
    }
  }
  TextBlock* first_new = static_cast<TextBlock*>(staged.First());
  TextBlock* after = before;
  int32_t top = before != nullptr ? before->Bottom() : 0;
  int32_t added_widest = 0;
  while (!staged.IsEmpty()) {
    auto* block = static_cast<TextBlock*>(staged.First());
    block->Unlink();
    if (after == nullptr) {
      block->PrependTo(&blocks_);
    } else {
      block->InsertAfter(after);
    }
    // Must come before the height and width are added up below.
    block->Rewrap(layout);
    block->group = group;
    ++group->count;
    top += block->height;
    added_widest = std::max(added_widest, block->width);
    after = block;
  }
  if (group_starts_here) group->first = first_new;
  // The selection may point into blocks just deleted, so it is dropped rather than adjusted.
  selection_start_ = selection_end_ = TextPosition{};
  // The change in height. If it is not 0, everything below the range moves and must be repainted
  // as well.
  const int32_t shift = top - old_range_bottom;
  // The rest of the range's last group first: it may join the new blocks' group.
  if (end_group != nullptr && end_group != group) {
    BalanceGroup(end_group);
  }
  PlaceGroupsFrom(BalanceGroup(group));
  // All groups are scanned only if a removed block may have set the content width and no new one
  // is as wide. With a content width of 500, replacing a block of 500 by one of 300 needs the
  // scan; replacing one of 200 does not.
  if (removed_widest >= content_width_ && added_widest < removed_widest) {
    UpdateContentSize(layout);
  } else {
    content_width_ = std::max({content_width_, added_widest, view_width_});
    content_height_ = LastBlock()->Bottom() + ExtraHeight(layout);
  }
  const int32_t new_bottom = LastBlock()->Bottom();
  InvalidateBlockRange(first_new->Top(),
                       shift != 0 ? std::max(old_bottom, new_bottom) + ExtraHeight(layout) : top + ExtraHeight(layout));
  // The caret ends where the kept tail starts, in the last new block.
  caret_ = TextPosition{after, after->Length() - tail_length};
  return STATUS_OK;
}

// Reads the groups, not the blocks, so RefreshGroup and PlaceGroupsFrom must have run first. The
// width is at least that of the view.
void MultilineTextModel::UpdateContentSize(const BlockLayout& layout) {
  int32_t widest = view_width_;
  for (BlockGroup* group = FirstGroup(); group != nullptr; group = group->NextGroup()) {
    widest = std::max(widest, group->widest);
  }
  content_width_ = widest;
  TextBlock* last = LastBlock();
  content_height_ = last != nullptr ? last->Bottom() + ExtraHeight(layout) : 0;
}

void MultilineTextModel::InvalidateBlockRange(int32_t top, int32_t bottom) {
  if (bottom <= top) return;
  listener_->InvalidateRect(PixelRect{0, top, std::max(view_width_, content_width_), bottom - top});
}

void MultilineTextModel::InvalidateBlocks(TextBlock* from, TextBlock* to) {
  if (from == nullptr || to == nullptr) return;
  const BlockLayout layout = GetBlockLayout();
  InvalidateBlockRange(from->Top(), to->Bottom() + ExtraHeight(layout));
}

int32_t MultilineTextModel::PositionLineTop(const TextPosition& position, const BlockLayout& layout) {
  if (!position.IsSet()) return 0;
  return position.block->Top() + position.block->LineOfOffset(position.offset, false, layout) * line_height_;
}

// Takes the positions in either order and covers the full lines from the upper to the lower one:
// line tops of 40 and 100 with lines of 20 repaint 40 to 120, plus any overhang. If either is
// unset, nothing is repainted.
void MultilineTextModel::InvalidatePositions(const TextPosition& a, const TextPosition& b) {
  if (!a.IsSet() || !b.IsSet()) return;
  const BlockLayout layout = GetBlockLayout();
  const int32_t top_a = PositionLineTop(a, layout);
  const int32_t top_b = PositionLineTop(b, layout);
  InvalidateBlockRange(std::min(top_a, top_b), std::max(top_a, top_b) + line_height_ + ExtraHeight(layout));
}

// Builds the new blocks aside, so a failure keeps the old text. Undo history and selection are
// cleared, the caret goes to the end, and OnTextChanging is not called. Null counts as empty text.
Status MultilineTextModel::SetText(const uni_char* text, int32_t count) {
  const BlockLayout layout = GetBlockLayout();
  if (text == nullptr) count = 0;
  UniString normal;
  RETURN_IF_ERROR(normal.Set(u""));
  // The CR of a CR LF is passed over and its LF writes the pair, so "a\rb\nc\r\n" becomes
  // "a\r\nb\r\nc\r\n".
  for (int32_t i = 0; i < count; ++i) {
    // Every break reads back as CR LF.
    if (text[i] == u'\r' && i + 1 < count && text[i + 1] == u'\n') continue;
    RETURN_IF_ERROR(IsBreak(text[i]) ? normal.Append(CR_LF, 2) : normal.AppendChar(text[i]));
  }
  ListHead staged;
  RETURN_IF_ERROR(BuildBlocks(normal.CStr(), normal.Length(), layout, &staged));
  if (const Status status = ReserveGroups(staged.Count() / GROUP_SIZE + 1); status.IsError()) {
    staged.DeleteAll();
    return status;
  }
  BeginSizeCheck();
  // The old area is repainted while the old blocks can still tell its extent; a shorter new text
  // would otherwise leave remains below it.
  if (LastBlock() != nullptr) InvalidateBlocks(FirstBlock(), LastBlock());
  blocks_.DeleteAll();
  total_length_ = normal.Length();
  selection_start_ = selection_end_ = TextPosition{};
  history_.Clear(true, true);
  while (!staged.IsEmpty()) {
    auto* block = static_cast<TextBlock*>(staged.First());
    block->Unlink();
    block->AppendTo(&blocks_);
    block->Rewrap(layout);
  }
  // Until this point the groups, and until line ends below also the caret, still refer to the
  // deleted blocks, so nothing in between may look them up.
  RegroupAll();
  UpdateContentSize(layout);
  InvalidateBlocks(FirstBlock(), LastBlock());
  caret_ = FromTextOffset(normal.Length());
  caret_affinity_ = true;
  UpdateCaretGeometry();
  EndSizeCheck();
  return STATUS_OK;
}

// Puts text in place of the selection, or at the caret. Empty or null text returns early and
// leaves the selection alone.
Status MultilineTextModel::InsertText(const uni_char* text, int32_t count, bool record_undo, bool no_merge) {
  TextLayoutParams* params = listener_->GetLayoutParams();
  if (text == nullptr || count <= 0) {
    // While a composition is open even an empty insertion gets its own undo entry, of length 0.
    if (record_undo && params != nullptr && params->composition != nullptr) {
      return history_.RecordInsertion(CaretOffset(), u"", true, 0);
    }
    return STATUS_OK;
  }
  // Lone CRs and LFs become CR LF, so the count is the length as read back.
  UniString normal;
  RETURN_IF_ERROR(normal.Set(u""));
  for (int32_t i = 0; i < count; ++i) {
    if (text[i] == u'\r' && i + 1 < count && text[i + 1] == u'\n') continue;
    RETURN_IF_ERROR(IsBreak(text[i]) ? normal.Append(CR_LF, 2) : normal.AppendChar(text[i]));
  }
  listener_->OnTextChanging();
  BeginSizeCheck();
  const BlockLayout layout = GetBlockLayout();
  TextPosition from = caret_.IsSet() ? caret_ : TextPosition{FirstBlock(), 0};
  TextPosition to = from;
  const bool had_selection = HasSelection();
  if (had_selection) OrderSelection(&from, &to);
  const int32_t from_offset = from.IsSet() ? ToTextOffset(from) : 0;
  UniString removed;
  // The selected text is copied only for undo, and before ReplaceRange deletes the blocks it lies
  // in.
  if (record_undo && had_selection) RETURN_IF_ERROR(GetSelectedText(&removed));
  const int32_t to_offset = had_selection ? ToTextOffset(to) : from_offset;
  auto record = [&]() -> Status {
    if (!record_undo) return STATUS_OK;
    if (had_selection) {
      // Replacing a selection makes two undo entries, the removal first and then the insertion,
      // which is kept from merging with an earlier one.
      RETURN_IF_ERROR(history_.RecordReplacement(from_offset, from_offset, to_offset, removed.CStr()));
    }
    const Status status =
        history_.RecordInsertion(from_offset, normal.CStr(), no_merge || had_selection, normal.Length());
    // If the second entry fails, the first is taken back, because the text will not be changed.
    if (status.IsError() && had_selection) history_.DropLast();
    return status;
  };
  RETURN_IF_ERROR(ReplaceRange(from, to, normal.CStr(), normal.Length(), layout, record));
  caret_affinity_ = true;
  UpdateCaretGeometry();
  EndSizeCheck();
  return STATUS_OK;
}

// The kept parts before and after the selection join into one block. Without a selection it
// succeeds without telling the listener.
Status MultilineTextModel::DeleteSelection(bool record_undo) {
  if (!HasSelection()) return STATUS_OK;
  listener_->OnTextChanging();
  TextPosition from, to;
  OrderSelection(&from, &to);
  const int32_t from_offset = ToTextOffset(from);
  const int32_t to_offset = ToTextOffset(to);
  UniString removed;
  if (record_undo) RETURN_IF_ERROR(GetSelectedText(&removed));
  BeginSizeCheck();
  RETURN_IF_ERROR(ReplaceRange(from, to, nullptr, 0, GetBlockLayout(), [&]() -> Status {
    return record_undo ? history_.RecordReplacement(from_offset, from_offset, to_offset, removed.CStr()) : STATUS_OK;
  }));
  UpdateCaretGeometry();
  EndSizeCheck();
  return STATUS_OK;
}

// Writes no terminator and returns the count of characters after skip, or with a null buffer the
// count that would be written.
int32_t MultilineTextModel::CopyText(uni_char* buffer, int32_t max_count, int32_t skip, bool hard_wrap) {
  CopySink sink{buffer, max_count, skip};
  const BlockLayout layout = GetBlockLayout();
  for (TextBlock* block = FirstBlock(); block != nullptr; block = block->NextBlock()) {
    if (hard_wrap && block->LineCount() > 1) {
      TextCopyVisitor visitor(&sink, true);
      block->WalkLines(layout, &visitor, 0, false);
    } else {
      sink.Emit(block->Chars(), block->Length());
    }
    // Between blocks only. A text that ends in a break still gets it, because an empty last block
    // follows.
    if (block->NextBlock() != nullptr) sink.Emit(CR_LF, 2);
  }
  return sink.count;
}

// Breaks at soft line ends depend on the current wrapping, so that length is counted by a dry run;
// the plain length is kept up to date by the edits.
int32_t MultilineTextModel::GetTextLength(bool hard_wrap) {
  return hard_wrap ? CopyText(nullptr, -1, 0, true) : total_length_;
}

// Breaks come out as CR LF, so the length equals the difference of the two text offsets, as the
// undo entries need. out is emptied even if nothing is selected.
Status MultilineTextModel::GetSelectedText(UniString* out) {
  out->Free();
  if (!HasSelection()) return STATUS_OK;
  TextPosition from, to;
  OrderSelection(&from, &to);
  RETURN_IF_ERROR(out->Set(u""));
  for (TextBlock* block = from.block; block != nullptr; block = block->NextBlock()) {
    const int32_t start = block == from.block ? from.offset : 0;
    const int32_t end = block == to.block ? to.offset : block->Length();
    RETURN_IF_ERROR(out->Append(block->Chars() + start, end - start));
    if (block == to.block) break;
    RETURN_IF_ERROR(out->Append(CR_LF, 2));
  }
  return STATUS_OK;
}

void MultilineTextModel::OrderSelection(TextPosition* start, TextPosition* end) const {
  *start = selection_start_;
  *end = selection_end_;
  if (ToTextOffset(*start) > ToTextOffset(*end)) std::swap(*start, *end);
}

void MultilineTextModel::GetSelectionOffsets(int32_t* start, int32_t* end) {
  *start = *end = 0;
  if (!HasSelection()) return;
  *start = ToTextOffset(selection_start_);
  *end = ToTextOffset(selection_end_);
  if (*start > *end) std::swap(*start, *end);
}

// Takes the ends in either order and does not move the caret. With a total length of 9, the pair
// 12 and 4 selects 4 to 9; equal ends clear the selection.
void MultilineTextModel::SetSelection(int32_t a, int32_t b, bool clamp) {
  if (a > b) std::swap(a, b);
  if (clamp && !(a == 0 && b == 0)) {
    const int32_t total = TotalLength();
    a = std::clamp(a, 0, total);
    b = std::clamp(b, 0, total);
  }
  if (a == b || FirstBlock() == nullptr) {
    ClearSelection(true);
    return;
  }
  SetSelectionPositions(FromTextOffset(a), FromTextOffset(b));
}

void MultilineTextModel::SetSelectionPositions(const TextPosition& a, const TextPosition& b) {
  const TextPosition old_start = selection_start_;
  const TextPosition old_end = selection_end_;
  if (a == b) {
    ClearSelection(true);
    return;
  }
  selection_start_ = a;
  selection_end_ = b;
  if (ToTextOffset(selection_start_) > ToTextOffset(selection_end_)) std::swap(selection_start_, selection_end_);
  // Both old ends are in order, so repainting from each old end to its new one is enough; a middle
  // that stays selected is not touched.
  if (old_start.IsSet()) {
    InvalidatePositions(old_start, selection_start_);
    InvalidatePositions(old_end, selection_end_);
  } else {
    InvalidatePositions(selection_start_, selection_end_);
  }
}

void MultilineTextModel::SelectBetweenPoints(ContentPoint a, ContentPoint b) {
  bool affinity = false;
  const TextPosition first = HitTest(a, &affinity);
  const TextPosition second = HitTest(b, &affinity);
  SetSelectionPositions(first, second);
}

// Moves the end of the selection at which the caret stood. With 5 to 8 selected, a caret going
// from 5 to 10 gives 10 and 8, which SetSelection turns into 8 to 10. If neither end is at
// old_offset, the selection stays as it was.
void MultilineTextModel::ExtendSelection(int32_t old_offset, int32_t new_offset) {
  if (!HasSelection()) {
    SetSelection(old_offset, new_offset, true);
    return;
  }
  int32_t start = ToTextOffset(selection_start_);
  int32_t end = ToTextOffset(selection_end_);
  if (start == old_offset) {
    start = new_offset;
  } else if (end == old_offset) {
    end = new_offset;
  }
  SetSelection(start, end, true);
}

void MultilineTextModel::ClearSelection(bool invalidate) {
  if (invalidate && HasSelection()) InvalidatePositions(selection_start_, selection_end_);
  selection_start_ = selection_end_ = TextPosition{};
}

void MultilineTextModel::SelectAll() {
  if (FirstBlock() == nullptr) return;
  selection_start_ = TextPosition{FirstBlock(), 0};
  selection_end_ = TextPosition{LastBlock(), LastBlock()->Length()};
  // A lone empty paragraph has nothing to select, and equal ends must read as no selection.
  if (selection_start_ == selection_end_) selection_start_ = selection_end_ = TextPosition{};
  InvalidateBlocks(FirstBlock(), LastBlock());
  SetCaret(TextPosition{LastBlock(), LastBlock()->Length()});
  listener_->OnSelectionChanged();
}

// caret_affinity_ must be set before this call, since the geometry computed here depends on it.
void MultilineTextModel::SetCaret(const TextPosition& position) {
  caret_ = position;
  UpdateCaretGeometry();
}

void MultilineTextModel::SetCaretOffset(int32_t offset) {
  if (FirstBlock() == nullptr) return;
  SetCaret(FromTextOffset(offset));
}

// Returns false, with the caret unmoved, when there is no block or just one empty one.
bool MultilineTextModel::SetCaretFromPoint(ContentPoint point) {
  if (FirstBlock() == nullptr || (FirstBlock() == LastBlock() && FirstBlock()->Length() == 0)) return false;
  bool affinity = false;
  const TextPosition position = HitTest(point, &affinity);
  caret_affinity_ = affinity;
  SetCaret(position);
  return true;
}

TextPosition MultilineTextModel::HitTest(ContentPoint point, bool* affinity) {
  *affinity = false;
  TextBlock* first = FirstBlock();
  if (first == nullptr) return TextPosition{};
  const BlockLayout layout = GetBlockLayout();
  // Points above the text hit its first line and points below its last, so a drag outside still
  // finds a position.
  const int32_t y = std::clamp(point.y, first->Top(), std::max(first->Top(), LastBlock()->Bottom() - 1));
  TextBlock* block = BlockAtY(y);
  const int32_t line_index = block->LineAtY(y, line_height_);
  const TextBlock::Line line = block->GetLine(line_index, layout);
  PointHitVisitor visitor(point.x, layout.view);
  visitor.start_x = block->LineShift(line, layout);
  block->WalkLines(layout, &visitor, line_index, true);
  if (visitor.found) {
    *affinity = visitor.affinity;
    return TextPosition{block, visitor.offset};
  }
  // A line without runs has no characters to choose from.
  if (visitor.first_visual < 0) return TextPosition{block, block->Length()};
  int32_t start = 0, end = 0;
  block->LineRange(line, &start, &end);
  if (visitor.left_of_line) {
    // Left of the line means the left edge of the leftmost run. For a right-to-left run over 4 to
    // 9 that edge is its end, 9.
    const TextRun& run = block->runs.GetRun(visitor.first_visual);
    *affinity = true;
    return TextPosition{block, run.IsRightToLeft() ? run.End() : run.start};
  }
  const TextRun& run = block->runs.GetRun(visitor.last_visual);
  return TextPosition{block, run.IsRightToLeft() ? run.start : run.End()};
}

// Visual movement turns the caret into a display position, steps it by one and turns it back. A
// step beyond the paragraph, or a paragraph without runs, falls through to logical movement.
void MultilineTextModel::MoveCharacter(bool forward, bool visual) {
  if (!caret_.IsSet()) return;
  TextBlock* block = caret_.block;
  const BlockLayout layout = GetBlockLayout();
  if (visual && block->runs.Count() > 0) {
    const TextRunArray& runs = block->runs;
    int32_t visual_run = 0, position = 0;
    runs.LogicalToVisual(caret_.offset, !caret_affinity_, &visual_run, &position);
    position += forward ? 1 : -1;
    if (position >= 0 && position <= block->Length()) {
      int32_t sum = 0, target_run = runs.Count() - 1;
      for (int32_t v = 0; v < runs.Count(); ++v) {
        const int32_t length = runs.GetVisualRun(v).length;
        // A border between two runs is kept by the run the caret is in. With runs of 3 and 4,
        // moving right from 2 to 3 stays in the first run, and moving left from 4 to 3 stays in
        // the second.
        if (position >= sum && position <= sum + length && (v == visual_run || position < sum + length)) {
          target_run = v;
          break;
        }
        sum += length;
      }
      bool at_start = false;
      const int32_t moved = runs.VisualToLogical(target_run, position, &at_start);
      const int32_t old_line = block->LineOfOffset(caret_.offset, caret_affinity_, layout);
      const bool affinity = !forward;
      // Display positions span the whole paragraph rather than one wrapped line, so a step may
      // land on another line; it is accepted only on the caret's own line.
      if (block->LineOfOffset(moved, affinity, layout) == old_line) {
        caret_affinity_ = affinity;
        SetCaret(TextPosition{block, moved});
        return;
      }
      // Off the line: one line down (or up) at the same x, then its edge.
      const bool down = forward != layout.right_to_left;
      // HitTest holds the point inside the text, so an unchanged caret_y_ means there was no line
      // in that direction.
      const int32_t old_y = caret_y_;
      SetCaretFromPoint(ContentPoint{caret_x_, caret_y_ + (down ? line_height_ : -line_height_)});
      if (caret_y_ != old_y) MoveToLineEdge(forward, true);
      return;
    }
  }
  // Logical, and across paragraphs: the CR LF is one step.
  int32_t offset = ToTextOffset(caret_);
  if (forward) {
    // From the end of "abc", offset 3, one step goes to 5, the start of the next paragraph,
    // because 4 would lie inside the CR LF. At the end of the text the step is 0.
    offset += caret_.offset < block->Length() ? 1 : (block->NextBlock() != nullptr ? 2 : 0);
  } else {
    offset -= caret_.offset > 0 ? 1 : (block->PreviousBlock() != nullptr ? 2 : 0);
  }
  caret_affinity_ = !forward;
  SetCaret(FromTextOffset(offset));
}

void MultilineTextModel::MoveWord(bool forward, bool visual) {
  if (!caret_.IsSet()) return;
  caret_affinity_ = !forward;
  TextBlock* block = caret_.block;
  const int32_t delta =
      GetWordDelta(block->Chars(), block->Length(), caret_.offset, forward ? 1 : -1, false, block->Length());
  // No word movement is possible inside this paragraph, so a single character step crosses into
  // the neighbouring one or stays put at the text's end.
  if (delta == 0) {
    MoveCharacter(forward, visual);
    return;
  }
  SetCaret(TextPosition{block, std::clamp(caret_.offset + delta, 0, block->Length())});
}

void MultilineTextModel::MoveToLineEdge(bool to_start, bool visual) {
  if (!caret_.IsSet()) return;
  TextBlock* block = caret_.block;
  const BlockLayout layout = GetBlockLayout();
  LineRunsVisitor visitor;
  block->WalkLines(layout, &visitor, block->LineOfOffset(caret_.offset, caret_affinity_, layout), true);
  int32_t target = 0;
  if (visitor.run_count == 0) {
    target = 0;
  } else if (visual) {
    const TextRun& run = block->runs.GetRun(to_start ? visitor.first_visual : visitor.last_visual);
    // In a right-to-left run the left edge is its end: for a leftmost run over 4 to 9, going to
    // the start gives 9.
    target = (to_start != run.IsRightToLeft()) ? run.start : run.End();
  } else {
    const TextRun& first = block->runs.GetRun(visitor.first_run);
    target = first.start;
    if (!to_start) {
      for (int32_t i = 0; i < visitor.run_count; ++i) target += block->runs.GetRun(visitor.first_run + i).length;
    }
  }
  // At a soft wrap the end of one line and the start of the next share an offset. False keeps a
  // caret sent to the end on its own line, true ties one sent to the start to the line beginning
  // there.
  caret_affinity_ = to_start;
  SetCaret(TextPosition{block, target});
}

void MultilineTextModel::MoveToWordEdge(bool to_end) {
  if (!caret_.IsSet()) return;
  TextBlock* block = caret_.block;
  const int32_t delta = to_end ? GetWordEndDelta(block->Chars(), block->Length(), caret_.offset, block->Length())
                               : GetWordStartDelta(block->Chars(), block->Length(), caret_.offset);
  SetCaret(TextPosition{block, std::clamp(caret_.offset + delta, 0, block->Length())});
}

void MultilineTextModel::InvalidateCaret() {
  TextLayoutParams* params = listener_->GetLayoutParams();
  const int32_t font_height = params != nullptr ? params->font_height : 0;
  // Three pixels cover both the thin caret and the overstrike one that Paint draws.
  listener_->InvalidateRect(PixelRect{caret_x_, caret_y_, 3, std::max(font_height, line_height_)});
}

// Repaints the old caret place before computing the new one. It needs current block tops and
// content width, so it comes after PlaceGroupsFrom and UpdateContentSize.
void MultilineTextModel::UpdateCaretGeometry() {
  InvalidateCaret();
  if (!caret_.IsSet()) return;
  const BlockLayout layout = GetBlockLayout();
  TextBlock* block = caret_.block;
  const int32_t line_index = block->LineOfOffset(caret_.offset, caret_affinity_, layout);
  CaretLocateVisitor visitor(caret_.offset, caret_affinity_, layout.view);
  block->WalkLines(layout, &visitor, line_index, true);
  const int32_t x = visitor.found ? visitor.caret_x : block->LineShift(block->GetLine(line_index, layout), layout);
  // Keeps the caret inside the content: at a width of 200, a caret after the last character at x
  // 200 is placed at 199.
  caret_x_ = std::clamp(x, 0, std::max(content_width_ - 1, 0));
  caret_y_ = block->Top() + line_index * line_height_;
  InvalidateCaret();
}

// A full relayout rebuilds the runs, a plain one only breaks the lines anew. After the first
// failure the remaining blocks are just rewrapped, so heights and tops still agree, and the error
// is returned. The listener is not told of a new content size here.
Status MultilineTextModel::Relayout(bool full) {
  const BlockLayout layout = GetBlockLayout();
  content_width_ = 0;
  Status status = STATUS_OK;
  for (TextBlock* block = FirstBlock(); block != nullptr; block = block->NextBlock()) {
    if (full && status.IsOk()) {
      status = block->Layout(layout);
      if (status.IsError()) block->Rewrap(layout);
    } else {
      block->Rewrap(layout);
    }
  }
  for (BlockGroup* group = FirstGroup(); group != nullptr; group = group->NextGroup()) RefreshGroup(group);
  PlaceGroupsFrom(FirstGroup());
  UpdateContentSize(layout);
  InvalidateBlocks(FirstBlock(), LastBlock());
  UpdateCaretGeometry();
  return status;
}

// Only stores the size; the lines keep their old wrapping until Relayout.
void MultilineTextModel::SetViewSize(int32_t width, int32_t height) {
  view_width_ = std::max(width, 0);
  view_height_ = std::max(height, 0);
}

// Only remembers the size, so an edit that returns early with an error has nothing to undo.
void MultilineTextModel::BeginSizeCheck() {
  saved_content_width_ = content_width_;
  saved_content_height_ = content_height_;
}

void MultilineTextModel::EndSizeCheck() {
  if (content_width_ != saved_content_width_ || content_height_ != saved_content_height_) {
    listener_->OnContentSizeChanged();
  }
}

// Starts at the block under the clip's top and stops below its bottom, so the cost follows the
// visible part, not the text's length. Does nothing without a view or parameters.
void MultilineTextModel::Paint(uint32_t text_colour, uint32_t selection_text_colour, uint32_t selection_colour,
                               const PixelRect& clip) {
  TextLayoutParams* params = listener_->GetLayoutParams();
  const BlockLayout layout = GetBlockLayout();
  TextDrawingView* view = layout.view;
  if (view == nullptr || params == nullptr) return;
  view->BeginClipping(clip);
  view->SetColor(text_colour);
  const bool show_selection = HasSelection() && params->selection_visible;
  TextPosition from, to;
  if (show_selection) OrderSelection(&from, &to);
  int32_t underline_start = 0, underline_end = 0;
  if (params->composition != nullptr && params->composition->underline) {
    underline_start = params->composition_anchor;
    underline_end = underline_start + CrLfLength(params->composition->GetText(), params->composition->GetTextLength());
  }
  TextBlock* first = BlockAtY(clip.y);
  int32_t block_offset = first != nullptr ? first->Start() : 0;
  // Covers a selection that began in a block above the first one painted; one that begins in a
  // painted block is picked up in the loop.
  bool in_selection = show_selection && ToTextOffset(from) < block_offset && ToTextOffset(to) >= block_offset;
  for (TextBlock* block = first; block != nullptr && block->Top() < clip.Bottom();
       block_offset += block->Length() + 2, block = block->NextBlock()) {
    if (show_selection && block == from.block) in_selection = true;
    // Read before the flag is cleared, because the block in which the selection ends is itself
    // partly selected.
    const bool selected = in_selection;
    if (show_selection && block == to.block) in_selection = false;
    if (block->Bottom() <= clip.y) continue;
    BlockPaintVisitor visitor;
    visitor.view = view;
    visitor.layout = &layout;
    visitor.clip = clip;
    visitor.wrap = layout.wrap;
    visitor.colours = RunPaintColours{text_colour, selection_colour, selection_text_colour};
    if (selected) {
      visitor.selection_start = block == from.block ? from.offset : 0;
      visitor.selection_end = block == to.block ? to.offset : block->Length();
    }
    // Converts to offsets in this block. A composition at 10 to 14 in a block starting at 12 gives
    // -2 to 2, so the range may begin before the block or end after it.
    visitor.underline_start = underline_start - block_offset;
    visitor.underline_end = underline_end - block_offset;
    const int32_t from_line = block->LineAtY(std::max(clip.y, block->Top()), line_height_);
    block->WalkLines(layout, &visitor, from_line, true);
    // Shows a selected paragraph break as a box one average character wide after the last line,
    // provided the walk got as far as that line. The selection's last block has no selected break.
    if (selected && block != to.block && block->LineCount() - 1 <= visitor.line) {
      const TextBlock::Line last = block->GetLine(block->LineCount() - 1, layout);
      const int32_t average = std::max(view->GetFontMetrics().average_width, 1);
      view->SetColor(selection_colour);
      view->FillRect(PixelRect{block->LineShift(last, layout) + last.width,
                               block->Top() + (block->LineCount() - 1) * line_height_, average, line_height_});
      // Later blocks and the caret expect the text colour to be set.
      view->SetColor(text_colour);
    }
  }
  // Uses the position stored by UpdateCaretGeometry, so a stale one would draw the caret in the
  // wrong place. While text is selected no caret is drawn, even if the selection itself is hidden.
  if (!HasSelection() && params->caret_visible && caret_.IsSet()) {
    view->FillRect(
        PixelRect{caret_x_, caret_y_, params->overstrike ? 3 : 1, std::max(params->font_height, line_height_)});
  }
  view->EndClipping();
}
