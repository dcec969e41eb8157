// Text box layout: what one text box's layout works with (its text, style,
// the container whose lines take the words, the view that measures), the
// resume value of a pass that did not stop inside a text, and the
// selection points at the ends of a laid-out text.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class ComputedStyle;
class ContainerContent;
class LayoutView;
class MarkupNode;
struct LayoutContext;

// The resume value of a layout that starts the text afresh.
inline constexpr int32_t TEXT_RESUME_NONE = INT32_MIN;

// Kept by the text box in its flag word above the space widths.
inline constexpr uint32_t TEXT_WORDS_TEMPORARY = 1u << 27;

// The most words a text is cut into without a heap array.
inline constexpr int32_t TEXT_WORD_SCRATCH_SIZE = 4000;

struct TextBoxRun {
  const uni_char* text = nullptr;
  int32_t length = 0;
  const ComputedStyle* style = nullptr;
  ContainerContent* container = nullptr;
  LayoutContext* context = nullptr;
  LayoutView* view = nullptr;
  MarkupNode* element = nullptr;
  // The text follows a generated node: its leading white space is dropped.
  bool after_generated = false;
  // The characters at the start that a first-letter part before the text
  // shows instead.
  int32_t first_letter = 0;
  // The render mode's layout mode: 1 and 2 narrow the content.
  int32_t layout_mode = 0;
  // Words wider than the line may be split to fit ("tsh").
  bool narrow_splitting = false;
  // The line measures in its alternate mode.
  bool alternate = false;
};

// A point at one end of a text: the word it lies in, the character offset
// in the node's text and the horizontal position in the line.
struct TextSelectionPoint {
  MarkupNode* element = nullptr;
  int32_t word_start = 0;
  int32_t offset = 0;
  int32_t position = 0;
  bool valid = false;
};
