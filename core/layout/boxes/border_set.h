// BorderSet: the four borders of a table part resolved between neighbours,
// each a width, a style and a colour as the computed style keeps them. An
// empty set has every width and colour -1 and style 0.
#pragma once

#include <cstdint>

struct BorderEdge {
  int16_t width = -1;
  int16_t style = 0;
  int32_t color = -1;

  bool operator==(const BorderEdge&) const noexcept = default;
};

struct BorderSet {
  BorderEdge top;
  BorderEdge right;
  BorderEdge bottom;
  BorderEdge left;

  bool operator==(const BorderSet&) const noexcept = default;
};
