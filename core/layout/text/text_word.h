// TextWord: one word of a text box, a run of characters measured as one
// piece and shown in one face. Eight bytes: where it starts in the node's
// text, how long it is, and a word of width, face and break bits.
#pragma once

#include <cstdint>

struct TextWord {
  static constexpr uint32_t WIDTH_MASK = 0x7FF;
  static constexpr int32_t WIDTH_MAX = 2047;
  static constexpr int32_t FACE_SHIFT = 11;
  static constexpr uint32_t FACE_MASK = 0x1FFFu << FACE_SHIFT;
  static constexpr int32_t FACE_MAX = 0x1FFF;
  // A line may break at this word's edge.
  static constexpr uint32_t BREAK_OPPORTUNITY = 1u << 24;
  // The word follows white space (or opens an empty line).
  static constexpr uint32_t FOLLOWS_WHITE_SPACE = 1u << 25;
  // Layout, justification and painting pass over it.
  static constexpr uint32_t IGNORED = 1u << 26;
  static constexpr uint32_t LINE_BREAK_AFTER = 1u << 27;
  static constexpr uint32_t TAB = 1u << 28;
  static constexpr uint32_t WHITE_SPACE_AFTER = 1u << 29;
  // Measured in the line's alternate mode; its space is the second width.
  static constexpr uint32_t ALTERNATE_MODE = 1u << 30;
  // The last character lies outside Hiragana to Hangul.
  static constexpr uint32_t ENDS_OUTSIDE_IDEOGRAPHS = 1u << 31;

  uint16_t start = 0;
  uint16_t length = 0;
  uint32_t bits = 0;

  int32_t GetWidth() const noexcept { return static_cast<int32_t>(bits & WIDTH_MASK); }
  // A width beyond the field is held at its largest value, never wrapped;
  // layout splits such words.
  void SetWidth(int32_t width) noexcept {
    const uint32_t held = width < 0 ? 0u : width > WIDTH_MAX ? WIDTH_MASK : uint32_t(width);
    bits = (bits & ~WIDTH_MASK) | held;
  }
  int32_t GetFace() const noexcept {
    return static_cast<int32_t>((bits & FACE_MASK) >> FACE_SHIFT);
  }
  // Faces outside the field keep the field's largest number.
  void SetFace(int32_t face) noexcept {
    const uint32_t held = face < 0 ? 0u : face > FACE_MAX ? uint32_t(FACE_MAX) : uint32_t(face);
    bits = (bits & ~FACE_MASK) | (held << FACE_SHIFT);
  }
  bool Has(uint32_t bit) const noexcept { return (bits & bit) != 0; }
};

static_assert(sizeof(TextWord) == 8);
