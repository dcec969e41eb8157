#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/display/tests/view_paint_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr uint32_t RED = 0x000000FFu;  // 0x00BBGGRR
const uint32_t INK = Word(0x00302010u);

class BorderEdgeTest : public ViewPaintTest {
 protected:
  // A horizontal edge of the style drawn alone, as the top side (first)
  // or the bottom one: the colour of each of its lines, from the outer one
  // inwards.
  std::vector<uint32_t> EdgeLines(int32_t style, int32_t width, bool first, uint32_t color) {
    Clear();
    const int y = first ? 2 : 20;
    view_.DrawBorderEdge(0, y, 10, width, style, color, true, first, 0, 0);
    std::vector<uint32_t> drawn;
    for (int i = 0; i < width; ++i) drawn.push_back(At(4, first ? y + i : y - i));
    return drawn;
  }
};

TEST_F(BorderEdgeTest, DashesFitTheEdgeLength) {
  struct Case {
    int32_t style, width, length;
    Spans runs;
  } cases[] = {
      // 10 mod 3 is the dot: no adjustment.
      {CSS_KW_DOTTED, 1, 10, {{0, 1}, {3, 4}, {6, 7}, {9, 10}}},
      // No candidate gap comes closer than the gap of 2; the last dash
      // is cut at the end.
      {CSS_KW_DASHED, 1, 12, {{0, 3}, {5, 8}, {10, 12}}},
      // Remainder 3 exceeds the dot of 2: the last dot takes the excess.
      {CSS_KW_DOTTED, 2, 11, {{0, 2}, {4, 6}, {8, 11}}},
      // Gap 3 fits best (25 mod 9 = 7); the excess of 1 joins the last dash.
      {CSS_KW_DASHED, 2, 25, {{0, 6}, {9, 15}, {18, 25}}},
      // The remainder equals the dash at gap 2 already.
      {CSS_KW_DASHED, 2, 30, {{0, 6}, {8, 14}, {16, 22}, {24, 30}}},
  };
  for (const Case& c : cases) {
    Clear();
    view_.SetTranslation(3, 0);
    view_.DrawBorderEdge(-3 + 2, 5, c.length, c.width, c.style, VIEW_COLOR_CURRENT, true, true, 0,
                         0);
    Spans expected;
    for (auto [from, to] : c.runs) expected.push_back({from + 2, to + 2});
    for (int line = 0; line < c.width; ++line) {
      EXPECT_EQ(RunsOf(5 + line, INK), expected)
          << c.style << " width " << c.width << " length " << c.length;
    }
    EXPECT_TRUE(RunsOf(5 + c.width, INK).empty());
  }
}

TEST_F(BorderEdgeTest, DoubleEdgesLeaveTheMiddleThird) {
  struct Case {
    int32_t width;
    std::vector<int> lines;
  } cases[] = {{1, {0}},          {2, {0, 1}},       {3, {0, 2}},
               {5, {0, 1, 3, 4}}, {6, {0, 1, 4, 5}}, {7, {0, 1, 5, 6}}};
  for (const Case& c : cases) {
    for (bool first : {true, false}) {
      Clear();
      const int y = first ? 2 : 20;
      view_.DrawBorderEdge(0, y, 10, c.width, CSS_KW_DOUBLE, VIEW_COLOR_CURRENT, true, first, 0, 0);
      std::vector<int> drawn;
      for (int i = 0; i < c.width; ++i) {
        if (At(4, first ? y + i : y - i) == INK) drawn.push_back(i);
      }
      EXPECT_EQ(drawn, c.lines) << "width " << c.width << (first ? " top" : " bottom");
    }
  }
}

TEST_F(BorderEdgeTest, GrooveAndRidgeSplitTheirShades) {
  uint32_t shadow, highlight;
  GetBevelColors(RED, &shadow, &highlight);
  const uint32_t dark = Word(shadow), light = Word(highlight);
  struct Case {
    int32_t style, width;
    bool first;
    std::vector<uint32_t> lines;  // from the outer line inwards
  } cases[] = {
      {CSS_KW_GROOVE, 4, true, {dark, dark, light, light}},
      {CSS_KW_GROOVE, 4, false, {light, light, dark, dark}},
      {CSS_KW_GROOVE, 3, true, {dark, light, light}},
      {CSS_KW_GROOVE, 3, false, {light, light, dark}},
      {CSS_KW_RIDGE, 4, true, {light, light, dark, dark}},
      {CSS_KW_RIDGE, 3, false, {dark, dark, light}},
      {CSS_KW_INSET, 2, true, {dark, dark}},
      {CSS_KW_INSET, 2, false, {light, light}},
      {CSS_KW_OUTSET, 2, true, {light, light}},
      {CSS_KW_GROOVE, 1, true, {light}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EdgeLines(c.style, c.width, c.first, RED), c.lines)
        << c.style << " width " << c.width << (c.first ? " first" : " last");
  }
  // The painter is back at the view's colour.
  EXPECT_EQ(painter_.GetColor(), 0xFF302010u);
}

