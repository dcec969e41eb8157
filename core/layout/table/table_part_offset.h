// Where a table part stands in the box that holds it: a cell in its row
// (what lies inside it also moved down by its alignment), a row in its
// group, a group or caption in its table.
#pragma once

#include <cstdint>

class LayoutNode;

// False when the box is no table part.
bool TablePartOffset(const LayoutNode* box, bool inside, int32_t* x, int32_t* y) noexcept;
