// LineItem: one line of a container: where it stands, how wide it may be
// and is, its height and baseline, and in its paint word how far its content
// reaches outside it, so a traversal can skip a line from the line alone.
// It keeps no per-word data: the words are found again from its first
// element.
//
// Core thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/layout/content/layout_item.h"

struct LineJustification;
struct LineSegment;
struct LineWindow;

// Paint word.
inline constexpr uint32_t LINE_OPPORTUNITY_MASK = 0x7FF;
inline constexpr uint32_t LINE_EXTENDS_LEFT = 1u << 11;
inline constexpr uint32_t LINE_EXTENDS_RIGHT = 1u << 12;
inline constexpr int LINE_ABOVE_SHIFT = 13;
inline constexpr int LINE_BELOW_SHIFT = 22;
inline constexpr uint32_t LINE_OVERFLOW_FIELD = 0x1FF;
// 0 to 510 pixels; this value means unknown or more.
inline constexpr uint32_t LINE_OVERFLOW_UNKNOWN = 511;
inline constexpr uint32_t LINE_ENDS_PARAGRAPH = 1u << 31;
inline constexpr uint32_t LINE_NEW_PAINT_WORD = 0x7FC01000u;
// Flag word.
inline constexpr uint32_t LINE_TRAILING_MASK = 0x3FFF;
inline constexpr uint32_t LINE_BREAK_BEFORE = 1u << 14;
inline constexpr uint32_t LINE_FIRST_LINE_STYLE = 1u << 15;
inline constexpr uint32_t LINE_NARROWED = 1u << 16;

inline constexpr int32_t LINE_MAX_WIDTH = 0x7FFF;

// std::clamp for the values of a line, which are nearly always in range
// already: one test on the way through. Words pass here several times.
constexpr int64_t ClampLineValue(int64_t value, int64_t low, int64_t high) noexcept {
  if (static_cast<uint64_t>(value - low) <= static_cast<uint64_t>(high - low)) [[likely]] {
    return value;
  }
  return value < low ? low : high;
}

class LineItem final : public LayoutItem {
 public:
  LineItem() noexcept = default;
  ~LineItem() override;

  // Counted in the document memory budget.
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  bool IsLine() const noexcept override { return true; }
  bool IsFirstLineStyled() const noexcept override { return (flags_ & LINE_FIRST_LINE_STYLE) != 0; }
  bool HasContent(bool /*count_empty_lines*/) const noexcept override { return height_ >= 0; }
  int32_t GetHeight() const noexcept override { return height_ < 0 ? 0 : height_; }
  int32_t GetBaselineOffset() const noexcept override { return baseline_; }
  int32_t GetY() const noexcept override { return y_; }
  void Traverse(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                MarkupNode* end) noexcept override;
  bool GetCulledExtent(int64_t* top, int64_t* bottom) noexcept override;
  void SetBreakBefore(bool on) noexcept override {
    flags_ = on ? flags_ | LINE_BREAK_BEFORE : flags_ & ~LINE_BREAK_BEFORE;
  }
  bool HasBreakBefore() const noexcept override { return (flags_ & LINE_BREAK_BEFORE) != 0; }

  // Length and trailing whitespace placed on the line, its justification
  // opportunities and the metrics of what was placed.
  void AddContent(int32_t length, int32_t trailing, int32_t opportunities, int32_t ascent,
                  int32_t descent) noexcept {
    // Nothing placed (a break after a float) leaves the space before it
    // trailing the line.
    if (length != 0 || trailing != 0) {
      flags_ = (flags_ & ~LINE_TRAILING_MASK) |
               static_cast<uint32_t>(ClampLineValue(trailing, 0, LINE_TRAILING_MASK));
    }
    // Negative pieces (negative margins, letter spacing) may take width
    // back, but never past the line's start.
    used_width_ = static_cast<int16_t>(
        ClampLineValue(int64_t(used_width_) + length + trailing, 0, LINE_MAX_WIDTH));
    const int64_t count = ClampLineValue(int64_t(paint_ & LINE_OPPORTUNITY_MASK) + opportunities, 0,
                                         LINE_OPPORTUNITY_MASK);
    paint_ = (paint_ & ~LINE_OPPORTUNITY_MASK) | static_cast<uint32_t>(count);
    if (height_ < 0) height_ = 0;
    if (ascent + descent <= 0) return;
    if (height_ == 0) baseline_ = Saturate16(ascent);
    if (ascent > baseline_) {
      height_ = Saturate16(int64_t(height_) + ascent - baseline_);
      baseline_ = Saturate16(ascent);
    }
    height_ = std::max(height_, Saturate16(int64_t(baseline_) + descent));
  }