// A bevel whose colour was not given shades in the same greys whatever
// the current colour; any other style draws in the current colour.
TEST_F(BorderEdgeTest, ABevelWithoutAColourTakesTheDefaultGreys) {
  const uint32_t dark = Word(0x009A9A9Au), light = Word(0x00EEEEEEu);
  struct Case {
    int32_t style, width;
    bool first;
    std::vector<uint32_t> lines;  // from the outer line inwards
  } cases[] = {
      {CSS_KW_INSET, 2, true, {dark, dark}},   {CSS_KW_INSET, 2, false, {light, light}},
      {CSS_KW_OUTSET, 1, true, {light}},       {CSS_KW_GROOVE, 2, true, {dark, light}},
      {CSS_KW_RIDGE, 2, false, {dark, light}}, {CSS_KW_SOLID, 2, true, {INK, INK}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EdgeLines(c.style, c.width, c.first, VIEW_COLOR_DEFAULT_BEVEL), c.lines)
        << c.style << " width " << c.width << (c.first ? " first" : " last");
  }
  EXPECT_EQ(painter_.GetColor(), 0xFF302010u);
}

TEST_F(BorderEdgeTest, MitresCutTheCornersAtTheWidthsAngle) {
  struct Case {
    int32_t width, start_mitre, end_mitre;
    Spans lines;
  } cases[] = {
      {3, 3, 3, {{0, 10}, {1, 9}, {2, 8}}},
      // A neighbour twice as wide cuts twice as steeply.
      {3, 6, 0, {{1, 10}, {3, 10}, {5, 10}}},
      {3, 1, 1, {{0, 10}, {0, 10}, {0, 10}}},
      {2, 0, 4, {{0, 9}, {0, 7}}},
  };
  for (const Case& c : cases) {
    for (bool first : {true, false}) {
      Clear();
      const int y = first ? 2 : 20;
      view_.DrawBorderEdge(0, y, 10, c.width, CSS_KW_SOLID, VIEW_COLOR_CURRENT, true, first,
                           c.start_mitre, c.end_mitre);
      for (int i = 0; i < c.width; ++i) {
        EXPECT_EQ(RunsOf(first ? y + i : y - i, INK), Spans{c.lines[size_t(i)]}) << "line " << i;
      }
    }
  }
  // Vertical edges: the along coordinate is y.
  Clear();
  view_.DrawBorderEdge(30, 0, 10, 3, CSS_KW_SOLID, VIEW_COLOR_CURRENT, false, false, 3, 3);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(At(30, y), INK) << y;
    EXPECT_EQ(At(28, y), y >= 2 && y < 8 ? INK : 0u) << y;
  }
}

TEST_F(BorderEdgeTest, ReservedColoursDrawNothingOrInvert) {
  for (int32_t style = CSS_KW_DOTTED; style <= CSS_KW_OUTSET; ++style) {
    Clear();
    const int64_t colours_before = painter_.set_colors;
    view_.DrawBorderEdge(0, 0, 20, 2, style, VIEW_COLOR_NONE, true, true, 0, 0);
    EXPECT_TRUE(std::all_of(pixels_.begin(), pixels_.end(), [](uint32_t p) { return p == 0; }))
        << style;
    EXPECT_EQ(painter_.set_colors, colours_before);

    std::fill(pixels_.begin(), pixels_.end(), 0xFF123456u);
    view_.DrawBorderEdge(0, 0, 20, 2, style, VIEW_COLOR_INVERT, true, true, 0, 0);
    // Only the restoring of the view's colour reaches the painter.
    EXPECT_EQ(painter_.set_colors, colours_before + 1) << style;
    EXPECT_EQ(At(0, 0), 0xFFEDCBA9u) << style;
    EXPECT_EQ(At(0, 2), 0xFF123456u) << style;
  }
  Clear();
  view_.DrawBorderEdge(0, 0, 20, 2, 148, VIEW_COLOR_CURRENT, true, true, 0, 0);  // hidden
  view_.DrawBorderEdge(0, 0, 20, 2, 157, VIEW_COLOR_CURRENT, true, true, 0, 0);
  EXPECT_TRUE(std::all_of(pixels_.begin(), pixels_.end(), [](uint32_t p) { return p == 0; }));
}

