// Where collapsed table borders meet, one edge wins: a set style over an
// unset one, hidden over all, then width, then style rank, the first edge
// keeping a full tie.
#include <gtest/gtest.h>

#include "core/layout/boxes/border_set.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// A default-constructed edge, the case table's stand for a side with no border given; two of them
// resolve to width 0, style none and colour -1.
constexpr BorderEdge UNSET{};

// The braces follow BorderEdge's member order: width, style, colour.
BorderEdge Edge(int16_t width, int16_t style, int32_t color) { return {width, style, color}; }

// One call of edge.ResolveConflict(other); expected is compared as a whole, so colour counts as
// well as width and style.
struct ConflictCase {
  const char* name;
  BorderEdge edge;
  BorderEdge other;
  BorderEdge expected;
};

// Edges are given as width, style, colour. A winner on width or rank brings all three values, but
// a hidden other gives only its style: 9 solid colour 1 against 4 hidden colour 7 ends as width 0,
// hidden, colour 1.
const ConflictCase CASES[] = {
    {"both unset become none", UNSET, UNSET, Edge(0, CSS_KW_NONE, -1)},
    {"unset takes the other", UNSET, Edge(3, CSS_KW_DOTTED, 0xff), Edge(3, CSS_KW_DOTTED, 0xff)},
    {"unset other leaves the edge", Edge(1, CSS_KW_SOLID, 5), UNSET, Edge(1, CSS_KW_SOLID, 5)},
    {"hidden beats a wider solid", Edge(0, CSS_KW_HIDDEN, 7), Edge(9, CSS_KW_SOLID, 1),
     Edge(0, CSS_KW_HIDDEN, 7)},
    {"hidden other beats, keeping the colour", Edge(9, CSS_KW_SOLID, 1), Edge(4, CSS_KW_HIDDEN, 7),
     Edge(0, CSS_KW_HIDDEN, 1)},
    {"none against none is width 0", Edge(2, CSS_KW_NONE, 3), Edge(5, CSS_KW_NONE, 4),
     Edge(0, CSS_KW_NONE, 3)},
    {"wider other wins", Edge(1, CSS_KW_DOUBLE, 1), Edge(2, CSS_KW_INSET, 2),
     Edge(2, CSS_KW_INSET, 2)},
    {"wider edge stays", Edge(3, CSS_KW_INSET, 1), Edge(2, CSS_KW_DOUBLE, 2),
     Edge(3, CSS_KW_INSET, 1)},
    {"solid over dotted", Edge(2, CSS_KW_DOTTED, 1), Edge(2, CSS_KW_SOLID, 2),
     Edge(2, CSS_KW_SOLID, 2)},
    {"solid stays over dotted", Edge(2, CSS_KW_SOLID, 1), Edge(2, CSS_KW_DOTTED, 2),
     Edge(2, CSS_KW_SOLID, 1)},
    {"double over solid", Edge(2, CSS_KW_SOLID, 1), Edge(2, CSS_KW_DOUBLE, 2),
     Edge(2, CSS_KW_DOUBLE, 2)},
    {"equal rank keeps the first", Edge(2, CSS_KW_RIDGE, 1), Edge(2, CSS_KW_RIDGE, 2),
     Edge(2, CSS_KW_RIDGE, 1)},
    {"an unranked style loses a tie", Edge(2, CSS_KW_AUTO, 1), Edge(2, CSS_KW_INSET, 2),
     Edge(2, CSS_KW_INSET, 2)},
};

TEST(BorderConflictTest, TheWinningEdgeIsKept) {
  for (const ConflictCase& c : CASES) {
    BorderEdge edge = c.edge;
    // ResolveConflict changes the edge in place, so it works on a copy of the const table row.
    edge.ResolveConflict(c.other);
    EXPECT_EQ(edge, c.expected) << c.name;
  }
}

TEST(BorderConflictTest, StylesRankDoubleHighestAndOthersZero) {
  // Lowest rank first: inset must give 1 and double 8, so entry i is checked against i + 1.
  const int32_t order[] = {CSS_KW_INSET,  CSS_KW_GROOVE, CSS_KW_OUTSET, CSS_KW_RIDGE,
                           CSS_KW_DOTTED, CSS_KW_DASHED, CSS_KW_SOLID,  CSS_KW_DOUBLE};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(BorderStyleRank(order[i]), i + 1) << order[i];
  // The casts give the braced list a single element type, which the range loop needs.
  for (int32_t style : {0, int32_t(CSS_KW_NONE), int32_t(CSS_KW_HIDDEN), -1, 0x7fff})
    EXPECT_EQ(BorderStyleRank(style), 0) << style;
}

TEST(BorderConflictTest, ResolvingEveryPairIsOrderFreeButForTies) {
  // A tie of width and rank is the only case the order decides; the winner
  // is then the first edge.
  const int16_t styles[] = {CSS_KW_NONE, CSS_KW_HIDDEN, CSS_KW_DOTTED, CSS_KW_SOLID, CSS_KW_DOUBLE};
  for (int16_t a : styles) {
    for (int16_t b : styles) {
      for (int16_t wa : {0, 2}) {
        // With wa 0 the widths differ and can decide; with wa 2 they tie and rank decides. Colours
        // 1 and 2 only tell the edges apart and are not compared: for two solid edges of width 2,
        // xy keeps colour 1 and yx keeps colour 2.
        BorderEdge x = Edge(wa, a, 1), y = Edge(2, b, 2);
        BorderEdge xy = x, yx = y;
        xy.ResolveConflict(y);
        yx.ResolveConflict(x);
        EXPECT_EQ(xy.width, yx.width) << a << " " << b << " " << wa;
        EXPECT_EQ(xy.style, yx.style) << a << " " << b << " " << wa;
      }
    }
  }
}

TEST(BorderConflictTest, ClearEmptiesEverySide) {
  BorderSet set{Edge(1, CSS_KW_SOLID, 2), Edge(3, CSS_KW_DOTTED, 4), Edge(5, CSS_KW_HIDDEN, 6),
                Edge(7, CSS_KW_DOUBLE, 8)};
  set.Clear();
  // A cleared side has width -1, which keeps it distinct from a resolved "none" edge of width 0.
  for (const BorderEdge& edge : {set.top, set.right, set.bottom, set.left}) {
    EXPECT_EQ(edge.width, -1);
    EXPECT_EQ(edge.style, 0);
    EXPECT_EQ(edge.color, -1);
  }
}

}  // namespace
