// ContainerReflowState: what a container keeps only while its element is
// laid out: where the next item goes, the margins waiting above it, the open
// line, the floats beside it and the intrinsic widths gathered so far.
// Records come from ContainerReflowPool, one process-wide pool of blocks of
// this size, and go back to it when the layout ends.
//
// Core thread only.
#pragma once

#include <climits>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/object_pool.h"

class BlockItem;
class LayoutItem;
class LineItem;
class MarkupNode;

inline constexpr int16_t LINE_METRIC_NONE = INT16_MIN;
inline constexpr int32_t HEIGHT_AUTO = INT32_MIN;

struct ListMarkerGeometry {
  int32_t offset = 0;
  int32_t height = 0;
};

struct ContainerReflowState {
  // The pending margins as they move the next item down.
  int32_t PendingMargin() const noexcept {
    return (pending_positive > pending_quirk ? pending_positive : pending_quirk) - pending_negative;
  }

  LayoutItem* current_item = nullptr;
  bool line_closed = false;
  bool measuring = false;
  int32_t y = 0;
  int16_t pending_positive = 0;
  int16_t pending_negative = 0;
  // The largest positive pending margin a quirks document's defaults gave,
  // kept apart so that a body or cell can drop it.
  int16_t pending_quirk = 0;
  // A quirks-mode body or cell whose flow has placed nothing with content
  // yet: default margins arriving here are dropped.
  bool quirk_start = false;
  bool bottom_margin_separated = false;
  int32_t specified_height = HEIGHT_AUTO;
  int32_t minimum_height = HEIGHT_AUTO;
  int16_t clearance_margin = 0;
  int32_t band_height = 0x7FFF;
  // The block moved down by clearance, the flow and the margins above it
  // as they stood before, and where the clearance put its top: the top
  // margins its first children bring decide again whether it needs any.
  const LayoutItem* cleared_item = nullptr;
  int32_t cleared_flow_y = 0;
  int32_t cleared_top = 0;
  int16_t cleared_pending_positive = 0;
  int16_t cleared_pending_negative = 0;

  // The open line.
  LineItem* line = nullptr;
  // Out-of-flow boxes placed while the line was open or about to open;
  // the line takes them into the items after itself when it closes.
  ListHead line_positioned;
  int32_t inline_position = 0;
  int32_t committed_width = 0;
  int32_t pending_width = 0;
  int32_t pending_word_width = 0;
  int32_t pending_word_minimum = 0;
  // The inline start edges the open line holds before anything else:
  // white space after them still stands at the line's start.
  int32_t leading_edges = 0;
  // Start edges that came after the last word, space or inline box with
  // nothing else since, and their part that may not wrap: a break there
  // leaves them to the piece after it.
  int32_t edges_after_piece = 0;
  int32_t unbreakable_after_piece = 0;
  bool only_edges_since_piece = false;
  int32_t pending_whitespace = 0;
  bool whitespace_pending = false;
  int32_t opportunities = 0;
  int32_t minimum_piece = 0;
  // How much less than their widths in the piece its inline blocks that
  // size to fit need: their narrowest content, where a wider room gave
  // them more. The line's widest still takes them as wide as they are.
  int32_t piece_slack = 0;
  int32_t unbreakable = 0;
  int32_t number_width = 0;
  int32_t text_lines = 0;
  int32_t figure_lines = 0;
  int32_t line_width = 0;
  int16_t line_height = LINE_METRIC_NONE;
  int16_t line_ascent = LINE_METRIC_NONE;
  int16_t line_descent = LINE_METRIC_NONE;
  int16_t minimum_line_height = 0;
  int32_t extent_left = INT_MAX;
  int32_t extent_right = 0;
  int16_t extent_top = 0;
  int16_t extent_bottom = 0;
  // What the placed content of the open line reaches, merged at each
  // placement.
  int32_t line_extent_left = INT_MAX;
  int32_t line_extent_right = 0;
  int16_t line_extent_top = 0;
  int16_t line_extent_bottom = 0;
  MarkupNode* line_first_element = nullptr;
  MarkupNode* pending_first_element = nullptr;
  uint32_t previous_character = 0;
  bool line_has_content = false;
  bool restart_pending = false;