// What lies inside a small clip equals what the whole edge draws there, at
// any scale and phase, although the view skips what the clip leaves out.
TEST_F(BorderEdgeTest, ClippedEdgesDrawWhatTheWholeEdgeDrawsThere) {
  for (int32_t percent : {50, 100, 150, 300}) {
    for (int32_t style :
         {CSS_KW_DOTTED, CSS_KW_DASHED, CSS_KW_SOLID, CSS_KW_DOUBLE, CSS_KW_GROOVE}) {
      for (bool horizontal : {true, false}) {
        (void)view_.SetScalePercent(percent);
        view_.SetViewPosition(3, 2);
        const int32_t length = horizontal ? 200 : 150, width = 7;
        auto draw = [&] {
          view_.DrawBorderEdge(1, 2, length, width, style, RED, horizontal, true, 5, 9);
          view_.DrawBorderEdge(1, 140, length, width, style, RED, horizontal, false, 9, 5);
        };
        Clear();
        draw();
        const std::vector<uint32_t> whole = pixels_;
        const PixelRect clip{17, 3, 13, 31};
        Clear();
        ASSERT_EQ(painter_.PushClip(clip), STATUS_OK);
        draw();
        painter_.PopClip();
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const bool inside = PixelRect::ContainsPoint(clip, x, y);
            ASSERT_EQ(At(x, y), inside ? whole[size_t(y) * W + x] : 0u)
                << percent << "% style " << style << (horizontal ? " h " : " v ") << x << "," << y;
          }
      }
    }
  }
}

TEST_F(BorderEdgeTest, HugeEdgesCostWhatIsVisible) {
  for (int32_t style : {CSS_KW_DOTTED, CSS_KW_DASHED, CSS_KW_SOLID, CSS_KW_DOUBLE, CSS_KW_RIDGE}) {
    const int64_t before = painter_.fills;
    view_.DrawBorderEdge(-50000000, -1000000, 100000000, 2000000, style, RED, true, true, 2000000,
                         2000000);
    view_.DrawBorderEdge(-50000000, 1000000, 100000000, 2000000, style, RED, true, false, 2000000,
                         2000000);
    view_.DrawBorderEdge(-1000000, -50000000, 100000000, 2000000, style, RED, false, true, 2000000,
                         2000000);
    EXPECT_LT(painter_.fills - before, 4 * W * H) << style;
  }
  EXPECT_NE(At(10, 10), 0u);
}

TEST_F(BorderEdgeTest, BorderBoxAndAltTextBox) {
  view_.DrawBorderBox(2, 2, 10, 6, CSS_KW_SOLID);
  EXPECT_EQ(RunsOf(2, INK), (Spans{{2, 12}}));
  EXPECT_EQ(RunsOf(7, INK), (Spans{{2, 12}}));
  EXPECT_EQ(RunsOf(4, INK), (Spans{{2, 3}, {11, 12}}));

  Clear();
  view_.SetBackgroundColor(0x00C8C8C8u);
  uint32_t shadow, highlight;
  GetBevelColors(0x00C8C8C8u, &shadow, &highlight);
  view_.SetTranslation(1, 1);
  const uni_char text[] = u"Image";
  view_.DrawAltTextBox(10, 10, 20, 8, text, 5);
  ASSERT_EQ(text_.calls.size(), 1u);
  EXPECT_EQ(text_.calls[0].x, 11);
  EXPECT_EQ(text_.calls[0].y, 10);
  EXPECT_EQ(text_.calls[0].text, u"Image");
  EXPECT_EQ(text_.calls[0].clip.x, 11);
  EXPECT_EQ(text_.calls[0].clip.width, 20);
  EXPECT_EQ(painter_.clip_depth, 0);
  // Inset: shadow above and left, highlight right and below, drawn in that
  // order with square corners.
  EXPECT_EQ(At(11, 11), Word(shadow));
  EXPECT_EQ(At(29, 11), Word(shadow));
  EXPECT_EQ(At(30, 11), Word(highlight));
  EXPECT_EQ(At(11, 17), Word(shadow));
  EXPECT_EQ(At(11, 18), Word(highlight));
  EXPECT_EQ(At(30, 12), Word(highlight));
  EXPECT_EQ(At(20, 18), Word(highlight));
  EXPECT_EQ(At(20, 14), 0u);

  Clear();
  view_.DrawAltTextBox(10, 10, 1, 8, text, 5);
  view_.DrawAltTextBox(10, 10, 8, 1, text, 5);
  EXPECT_EQ(text_.calls.size(), 1u);
  EXPECT_TRUE(std::all_of(pixels_.begin(), pixels_.end(), [](uint32_t p) { return p == 0; }));

  // A clip that cannot be set ends the box after recording the failure.
  painter_.fail_clips = true;
  view_.DrawAltTextBox(10, 10, 20, 8, text, 5);
  EXPECT_EQ(text_.calls.size(), 1u);
  EXPECT_EQ(At(11, 11), 0u);
}

}  // namespace
