// TextBlock: one paragraph of the multi-line text (no line-break
// characters), its runs, and its visual lines at the current wrap width.
// BlockLineVisitor and its kinds walk those lines for measuring, copying,
// hit testing, caret location and painting.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/widgets/text/text_run.h"

class TextDrawingView;
class TextBlock;

// What laying out and walking a block needs, taken from the owner's
// layout settings and the model's sizes.
struct BlockLayout {
  TextDrawingView* view = nullptr;
  bool wrap = true;
  bool right_to_left = false;
  int32_t view_width = 0;
  int32_t line_height = 0;
  int32_t alignment = 0;
  int32_t font_number = 0;
  int32_t font_size = 0;
  int32_t font_weight = 4;
  int32_t font_style = 1;
  int32_t fallback_hint = 0;
};

class BlockLineVisitor {
 public:
  static constexpr int STOP = 0;
  static constexpr int END_LINE = 1;
  static constexpr int CONTINUE = 2;

  virtual ~BlockLineVisitor() = default;
  // run_index is logical; x is the run's left edge in the block, width its
  // width on this line.
  virtual int OnRun(int32_t run_index, int32_t x, int32_t width) = 0;
  // Answers false to stop the walk.
  virtual bool OnLineEnd(int32_t first_run, int32_t run_count) = 0;

  TextBlock* block = nullptr;
  int32_t line = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t widest = 0;
  int32_t total_height = 0;
};

// Neighbouring blocks placed as one: each block keeps its place inside its
// group, so an edit moves the groups below it and not every block.
struct BlockGroup : public ListItem {
  BlockGroup* NextGroup() const { return static_cast<BlockGroup*>(Next()); }
  BlockGroup* PreviousGroup() const { return static_cast<BlockGroup*>(Previous()); }
  TextBlock* first = nullptr;
  int32_t count = 0;
  // Content y and text offset of the first block.
  int32_t top = 0;
  int32_t start = 0;
  // Sums over the blocks (each block's length with its CR LF) and the widest.
  int32_t height = 0;
  int32_t length = 0;
  int32_t widest = 0;
};

class TextBlock : public ListItem {
 public:
  struct Line {
    int32_t first_run = 0;
    int32_t run_count = 0;
    int32_t width = 0;
  };

  TextBlock* NextBlock() const { return static_cast<TextBlock*>(Next()); }
  TextBlock* PreviousBlock() const { return static_cast<TextBlock*>(Previous()); }
  int32_t Length() const { return text.Length(); }
  const uni_char* Chars() const { return text.CStr(); }
  int32_t Top() const { return group != nullptr ? group->top + group_top : group_top; }
  int32_t Bottom() const { return Top() + height; }
  // The text offset of the first character, CR LF counted.
  int32_t Start() const { return group != nullptr ? group->start + group_start : group_start; }

  // Runs with their widths for text; on -2 out is untouched.
  [[nodiscard]] static Status BuildRuns(const uni_char* chars, int32_t length, const BlockLayout& layout,
                                        TextRunArray* out);
  // New runs, then the lines; on -2 the block is as it was.
  [[nodiscard]] Status Layout(const BlockLayout& layout);
  // Lines at the current wrap width, each in display order; width and
  // height follow.
  void Rewrap(const BlockLayout& layout);
  int32_t LineCount() const { return line_count; }
  Line GetLine(int32_t index, const BlockLayout& layout) const;
  // The line that shows offset: a line end shared with the next line's
  // start belongs to the next line when affinity is set.
  int32_t LineOfOffset(int32_t offset, bool affinity, const BlockLayout& layout) const;
  int32_t LineAtY(int32_t y, int32_t line_height) const;
  // The first and one past the last character of a line.
  void LineRange(const Line& line, int32_t* start, int32_t* end) const;
  // The line's shift for the alignment.
  int32_t LineShift(const Line& line, const BlockLayout& layout) const;
  // The run's width on a line: a soft hyphen shows only where a wrapped
  // line breaks after it.
  int32_t RunWidthOnLine(int32_t run_index, const Line& line, const BlockLayout& layout) const;
  // Lines from from_line on, runs in display order when visual.
  void WalkLines(const BlockLayout& layout, BlockLineVisitor* visitor, int32_t from_line, bool visual);

  BlockGroup* group = nullptr;
  int32_t group_top = 0;
  int32_t group_start = 0;
  int32_t width = 0;
  int32_t height = 0;
  UniString text;
  TextRunArray runs;

 private:
  Line BreakLine(int32_t first_run, const BlockLayout& layout) const;

  // Null when it could not be had: lines are then broken on each walk.
  Own<Line[]> line_table_;
  int32_t line_count = 1;
};

// Measures lines and puts each line's runs in display order.
class LineReorderVisitor : public BlockLineVisitor {
 public:
  int OnRun(int32_t, int32_t, int32_t) override { return CONTINUE; }
  bool OnLineEnd(int32_t first_run, int32_t run_count) override;
  int32_t lines = 0;
};
