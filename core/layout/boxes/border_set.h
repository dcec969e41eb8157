// BorderSet: the four borders of a table part resolved between neighbours,
// each a width, a style and a colour as the computed style keeps them. An
// empty set has every width and colour -1 and style 0.
#pragma once

#include <cstdint>

struct BorderEdge {
  int16_t width = -1;
  int16_t style = 0;
  int32_t color = -1;

  // Keeps in this edge whichever of the two wins where collapsed borders
  // meet: a set style over an unset one, hidden over everything, then the
  // wider edge, then the higher style rank; this edge wins a full tie.
  void ResolveConflict(const BorderEdge& other) noexcept;

  bool operator==(const BorderEdge&) const noexcept = default;
};

struct BorderSet {
  BorderEdge top;
  BorderEdge right;
  BorderEdge bottom;
  BorderEdge left;

  void Clear() noexcept;

  bool operator==(const BorderSet&) const noexcept = default;
};

// How strongly a border style holds against another of the same width:
// double highest, inset lowest of the drawn styles, 0 for any other value.
int32_t BorderStyleRank(int32_t style) noexcept;
