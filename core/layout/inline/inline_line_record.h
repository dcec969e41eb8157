// InlineLineRecord: one line as a traversal walks the inline boxes in it:
// where it starts and how wide it is, how its justification space is
// spread, and the element the walk resumes or stops at.
#pragma once

#include <cstdint>

class ContainerContent;
class MarkupNode;

struct InlineLineRecord {
  ContainerContent* container = nullptr;
  MarkupNode* first_element = nullptr;
  MarkupNode* last_element = nullptr;
  // The element the walk resumes at inside the line; cleared once passed.
  MarkupNode* current_element = nullptr;
  int32_t line_start_x = 0;
  int32_t element_x = 0;
  int32_t line_width = 0;
  // The line's justification points and the extra space spread over the
  // gaps between them.
  int32_t justify_points = 0;
  int32_t justify_extra = 0;
  // The next point to receive a share (from 1), and the shares given so far.
  int32_t justify_index = 1;
  int32_t justify_offset = 0;
  bool right_to_left = false;
  MarkupNode* stop_element = nullptr;
};