  int32_t GetX() const noexcept { return x_; }
  int32_t GetWidth() const noexcept { return width_; }
  int32_t GetUsedWidth() const noexcept { return used_width_; }
  int32_t GetRawHeight() const noexcept { return height_; }
  MarkupNode* GetFirstElement() const noexcept { return first_element_; }
  int32_t GetInlinePosition() const noexcept { return inline_position_; }
  uint32_t GetPaintWord() const noexcept { return paint_; }
  uint32_t GetFlagWord() const noexcept { return flags_; }
  int32_t GetTrailingWhitespace() const noexcept {
    return static_cast<int32_t>(flags_ & LINE_TRAILING_MASK);
  }
  int32_t GetOpportunities() const noexcept {
    return static_cast<int32_t>(paint_ & LINE_OPPORTUNITY_MASK);
  }
  bool EndsParagraph() const noexcept { return (paint_ & LINE_ENDS_PARAGRAPH) != 0; }
  // Overflow above and below the line box, 0 to 510, or 511.
  int32_t GetOverflowAbove() const noexcept {
    return static_cast<int32_t>((paint_ >> LINE_ABOVE_SHIFT) & LINE_OVERFLOW_FIELD);
  }
  int32_t GetOverflowBelow() const noexcept {
    return static_cast<int32_t>((paint_ >> LINE_BELOW_SHIFT) & LINE_OVERFLOW_FIELD);
  }

  void Place(int32_t x, int32_t width, int32_t y) noexcept {
    x_ = Saturate16(x);
    width_ = static_cast<int16_t>(std::clamp(width, 0, LINE_MAX_WIDTH));
    y_ = y;
  }
  void SetFirstElement(MarkupNode* element) noexcept { first_element_ = element; }
  void SetInlinePosition(int32_t position) noexcept { inline_position_ = position; }
  void SetEmpty() noexcept { height_ = -1; }
  void SetHeightAtLeast(int32_t height) noexcept {
    if (height > height_) height_ = Saturate16(height);
  }
  // The line grows by the amount above its content: the baseline moves
  // down with it.
  void GrowAbove(int32_t amount) noexcept;
  void SetFlag(uint32_t flag, bool on) noexcept { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  void SetPaintFlag(uint32_t flag, bool on) noexcept {
    paint_ = on ? paint_ | flag : paint_ & ~flag;
  }
  void AddOpportunity() noexcept;
  // Overflow above and below; values past 510 store 511.
  void SetOverflow(int32_t above, int32_t below, bool left, bool right) noexcept;
  void ClearOverflow() noexcept;

 private:
  static int16_t Saturate16(int64_t value) noexcept {
    return static_cast<int16_t>(ClampLineValue(value, INT16_MIN, LINE_MAX_WIDTH));
  }
  // The replaced boxes standing on the line, each where the line placed it.
  // With a window, only those of one direction run, placed in the run.
  // On a justified line each moves by the gaps shown to its left.
  void VisitReplacedBoxes(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                          MarkupNode* end, const LineWindow* window,
                          const LineJustification* justification, int32_t white_space) noexcept;
  // The words and boxes of one direction run, the traversal moved to the
  // run's place on the line.
  void VisitSegment(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                    const LineSegment& segment, MarkupNode* end, LineJustification* justification,
                    int32_t white_space) noexcept;

  int32_t y_ = 0;
  MarkupNode* first_element_ = nullptr;
  int32_t inline_position_ = 0;
  int16_t x_ = 0;
  int16_t width_ = 0;
  int16_t used_width_ = 0;
  int16_t height_ = 0;
  uint32_t paint_ = LINE_NEW_PAINT_WORD;
  uint32_t flags_ = 0;
  int16_t baseline_ = 0;
};

// The offset of justification opportunity index on a line with free space
// and opportunities; never negative, and 0 when there is nothing to share.
int32_t JustificationOffset(int32_t free_space, int32_t index, int32_t opportunities) noexcept;
