// TextRun and TextRunArray: a line of text cut into runs of one font and
// one direction (at most 63 characters each) with their measured widths,
// embedding levels and display order. Widget text keeps one array for its
// line; the multi-line text model keeps one per paragraph.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

struct TextRun {
  static constexpr int32_t MAX_LENGTH = 63;
  static constexpr int32_t MAX_WIDTH = 2047;
  static constexpr uint32_t WIDTH_MASK = 0x7FF;
  static constexpr int32_t FONT_SHIFT = 11;
  static constexpr uint32_t FONT_MASK = 0x1FFF;
  static constexpr uint32_t BREAK_BEFORE = 1u << 24;
  static constexpr uint32_t ENDS_AT_BREAK = 1u << 27;
  static constexpr uint32_t TAB = 1u << 28;
  static constexpr uint32_t WHITE_SPACE = 1u << 29;
  static constexpr uint32_t NOT_CJK = 1u << 31;
  static constexpr uint8_t LEFT_TO_RIGHT = 1;
  static constexpr uint8_t RIGHT_TO_LEFT = 2;
  static constexpr uint8_t NEUTRAL_AFTER_LTR = 4;
  static constexpr uint8_t NEUTRAL_AFTER_RTL = 8;

  int32_t Width() const { return static_cast<int32_t>(flags & WIDTH_MASK); }
  // Kept in 11 bits: wider runs are held at the largest width.
  void SetWidth(int32_t width) {
    const int32_t kept = width < 0 ? 0 : (width > MAX_WIDTH ? MAX_WIDTH : width);
    flags = (flags & ~WIDTH_MASK) | static_cast<uint32_t>(kept);
  }
  int32_t FontNumber() const { return static_cast<int32_t>((flags >> FONT_SHIFT) & FONT_MASK); }
  void SetFontNumber(int32_t font) {
    flags = (flags & ~(FONT_MASK << FONT_SHIFT)) | ((static_cast<uint32_t>(font) & FONT_MASK) << FONT_SHIFT);
  }
  bool Has(uint32_t bit) const { return (flags & bit) != 0; }
  int32_t Level() const { return direction >> 4; }
  bool IsRightToLeft() const { return (direction & 0x0F) == RIGHT_TO_LEFT; }
  int32_t End() const { return start + length; }

  uint16_t short_start = 0;
  uint16_t length = 0;
  uint32_t flags = 0;
  uint8_t direction = LEFT_TO_RIGHT;
  int32_t start = 0;
  int32_t visual = 0;
};

class TextRunArray {
 public:
  TextRunArray() = default;
  TextRunArray(const TextRunArray&) = delete;
  TextRunArray& operator=(const TextRunArray&) = delete;
  void Swap(TextRunArray& other) noexcept {
    runs_.swap(other.runs_);
    std::swap(count_, other.count_);
  }

  // Cuts text into runs and resolves their levels; with reorder the runs
  // are put in display order too. On -2 the old runs stay.
  [[nodiscard]] Status Layout(const uni_char* text, int32_t length, bool right_to_left, bool override_direction,
                              bool keep_spaces, int32_t font_number, int32_t fallback_hint, bool reorder);
  // Reverses every sequence of runs at level L or higher, highest level
  // first, within [first, first + count).
  void Reorder(int32_t first, int32_t count);
  void ResetVisualOrder();

  int32_t Count() const { return count_; }
  TextRun& GetRun(int32_t i) { return runs_[i]; }
  const TextRun& GetRun(int32_t i) const { return runs_[i]; }
  TextRun& GetVisualRun(int32_t i) { return runs_[runs_[i].visual]; }
  const TextRun& GetVisualRun(int32_t i) const { return runs_[runs_[i].visual]; }

  // (visual run position, character position in visual order).
  void LogicalToVisual(int32_t index, bool at_end, int32_t* visual_run, int32_t* position) const;
  // Answers the logical index; *at_run_start tells whether it is a run start.
  int32_t VisualToLogical(int32_t visual_run, int32_t position, bool* at_run_start) const;

  void Free();

 private:
  Own<TextRun[]> runs_;
  int32_t count_ = 0;
};

// The run's direction from its first character's class and the direction
// of the run before it.
uint8_t GetRunDirection(uni_char first, uint8_t previous);