  int32_t content_width = 0;
  bool first_letter = false;
  bool first_line = false;
  int16_t page_break_after = 0;
  // Where the flow went on after the last break put before placed items:
  // the items above it that came after the break still stand a page too
  // high.
  int32_t moved_flow_top = INT32_MIN;
  int32_t list_counter = 0;
  const ListMarkerGeometry* marker = nullptr;
  // The marker of the list item this container lays out, which its first
  // line (or its first child's) makes room for.
  ListMarkerGeometry own_marker;
  // The tallest boxes aligned with the line's top and bottom edges: those
  // of the piece not yet placed, and those the open line holds.
  int16_t piece_top_aligned = 0;
  int16_t piece_bottom_aligned = 0;
  int16_t line_top_aligned = 0;
  int16_t line_bottom_aligned = 0;
  int32_t width_flags = 0;
  bool height_stretches = false;
  bool run_in = false;
  // A float a child block announced, not placed yet; a float that did not
  // fit on the open line and goes below it when the line closes.
  BlockItem* pending_float = nullptr;
  BlockItem* waiting_float = nullptr;
  // The waiting float's top margin edge, kept as its record may go first.
  int32_t waiting_float_top = 0;
  // The lowest reach the floats from the waiting one on told down: it
  // goes below the line with them.
  int32_t waiting_float_reach = INT32_MIN;
  int16_t float_intrusion = 0;
  int16_t saved_float_intrusion = 0;
  // What floats placed beside the open line after it began take from it,
  // and what floats took from it before the first float placed while it
  // was open (line_float_placed).
  int32_t line_float_extra = 0;
  int16_t line_float_intrusion = 0;
  bool line_float_placed = false;
  // The part of that extra the floats after its words take, below it.
  int32_t line_float_following = 0;
  // The float counted last in that extra: placed before it measured, it
  // adds what it grows by once it knows its width.
  const BlockItem* line_float_counted = nullptr;
  // Whether that float stands beside the line, not only after its words.
  bool line_float_beside = false;
  // What that float took from the line's width: a float that ends with no
  // height stands in no band and gives it back.
  int32_t line_float_taken = 0;
  // A forced break ended a line of the open run of lines: the floats the
  // lines after it start beside came before it and were measured with
  // the line they came on.
  bool after_forced_break = false;
  // A shrinking box inside began to measure itself in this pass: what
  // holds it was laid out beside widths it will not keep.
  bool settling_inside = false;
  // The lowest edge a child's content reaches past that child, which the
  // box's own reach takes once its height is known.
  int32_t child_reach_bottom = INT32_MIN;

  // Intrinsic sums.
  int32_t left_float_share = 0;
  int32_t right_float_share = 0;
  int32_t float_maximum = 0;
  int32_t start_float_narrow = 0;
  int32_t start_float_minimum = 0;
  int32_t percent_fixed = 0;
  int32_t percent_width = 0;
  int32_t percent_value = 0;
  // The widest line or child a shrink-to-fit request measured.
  int32_t measured_width = 0;
  // The minimum width of the content with the box's extras, also where a
  // box that clips reports a smaller one.
  int32_t content_minimum = 0;
};

// Width request flags.
inline constexpr int32_t WIDTH_REQUEST_REPORT = 1;
inline constexpr int32_t WIDTH_REQUEST_SHRINK = 2;

class ContainerReflowPool {
 public:
  static constexpr uint32_t CAPACITY = 40;

  ContainerReflowPool() noexcept = default;
  ContainerReflowPool(const ContainerReflowPool&) = delete;
  ContainerReflowPool& operator=(const ContainerReflowPool&) = delete;
  ~ContainerReflowPool();

  // Makes the slots; raises when out of memory.
  void Init();
  void Destroy() noexcept;

  // A fresh record, or null when out of memory.
  static ContainerReflowState* Take() noexcept;
  static void Give(ContainerReflowState* state) noexcept;

  ObjectPool& Pool() noexcept { return pool_; }
  // The pool between Init and Destroy; without one records come straight
  // from the allocator.
  static ContainerReflowPool* Active() noexcept { return active_; }

 private:
  static ContainerReflowPool* active_;
  ObjectPool pool_{CAPACITY};
};
